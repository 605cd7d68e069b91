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
