#include "controls/aboutbox.h"

namespace zvcomctl {

const zvabout::LibraryVersion& ThisLibraryVersion() {
    static const zvabout::LibraryVersion version{1, 0, 12};
    return version;
}

}  // namespace zvcomctl
