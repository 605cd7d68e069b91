#include "app/store/sitepictures.h"

#include <sys/stat.h>

#include <filesystem>

#include "app/store/folderidentity.h"
#include "platform/core/sitefile.h"

namespace store {

namespace {

// A hidden (dot) file is no picture of the site's: the scan passes it over.
bool IsHidden(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return !name.empty() && name[0] == '.';
}

// The resolved file read whole and checked; false with the reason.
bool ReadWhole(const std::string& sReal, std::string& sBytes, picture::Header& header, std::string& sWhy) {
    sBytes.clear();
    // What lies at the path may have become a pipe or a device since it was
    // resolved, or be the project file: the reader tells on the opened file.
    zv::SiteFile file(sReal, kMaxPictureBytes);
    if (!file.ReadAll(sBytes)) {
        switch (file.Refused()) {
            case zv::SiteFile::Refusal::OwnFile:
                sWhy = "The file " + sReal + " is the open project file and is not read.";
                break;
            case zv::SiteFile::Refusal::NotRegular:
                sWhy = "The file " + sReal + " is not a regular file and is not read.";
                break;
            case zv::SiteFile::Refusal::TooLarge:
                sWhy = "The picture " + sReal + " is larger than " + std::to_string(kMaxPictureBytes >> 20) +
                       " MB.";
                break;
            default:
                sWhy = file.Why();
                break;
        }
        return false;
    }
    std::string why;
    if (picture::Check(sBytes, header, why)) return true;
    sWhy = "The file " + sReal + " is no whole picture (" + why + ").";
    sBytes.clear();
    return false;
}

}  // namespace

SitePictures::SitePictures(std::string sSiteRealRoot, const std::string& sProjectFile)
    : sSiteRealRoot_(std::move(sSiteRealRoot)) {
    // The lock of the project keeps its file out while it holds it; a
    // reader without the lock (a tool, a test) keeps it out here.
    struct stat st {};
    if (!sProjectFile.empty() && ::stat(sProjectFile.c_str(), &st) == 0) {
        keptOut_ = true;
        device_ = st.st_dev;
        inode_ = st.st_ino;
        zv::SiteFile::KeepOut(device_, inode_);
    }
}

SitePictures::~SitePictures() {
    if (keptOut_) zv::SiteFile::LetIn(device_, inode_);
}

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

std::string SitePictures::PictureOfAddress(const std::string& sAddress) const {
    const std::string file = SiteFileOfAddress(sAddress, sSiteRealRoot_);
    return file.empty() ? sAddress : std::filesystem::path(file).lexically_normal().string();
}

bool SitePictures::Whole(const std::string& sReal, std::string& sWhy, std::string* pBytes,
                         picture::Header* pHeader) {
    std::string bytes;
    picture::Header header;
    bool read = false;
    const zv::OnceEach::Outcome o = read_.Get(sReal, [&](std::string& why) {
        read = true;
        return ReadWhole(sReal, bytes, header, why);
    });
    sWhy = o.why;
    // The bytes are not kept: a caller that needs them again reads them again.
    if (o.ok && (pBytes || pHeader) && !read && !ReadWhole(sReal, bytes, header, sWhy))
        return false;
    if (pBytes) *pBytes = std::move(bytes);
    if (pHeader) *pHeader = header;
    return o.ok;
}

bool SitePictures::Read(const std::string& sPath, std::string& sReal, std::string& sWhy) {
    if (!Resolve(sPath, sReal, sWhy)) return false;
    if (Whole(sReal, sWhy)) return true;
    sReal.clear();
    return false;
}

bool DescriptionPictures::Admit(const std::string& sReal) {
    if (shown_.count(sReal) || (shown_.size() < kMaxPicturesADescription && shown_.insert(sReal).second))
        return true;
    cut_.insert(sReal);
    return false;
}

std::string DescriptionPictures::CutText() const {
    return std::to_string(Cut()) + " picture(s) left out: a description shows at most " +
           std::to_string(kMaxPicturesADescription) + " different pictures.";
}

bool ToldDescriptions::FirstTime(const std::string& sDescription) {
    std::lock_guard<std::mutex> lock(m_);
    return told_.insert(sDescription).second;
}

bool ToldDescriptions::FirstPicture(const std::string& sOwner, const std::string& sPicture) {
    std::lock_guard<std::mutex> lock(m_);
    // A description's key never holds a line break.
    return told_.insert(sOwner + "\n" + sPicture).second;
}

}  // namespace store
