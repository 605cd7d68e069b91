#include "app/store/elements/elementcounts.h"

#include <string>

#include "app/store/elements/rowwalk.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/scanstate.h"
#include "platform/core/error.h"

namespace store {

namespace {
constexpr const char* kModule = "modFileAnalysis";
}  // namespace

long GetNumberOfElementsInSite(db::Connection& cn, long lSiteID, long lCode) {
    struct Count {
        const char* table;
        const char* where;
    };
    static const Count kCounts[] = {
        {"FileStructure", " AND ([IsFolder]=0)"},
        {"FileStructure", " AND ([IsFolder]=-1)"},
        {"FileStructure", ""},
        {"FileHRefs", " AND ([HRefType]=1)"},
        {"FileIncludes", ""},
        {"FileProcedures", ""},
        {"FileRedirects", ""},
        {"FileHRefs", ""},
        {"FilePosts", ""},
        {"Databasetables", ""},
        {"DatabaseFields", ""},
    };
    if (lCode < 0 || lCode > 10) {
        modMain::LogError(kModule, "GetNumberOfElementsInSite", zv::err::kInvalidProcedureCall,
                          "Invalid procedure call or argument (element code " + std::to_string(lCode) + ")");
        return 0;
    }
    const Count& c = kCounts[lCode];
    try {
        // The scan's rows by their keys, as the tree reads them: no page of
        // another scan's rows is read, nor a page of another table.
        const long long after = modScans::ScanRows::Of(cn, lSiteID, c.table).After(c.table);
        const std::string from =
            std::string(" FROM [") + c.table + "] WHERE ([PKID]>=?1+1) AND ([SiteID]=?2)" + c.where;
        try {
            db::Recordset rs =
                cn.OpenRecordset("SELECT Count(PKID) AS NoOfElements" + from, {after, lSiteID});
            if (rs.EOF_() || rs.Field("NoOfElements").IsNull()) return 0;
            return static_cast<long>(rs.Field("NoOfElements").AsLong());
        } catch (const std::exception& e) {
            if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
        }
        // A damaged page of the table: the rows counted one by one, read on
        // past it as the runs read them, so the count is the steps they take.
        // The runs tell of the rows they could not read.
        const RowWalk::Queries queries{"SELECT [PKID]" + from + " ORDER BY [PKID]",
                                       RowWalk::Keys(c.table, "([PKID]>=?1+1) AND ([PKID]>?3)"),
                                       std::string("SELECT [PKID] FROM [") + c.table +
                                           "] WHERE ([PKID]=?3) AND ([SiteID]=?2)" + c.where};
        RowWalk rows(cn, queries, {after, lSiteID});
        long n = 0;
        while (rows.Next()) ++n;
        return n;
    } catch (const std::exception& e) {
        // Not even the scan's bounds could be read: the file is damaged
        // where a run cannot go either, and says so in its own words.
        if (zv::ErrorNumber(e) == zv::err::kNotADatabase)
            modMain::LogErrorOnly(kModule, "GetNumberOfElementsInSite", zv::ErrorNumber(e),
                                  std::string("The rows of ") + c.table + " of scan " +
                                      std::to_string(lSiteID) +
                                      " could not be counted, so a progress bar's length is not known: the "
                                      "project file is damaged (" +
                                      zv::ErrorDescription(e) + ").");
        else
            modMain::LogError(kModule, "GetNumberOfElementsInSite", e);
        return 0;
    }
}

}  // namespace store
