#pragma once
// The picker's version block, which its about box shows (the box is
// aboutbox/aboutbox.h, shared with the control library).
#include "aboutbox/aboutbox.h"
#include "picker/zvadvdlg.h"

namespace ZVAdvDlg {

// Version 1.0, revision 0.
ZVADVDLG_EXPORT const zvabout::LibraryVersion& ThisLibraryVersion();

}  // namespace ZVAdvDlg
