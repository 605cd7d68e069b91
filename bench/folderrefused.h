#pragma once
// A tool's end when the folder it would write lies inside the site's folder
// or holds it: the project dialogs' refusal in their words on standard
// error, and the exit code every tool gives for it.
#include <cstdio>
#include <string>

#include "app/store/folderidentity.h"

namespace zvbench {

// 4, after the refusal, when `sFolder` (a documentation folder; it need not
// exist yet) and the site's folder `sSite` overlap; 0 when they lie apart
// (or either is not named).
inline int FolderInsideSite(const char* sName, const std::string& sFolder, const std::string& sSite) {
    if (sFolder.empty() || sSite.empty() || !store::FoldersOverlap(sFolder, sSite)) return 0;
    std::fprintf(stderr, "%s: %s\n%s\n", sName, store::kFolderInsideSiteTitle, store::kFolderInsideSiteText);
    return 4;
}

}  // namespace zvbench
