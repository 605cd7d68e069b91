#pragma once
// The element loaders: each reads one element's row (and its collections)
// into a record the caller owns, whole or not at all: a missing row or a
// failed read leaves the record as it was, so a page never mixes one
// element's name with another's texts. Whoever shows an element owns its
// record, so pages render side by side (or on several connections) without
// one load replacing another's values.
#include <memory>
#include <string>

#include "app/store/elements/collections.h"

namespace db {
class Connection;
}
namespace store {
struct SiteRoot;
}

namespace modHTML {

// ---- Records one loader reads -------------------------------------------

struct FileData {  // a file shown as a file page (types -1, 0, 1, 2)
    long PKID = 0;
    std::string FileName, ShortDescription, FullDescription, FileSize;
    std::string RelationalURL;  // the file's folder ("" or "sub/dir/"), for page links
    long FolderLevel = 0;
    std::shared_ptr<clsProcedures> Procedures;
    std::shared_ptr<clsRedirects> Redirects;
    std::shared_ptr<clsPosts> Posts;
    std::shared_ptr<clsIncludeFiles> IncludeFiles;
    std::shared_ptr<clsHRefs> HRefs;
};
// Each list a file's page shows, with the table of its rows:
// each(table, list), a list that was not read as an empty pointer.
template <class Each>
void ForEachList(const FileData& d, Each each) {
    each("FileProcedures", d.Procedures);
    each("FileRedirects", d.Redirects);
    each("FilePosts", d.Posts);
    each("FileIncludes", d.IncludeFiles);
    each("FileHRefs", d.HRefs);
}
struct ImageData {
    long PKID = 0;
    std::string FileName, FullURL, ShortDescription, FullDescription, FileSize;
    long PixelsX = 0, PixelsY = 0;
};
struct DatabaseFileData {
    long PKID = 0;
    std::string FileName, ShortDescription, FullDescription, FileSize;
    std::shared_ptr<clsTables> Tables;
};
struct FolderData {
    long PKID = 0;
    long ParentID = 0;
    std::string Name, ShortDescription, FullDescription, Size;
    std::string LastScanned;
    bool bLastScannedRead = false;  // the root row's scan row was found
};
struct ProcedureData {
    long PKID = 0;
    std::string Name, Type, ShortDescription, FullDescription, Syntax;
    std::shared_ptr<clsParameters> Parameters;
};
struct RedirectData {
    long PKID = 0;
    std::string RelationalURL, Params, ShortDescription, FullDescription;
};
struct PostData {
    long PKID = 0;
    std::string RelationalURL, Params, FormName, FormID, FormMethod, ShortDescription, FullDescription;
};
struct HrefData {
    long PKID = 0;
    std::string HREF, Params, ShortDescription, FullDescription;
    long Type = 0;
};
struct TableData {
    long PKID = 0;
    std::string Name, ShortDescription, FullDescription;
    std::shared_ptr<clsFields> Fields;
};
struct FieldData {
    long PKID = 0;
    std::string Name, Type, Size, ShortDescription, FullDescription;
};

// Each returns true when the row was found and read; false when there is no
// such row (nothing reported) or the read failed (logged under "modHTML" and
// the loader's name: SetupType1Page for a file page, SetupType3Page for an
// image, SetupType4Page for a database file, SetupTypeFolder, SetupProcedure
// and so on). `out` is complete only on true. A Null in any column gives ""
// or 0. The connection stays open.
bool ReadFilePage(db::Connection& cn, long lKey, FileData& out);
bool ReadImagePage(db::Connection& cn, long lKey, ImageData& out);
bool ReadDatabaseFilePage(db::Connection& cn, long lKey, DatabaseFileData& out);
// lSiteID: the scan whose LastScanned the root row shows; pRoot: its root
// where the caller knows it already (else it is found here).
bool ReadFolderPage(db::Connection& cn, long lKey, long lSiteID, FolderData& out,
                    const store::SiteRoot* pRoot = nullptr);
bool ReadProcedure(db::Connection& cn, long lKey, ProcedureData& out);
bool ReadRedirect(db::Connection& cn, long lKey, RedirectData& out);
bool ReadPost(db::Connection& cn, long lKey, PostData& out);
bool ReadHREF(db::Connection& cn, long lKey, HrefData& out);
bool ReadTable(db::Connection& cn, long lKey, TableData& out);
bool ReadField(db::Connection& cn, long lKey, FieldData& out);

// The call syntax of a procedure as page markup: "name()" without parameters,
// else "name(<i>a, b</i>)". Names are escaped as text. An output that
// documents only some of the parameters (sitetree::DocumentedRows) names
// those it lists.
std::string BuildProcedureSyntax(const std::string& sName, const clsParameters* params);
std::string BuildProcedureSyntax(const std::string& sName, const clsParameters::List& params);

// Text escaped for HTML text and attribute values: & < > " '.
std::string HTMLEncode(const std::string& sValue);

}  // namespace modHTML
