#pragma once
// Project files damaged as a file passed around may be: a version that cannot
// be read, a table gone, a scan whose end is not recorded. The window and the
// runs are tested on the same table: each is told once in words (no number),
// opens what it can, and ends on no uncaught exception.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/db.h"

namespace zvtest {

struct DamagedProject {
    const char* what;
    std::string sql;   // what damages a copy of a scanned project of one scan (statements split by ";")
    const char* told;  // in the one box that tells of it
    bool opens;        // at the scan the copy was made of
    long moved = 0;    // how many keys up the damage moved that scan
    // One value of the root folder's row damaged, or the file types: it
    // costs that value only, so every node, page, section and picture is
    // there as before.
    bool rootValue = false;
};

// The root folder's row with one value damaged (`set` is an assignment).
inline std::string InTheRootsRow(const std::string& set) {
    return "UPDATE FileStructure SET " + set + " WHERE ParentID=0";
}

// Moves the one scan of a project a key up and puts a complete scan of no
// rows under it, then makes the moved scan's end unknown.
inline std::string UnderAnOlderCompleteScan() {
    std::string sql = "UPDATE Sites SET PKID=PKID+1, ScanComplete=NULL";
    for (const char* table :
         {"FileHRefProcedureRelations", "FileHRefs", "FileIncludes", "FilePosts", "FileProcedureParams",
          "FileProcedures", "FileRedirects", "DatabaseFields", "Databasetables", "FileExt", "FileStructure"})
        sql += std::string(";UPDATE ") + table + " SET SiteID=SiteID+1";
    return sql + ";INSERT INTO Sites (PKID, SiteIdentifier, ScanComplete) VALUES ((SELECT PKID-1 FROM Sites), "
                 "'Older', -1)";
}

inline const std::vector<DamagedProject>& DamagedProjects() {
    static const std::vector<DamagedProject> rows = {
        {"a version of text", "UPDATE [Version] SET Major='one'", "Version.Major holds 'one'", true},
        {"a version of bytes", "UPDATE [Version] SET Minor=x'00ff'", "Version.Minor holds", true},
        {"a version with a fraction", "UPDATE [Version] SET Revision=7.5", "Version.Revision holds '7.5'",
         true},
        {"an empty version", "UPDATE [Version] SET Major=''", "Version.Major holds ''", true},
        {"no version", "UPDATE [Version] SET Major=NULL", "Version.Major holds nothing", true},
        {"the links' table gone", "DROP TABLE FileHRefs", "its table FileHRefs is missing", true},
        {"the parameters' table gone", "DROP TABLE FileProcedureParams",
         "its table FileProcedureParams is missing", true},
        // A scan whose end is not recorded counts when it looks complete (its
        // root has a size, or it holds a text), as in files made before ends
        // were recorded; a newer one that does not is passed over for the
        // complete one; with none complete, the box says why.
        {"a newer scan of unknown end",
         "INSERT INTO Sites (SiteIdentifier, ScanComplete) VALUES ('Newer', NULL)", "", true},
        {"the one scan of unknown end", "UPDATE Sites SET ScanComplete=NULL", "", true},
        {"the one scan's end recorded as text", "UPDATE Sites SET ScanComplete='done'", "", true},
        {"a newer scan of unknown end that looks complete above a complete one", UnderAnOlderCompleteScan(), "",
         true, 1},
        // A project that lost its Version or an option table gets it anew;
        // a database of another program (no Version table, none of the
        // scans' tables) is no project, refused in one plain box.
        {"the Version table gone", "DROP TABLE [Version]", "its table Version is missing", true},
        {"the Version row gone", "DELETE FROM [Version]", "its version is missing (Version holds no row)", true},
        {"the options table gone", "DROP TABLE [Options]", "its table Options is missing", true},
        {"the extended options table gone", "DROP TABLE [ExtendedOptions]",
         "its table ExtendedOptions is missing", true},
        // Each file's row holds its type: the file types' table is read by
        // the next scan only.
        {"the file types' table gone", "DROP TABLE [FileExt]", "its table FileExt is missing", true, 0, true},
        {"the file types' row of pages gone", "DELETE FROM [FileExt] WHERE FileExt='ASP'", "", true, 0, true},
        {"a database of another program", "DROP TABLE [Version];DROP TABLE [Sites];DROP TABLE [FileStructure]",
         "is not a valid Quillmark database", false},
        {"a root whose folder flag no number can hold", InTheRootsRow("IsFolder=1e308"), "", true, 0, true},
        {"a root whose folder flag is text", InTheRootsRow("IsFolder='yes'"), "", true, 0, true},
        {"a root whose folder flag is bytes", InTheRootsRow("IsFolder=x'00ff'"), "", true, 0, true},
        {"a root whose folder flag is empty", InTheRootsRow("IsFolder=NULL"), "", true, 0, true},
        {"a root whose folder flag is an empty text", InTheRootsRow("IsFolder=''"), "", true, 0, true},
        {"a root of a scan of text", InTheRootsRow("SiteID='x'"), "", true, 0, true},
        {"a root of no scan", InTheRootsRow("SiteID=-1"), "", true, 0, true},
        {"a root whose parent is -1", InTheRootsRow("ParentID=-1"), "", true, 0, true},
        {"a root whose parent is text", InTheRootsRow("ParentID='abc'"), "", true, 0, true},
        {"a root whose key is -1", InTheRootsRow("PKID=-1"), "", true, 0, true},
        {"a root whose key is another number",
         InTheRootsRow("PKID=(SELECT Max(PKID) + 1000 FROM FileStructure)"), "", true, 0, true},
        // Every row then hangs in a loop through the root.
        {"a root whose parent is one of its own folders",
         InTheRootsRow("ParentID=(SELECT PKID FROM FileStructure WHERE FileName='deeper')"), "", true, 0,
         true},
        {"the one scan of unknown end, looking half made",
         "UPDATE Sites SET ScanComplete=NULL;UPDATE FileStructure SET FileSize=NULL WHERE ParentID=0",
         "ended is not recorded (the file is damaged), and it holds neither the sizes a finished run writes "
         "nor any description",
         false},
        // Marked unfinished, with nothing of a finished run and no text, and
        // no complete scan before it to be a copy of: kept, and the box says
        // what it holds.
        {"the one scan marked unfinished, looking half made",
         "UPDATE Sites SET ScanComplete=0;UPDATE FileStructure SET FileSize=NULL WHERE ParentID=0",
         "the run of its scan 1 is recorded as not ended, and it holds neither the sizes a finished run "
         "writes "
         "nor any description",
         false},
    };
    return rows;
}

// A copy of the project file `pristine` in `folder`, damaged as `d` says.
inline std::string MakeDamagedCopy(const std::string& pristine, const std::string& folder,
                                   const DamagedProject& d) {
    const std::string copy = folder + std::filesystem::path(pristine).filename().string();
    std::filesystem::copy_file(pristine, copy, std::filesystem::copy_options::overwrite_existing);
    db::Connection cn;
    cn.OpenFile(copy);
    for (size_t at = 0; at < d.sql.size();) {
        const size_t end = std::min(d.sql.find(';', at), d.sql.size());
        cn.Execute(d.sql.substr(at, end - at));
        at = end + 1;
    }
    return copy;
}

}  // namespace zvtest
