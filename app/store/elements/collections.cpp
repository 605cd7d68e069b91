#include "app/store/elements/collections.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <string>

#include "app/store/elements/rowwalk.h"
#include "app/store/errorlog.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace {

struct LoaderNames {
    const char* module;     // as the error log names the collection
    const char* procedure;  // the loader
    const char* table;      // the element table
    const char* parent;     // its column of the parent's key
};

// A loader's queries: a parent's rows, their keys, one row.
store::RowWalk::Queries QueriesOf(const LoaderNames& names) {
    const std::string parent = std::string("([") + names.parent + "]=?)";
    const std::string from = std::string(" FROM [") + names.table + "] WHERE " + parent;
    return {"SELECT *" + from + " ORDER BY [PKID]",
            store::RowWalk::Keys(names.table, parent + " AND ([PKID]>?)"),
            "SELECT *" + from + " AND ([PKID]=?)"};
}

// Every column by the empty rule: a Null, or a value of the wrong type (read
// as Null by the connection's handler, which logs it), is "" or 0.
std::string Text(const db::Recordset& rs, const char* column) {
    return rs[column].TextOrEmpty();
}
long Number(const db::Recordset& rs, const char* column) {
    return static_cast<long>(rs[column].LongOrZero());
}

// Replaces the list with the parent's rows, one record for each row that
// `make` makes one of (it returns none to skip a row). A row that cannot be
// read (a damaged page of the file, a failure of `make`) is left out and
// counted; the rows after it are read all the same. What was left out is
// logged once, with the first row's key.
template <class T, class Make>
void Load(std::optional<std::vector<std::shared_ptr<T>>>& list, std::vector<std::int64_t>& notRead,
          bool& restNotRead, db::Connection& cn, long lKey, const LoaderNames& names, Make make) {
    list.emplace();
    notRead.clear();
    // Made once for each loader (each makes its own kind of record).
    static const store::RowWalk::Queries queries = QueriesOf(names);
    store::RowWalk rows(cn, queries, {lKey});
    long number = 0;
    std::string why;
    while (rows.Next()) {
        try {
            if (std::shared_ptr<T> record = make(rows.Row())) list->push_back(std::move(record));
        } catch (const std::exception& e) {
            if (zv::IsFileInUse(e)) throw;  // a busy file is no damaged row
            if (notRead.empty()) {
                number = zv::ErrorNumber(e);
                why = zv::ErrorDescription(e);
            }
            notRead.push_back(rows.Row()["PKID"].LongOrZero());
        }
    }
    if (rows.NotRead() > 0 && notRead.empty()) {
        number = rows.Number();
        why = rows.Why();
    }
    notRead.insert(notRead.end(), rows.NotReadKeys().begin(), rows.NotReadKeys().end());
    restNotRead = rows.RestNotRead();
    if (!notRead.empty() || restNotRead)
        modMain::LogErrorOnly(
            names.module, names.procedure, number,
            std::to_string(notRead.size() + (restNotRead ? 1 : 0)) + " row(s) of " + names.table + " with " +
                names.parent + " " + std::to_string(lKey) + " could not be read and are left out" +
                (notRead.empty() ? std::string() : " (first: " + std::to_string(notRead.front()) + ")") +
                (restNotRead ? " (the rows after those read, counted as one)" : "") + ": " + why);
}

}  // namespace

void clsParameters::Setuparams(db::Connection& cn, long lProcedureID) {
    Load(list_, notRead_, restNotRead_, cn, lProcedureID,
         {"clsParameters", "Setuparams", "FileProcedureParams", "tblFileProceduresID"},
         [](const db::Recordset& rs) -> std::shared_ptr<clsProcParams> {
             return std::make_shared<clsProcParams>(Number(rs, "PKID"), Text(rs, "Parametername"),
                                                    Text(rs, "Description"));
         });
}

void clsProcedures::SetupProcedures(db::Connection& cn, long lFileStructureID) {
    Load(list_, notRead_, restNotRead_, cn, lFileStructureID,
         {"clsProcedures", "SetupProcedures", "FileProcedures", "tblFileStructureID"},
         [](const db::Recordset& rs) -> std::shared_ptr<clsProc> {
             return std::make_shared<clsProc>(Number(rs, "PKID"), Text(rs, "ProcedureName"),
                                              Text(rs, "ProcedureType"), Text(rs, "ShortDescription"));
         });
}

void clsRedirects::SetupRedirects(db::Connection& cn, long lFileStructureID) {
    Load(list_, notRead_, restNotRead_, cn, lFileStructureID,
         {"clsRedirects", "SetupRedirects", "FileRedirects", "tblFileStructureID"},
         [](const db::Recordset& rs) -> std::shared_ptr<clsRedir> {
             return std::make_shared<clsRedir>(Number(rs, "PKID"), Number(rs, "tblFileStructureID"),
                                               Text(rs, "RelationalURL"), Text(rs, "RedirectParams"),
                                               Text(rs, "ShortDescription"), Text(rs, "Description"));
         });
}

