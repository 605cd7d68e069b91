#include "app/store/elements/collections.h"

#include <cctype>
#include <string>

#include "app/store/errorlog.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace {

struct LoaderNames {
    const char* module;     // as the error log names the collection
    const char* procedure;  // the loader
    const char* queryHead;  // the query up to the parent key
};

// Columns the scanner always writes are read directly: a Null there is an
// error of the load.
long Direct(const db::Recordset& rs, const char* column) {
    return static_cast<long>(rs[column].AsLong());
}

std::string DirectText(const db::Recordset& rs, const char* column) {
    const db::Value& v = rs[column];
    if (v.IsNull()) throw zv::Error(zv::err::kInvalidUseOfNull, "Invalid use of Null");
    return v.AsText();
}

// Columns that may be Null are read by the empty rule.
std::string EmptyRule(const db::Recordset& rs, const char* column) {
    return rs[column].TextOrEmpty();
}

// Replaces the list with the parent's rows, one record for each row that
// `make` makes one of (it returns none to skip a row). A failure ends the load
// at its row, is logged, and the records before it stay.
template <class T, class Make>
void Load(std::optional<std::vector<std::shared_ptr<T>>>& list, db::Connection& cn, long lKey,
          const LoaderNames& names, Make make) {
    list.emplace();
    try {
        db::Recordset rs = cn.OpenRecordset(std::string(names.queryHead) + "?) ORDER BY [PKID]", {lKey});
        for (; !rs.EOF_(); rs.MoveNext()) {
            if (std::shared_ptr<T> record = make(rs)) list->push_back(std::move(record));
        }
    } catch (const std::exception& e) {
        modMain::LogError(names.module, names.procedure, e);
    }
}

}  // namespace

void clsParameters::Setuparams(db::Connection& cn, long lProcedureID) {
    Load(list_, cn, lProcedureID,
         {"clsParameters", "Setuparams", "SELECT * FROM [FileProcedureParams] WHERE ([tblFileProceduresID]="},
         [](const db::Recordset& rs) -> std::shared_ptr<clsProcParams> {
             const long pkid = Direct(rs, "PKID");
             const std::string name = DirectText(rs, "Parametername");
             const std::string description = DirectText(rs, "Description");
             return std::make_shared<clsProcParams>(pkid, name, description);
         });
}

void clsProcedures::SetupProcedures(db::Connection& cn, long lFileStructureID) {
    Load(list_, cn, lFileStructureID,
         {"clsProcedures", "SetupProcedures", "SELECT * FROM [FileProcedures] WHERE ([tblFileStructureID]="},
         [](const db::Recordset& rs) -> std::shared_ptr<clsProc> {
             const long pkid = Direct(rs, "PKID");
             const std::string name = DirectText(rs, "ProcedureName");
             const std::string type = DirectText(rs, "ProcedureType");
             const std::string shortDescription = EmptyRule(rs, "ShortDescription");
             return std::make_shared<clsProc>(pkid, name, type, shortDescription);
         });
}

void clsRedirects::SetupRedirects(db::Connection& cn, long lFileStructureID) {
    Load(list_, cn, lFileStructureID,
         {"clsRedirects", "SetupRedirects", "SELECT * FROM [FileRedirects] WHERE ([tblFileStructureID]="},
         [](const db::Recordset& rs) -> std::shared_ptr<clsRedir> {
             const long pkid = Direct(rs, "PKID");
             const long file = Direct(rs, "tblFileStructureID");
             const std::string url = DirectText(rs, "RelationalURL");
             const std::string params = EmptyRule(rs, "RedirectParams");
             const std::string shortDescription = EmptyRule(rs, "ShortDescription");
             const std::string description = EmptyRule(rs, "Description");
             return std::make_shared<clsRedir>(pkid, file, url, params, shortDescription, description);
         });
}

void clsHRefs::SetupHREFs(db::Connection& cn, long lFileStructureID) {
    Load(list_, cn, lFileStructureID,
         {"clsHrefs", "SetupHREFs", "SELECT * FROM [FileHRefs] WHERE ([tblFileStructureID]="},
         [](const db::Recordset& rs) -> std::shared_ptr<clsHref> {
             const long pkid = Direct(rs, "PKID");
             const long file = Direct(rs, "tblFileStructureID");
             const std::string href = DirectText(rs, "href");
             const std::string params = EmptyRule(rs, "HrefParams");
             const long type = Direct(rs, "HrefType");
             const long procedure = Direct(rs, "HrefProcedureID");
             const std::string shortDescription = EmptyRule(rs, "ShortDescription");
             const std::string description = EmptyRule(rs, "Description");
             return std::make_shared<clsHref>(pkid, file, href, params, type, procedure, shortDescription,
                                              description);
         });
}

