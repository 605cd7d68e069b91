#pragma once
// The fixture site scanned into a pristine project, beside a program folder
// and a settings store of the test's own: the tests that damage a copy of
// the project start from it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "platform/core/programfolder.h"
#include "tests/support/testsupport.h"
#include "tests/website/fixturesite.h"

namespace webtest {

class ScannedSite : public ::testing::Test {
protected:
    void SetUp() override {
        program.Write(modDBFunctions::kTemplateFileName,
                      zvtest::ReadFile(zv::ProgramFolder() + modDBFunctions::kTemplateFileName));
        zv::SetProgramFolder(program.Path());
        ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);
        WriteSite(site.Path());
        pristine = ScanSite(site.Path(), doc.Path());
        siteId = pristine.SiteID();
        ASSERT_GT(siteId, 0);
    }
    void TearDown() override {
        zv::SetProgramFolder("");
        ::unsetenv("ZV_REGISTRY_DIR");
    }

    zvtest::TempDir program, registry, site, doc;
    zvtest::MessageRecorder boxes;
    store::Project pristine;
    long siteId = 0;
};

}  // namespace webtest
