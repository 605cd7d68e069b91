#include "picker/aboutbox.h"

namespace ZVAdvDlg {

const zvabout::LibraryVersion& ThisLibraryVersion() {
    static const zvabout::LibraryVersion version{1, 0, 0};
    return version;
}

}  // namespace ZVAdvDlg
