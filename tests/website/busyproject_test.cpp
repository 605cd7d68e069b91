// Another program that holds the project file (an exclusive write
// transaction) while the website or the Word run reads it: held for longer
// than a read waits, the run says that another program is writing the
// project, counts no row as damaged, writes no output and leaves the file
// as it was; held for less, the run waits and completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/store/errorlog.h"
#include "app/store/projectfile/project.h"
#include "platform/db/db.h"
#include "tests/support/heldproject.h"
#include "tests/support/testsupport.h"
#include "tests/website/scannedsite.h"

namespace fs = std::filesystem;

namespace {

enum class Output { Website, Word };

// What a run said and wrote.
struct Ran {
    bool wrote = false;
    long errors = 0;  // the website's errors, the Word run's rows not read
    std::string end;  // its end text
};

class BusyProject : public webtest::ScannedSite {
protected:
    void TearDown() override {
        db::SetBusyWaitMs(db::kDefaultBusyWaitMs);
        webtest::ScannedSite::TearDown();
    }
    Ran RunOutput(Output output, db::Connection& cn, const zvtest::TempDir& docs) const {
        Ran ran;
        zvtest::RecordingProgress progress;
        if (output == Output::Website) {
            const website::RunResult r = RunSiteWith(cn, docs, 2, progress);
            ran.wrote = r.bWrote;
            ran.errors = r.nErrors;
            ran.end = progress.EndWords().first;
        } else {
            const worddoc::RunResult r = RunWordWith(cn, docs, progress);
            ran.wrote = r.bWrote;
            ran.errors = r.nUnreadable;
            ran.end = r.sEndText;
        }
        return ran;
    }
};

TEST_F(BusyProject, EachOutputWaitsForAShortHoldAndNamesTheWriterOfALongOneLeavingTheProjectAsItWas) {
    struct Case {
        Output output;
        bool longer;  // held for longer than a read waits
    };
    const Case cases[] = {
        {Output::Website, true}, {Output::Website, false}, {Output::Word, true}, {Output::Word, false}};
    const std::string logFile = modMain::GetErrorLogFileName();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output == Output::Website ? "website" : "Word") +
                     (c.longer ? ", held longer than the wait" : ", held shorter than the wait"));
        boxes.messages.clear();
        zvtest::TempDir docs;
        const store::Project project = CopyIn(docs);
        const std::string path = project.DatabasePath();
        const std::string before = zvtest::ReadFile(path);
        const std::string logBefore = fs::exists(logFile) ? zvtest::ReadFile(logFile) : std::string();
        db::Connection cn;
        project.Open(cn);
        // A short hold ends while the run waits for its first read.
        const Ran ran = zvtest::WhileProjectHeld(ZV_OUTSIDE_WRITER, path, c.longer,
                                                 [&] { return RunOutput(c.output, cn, docs); });
        cn.Close();
        const std::string log = zvtest::ReadFile(logFile).substr(logBefore.size());
        EXPECT_EQ(log.find("could not be read"), std::string::npos) << log;
        EXPECT_EQ(log.find("not a valid"), std::string::npos) << log;
        if (c.longer) {
            const std::string words = "another program is writing the project file '" + path + "'";
            EXPECT_FALSE(ran.wrote);
            EXPECT_EQ(ran.errors, 0) << "no row counted as damaged\n" << log;
            EXPECT_NE(ran.end.find(words), std::string::npos) << ran.end;
            EXPECT_NE(ran.end.find("the project is as it was"), std::string::npos) << ran.end;
            std::string all;
            for (const zv::Message& m : boxes.messages) all += m.text + "\n";
            ASSERT_EQ(boxes.messages.size(), 1u) << all << log;
            EXPECT_NE(boxes.messages[0].text.find(words), std::string::npos) << boxes.messages[0].text;
            EXPECT_FALSE(fs::exists(docs.Path() + "HTML/default.htm"));
            EXPECT_FALSE(fs::exists(docs.Path() + "Word/Documentation.docx"));
        } else {
            EXPECT_TRUE(ran.wrote) << ran.end << "\n" << log;
            EXPECT_EQ(ran.errors, 0) << log;
            EXPECT_TRUE(boxes.messages.empty()) << boxes.messages[0].text;
            EXPECT_EQ(log.find("database is locked"), std::string::npos) << log;
        }
        EXPECT_EQ(zvtest::ReadFile(path) == before, true) << "the project is as it was";
    }
}

}  // namespace
