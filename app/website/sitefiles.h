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

// "../" once for each folder level above 1; "" for levels 0 and 1.
std::string GetRootRelation(long lFolderLevel);
// The output folder ("" or "a/b/") of a stored RelationalURL, each part
// cleaned by the one naming function.
std::string OutputFolderOf(std::string_view sRelationalURL);

// The style sheet and the forty pictures of the picture folder, in the order
// they are copied.
const std::vector<std::string>& ResourcePictures();

// Whether one folder lies inside the other (or they are the same), after
// resolving "." , ".." and links of the parts that exist, and by device and
// inode (store::FoldersOverlap).
bool FoldersOverlap(const std::string& a, const std::string& b);

// Writes the whole text to sHtmlRoot + sRelPath through a temporary file in
// the same folder, renamed over the old one. sRelPath must be a plain
// relative path ("a/b/page.htm": no empty, "." or ".." part); anything else
// is refused. false with the reason in sError when nothing was replaced.
bool WriteSiteFile(const std::string& sHtmlRoot, const std::string& sRelPath, std::string_view text,
                   std::string& sError);
// Makes sHtmlRoot + sRelFolder ("a/b/"), parents included. A folder that
// exists is fine; a link in its place is refused.
bool MakeSiteFolder(const std::string& sHtmlRoot, const std::string& sRelFolder, std::string& sError);
// Whether a relative path is one WriteSiteFile accepts.
bool IsPlainRelativePath(std::string_view sRelPath);

}  // namespace website
