#pragma once
// The element counts of a scan: how many rows of one kind it holds. The tree,
// the scan, the website and the word-processor document size their progress
// by them. A failed count is logged under the file analyser's module,
// "modFileAnalysis", and shows no box.
#include "platform/db/db.h"

namespace store {

// Element count codes.
enum ElementCount : long {
    kCountFiles = 0,
    kCountFolders = 1,
    kCountAllRows = 2,
    kCountScriptLinks = 3,
    kCountIncludes = 4,
    kCountProcedures = 5,
    kCountRedirects = 6,
    kCountLinks = 7,
    kCountPosts = 8,
    kCountTables = 9,
    kCountFields = 10,
};
// The number of rows of one kind (code 0 to 10) of a scan; 0 when there are
// none or the count fails (logged, in words where the file is damaged). It
// reads the table it counts alone, and on past a damaged page of it as the
// runs read it: the rows on that page are not counted, nor logged (the runs
// tell of them), so the count is the number of rows a run steps through.
long GetNumberOfElementsInSite(db::Connection& cn, long lSiteID, long lCode);

}  // namespace store
