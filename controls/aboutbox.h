#pragma once
// The library's about box, which every control opens through Aboutbox():
// zvcomctl::frmAbout. The picker carries the same box as ZVAdvDlg::frmAbout
// (see controls/aboutboxdecl.h).
#include <QString>

#include "controls/zvcomctl.h"

namespace zvcomctl {

// The library's version block and the maker's settings the box shows.
struct LibraryVersion {
  int Major = 1;
  int Minor = 0;
  int Revision = 12;
  QString LegalCopyright = QStringLiteral("Copyright \u00A9 Zorvik. All rights reserved.");
};
ZVCOMCTL_EXPORT const LibraryVersion& ThisLibraryVersion();
// The maker's home page: the text the link shows and the address it opens.
ZVCOMCTL_EXPORT QString HomePageAddress();

}  // namespace zvcomctl

#define ZV_ABOUTBOX_NAMESPACE zvcomctl
#define ZV_ABOUTBOX_EXPORT ZVCOMCTL_EXPORT
#include "controls/aboutboxdecl.h"
#undef ZV_ABOUTBOX_NAMESPACE
#undef ZV_ABOUTBOX_EXPORT
