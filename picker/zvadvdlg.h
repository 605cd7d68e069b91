#pragma once
// What the folder picker library shares: its export macro, its version block
// and the maker's settings its about box shows. The library needs only Qt
// (and, for the computer and printer lists, Avahi and CUPS); it uses no other
// library of the program.
#include <QString>
#include <QtCore/qglobal.h>

#if defined(ZVADVDLG_BUILD)
#define ZVADVDLG_EXPORT Q_DECL_EXPORT
#else
#define ZVADVDLG_EXPORT Q_DECL_IMPORT
#endif

namespace ZVAdvDlg {

// The library's version block ("1.00": major 1, minor 0, revision 0).
struct LibraryVersion {
    int Major = 1;
    int Minor = 0;
    int Revision = 0;
    QString LegalCopyright = QStringLiteral("Copyright \u00A9 Zorvik. All rights reserved.");
};
ZVADVDLG_EXPORT const LibraryVersion& ThisLibraryVersion();

// The maker's home page: the text the about box's link shows and the address
// it opens.
ZVADVDLG_EXPORT QString HomePageAddress();

}  // namespace ZVAdvDlg
