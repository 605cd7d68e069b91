#pragma once
// Project files damaged as a file passed around may be: a version that cannot
// be read, a table gone, a scan whose end is not recorded. The window and the
// runs are tested on the same table: each is told once in words (no number),
// opens what it can, and ends on no uncaught exception.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/db.h"

namespace zvtest {

struct DamagedProject {
    const char* what;
    const char* sql;   // what damages a copy of a scanned project of one scan
    const char* told;  // in the one box that tells of it
    bool opens;        // at its one complete scan
};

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
        // A newer scan whose end is not recorded is passed over for the
        // complete one; with none complete, the box says why.
        {"a newer scan of unknown end",
         "INSERT INTO Sites (SiteIdentifier, ScanComplete) VALUES ('Newer', NULL)", "", true},
        {"the one scan of unknown end", "UPDATE Sites SET ScanComplete=NULL",
         "ended is not recorded (the file is damaged)", false},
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
    cn.Execute(d.sql);
    return copy;
}

}  // namespace zvtest
