#pragma once
// Shapes the folder paths and extensions the scan stores. Every stored folder
// path ends in "/".
#include <string>

namespace modScanning {

std::string EnsureFolder(const std::string& path);
// The part of a folder path after the site root's first rootLength bytes.
std::string ReturnRelationalURL(const std::string& folder, long rootLength);
// Cuts a path in the caller's variable to its name; returns the upper-case
// text after the name's last ".", or "" when there is none.
std::string GetFileExtention(std::string& name);

// Whether one folder lies inside the other or is the same, compared by
// device and inode: each folder's chain of parents ("..") is walked from the
// folder itself, so links, "." and ".." parts, a second mount of the same
// folder and differences of letter case all name what they lead to. Parts
// that do not exist yet (a folder a run will make) are read as written below
// their nearest existing folder.
bool FoldersOverlap(const std::string& a, const std::string& b);

}  // namespace modScanning
