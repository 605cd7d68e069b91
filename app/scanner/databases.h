#pragma once
// Tables and columns of the database files found on a site become elements
// of the scan.
#include "app/store/progress.h"
#include "app/store/projectfile/scanstate.h"

namespace db {
class Connection;
}

namespace modFileAnalysis {

// For every file of the scan whose extension is typed 4 (database file),
// writes one Databasetables row per user table, view or linked table and one
// DatabaseFields row per column. A file that cannot be read (damaged,
// encrypted, protected by a password, not a database) is logged and skipped.
// Works inside the caller's transaction; returns false only when the project
// database itself failed. While a file is being read, the progress surface
// (when given) gets its turns to repaint.
bool AnalyzeDatabases(db::Connection& cn, long lSiteID, store::IProgress* progress = nullptr,
                      const modScans::ScanRows& rows = {});

}  // namespace modFileAnalysis
