#pragma once
// Shapes the folder paths and extensions the scan stores. Every stored folder
// path ends in "/". The store needs them too, so they live here; the error log
// still names their failures under the scan's module, "modScanning".
#include <string>

namespace store {

std::string EnsureFolder(const std::string& path);
// The part of a folder path after the site root's first rootLength bytes.
std::string ReturnRelationalURL(const std::string& folder, long rootLength);
// Cuts a path in the caller's variable to its name; returns the upper-case
// text after the name's last ".", or "" when there is none.
std::string GetFileExtention(std::string& name);

}  // namespace store
