#include "app/store/pathhelpers.h"

#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace store {

std::string EnsureFolder(const std::string& path) {
    if (!path.empty() && path.back() == '/') return path;
    return path + "/";
}

std::string ReturnRelationalURL(const std::string& folder, long rootLength) {
    if (rootLength < 0) {
        modMain::LogError("modScanning", "ReturnRelationalURL", zv::err::kInvalidProcedureCall, "Invalid procedure call or argument");
        return {};
    }
    if (static_cast<size_t>(rootLength) >= folder.size()) return {};
    return folder.substr(static_cast<size_t>(rootLength));
}

std::string GetFileExtention(std::string& name) {
    if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

}  // namespace store
