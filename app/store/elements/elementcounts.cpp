#include "app/store/elements/elementcounts.h"

#include <string>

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
    try {
        if (lCode < 0 || lCode > 10)
            throw zv::Error(
                zv::err::kInvalidProcedureCall,
                "Invalid procedure call or argument (element code " + std::to_string(lCode) + ")");
        const Count& c = kCounts[lCode];
        // The scan's rows by their keys, as the tree reads them: no page of
        // another scan's rows is read.
        const long long after = modScans::ScanRows::Of(cn, lSiteID).After(c.table);
        db::Recordset rs = cn.OpenRecordset(std::string("SELECT Count(PKID) AS NoOfElements FROM [") + c.table +
                                                "] WHERE ([PKID]>=?+1) AND ([SiteID]=?)" + c.where,
                                            {after, lSiteID});
        if (rs.EOF_() || rs.Field("NoOfElements").IsNull()) return 0;
        return static_cast<long>(rs.Field("NoOfElements").AsLong());
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "GetNumberOfElementsInSite", e);
        return 0;
    }
}

}  // namespace store
