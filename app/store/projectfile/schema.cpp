#include "app/store/projectfile/schema.h"

#include <strings.h>

namespace store {

namespace {
constexpr ColumnType L = ColumnType::Long;
constexpr ColumnType I = ColumnType::Integer;
constexpr ColumnType D = ColumnType::Double;
constexpr ColumnType B = ColumnType::Bit;
constexpr ColumnType T = ColumnType::Text;

ColumnDef Col(const char* name, ColumnType type) {
    return {name, type, 0, false};
}
ColumnDef Txt(const char* name, int size, bool check = false) {
    return {name, T, size, check};
}
ColumnDef Memo(const char* name) {
    return {name, T, 0, false};
}
// Sites.ScanComplete: a scan run writes 0 with its Sites row and -1 as its
// very last act, so a run that did not finish never counts. Rows written any
// other way (older files, tools) count as complete.
ColumnDef ScanState() {
    return {"ScanComplete", B, 0, false, "-1"};
}
}  // namespace

const std::vector<TableDef>& ProjectTables() {
    static const std::vector<TableDef> tables = {
        {"FileHRefs",
         {Col("SiteID", L), Col("tblFileStructureID", L), Txt("HRef", 255), Txt("HRefParams", 255),
          Col("HRefType", L), Col("HRefProcedureID", L), Memo("ShortDescription"), Memo("Description"),
          Col("AnalyzeContainerFileAs", L)}},
        {"FileIncludes",
         {Col("SiteID", L), Col("tblFileStructureID", L), Col("IncludeFileID", L), Txt("RelationalURL", 255),
          Memo("Description"), Col("AnalyzeContainerFileAs", L), Col("AnalyzeRelationalFileAs", L)}},
        {"FilePosts",
         {Col("SiteID", L), Col("tblFileStructureID", L), Txt("RelationalURL", 255), Txt("PostParams", 255),
          Txt("FormName", 255), Txt("FormID", 255), Txt("FormMethod", 255), Memo("ShortDescription"),
          Memo("Description"), Col("AnalyzeContainerFileAs", L)}},
        {"FileProcedureParams",
         {Col("SiteID", L), Col("tblFileProceduresID", L), Txt("Parametername", 255), Memo("Description"),
          Col("AnalyzeContainerFileAs", L)}},
        {"FileProcedures",
         {Col("SiteID", L), Col("tblFileStructureID", L), Txt("ProcedureName", 255),
          Txt("ProcedureLanguage", 255), Txt("ProcedureType", 80), Memo("ShortDescription"),
          Memo("Description"), Col("AnalyzeContainerFileAs", L)}},
        {"FileHRefProcedureRelations",
         {Col("SiteID", L), Col("tblFileHRefsID", L), Col("tblFileProceduresID", L),
          Col("AnalyzeContainerFileAs", L)}},
        {"FileRedirects",
         {Col("SiteID", L), Col("tblFileStructureID", L), Txt("RelationalURL", 255),
          Txt("RedirectParams", 255), Memo("ShortDescription"), Memo("Description"),
          Col("AnalyzeContainerFileAs", L)}},
        {"FileStructure",
         {Col("SiteID", L), Txt("FileName", 255), Col("FileSize", D), Txt("FileExt", 50),
          Col("AnalyzeAsType", L), Col("ParentID", L), Col("IsFolder", B), Col("FolderLevel", L),
          Txt("FullURL", 255), Txt("RelationalURL", 255), Memo("ShortDescription"), Memo("Description"),
          Col("NumberOfLines", D), Col("ImagePixelsX", L), Col("ImagePixelsY", L)}},
        {"Sites",
         {Txt("SiteIdentifier", 255), Txt("DocumentationFolder", 255), Txt("SiteFolder", 255),
          Memo("ShortDescription"), Memo("Description"), Col("LastScanned", D), Col("Created", D),
          ScanState()}},
        {"Databasetables",
         {Col("SiteID", L), Col("tblFileStructureID", L), Txt("TableName", 255), Memo("ShortDescription"),
          Memo("Description"), Col("AnalyzeContainerFileAs", L)}},
        {"DatabaseFields",
         {Col("SiteID", L), Col("tblDatabaseTablesID", L), Txt("FieldName", 255), Txt("FieldType", 255),
          Txt("FieldSize", 255), Memo("ShortDescription"), Memo("Description"),
          Col("AnalyzeContainerFileAs", L)}},
        {"FileExt", {Col("SiteID", L), Txt("FileExt", 50), Col("AnalyzeAsType", L)}},
        {"Options", {Txt("OptionID", 50, true), Col("Type", I), Txt("Value", 255, true)}},
        {"ExtendedOptions", {Txt("OptionID", 50, true), Col("Type", I), Memo("Value")}},
        {"Version",
         {Txt("Application", 50, true), Col("Major", L), Col("Minor", L), Col("Revision", L),
          Col("LastUpdated", D)}},
    };
    return tables;
}

const std::vector<IndexDef>& ProjectIndexes() {
    // The names are those the page and website runs gave them before the
    // project held them, so a file they indexed is not indexed twice.
    static const std::vector<IndexDef> indexes = {
        // An element's rows by its parent's key.
        {"zvix_FileProcedures_File", "FileProcedures", "[tblFileStructureID]"},
        {"zvix_FileProcedureParams_Proc", "FileProcedureParams", "[tblFileProceduresID]"},
        {"zvix_FileRedirects_File", "FileRedirects", "[tblFileStructureID]"},
        {"zvix_FileHRefs_File", "FileHRefs", "[tblFileStructureID]"},
        {"zvix_FilePosts_File", "FilePosts", "[tblFileStructureID]"},
        {"zvix_FileIncludes_File", "FileIncludes", "[tblFileStructureID]"},
        {"zvix_DatabaseTables_File", "Databasetables", "[tblFileStructureID]"},
        {"zvix_DatabaseFields_Table", "DatabaseFields", "[tblDatabaseTablesID]"},
        // A scan's extensions by name.
        {"zvix_FileExt_Site", "FileExt", "[SiteID], [FileExt]"},
        // A folder's children. The parent's key alone: it names one scan's
        // folder already, and an index that begins with the scan would be
        // taken (the engine has no counts to know better) for every read of a
        // whole scan, the scan's own passes among them, which then read the
        // table through the index at twice the cost.
        {"zvix_FileStructure_ParentID", "FileStructure", "[ParentID]"},
    };
    return indexes;
}

std::string IndexedBy(const char* table) {
    for (const IndexDef& index : ProjectIndexes())
        if (strcasecmp(index.table, table) == 0) return std::string(" INDEXED BY [") + index.name + "]";
    return {};
}

const std::vector<const char*>& RetiredIndexes() {
    static const std::vector<const char*> names = {
        // The Word run's copies of the parent-key indexes.
        "zv_FileProcedures_tblFileStructureID",
        "zv_FileProcedureParams_tblFileProceduresID",
        "zv_FileRedirects_tblFileStructureID",
        "zv_FileHRefs_tblFileStructureID",
        "zv_FilePosts_tblFileStructureID",
        "zv_FileIncludes_tblFileStructureID",
        "zv_DatabaseTables_tblFileStructureID",
        "zv_DatabaseFields_tblDatabaseTablesID",
        // The website run's folder children by scan and parent.
        "zvix_FileStructure_Parent",
    };
    return names;
}

std::string CreateIndexSql(const IndexDef& index) {
    return std::string("CREATE INDEX IF NOT EXISTS ") + index.name + " ON [" + index.table + "] (" +
           index.columns + ")";
}

const TableDef* FindTable(const std::string& name) {
    for (const TableDef& t : ProjectTables())
        if (strcasecmp(t.name, name.c_str()) == 0) return &t;
    return nullptr;
}

std::string CreateTableSql(const TableDef& table) {
    std::string sql =
        std::string("CREATE TABLE ") + table.name + " ([PKID] INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const ColumnDef& c : table.columns) {
        sql += std::string(", [") + c.name + "] ";
        switch (c.type) {
            case ColumnType::Long:
                sql += "INTEGER";
                break;
            case ColumnType::Integer:
                sql += "SMALLINT";
                break;
            case ColumnType::Double:
                sql += "DOUBLE";
                break;
            case ColumnType::Bit:
                sql += "BIT";
                break;
            case ColumnType::Text:
                sql += c.size > 0 ? "TEXT (" + std::to_string(c.size) + ")" : std::string("TEXT");
                sql += " COLLATE NOCASE";
                if (c.checkSize && c.size > 0)
                    sql += std::string(" CHECK (length([") + c.name + "]) <= " + std::to_string(c.size) + ")";
                break;
        }
        if (c.defaultSql) sql += std::string(" DEFAULT ") + c.defaultSql;
    }
    sql += ")";
    return sql;
}

}  // namespace store
