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

}  // namespace modScanning

namespace store {

// Whether one folder lies inside the other, or they are the same folder.
// Folders are compared by device and inode up the other's chain of parents
// (so a bind mount or a link of the site is caught), and by their resolved
// paths where a folder does not exist yet.
bool FoldersOverlap(const std::string& a, const std::string& b);

}  // namespace store
