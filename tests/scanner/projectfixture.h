#pragma once
// The fixture of the scanner's tests that work on a project: a project
// database of its own, the error log and the registry in temporary folders,
// and a recorder in place of message boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/support/testsupport.h"

namespace zvtest {

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The empty template database goes along to the test's own program folder.
        const std::string tmpl = zv::ProgramFolder() + modDBFunctions::kTemplateFileName;
        if (!ReadFile(tmpl).empty()) program_.Write(modDBFunctions::kTemplateFileName, ReadFile(tmpl));
        zv::SetProgramFolder(program_.Path());
        ::setenv("ZV_REGISTRY_DIR", registry_.Path().c_str(), 1);
        project_ = store::Project(modDBFunctions::CreateProjectDatabase(docs_.Path()), 0);
        project_.Open(cn_);
    }
    void TearDown() override {
        cn_.Close();
        zv::SetProgramFolder("");
        ::unsetenv("ZV_REGISTRY_DIR");
    }

    // Everything logged so far.
    std::string Log() const { return ReadFile(modMain::GetErrorLogFileName()); }

    long long Scalar(const std::string& sql, const db::Params& p = {}) {
        auto rs = cn_.OpenRecordset(sql, p);
        return rs.EOF_() ? 0 : rs.Field(0).LongOrZero();
    }
    std::string Text(const std::string& sql, const db::Params& p = {}) {
        auto rs = cn_.OpenRecordset(sql, p);
        return rs.EOF_() ? std::string("<none>") : rs.Field(0).AsText();
    }
    std::vector<std::string> Column(const std::string& sql, const db::Params& p = {}) {
        std::vector<std::string> out;
        for (auto rs = cn_.OpenRecordset(sql, p); !rs.EOF_(); rs.MoveNext())
            out.push_back(rs.Field(0).AsText());
        return out;
    }

    // Rows written straight into the project database, for passes tested on
    // their own.
    long AddSite() {
        cn_.Execute("INSERT INTO Sites (SiteIdentifier, DocumentationFolder, SiteFolder) VALUES ('p', ?, ?)",
                    {docs_.Path(), site_.Path()});
        return static_cast<long>(cn_.LastInsertId());
    }
    long AddRow(long site, long parent, int level, const std::string& folder, const std::string& name,
                bool isFolder, double size = 0, const std::string& ext = "") {
        cn_.Execute(
            "INSERT INTO FileStructure (SiteID, FileName, FileExt, FileSize, ParentID, FullURL, IsFolder, "
            "FolderLevel, RelationalURL, Description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '')",
            {site, name, ext, isFolder ? db::Value() : db::Value(size), parent,
             site_.Path() + folder + name + (isFolder ? "/" : ""), isFolder ? -1 : 0, level, folder});
        return static_cast<long>(cn_.LastInsertId());
    }

    TempDir program_, registry_, docs_, site_;
    MessageRecorder messages_;
    // The project the test works on (the runs hand back its new scans).
    store::Project project_;
    db::Connection cn_;
};

}  // namespace zvtest
