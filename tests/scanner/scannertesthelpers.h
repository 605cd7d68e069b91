#pragma once
// A project database in a temporary folder, for the scan.
#include <string>
#include <vector>

#include "app/store/projectfile/project.h"
#include "platform/db/db.h"
#include "tests/support/testsupport.h"

namespace scantest {

class Project {
public:
    Project();
    ~Project();
    zvtest::TempDir dir;
    std::string site;  // an empty site folder, ending in "/"
    std::string doc;   // the documentation folder, ending in "/"
    db::Connection& Db();
    // The project file at no scan yet.
    const store::Project& File() const { return file_; }
    // One text column of every row a query gives.
    std::vector<std::string> Column(const std::string& sql, const db::Params& params = {});
    long Count(const std::string& sql, const db::Params& params = {});

private:
    store::Project file_;
    db::Connection cn_;
};

std::string ErrorLog();

}  // namespace scantest