void clsPosts::SetupPosts(db::Connection& cn, long lFileStructureID) {
    Load(list_, cn, lFileStructureID,
         {"clsPosts", "SetupPosts", "SELECT * FROM [FilePosts] WHERE ([tblFileStructureID]="},
         [](const db::Recordset& rs) -> std::shared_ptr<clsPost> {
             const long pkid = Direct(rs, "PKID");
             const long file = Direct(rs, "tblFileStructureID");
             const std::string url = EmptyRule(rs, "RelationalURL");
             const std::string params = EmptyRule(rs, "PostParams");
             const std::string name = EmptyRule(rs, "FormName");
             const std::string id = EmptyRule(rs, "FormID");
             const std::string method = EmptyRule(rs, "FormMethod");
             const std::string shortDescription = EmptyRule(rs, "ShortDescription");
             const std::string description = EmptyRule(rs, "Description");
             return std::make_shared<clsPost>(pkid, file, url, params, name, id, method, shortDescription,
                                              description);
         });
}

void clsTables::SetupTables(db::Connection& cn, long lFileStructureID) {
    Load(list_, cn, lFileStructureID,
         {"clsTables", "SetupTables", "SELECT * FROM [DatabaseTables] WHERE ([tblFileStructureID]="},
         [](const db::Recordset& rs) -> std::shared_ptr<clsTable> {
             const std::string name = DirectText(rs, "TableName");
             // The engine's own system tables: longer than "MSYS" and
             // beginning with it in any case.
             if (name.size() > 4) {
                 std::string head = name.substr(0, 4);
                 for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                 if (head == "MSYS") return nullptr;
             }
             const long pkid = Direct(rs, "PKID");
             const long file = Direct(rs, "tblFileStructureID");
             const std::string shortDescription = EmptyRule(rs, "ShortDescription");
             const std::string description = EmptyRule(rs, "Description");
             return std::make_shared<clsTable>(pkid, file, name, shortDescription, description);
         });
}

void clsFields::SetupFields(db::Connection& cn, long lTableID) {
    Load(list_, cn, lTableID,
         {"clsFields", "SetupFields", "SELECT * FROM [DatabaseFields] WHERE ([tblDatabaseTablesID]="},
         [](const db::Recordset& rs) -> std::shared_ptr<clsField> {
             const long pkid = Direct(rs, "PKID");
             const long table = Direct(rs, "tblDatabaseTablesID");
             const std::string name = DirectText(rs, "FieldName");
             const std::string type = DirectText(rs, "FieldType");
             const std::string size = DirectText(rs, "FieldSize");
             const std::string shortDescription = EmptyRule(rs, "ShortDescription");
             const std::string description = EmptyRule(rs, "Description");
             return std::make_shared<clsField>(pkid, table, name, type, size, shortDescription, description);
         });
}

void clsIncludeFiles::SetupIncludeFiles(db::Connection& cn, long lFileStructureID) {
    Load(
        list_, cn, lFileStructureID,
        {"clsIncludeFiles", "SetupIncludeFiles", "SELECT * FROM [FileIncludes] WHERE ([tblFileStructureID]="},
        [&cn](const db::Recordset& rs) -> std::shared_ptr<clsIncludeFile> {
            const long includeFileID = Direct(rs, "IncludeFileID");
            // The included file's row; an unresolved include (0) has none.
            std::string shortDescription, fileName, relURL;
            {
                db::Recordset file = cn.OpenRecordset(
                    "SELECT [ShortDescription], [FileName], [RelationalURL] FROM "
                    "[FileStructure] WHERE ([PKID]=?)",
                    {includeFileID});
                if (!file.EOF_()) {
                    shortDescription = EmptyRule(file, "ShortDescription");
                    fileName = EmptyRule(file, "FileName");
                    relURL = DirectText(file, "RelationalURL");
                }
            }
            const long pkid = Direct(rs, "PKID");
            const long file = Direct(rs, "tblFileStructureID");
            const std::string url = DirectText(rs, "RelationalURL");
            const long analyzeAs = Direct(rs, "AnalyzeRelationalFileAs");
            return std::make_shared<clsIncludeFile>(pkid, file, url, std::to_string(includeFileID),
                                                    shortDescription, fileName, relURL, analyzeAs);
        });
}
