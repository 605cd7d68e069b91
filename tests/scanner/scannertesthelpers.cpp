#include "tests/scanner/scannertesthelpers.h"

#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"

namespace scantest {

Project::Project() {
    site = dir.Mkdir("site");
    doc = dir.Mkdir("doc");
    file_ = store::Project(modDBFunctions::CreateProjectDatabase(doc), 0);
}

Project::~Project() {
    cn_.Close();
}

db::Connection& Project::Db() {
    if (!cn_.IsOpen()) cn_.OpenFile(file_.DatabasePath());
    return cn_;
}

std::vector<std::string> Project::Column(const std::string& sql, const db::Params& params) {
    std::vector<std::string> out;
    for (db::Recordset rs = Db().OpenRecordset(sql, params); !rs.EOF_(); rs.MoveNext())
        out.push_back(rs.Field(0).AsText());
    return out;
}

long Project::Count(const std::string& sql, const db::Params& params) {
    db::Recordset rs = Db().OpenRecordset(sql, params);
    return static_cast<long>(rs.Field(0).AsLong());
}

std::string ErrorLog() {
    return zvtest::ReadFile(modMain::GetErrorLogFileName());
}

}  // namespace scantest
