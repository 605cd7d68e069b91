#pragma once
// Whether one folder lies inside another, told by the folders' identity on
// the file system (device and inode, as the scan's walk tells its own
// folders apart), so neither a link nor a second mount of the same folder
// hides that two paths are one place.
#include <string>

namespace store {

// True when `inner` is `outer` or lies anywhere below it. `inner` need not
// exist yet: its nearest existing folder is where the walk up starts.
bool FolderWithin(const std::string& inner, const std::string& outer);

// True when either folder lies inside the other (or they are one).
bool FoldersOverlap(const std::string& a, const std::string& b);

// A project's documentation folder (where its file, website and Word
// document are written) may neither lie inside the site's folder nor hold
// it (FoldersOverlap): the site is never written to. The project dialogs
// refuse such a folder with this box, and the tools that make a project with
// its words.
inline constexpr const char* kFolderInsideSiteTitle = "Folder Inside Website!";
inline constexpr const char* kFolderInsideSiteText =
    "The folder which you wish to contain your documentation lies inside the folder of your "
    "website, or the website lies inside it!\n\n"
    "The documentation must be kept apart from the website.\n\n"
    "Please select another folder.";

// The folder resolved (links and ".." followed), ending with "/"; "" when it
// cannot be resolved.
std::string ResolvedFolder(const std::string& sFolder);

// The one rule for every file an output takes from the site (the website's
// copies, the document's pictures): the stored path is resolved first
// (links and ".." followed), and only a regular file below sSiteRealRoot (a
// ResolvedFolder) may be read. True with the resolved path in sReal; false
// with the reason, a sentence naming the file, in sWhy.
bool ResolveSiteFile(const std::string& sPath, const std::string& sSiteRealRoot, std::string& sReal,
                     std::string& sWhy);

// Whether an address has a scheme ("http:", "data:", "file:").
bool HasAddressScheme(const std::string& sAddress);

// Whether a picture's address names a file of this computer: a relative
// one, one from the root or a file: address (one the editor keeps for a
// picture pasted from a page on this computer). Such a picture is shown
// only by the site's rule (ResolveSiteFile); one from the web or inline
// data keeps its address.
bool IsLocalAddress(const std::string& sAddress);

// The file of the site that an address in a description names (a picture's
// source): a relative address and one from the root ("images/a.gif",
// "/images/a.gif") are read from the site's folder sSiteRealRoot, a file:
// address of this computer ("file:///home/me/site/images/a.gif") from the
// path it names (ResolveSiteFile then tells whether that lies in the site);
// their %XX escapes decoded and a query or fragment left off. "" for an
// address of another scheme or host ("http://...", "data:...",
// "file://server/share/a.gif").
std::string SiteFileOfAddress(const std::string& sAddress, const std::string& sSiteRealRoot);

}  // namespace store
