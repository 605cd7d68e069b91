#pragma once
// The control library's version block, which the about box every control
// opens through Aboutbox() shows (the box is aboutbox/aboutbox.h).
#include "aboutbox/aboutbox.h"
#include "controls/zvcomctl.h"

namespace zvcomctl {

// Version 1.0, revision 12.
ZVCOMCTL_EXPORT const zvabout::LibraryVersion& ThisLibraryVersion();

}  // namespace zvcomctl
