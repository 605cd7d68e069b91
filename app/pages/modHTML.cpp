/*
 * Reads one project element's row, by key, into a record the caller passes in, along with the
 * collections that element's page lists. Each loader fills a local record through ReadRow, which
 * runs a per-row lambda inside a try block and logs failures under the loader's name. It then
 * loads collections with Loaded and moves the finished record into `out` only at the end. The
 * column readers map Null to "" or 0. HTMLEncode and BuildProcedureSyntax produce the escaped
 * markup a procedure page shows as its call syntax.
 */
#include "app/pages/modHTML.h"

#include <string>

#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/siteroot.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace modHTML {

namespace {

// Every column by the empty rule: a Null reads as "" or 0, so one Null never
// stops a page from showing.
std::string Text(const db::Recordset& rs, const char* column) {
    return rs[column].TextOrEmpty();
}
long Number(const db::Recordset& rs, const char* column) {
    // Narrowed to long, the width every record's key and number fields use.
    return static_cast<long>(rs[column].LongOrZero());
}
// The size text: "" for a Null, else the byte count as GetBytes writes it.
std::string SizeText(const db::Recordset& rs, const char* column) {
    // An empty text marks a Null, which gives "" rather than GetBytes of 0; any other value is
    // formatted by GetBytes from its numeric reading.
    const db::Value& v = rs[column];
    if (v.AsText().empty()) return {};
    return modGenerel::GetBytes(v.DoubleOrZero());
}

// Runs `read` on the one row of `sql` with the key bound. False for a missing
// row (silent) and for a failure (logged under the loader's name).
template <class Read>
bool ReadRow(db::Connection& cn, const char* sql, long lKey, const char* procedure, Read read) {
    // `read` runs inside the try, so an exception while reading columns is logged and turns into
    // false, just like one from opening the recordset.
    try {
        db::Recordset rs = cn.OpenRecordset(sql, {lKey});
        // No row gives false without a log entry, so a deleted element is not reported as an
        // error.
        if (rs.EOF_()) return false;
        read(rs);
        return true;
    } catch (const std::exception& e) {
        modMain::LogError("modHTML", procedure, e);
        return false;
    }
}

// Creates a fresh collection and calls its setup member (e.g. clsTables::SetupTables) with the
// connection and the owner's key, so each record holds its own instance.
template <class C>
std::shared_ptr<C> Loaded(void (C::*load)(db::Connection&, long), db::Connection& cn, long lKey) {
    auto c = std::make_shared<C>();
    ((*c).*load)(cn, lKey);
    return c;
}

// Files, images, database files and folders all live in [FileStructure]; each loader reads only
// the columns its record needs from that row.
constexpr const char* kFileRow = "SELECT * FROM [FileStructure] WHERE ([PKID]=?)";

bool ReadFileColumns(db::Connection& cn, long lKey, FileData& d, const char* procedure) {
    return ReadRow(cn, kFileRow, lKey, procedure, [&](const db::Recordset& rs) {
        d.PKID = Number(rs, "PKID");
        d.FileName = Text(rs, "FileName");
        d.ShortDescription = Text(rs, "ShortDescription");
        d.FullDescription = Text(rs, "Description");
        d.FileSize = SizeText(rs, "FileSize");
        d.RelationalURL = Text(rs, "RelationalURL");
        d.FolderLevel = Number(rs, "FolderLevel");
    });
}

}  // namespace