void clsHRefs::SetupHREFs(db::Connection& cn, long lFileStructureID) {
    Load(list_, notRead_, restNotRead_, cn, lFileStructureID,
         {"clsHrefs", "SetupHREFs", "FileHRefs", "tblFileStructureID"},
         [](const db::Recordset& rs) -> std::shared_ptr<clsHref> {
             return std::make_shared<clsHref>(Number(rs, "PKID"), Number(rs, "tblFileStructureID"),
                                              Text(rs, "href"), Text(rs, "HrefParams"),
                                              Number(rs, "HrefType"), Number(rs, "HrefProcedureID"),
                                              Text(rs, "ShortDescription"), Text(rs, "Description"));
         });
}

void clsPosts::SetupPosts(db::Connection& cn, long lFileStructureID) {
    Load(list_, notRead_, restNotRead_, cn, lFileStructureID,
         {"clsPosts", "SetupPosts", "FilePosts", "tblFileStructureID"},
         [](const db::Recordset& rs) -> std::shared_ptr<clsPost> {
             return std::make_shared<clsPost>(
                 Number(rs, "PKID"), Number(rs, "tblFileStructureID"), Text(rs, "RelationalURL"),
                 Text(rs, "PostParams"), Text(rs, "FormName"), Text(rs, "FormID"), Text(rs, "FormMethod"),
                 Text(rs, "ShortDescription"), Text(rs, "Description"));
         });
}

void clsTables::SetupTables(db::Connection& cn, long lFileStructureID) {
    Load(list_, notRead_, restNotRead_, cn, lFileStructureID,
         {"clsTables", "SetupTables", "Databasetables", "tblFileStructureID"},
         [](const db::Recordset& rs) -> std::shared_ptr<clsTable> {
             const std::string name = Text(rs, "TableName");
             // The engine's own system tables: longer than "MSYS" and
             // beginning with it in any case.
             if (name.size() > 4) {
                 std::string head = name.substr(0, 4);
                 for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                 if (head == "MSYS") return nullptr;
             }
             return std::make_shared<clsTable>(Number(rs, "PKID"), Number(rs, "tblFileStructureID"), name,
                                               Text(rs, "ShortDescription"), Text(rs, "Description"));
         });
}

void clsFields::SetupFields(db::Connection& cn, long lTableID) {
    Load(list_, notRead_, restNotRead_, cn, lTableID,
         {"clsFields", "SetupFields", "DatabaseFields", "tblDatabaseTablesID"},
         [](const db::Recordset& rs) -> std::shared_ptr<clsField> {
             return std::make_shared<clsField>(Number(rs, "PKID"), Number(rs, "tblDatabaseTablesID"),
                                               Text(rs, "FieldName"), Text(rs, "FieldType"),
                                               Text(rs, "FieldSize"), Text(rs, "ShortDescription"),
                                               Text(rs, "Description"));
         });
}

void clsIncludeFiles::SetupIncludeFiles(db::Connection& cn, long lFileStructureID) {
    Load(list_, notRead_, restNotRead_, cn, lFileStructureID,
         {"clsIncludeFiles", "SetupIncludeFiles", "FileIncludes", "tblFileStructureID"},
         [&cn](const db::Recordset& rs) -> std::shared_ptr<clsIncludeFile> {
             const long pkid = Number(rs, "PKID");
             // The included file's key; one no row can hold (a crafted file)
             // is logged and read as empty, as an include the scan could not
             // resolve (0).
             std::int64_t includeFileID = rs["IncludeFileID"].LongOrZero();
             if (includeFileID < 0 || includeFileID > INT32_MAX) {
                 modMain::LogErrorOnly(
                     "clsIncludeFiles", "SetupIncludeFiles", zv::err::kOverflow,
                     "FileIncludes row " + std::to_string(pkid) + ", column IncludeFileID: the value '" +
                         std::to_string(includeFileID) + "' is no key a row can hold; it is read as empty.");
                 includeFileID = 0;
             }
             // The included file's row; an unresolved include (0) has none. One
             // that cannot be read leaves the include unresolved.
             std::string shortDescription, fileName, relURL;
             if (includeFileID != 0) {
                 try {
                     db::Recordset file = cn.OpenRecordset(
                         "SELECT [ShortDescription], [FileName], [RelationalURL] FROM "
                         "[FileStructure] WHERE ([PKID]=?)",
                         {static_cast<long long>(includeFileID)});
                     if (!file.EOF_()) {
                         shortDescription = Text(file, "ShortDescription");
                         fileName = Text(file, "FileName");
                         relURL = Text(file, "RelationalURL");
                     }
                 } catch (const std::exception& e) {
                     modMain::LogErrorOnly(
                         "clsIncludeFiles", "SetupIncludeFiles", zv::ErrorNumber(e),
                         "FileStructure row " + std::to_string(includeFileID) +
                             ", the file FileIncludes row " + std::to_string(pkid) +
                             " includes, could not be read; the include is shown unresolved: " +
                             zv::ErrorDescription(e));
                     includeFileID = 0;
                 }
             }
             return std::make_shared<clsIncludeFile>(pkid, Number(rs, "tblFileStructureID"),
                                                     Text(rs, "RelationalURL"), std::to_string(includeFileID),
                                                     shortDescription, fileName, relURL,
                                                     Number(rs, "AnalyzeRelationalFileAs"));
         });
}
