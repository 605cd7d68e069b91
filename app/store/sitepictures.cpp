#include "app/store/sitepictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/store/folderidentity.h"
#include "platform/picture/picture.h"

namespace store {

namespace {

// A hidden (dot) file is no picture of the site's: the scan passes it over.
bool IsHidden(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return !name.empty() && name[0] == '.';
}

// The resolved file read whole and checked; false with the reason.
bool ReadWhole(const std::string& sReal, const std::string& sProjectFile, std::string& sBytes,
               std::string& sWhy) {
    sBytes.clear();
    if (IsSameFile(sReal, sProjectFile)) {
        sWhy = "The file " + sReal + " is the open project file and is not read.";
        return false;
    }
    // Not blocking and checked again once open: what lies at the path may
    // have become a pipe or a device since it was resolved.
    const int fd = ::open(sReal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        sWhy = fd < 0 ? "Cannot read " + sReal + ": " + std::strerror(err)
                      : "The file " + sReal + " is not a regular file and is not read.";
        return false;
    }
    bool ok = st.st_size <= kMaxPictureBytes;
    if (!ok)
        sWhy = "The picture " + sReal + " is larger than " + std::to_string(kMaxPictureBytes >> 20) + " MB.";
    if (ok) {
        sBytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < sBytes.size()) {
            const ssize_t n = ::read(fd, sBytes.data() + got, sBytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        sBytes.resize(got);
        picture::Header header;
        std::string why;
        ok = picture::Check(sBytes, header, why);
        if (!ok) sWhy = "The file " + sReal + " is no whole picture (" + why + ").";
    }
    ::close(fd);
    if (!ok) sBytes.clear();
    return ok;
}

}  // namespace

SitePictures::SitePictures(std::string sSiteRealRoot, std::string sProjectFile)
    : sSiteRealRoot_(std::move(sSiteRealRoot)), sProjectFile_(std::move(sProjectFile)) {}

bool SitePictures::Resolve(const std::string& sPath, std::string& sReal, std::string& sWhy) const {
    sReal.clear();
    if (IsHidden(sPath)) {
        sWhy = "The file " + sPath + " is hidden.";
        return false;
    }
    return ResolveSiteFile(sPath, sSiteRealRoot_, sReal, sWhy);
}

bool SitePictures::ResolveAddress(const std::string& sAddress, std::string& sReal, std::string& sWhy) const {
    const std::string file = SiteFileOfAddress(sAddress, sSiteRealRoot_);
    if (!file.empty()) return Resolve(file, sReal, sWhy);
    sReal.clear();
    sWhy = "The picture \"" + sAddress + "\" names no file of the site.";
    return false;
}

bool SitePictures::Whole(const std::string& sReal, std::string& sWhy, std::string* pBytes) {
    std::string bytes;
    bool read = false;
    const zv::OnceEach::Outcome o = read_.Get(sReal, [&](std::string& why) {
        read = true;
        return ReadWhole(sReal, sProjectFile_, bytes, why);
    });
    sWhy = o.why;
    // The bytes are not kept: a caller that needs them again reads them again.
    if (o.ok && pBytes && !read && !ReadWhole(sReal, sProjectFile_, bytes, sWhy)) return false;
    if (pBytes) *pBytes = std::move(bytes);
    return o.ok;
}

bool SitePictures::Read(const std::string& sPath, std::string& sReal, std::string& sWhy,
                        std::string* pBytes) {
    if (!Resolve(sPath, sReal, sWhy)) return false;
    if (Whole(sReal, sWhy, pBytes)) return true;
    sReal.clear();
    return false;
}

bool DescriptionPictures::Admit(const std::string& sReal) {
    if (shown_.count(sReal) || (shown_.size() < kMaxPicturesADescription && shown_.insert(sReal).second))
        return true;
    ++cut_;
    return false;
}

std::string DescriptionPictures::CutText() const {
    return std::to_string(cut_) + " picture(s) left out: a description shows at most " +
           std::to_string(kMaxPicturesADescription) + " different pictures.";
}

}  // namespace store
