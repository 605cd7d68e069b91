#pragma once
// Whether one folder lies inside another, told by the folders' identity on
// the file system (device and inode, as the scan's walk tells its own
// folders apart), so neither a link nor a second mount of the same folder
// hides that two paths are one place.
#include <string>

namespace store {

// True when `inner` is `outer` or lies anywhere below it. `inner` need not
// exist yet: its nearest existing folder is where the walk up starts.
bool FolderWithin(const std::string& inner, const std::string& outer);

// True when either folder lies inside the other (or they are one).
bool FoldersOverlap(const std::string& a, const std::string& b);

}  // namespace store
