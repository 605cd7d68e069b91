/*
 * Opens the project database for a scan step, then gives that connection the fixed scan page
 * cache.
 */
#include "app/scanner/scanconnection.h"

#include <string>

#include "app/store/modDBFunctions.h"

namespace modFileAnalysis {

void TuneScanConnection(db::Connection& cn) {
    // A negative cache_size counts KiB rather than pages, so the cap holds whatever page size the
    // file has.
    cn.Execute("PRAGMA cache_size=-" + std::to_string(kScanCacheKiB));
}

void OpenScanConnection(db::Connection& cn) {
    cn.Open(modDBFunctions::GetConnectionString());
    TuneScanConnection(cn);
}

}  // namespace modFileAnalysis
