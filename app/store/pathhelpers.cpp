#include "app/store/pathhelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "app/store/modMain.h"

namespace modScanning {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Where a path leads: its nearest folder that exists (opened; -1 when none
// can be) and the parts written after it that do not exist yet.
struct Place {
    int fd = -1;
    std::vector<std::string> tail;
};

Place Locate(std::string path) {
    Place place;
    std::vector<std::string> tail;  // innermost part first
    while (!path.empty()) {
        place.fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (place.fd >= 0) break;
        if (errno != ENOENT && errno != ENOTDIR) return place;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        if (path == "/" || path == ".") return place;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            // A relative name: its parent is the current folder.
            tail.push_back(path);
            path.clear();
            path.push_back('.');
            continue;
        }
        tail.push_back(path.substr(slash + 1));
        path.resize(slash == 0 ? 1 : slash);
    }
    // The parts not there yet, read as written.
    for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        if (*it == "." || it->empty()) continue;
        if (*it == "..") {
            if (!place.tail.empty()) place.tail.pop_back();
            continue;
        }
        place.tail.push_back(*it);
    }
    return place;
}

// The folder and each of its parents up to the root, by device and inode.
// Takes the descriptor.
std::vector<FolderId> ParentChain(int fd) {
    std::vector<FolderId> chain;
    while (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) break;
        const FolderId id{st.st_dev, st.st_ino};
        if (!chain.empty() && chain.back() == id) break;  // the root is its own parent
        chain.push_back(id);
        const int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = parent;
    }
    if (fd >= 0) ::close(fd);
    return chain;
}

// Whether the folder `outer` names holds the one `inner` names (or is it).
bool Holds(const std::string& outer, const std::string& inner) {
    Place o = Locate(outer), i = Locate(inner);
    const std::vector<FolderId> outerChain = ParentChain(o.fd);
    const std::vector<FolderId> innerChain = ParentChain(i.fd);
    if (outerChain.empty() || innerChain.empty()) return false;
    if (o.tail.empty()) {
        // An existing folder holds everything below it, made or not.
        for (const FolderId& id : innerChain)
            if (id == outerChain.front()) return true;
        return false;
    }
    // A folder not made yet holds what would be made inside it.
    return innerChain.front() == outerChain.front() && i.tail.size() >= o.tail.size() &&
           std::equal(o.tail.begin(), o.tail.end(), i.tail.begin());
}

}  // namespace

std::string EnsureFolder(const std::string& path) {
    if (!path.empty() && path.back() == '/') return path;
    return path + "/";
}

std::string ReturnRelationalURL(const std::string& folder, long rootLength) {
    if (rootLength < 0) {
        modMain::LogError("modScanning", "ReturnRelationalURL", 5, "Invalid procedure call or argument");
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

bool FoldersOverlap(const std::string& a, const std::string& b) {
    return Holds(a, b) || Holds(b, a);
}

}  // namespace modScanning
