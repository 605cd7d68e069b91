#pragma once
// The about box of the picker: ZVAdvDlg::frmAbout. It is the box of the
// control library, its source compiled into this library too (see
// controls/aboutboxdecl.h), so that the picker needs no other library of the
// program.
#include "picker/zvadvdlg.h"

#define ZV_ABOUTBOX_NAMESPACE ZVAdvDlg
#define ZV_ABOUTBOX_EXPORT ZVADVDLG_EXPORT
#define ZV_ABOUTBOX_REVISION 0
#include "controls/aboutboxdecl.h"
#undef ZV_ABOUTBOX_NAMESPACE
#undef ZV_ABOUTBOX_EXPORT
#undef ZV_ABOUTBOX_REVISION
