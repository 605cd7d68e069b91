#pragma once
// The library's about box, which every control opens through Aboutbox():
// zvcomctl::frmAbout. The picker carries the same box as ZVAdvDlg::frmAbout
// (see controls/aboutboxdecl.h).
#include "controls/zvcomctl.h"

#define ZV_ABOUTBOX_NAMESPACE zvcomctl
#define ZV_ABOUTBOX_EXPORT ZVCOMCTL_EXPORT
#define ZV_ABOUTBOX_REVISION 12
#include "controls/aboutboxdecl.h"
#undef ZV_ABOUTBOX_NAMESPACE
#undef ZV_ABOUTBOX_EXPORT
#undef ZV_ABOUTBOX_REVISION
