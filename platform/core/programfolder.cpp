#include "platform/core/programfolder.h"

#include <filesystem>
#include <system_error>

namespace zv {
namespace {
std::string& Override() {
    static std::string folder;
    return folder;
}
}  // namespace

std::string ProgramFolder() {
    std::string folder = Override();
    if (folder.empty()) {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        folder = ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

void SetProgramFolder(const std::string& folder) {
    Override() = folder;
}

bool ProgramFolderMoved() {
    return !Override().empty();
}

}  // namespace zv
