#pragma once
// The files of a generated documentation site: where they go, how each is
// written (whole, to a temporary name first, renamed over the old one, never
// outside the site's folder), and the picture folder every page refers to.
#include <string>
#include <string_view>
#include <vector>

namespace website {

// The site's folder below the documentation folder, and its picture folder.
inline constexpr const char* kSubfolder = "HTML";
inline constexpr const char* kResourceFolder = "zvQMRes";

// The style sheet and the forty pictures of the picture folder, in the order
// they are copied.
const std::vector<std::string>& ResourcePictures();

// Whether one folder lies inside the other (or they are the same), told by
// device and inode, so links and second mounts of a folder count too.
bool FoldersOverlap(const std::string& a, const std::string& b);

// Writes the whole text to sHtmlRoot + sRelPath through a temporary file in
// the same folder, renamed over the old one. sRelPath must be a plain
// relative path ("a/b/page.htm": no empty, "." or ".." part); anything else
// is refused. false with the reason in sError when nothing was replaced.
bool WriteSiteFile(const std::string& sHtmlRoot, const std::string& sRelPath, std::string_view text,
                   std::string& sError);
// Copies the file sSource to sHtmlRoot + sRelPath, through a temporary file
// renamed over the old one, as WriteSiteFile writes. The source is read only
// when store::ResolveSiteFile allows it (a regular file below sSiteRealRoot,
// links and ".." followed), the rule the document's pictures follow too;
// anything else is refused and copies nothing. false with the reason in
// sError.
bool CopySiteFile(const std::string& sHtmlRoot, const std::string& sRelPath, const std::string& sSource,
                  const std::string& sSiteRealRoot, std::string& sError);
// Removes what earlier runs left that no page uses: the temporary files of
// runs that were stopped before they renamed them (".zvtmp-*"), and the
// folder pages ("zvfolderindex.htm") that the tree no longer loads. Links
// are not followed. Returns the number of files removed.
long RemoveLeftovers(const std::string& sHtmlRoot);

// Makes sHtmlRoot + sRelFolder ("a/b/"), parents included. A folder that
// exists is fine; a link in its place is refused.
bool MakeSiteFolder(const std::string& sHtmlRoot, const std::string& sRelFolder, std::string& sError);
// Whether a relative path is one WriteSiteFile accepts.
bool IsPlainRelativePath(std::string_view sRelPath);

// Whether a reason the functions above gave (or a text that ends with one)
// tells of a write that every later write would meet too, so the run
// stops (zv::StoppingWriteNumber): its number (a full disk, the file-size
// limit, a read-only folder, an I/O error); else 0. Every reason ends with
// the system's words for its error.
long StoppedWriteOf(std::string_view sError);

}  // namespace website
