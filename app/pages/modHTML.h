#pragma once
// The element cache: the values of the element whose page is shown, one group
// per element kind, read from the project database by ten loaders. A load
// replaces only its own kind's values and collections, and only once the
// whole record has been read: a missing row or a failed read leaves the cache
// as it was, so a page never mixes one element's name with another's texts.
//
// The Read* functions are the same loaders without the shared cache: they fill
// a record the caller owns, so page rendering can run for several pages (or on
// several connections) without one load replacing another's values.
#include <memory>
#include <string>

#include "app/store/collections.h"

namespace db {
class Connection;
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
// the caller's procedure name). `out` is complete only on true. A Null in any
// column gives "" or 0. The connection stays open.
bool ReadType1Page(db::Connection& cn, long lKey, FileData& out);
bool ReadType3Page(db::Connection& cn, long lKey, ImageData& out);
bool ReadType4Page(db::Connection& cn, long lKey, DatabaseFileData& out);
// lSiteID: the scan whose LastScanned the root row shows.
bool ReadTypeFolder(db::Connection& cn, long lKey, long lSiteID, FolderData& out);
bool ReadProcedure(db::Connection& cn, long lKey, ProcedureData& out);
bool ReadRedirect(db::Connection& cn, long lKey, RedirectData& out);
bool ReadPost(db::Connection& cn, long lKey, PostData& out);
bool ReadHREF(db::Connection& cn, long lKey, HrefData& out);
bool ReadTable(db::Connection& cn, long lKey, TableData& out);
bool ReadField(db::Connection& cn, long lKey, FieldData& out);

// The call syntax of a procedure as page markup: "name()" without parameters,
// else "name(<i>a, b</i>)". Names are escaped as text.
std::string BuildProcedureSyntax(const std::string& sName, const clsParameters* params);

// Text escaped for HTML text and attribute values: & < > " '.
std::string HTMLEncode(const std::string& sValue);

// ---- The shared cache --------------------------------------------------

// Loaders of the cache: read the row as the Read* functions do, then replace
// the kind's values and collections. False: row missing or load failed; the
// cache is left as it was.
bool SetupType1Page(db::Connection& cn, long lKey);
bool SetupType3Page(db::Connection& cn, long lKey);
bool SetupType4Page(db::Connection& cn, long lKey);
// The root row (ParentID 0) shows the current scan's (modMain::lCurrentSiteID)
// last scan time; when that scan has no row, the time kept before stays.
bool SetupTypeFolder(db::Connection& cn, long lKey);
bool SetupProcedure(db::Connection& cn, long lKey);
bool SetupRedirects(db::Connection& cn, long lKey);
bool SetupPosts(db::Connection& cn, long lKey);
bool SetupHREFs(db::Connection& cn, long lKey);
bool SetupTable(db::Connection& cn, long lKey);
bool SetupField(db::Connection& cn, long lKey);

// Collections: empty (no object) until their loader first ran. A replaced
// collection lives on while a caller holds it.
inline std::shared_ptr<clsParameters> Parameters;
inline std::shared_ptr<clsProcedures> Procedures;
inline std::shared_ptr<clsRedirects> Redirects;
inline std::shared_ptr<clsPosts> Posts;
inline std::shared_ptr<clsIncludeFiles> IncludeFiles;
inline std::shared_ptr<clsHRefs> HRefs;
inline std::shared_ptr<clsTables> Tables;
inline std::shared_ptr<clsFields> Fields;

// File page (SetupType1Page).
inline long Type1PKID = 0;
inline std::string Type1FileName, Type1ShortDescription, Type1FullDescription, Type1FileSize;
// Image (SetupType3Page).
inline long Type3PKID = 0;
inline std::string Type3FileName, Type3FullURL, Type3ShortDescription, Type3FullDescription, Type3FileSize;
inline long Type3PixelsX = 0, Type3PixelsY = 0;
// Database file (SetupType4Page).
inline long Type4PKID = 0;
inline std::string Type4FileName, Type4ShortDescription, Type4FullDescription, Type4FileSize;
// Folder or site root (SetupTypeFolder).
inline long FolderPKID = 0;
inline std::string FolderName, FolderShortDescription, FolderFullDescription, FolderSize, FolderLastScanned;
// Procedure (SetupProcedure).
inline long ProcedurePKID = 0;
inline std::string ProcedureName, ProcedureType, ProcedureShortDescription, ProcedureFullDescription,
    ProcedureSyntax;
// Redirect (SetupRedirects).
inline long RedirectPKID = 0;
inline std::string RedirectRelationalURL, RedirectParams, RedirectShortDescription, RedirectFullDescription;
// Form (SetupPosts).
inline long PostPKID = 0;
inline std::string PostRelationalURL, PostParams, PostFormName, PostFormID, PostFormMethod,
    PostShortDescription, PostFullDescription;
// Link (SetupHREFs).
inline long HrefPKID = 0;
inline std::string HrefHREF, HrefParams;
inline long HrefType = 0;
inline std::string HrefShortDescription, HrefFullDescription;
// Database table (SetupTable).
inline long TablePKID = 0;
inline std::string TableName, TableShortDescription, TableFullDescription;
// Database field (SetupField).
inline long FieldPKID = 0;
inline std::string FieldName, FieldType, FieldSize, FieldShortDescription, FieldFullDescription;

}  // namespace modHTML
