#pragma once
// The fixture site scanned into a pristine project, beside a program folder
// and a settings store of the test's own: the tests that damage a copy of
// the project start from it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/website/website.h"
#include "app/worddoc/worddoc.h"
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
    // The website, with the pages' own render, and the Word document of the
    // project open on `cn`, into `docs`.
    website::RunResult RunSite(db::Connection& cn, const zvtest::TempDir& docs, int threads) const {
        store::NullProgress progress;
        return RunSiteWith(cn, docs, threads, progress);
    }
    worddoc::RunResult RunWord(db::Connection& cn, const zvtest::TempDir& docs) const {
        store::NullProgress progress;
        return RunWordWith(cn, docs, progress);
    }
    // The same, reporting to `progress`.
    website::RunResult RunSiteWith(db::Connection& cn, const zvtest::TempDir& docs, int threads,
                                   store::IProgress& progress) const {
        website::RunOptions options;
        options.nThreads = threads;
        options.sTemplatesDir = ZV_TEMPLATES_DIR;
        return website::DocumentSite(cn, siteId, docs.Path(), progress, options);
    }
    worddoc::RunResult RunWordWith(db::Connection& cn, const zvtest::TempDir& docs,
                                   store::IProgress& progress) const {
        std::atomic<bool> cancel{false};
        return worddoc::DocumentSite(cn, siteId, docs.Path(), progress, cancel);
    }
    // A copy of the pristine project in `docs`.
    store::Project CopyIn(const zvtest::TempDir& docs) const {
        std::filesystem::copy_file(pristine.DatabasePath(), docs.Path() + modDBFunctions::kProjectFileName);
        return store::Project(docs.Path() + modDBFunctions::kProjectFileName, siteId);
    }

    zvtest::TempDir program, registry, site, doc;
    zvtest::MessageRecorder boxes;
    store::Project pristine;
    long siteId = 0;
};

}  // namespace webtest
