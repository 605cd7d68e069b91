#pragma once
// The names of the generated documentation pages and folders and the links
// between them. Every page writer and every page link uses these, so a link
// always names the file its page was written to, and no name from the site
// can lead a file out of its folder. Every page and folder name holds its
// row's key, so two elements never share an output name, whatever their
// names clean to, and no name grows past what a file system takes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace db {
class Connection;
class Statement;
}  // namespace db
namespace sitetree {
class FolderDepths;
}

namespace pages {

// A name part cleaned for a file name: "/", "\\", NUL and control characters
// become "_", and so does every byte that is not part of well-formed UTF-8
// (an address must name the file in every reader); a part of dots only
// (".", "..") becomes underscores; never empty ("_" instead); cut to 150
// bytes at a character boundary.
std::string CleanNamePart(std::string_view name);

// "zv" + key + "_" + stem + ".htm" for a file or folder row (stem = FileName
// up to its last ".", the whole name when it has none; an empty stem gives
// "zv<key>_.htm").
std::string FilePageName(long lKey, std::string_view sFileName);
std::string SiteEntryPageName(long lKey);                         // "zv<key>_siteentry.htm"
std::string ProcedurePageName(long lKey, std::string_view name);  // "zvproc<key>_<name>.htm"
std::string RedirectPageName(long lKey);                          // "zvredir<key>.htm"
std::string FormPageName(long lKey);                              // "zvform<key>.htm"
std::string LinkPageName(long lKey);                              // "zvlink<key>.htm"
std::string TablePageName(long lKey, std::string_view name);      // "zvtable<key>_<name>.htm"
std::string FieldPageName(long lKey, std::string_view name);      // "zvfield<key>_<name>.htm"
std::string PictureCopyName(long lKey, std::string_view name);    // "zv_pic<key>_<name>"
// The copy beside a page of a picture a description shows, by the picture's
// place in the site ("images/logo.gif"): "zv_img" + 16 hexadecimal digits of
// that place + "_" + its file name, the same on every page that shows it.
std::string DescriptionPictureName(std::string_view sSitePath);
// The script file of a folder's tree lines, in the folder's output folder.
std::string FolderScriptName();  // "zvfolderindex.js"
// The output folder of a folder row below its parent's: "zvdir" + key + "_"
// + the cleaned name (no "/").
std::string FolderOutputName(long lKey, std::string_view name);

// Escapes a relative address for an href: every byte outside the unreserved
// set and "/" is percent-encoded.
std::string UrlEscapePath(std::string_view path);

// A row key as the tree and the page links write it: decimal digits only,
// fitting a signed 32-bit number. False for anything else.
bool ParseRowKey(std::string_view s, long& key);

// A page link's href from a page in output folder `fromFolder` to a page in
// output folder `toFolder` (both "" or "a/b/", as OutputFolders gives them),
// URL-escaped. The page name is taken whole, as its naming function made it.
std::string RelativePageHref(std::string_view fromFolder, std::string_view toFolder,
                             std::string_view pageName);

// From a page in an output folder back to the site's top folder: "../" once
// for each folder level of the output folder ("" at the top).
std::string UpFromFolder(std::string_view outputFolder);

// Where the pages of a scan go below the site's top output folder, derived
// from the tree (each row's ParentID), never from a stored path or level: a
// folder row's own output folder is its parent's followed by its
// FolderOutputName and "/"; the scan's root (store::FindSiteRoot) is the top
// folder ("").
// Rows are read as they are asked for and kept. A folder deeper than the
// deepest level shown (sitetree::kMaxFolderDepth), or whose output folder
// no path could hold with a page in it, has none: every walk up ends there,
// or at a loop. One instance per thread.
class OutputFolders {
public:
    // `depths`, when given (a run over the whole scan), answers at once for
    // the rows too deep or out of reach, however many ask.
    // Without them, `rootKey` (store::FindSiteRoot's key; 0 when not known)
    // is where every walk up ends: another row without a parent is no root.
    explicit OutputFolders(db::Connection& cn, const sitetree::FolderDepths* depths = nullptr,
                           std::int64_t rootKey = 0);
    ~OutputFolders();
    OutputFolders(const OutputFolders&) = delete;
    OutputFolders& operator=(const OutputFolders&) = delete;

    // A folder row's own output folder. False (with the reason) when the row
    // is missing or its chain of parents does not end at a root (a loop, a
    // missing parent), or when it lies too deep (Why() tells which).
    bool FolderOf(long lFolderKey, std::string& sOut, std::string& sError);
    // The output folder that holds the page of a row whose parent is
    // lParentKey: the parent's own output folder ("" for 0, the root's own
    // pages).
    bool PageFolderOfParent(long lParentKey, std::string& sOut, std::string& sError);
    // The same for a row known only by its key; with `depths`, none for a
    // row they leave out.
    bool PageFolderOfRow(long lRowKey, std::string& sOut, std::string& sError);
    // Why the last call found no folder: the row lies too deep, or no chain
    // of parents leads up to a root (a parent missing, a loop). Its pages
    // are left out, not failed. None for any other failure (a missing row).
    enum class Unplaced { None, TooDeep, NoWay };
    Unplaced Why() const { return why_; }

private:
    struct Row {
        long parent = 0;
        std::string name;
    };
    bool ReadRow(long key, Row& row);
    db::Connection& cn_;
    std::unique_ptr<db::Statement> read_;
    const sitetree::FolderDepths* depths_;
    std::int64_t rootKey_;
    std::unordered_map<long, std::string> folders_;
    std::unordered_set<long> deep_;  // folders found too deep, and so all below them
    Unplaced why_ = Unplaced::None;
};

}  // namespace pages
