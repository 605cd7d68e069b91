#include "app/scanner/databases.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/scanner/dbfiles/dbfileschema.h"
#include "app/store/errorlog.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

namespace {

constexpr const char* kModule = "modFileAnalysis";
// How long one database file may take before its reader is stopped.
constexpr int kReadTimeoutMs = 30000;

// Names are stored as every element text is: without blanks around them,
// at most 255 characters (252 and "..." when longer).
std::string StoredText(const std::string& raw) {
    std::string s;
    s.reserve(raw.size());
    for (char c : raw)
        if (c != '\0') s += c;  // a damaged catalogue's NUL bytes are no part of a name
    auto b = s.find_first_not_of(' ');
    std::string t = b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
    if (t.size() > 255) {
        std::size_t cut = 252;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
            --cut;  // whole UTF-8 characters
        t = t.substr(0, cut) + "...";
    }
    return t;
}

}  // namespace

bool AnalyzeDatabases(db::Connection& cn, long lSiteID, store::IProgress* progress,
                      const modScans::ScanRows& rows) {
    std::vector<std::pair<long long, std::string>> files;
    try {
        auto rs = cn.OpenRecordset(
            "SELECT FileStructure.PKID, FileStructure.FullURL FROM FileStructure INNER JOIN FileExt "
            "ON (FileStructure.FileExt = FileExt.FileExt) AND (FileStructure.SiteID = FileExt.SiteID) "
            "WHERE (FileStructure.SiteID=?) AND (FileStructure.PKID>?) AND (FileExt.AnalyzeAsType=4) AND "
            "(FileStructure.IsFolder=0) ORDER BY FileStructure.PKID",
            {lSiteID, rows.After("FileStructure")});
        for (; !rs.EOF_(); rs.MoveNext()) files.emplace_back(rs.Field(0).AsLong(), rs.Field(1).AsText());
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "AnalyzeDatabases", e);
        return false;
    }
    if (files.empty()) return true;

    try {
        auto addTable = cn.Prepare(
            "INSERT INTO [Databasetables] ([SiteID], [tblFileStructureID], [TableName], [ShortDescription], "
            "[Description]) "
            "VALUES (?, ?, ?, '', '')");
        auto addField = cn.Prepare(
            "INSERT INTO [DatabaseFields] ([SiteID], [tblDatabaseTablesID], [FieldName], [FieldType], "
            "[FieldSize], "
            "[ShortDescription], [Description]) VALUES (?, ?, ?, ?, ?, '', '')");
        for (const auto& [fileId, path] : files) {
            dbfiles::Schema schema;
            try {
                std::function<void()> idle;
                if (progress) idle = [progress] { progress->Yield(); };
                schema = dbfiles::ReadDatabaseFileSchema(path, kReadTimeoutMs, idle);
            } catch (const std::exception& e) {
                // The file's problem, not the scan's: note it and go on.
                modMain::LogError(kModule, "AnalyzeDatabases", e);
                continue;
            }
            for (const auto& table : schema.tables) {
                if (table.type == "SYSTEM TABLE" || table.type == "ACCESS TABLE") continue;
                // A damaged file (cut short, a catalogue the reader cannot
                // follow) lists a table without its columns: say so. A linked
                // table never lists its columns.
                if (table.columns.empty() && table.type != "LINK")
                    modMain::LogError(kModule, "AnalyzeDatabases (" + path + ")", zv::err::kNotADatabase,
                                      "The columns of the table \"" + table.name +
                                          "\" could not be read; the file may be damaged.");
                addTable.Execute({lSiteID, fileId, StoredText(table.name)});
                const long long tableId = cn.LastInsertId();
                for (const auto& col : table.columns) {
                    const long size = col.charLength.value_or(0);
                    addField.Execute({lSiteID, tableId, StoredText(col.name),
                                      dbfiles::FieldTypeName(col.adoType, size), std::to_string(size)});
                }
            }
        }
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "AnalyzeDatabases", e);
        return false;
    }
}

}  // namespace modFileAnalysis
