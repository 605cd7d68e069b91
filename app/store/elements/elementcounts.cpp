#include "app/store/elements/elementcounts.h"

#include <string>

#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace store {

namespace {
constexpr const char* kModule = "modFileAnalysis";
}  // namespace

long GetNumberOfElementsInSite(db::Connection& cn, long lSiteID, long lCode) {
    static const char* const kStatements[] = {
        "FROM [FileStructure] WHERE ([SiteID]=?) AND ([IsFolder]=0)",
        "FROM [FileStructure] WHERE ([SiteID]=?) AND ([IsFolder]=-1)",
        "FROM [FileStructure] WHERE ([SiteID]=?)",
        "FROM [FileHRefs] WHERE ([SiteID]=?) AND ([HRefType]=1)",
        "FROM [FileIncludes] WHERE ([SiteID]=?)",
        "FROM [FileProcedures] WHERE ([SiteID]=?)",
        "FROM [FileRedirects] WHERE ([SiteID]=?)",
        "FROM [FileHRefs] WHERE ([SiteID]=?)",
        "FROM [FilePosts] WHERE ([SiteID]=?)",
        "FROM [Databasetables] WHERE ([SiteID]=?)",
        "FROM [DatabaseFields] WHERE ([SiteID]=?)",
    };
    try {
        if (lCode < 0 || lCode > 10)
            throw zv::Error(
                zv::err::kInvalidProcedureCall,
                "Invalid procedure call or argument (element code " + std::to_string(lCode) + ")");
        db::Recordset rs = cn.OpenRecordset(
            std::string("SELECT Count(PKID) AS NoOfElements ") + kStatements[lCode], {lSiteID});
        if (rs.EOF_() || rs.Field("NoOfElements").IsNull()) return 0;
        return static_cast<long>(rs.Field("NoOfElements").AsLong());
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "GetNumberOfElementsInSite", e);
        return 0;
    }
}

}  // namespace store
