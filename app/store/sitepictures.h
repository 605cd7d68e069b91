#pragma once
// The one rule for a picture an output shows, copies or embeds (a picture
// row, a picture in a description): a file ResolveSiteFile allows, not
// hidden, not the open project file, read whole (at most kMaxPictureBytes,
// through zv::SiteFile) and a whole picture (picture::Check). Each distinct
// picture (its resolved path) is read and checked once for as long as the
// object lives, so a picture that a description names a thousand times, or
// the footer on every page, costs one reading. The threads of a run may share one object.
#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/core/onceeach.h"
#include "platform/picture/picture.h"

namespace store {

inline constexpr long long kMaxPictureBytes = 64ll << 20;

// What stands in the place of a picture an output cannot show: the
// picture's alternative text, or this mark when it has none.
inline constexpr const char* kPictureMissing = "(Picture is missing)";

class SitePictures {
public:
    // sSiteRealRoot: the site's folder, resolved (ResolvedFolder), the only
    // one pictures are read from; sProjectFile: the open project file, which
    // no site file read in this process is while the object lives
    // (zv::SiteFile::KeepOut, by device and inode, says why).
    SitePictures(std::string sSiteRealRoot, const std::string& sProjectFile);
    ~SitePictures();
    SitePictures(const SitePictures&) = delete;
    SitePictures& operator=(const SitePictures&) = delete;

    const std::string& SiteRoot() const { return sSiteRealRoot_; }

    // The file a stored picture path reaches: a file of the site
    // (ResolveSiteFile) whose name is not hidden. False with the reason, a
    // sentence naming the file, in sWhy.
    bool Resolve(const std::string& sPath, std::string& sReal, std::string& sWhy) const;
    // The same for a picture's address in a description (SiteFileOfAddress).
    bool ResolveAddress(const std::string& sAddress, std::string& sReal, std::string& sWhy) const;
    // What a picture's address names, to count a picture that cannot be
    // shown once however it is spelt: the file of the site it names, its
    // path made plain ("a/./b.gif" is "a/b.gif"), else the address.
    std::string PictureOfAddress(const std::string& sAddress) const;
    // Whether the resolved file sReal (from Resolve) is a whole picture, read
    // (zv::SiteFile) and checked (picture::Check) the first time it is asked
    // for and remembered (with its reason) after. pBytes and pHeader get its
    // bytes and what the check found when it is whole, so a caller that
    // embeds them neither reads nor checks it again (read again when an
    // earlier call checked it).
    bool Whole(const std::string& sReal, std::string& sWhy, std::string* pBytes = nullptr,
               picture::Header* pHeader = nullptr);
    // Resolve and Whole in one.
    bool Read(const std::string& sPath, std::string& sReal, std::string& sWhy);

private:
    std::string sSiteRealRoot_;
    bool keptOut_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    zv::OnceEach read_;
};

// The different pictures one description may show. Its size is bounded,
// not the pictures it names, and each different one is read whole; those
// past the bound stand as their alternative text.
inline constexpr std::size_t kMaxPicturesADescription = 100;

// What one description has shown so far: the different pictures it shows,
// within kMaxPicturesADescription, and those past the bound.
class DescriptionPictures {
public:
    // True when the description may show sReal: one it shows already, or a
    // new one within the bound; false past it (counted in Cut).
    bool Admit(const std::string& sReal);
    // The different pictures left out for the bound, and the sentence that
    // says so.
    long Cut() const { return long(cut_.size()); }
    std::string CutText() const;

private:
    std::set<std::string> shown_, cut_;
};

// The descriptions and pictures an output has told of. A description that
// many pages or sections show (an included file's on every page that
// includes it, an element's in its file's list and on its own page) is one
// owner's: the pictures it cannot show stand as their alternative text
// everywhere, and each is counted and logged once for the element that
// holds it, however often and in however many of its descriptions (its
// short and its long one) it is named. The threads of a run may share one
// object.
class ToldDescriptions {
public:
    // True the first time it is given the description (its element and
    // column: "FileStructure 12 ShortDescription").
    bool FirstTime(const std::string& sDescription);
    // True the first time it is given the missing picture sPicture (its
    // resolved file, else the reason that names it) of the element sOwner
    // ("FileStructure 12").
    bool FirstPicture(const std::string& sOwner, const std::string& sPicture);

private:
    std::mutex m_;
    std::unordered_set<std::string> told_;
};

}  // namespace store
