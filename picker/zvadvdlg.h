#pragma once
// What the folder picker library shares: its export macro (its version block
// is declared in picker/aboutbox.h). The library needs only Qt (and, for the
// computer and printer lists, Avahi and CUPS) and the about box it shares with
// the control library; it uses no other library of the program.
#include <QtCore/qglobal.h>

#if defined(ZVADVDLG_BUILD)
#define ZVADVDLG_EXPORT Q_DECL_EXPORT
#else
#define ZVADVDLG_EXPORT Q_DECL_IMPORT
#endif