// Escapes byte by byte, so multi-byte UTF-8 passes through untouched: "a<b & 'c'" becomes "a&lt;b
// &amp; &#39;c&#39;". The eight spare bytes reserved cover a little growth; longer results simply
// reallocate.
std::string HTMLEncode(const std::string& sValue) {
    std::string out;
    out.reserve(sValue.size() + 8);
    for (char c : sValue) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string BuildProcedureSyntax(const std::string& sName, const clsParameters* params) {
    // A null collection, or one whose NewEnum gives no list, counts as having no parameters and
    // gives "name()".
    return BuildProcedureSyntax(sName,
                                params && params->NewEnum() ? *params->NewEnum() : clsParameters::List());
}

std::string BuildProcedureSyntax(const std::string& sName, const clsParameters::List& params) {
    const std::string name = HTMLEncode(sName);
    std::string s;
    // Null entries are skipped and "(<i>" is written at the first real parameter. So name "f" with
    // parameters a, b gives "f(<i>a, b</i>)", while a list of only nulls still gives "f()".
    for (const auto& p : params) {
        if (!p) continue;
        s += s.empty() ? name + "(<i>" : ", ";
        s += HTMLEncode(p->Parametername());
    }
    return s.empty() ? name + "()" : s + "</i>)";
}

bool ReadFilePage(db::Connection& cn, long lKey, FileData& out) {
    // Filled in a local so `out` is untouched until every part has been read; each loader below
    // follows the same pattern.
    FileData d;
    if (!ReadFileColumns(cn, lKey, d, "SetupType1Page")) return false;
    // Collections are loaded only after the row is found, each keyed by the file's PKID.
    d.Procedures = Loaded(&clsProcedures::SetupProcedures, cn, lKey);
    d.Redirects = Loaded(&clsRedirects::SetupRedirects, cn, lKey);
    d.Posts = Loaded(&clsPosts::SetupPosts, cn, lKey);
    d.IncludeFiles = Loaded(&clsIncludeFiles::SetupIncludeFiles, cn, lKey);
    d.HRefs = Loaded(&clsHRefs::SetupHREFs, cn, lKey);
    out = std::move(d);
    return true;
}

bool ReadImagePage(db::Connection& cn, long lKey, ImageData& out) {
    ImageData d;
    if (!ReadRow(cn, kFileRow, lKey, "SetupType3Page", [&](const db::Recordset& rs) {
            d.PKID = Number(rs, "PKID");
            d.FileName = Text(rs, "FileName");
            d.FullURL = Text(rs, "FullURL");
            d.ShortDescription = Text(rs, "ShortDescription");
            d.FullDescription = Text(rs, "Description");
            d.FileSize = SizeText(rs, "FileSize");
            // Image pages add the pixel columns and load no collections.
            d.PixelsX = Number(rs, "ImagePixelsX");
            d.PixelsY = Number(rs, "ImagePixelsY");
        }))
        return false;
    out = std::move(d);
    return true;
}

bool ReadDatabaseFilePage(db::Connection& cn, long lKey, DatabaseFileData& out) {
    DatabaseFileData d;
    if (!ReadRow(cn, kFileRow, lKey, "SetupType4Page", [&](const db::Recordset& rs) {
            d.PKID = Number(rs, "PKID");
            d.FileName = Text(rs, "FileName");
            d.ShortDescription = Text(rs, "ShortDescription");
            d.FullDescription = Text(rs, "Description");
            d.FileSize = SizeText(rs, "FileSize");
        }))
        return false;
    // The tables of a database file are keyed by the file's own row.
    d.Tables = Loaded(&clsTables::SetupTables, cn, lKey);
    out = std::move(d);
    return true;
}

bool ReadFolderPage(db::Connection& cn, long lKey, long lSiteID, FolderData& out,
                    const store::SiteRoot* pRoot) {
    FolderData d;
    if (!ReadRow(cn, kFileRow, lKey, "SetupTypeFolder", [&](const db::Recordset& rs) {
            d.ParentID = Number(rs, "ParentID");
            d.PKID = Number(rs, "PKID");
            d.Name = Text(rs, "FileName");
            d.ShortDescription = Text(rs, "ShortDescription");
            d.FullDescription = Text(rs, "Description");
            d.Size = SizeText(rs, "FileSize");
        }))
        return false;
    // The scan's root tells when the site was last scanned.
    bool root = false;
    // Uses the caller's root if given, else one looked up for lSiteID. A failed lookup is logged
    // and the folder is shown as not the root, while the page itself still loads.
    try {
        root = (pRoot ? *pRoot : store::FindSiteRoot(cn, lSiteID)).row == lKey;
    } catch (const std::exception& e) {
        modMain::LogError("modHTML", "SetupTypeFolder", e);
    }
    // Only the root folder carries the scan time. bLastScannedRead is false when the [Sites] row
    // is missing or its read failed. A Null LastScanned leaves LastScanned empty while the flag is
    // true.
    if (root) {
        d.bLastScannedRead = ReadRow(cn, "SELECT * FROM [Sites] WHERE ([PKID]=?)", lSiteID, "SetupTypeFolder",
                                     [&](const db::Recordset& rs) {
                                         const db::Value& v = rs["LastScanned"];
                                         if (!v.IsNull())
                                             d.LastScanned = modMain::FormatTimeStamp(v.AsDouble());
                                     });
    }
    out = std::move(d);
    return true;
}

bool ReadProcedure(db::Connection& cn, long lKey, ProcedureData& out) {
    ProcedureData d;
    if (!ReadRow(cn, "SELECT * FROM [FileProcedures] WHERE ([PKID]=?)", lKey, "SetupProcedure",
                 [&](const db::Recordset& rs) {
                     d.PKID = Number(rs, "PKID");
                     d.Name = Text(rs, "ProcedureName");
                     d.Type = Text(rs, "ProcedureType");
                     d.ShortDescription = Text(rs, "ShortDescription");
                     d.FullDescription = Text(rs, "Description");
                 }))
        return false;
    // Parameters are loaded first because the syntax line is built from them and from the raw
    // name, which BuildProcedureSyntax escapes itself.
    d.Parameters = Loaded(&clsParameters::Setuparams, cn, lKey);
    d.Syntax = BuildProcedureSyntax(d.Name, d.Parameters.get());
    out = std::move(d);
    return true;
}

bool ReadRedirect(db::Connection& cn, long lKey, RedirectData& out) {
    RedirectData d;
    if (!ReadRow(cn, "SELECT * FROM [FileRedirects] WHERE ([PKID]=?)", lKey, "SetupRedirects",
                 [&](const db::Recordset& rs) {
                     d.PKID = Number(rs, "PKID");
                     d.RelationalURL = Text(rs, "RelationalURL");
                     d.Params = Text(rs, "RedirectParams");
                     d.ShortDescription = Text(rs, "ShortDescription");
                     d.FullDescription = Text(rs, "Description");
                 }))
        return false;
    out = std::move(d);
    return true;
}

bool ReadPost(db::Connection& cn, long lKey, PostData& out) {
    PostData d;
    if (!ReadRow(cn, "SELECT * FROM [FilePosts] WHERE ([PKID]=?)", lKey, "SetupPosts",
                 [&](const db::Recordset& rs) {
                     d.PKID = Number(rs, "PKID");
                     d.RelationalURL = Text(rs, "RelationalURL");
                     d.Params = Text(rs, "PostParams");
                     d.FormName = Text(rs, "FormName");
                     d.FormID = Text(rs, "FormID");
                     d.FormMethod = Text(rs, "FormMethod");
                     d.ShortDescription = Text(rs, "ShortDescription");
                     d.FullDescription = Text(rs, "Description");
                 }))
        return false;
    out = std::move(d);
    return true;
}

bool ReadHREF(db::Connection& cn, long lKey, HrefData& out) {
    HrefData d;
    if (!ReadRow(cn, "SELECT * FROM [FileHRefs] WHERE ([PKID]=?)", lKey, "SetupHREFs",
                 [&](const db::Recordset& rs) {
                     d.PKID = Number(rs, "PKID");
                     d.HREF = Text(rs, "HRef");
                     d.Params = Text(rs, "HRefParams");
                     // HRefType is numeric and is read with the 0-for-Null rule.
                     d.Type = Number(rs, "HRefType");
                     d.ShortDescription = Text(rs, "ShortDescription");
                     d.FullDescription = Text(rs, "Description");
                 }))
        return false;
    out = std::move(d);
    return true;
}

bool ReadTable(db::Connection& cn, long lKey, TableData& out) {
    TableData d;
    if (!ReadRow(cn, "SELECT * FROM [Databasetables] WHERE ([PKID]=?)", lKey, "SetupTable",
                 [&](const db::Recordset& rs) {
                     d.PKID = Number(rs, "PKID");
                     d.Name = Text(rs, "TableName");
                     d.ShortDescription = Text(rs, "ShortDescription");
                     d.FullDescription = Text(rs, "Description");
                 }))
        return false;
    // Fields are loaded with the table's key, after the table row was found.
    d.Fields = Loaded(&clsFields::SetupFields, cn, lKey);
    out = std::move(d);
    return true;
}

bool ReadField(db::Connection& cn, long lKey, FieldData& out) {
    FieldData d;
    if (!ReadRow(cn, "SELECT * FROM [DatabaseFields] WHERE ([PKID]=?)", lKey, "SetupField",
                 [&](const db::Recordset& rs) {
                     d.PKID = Number(rs, "PKID");
                     d.Name = Text(rs, "FieldName");
                     d.Type = Text(rs, "FieldType");
                     // FieldSize is kept as plain text here, unlike the file sizes, which go
                     // through SizeText.
                     d.Size = Text(rs, "FieldSize");
                     d.ShortDescription = Text(rs, "ShortDescription");
                     d.FullDescription = Text(rs, "Description");
                 }))
        return false;
    out = std::move(d);
    return true;
}

}  // namespace modHTML
