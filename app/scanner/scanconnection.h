#pragma once
// The connection a scan step works on: the project database with a page
// cache large enough that a step's transaction does not spill pages to the
// file before it commits. Durability settings stay as the file has them.
#include "platform/db/db.h"

namespace modFileAnalysis {

// Page cache of a scan connection, in KiB. A fixed cap, so memory stays flat
// however large the site; below it a scan of some 50,000 files never spills.
inline constexpr long kScanCacheKiB = 32 * 1024;

// Opens the project database for a scan step and sizes its page cache.
void OpenScanConnection(db::Connection& cn);

// Sizes the page cache of a connection already open.
void TuneScanConnection(db::Connection& cn);

}  // namespace modFileAnalysis
