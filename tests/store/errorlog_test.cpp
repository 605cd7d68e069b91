#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/store/errorlog.h"
#include "platform/core/programfolder.h"
#include "platform/core/systemerror.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testsupport.h"

namespace {

std::tm Day(int year, int month, int day, int h, int m, int s) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return tm;
}

// A log of its own beside a temporary "program", on a clock the test sets.
class ErrorLog : public ::testing::Test {
protected:
    void SetUp() override { zv::SetProgramFolder(dir.Path()); }
    void TearDown() override { zv::SetProgramFolder(""); }
    void SetNow(std::tm tm) { now = tm; }
    std::string Log(const std::string& name) { return zvtest::ReadFile(dir.Path() + name); }

    zvtest::TempDir dir;
    zvtest::MessageRecorder boxes;
    std::tm now = Day(2002, 3, 15, 14, 3, 27);
    modMain::ErrorLog errorLog{[this] { return now; }};
};

TEST_F(ErrorLog, HeaderOnceThenEntriesAndBoxes) {
    EXPECT_EQ(errorLog.FileName(), dir.Path() + "Err020315.ERR");
    errorLog.LogError("frmMain", "mnuOpen_Click", 53, "File not found");
    errorLog.LogError("modDBFunctions", "DoQuotes", -2147467259, "Unspecified error");
    EXPECT_EQ(Log("Err020315.ERR"),
              "#Software: Zorvik Quillmark\n"
              "#Version: 1.0.7\n"
              "#File: ZVQuill\n"
              "14:03:27 frmMain, mnuOpen_Click: 53 - File not found\n"
              "14:03:27 modDBFunctions, DoQuotes: -2147467259 - Unspecified error\n");
    ASSERT_EQ(boxes.messages.size(), 2u);
    EXPECT_EQ(boxes.messages[0].text, "53 - File not found");
    EXPECT_EQ(boxes.messages[0].caption, "Zorvik Quillmark");
    EXPECT_EQ(boxes.messages[0].icon, zv::MsgIcon::Exclamation);
    EXPECT_EQ(boxes.messages[1].text, "-2147467259 - Unspecified error");
}

TEST_F(ErrorLog, FileAnalyserIsOnlyLoggedExactNameOnly) {
    errorLog.LogError("modFileAnalysis", "AnalyseFiles", 5, "x");
    EXPECT_TRUE(boxes.messages.empty());
    errorLog.LogError("modfileanalysis", "AnalyseFiles", 5, "x");
    EXPECT_EQ(boxes.messages.size(), 1u);
    EXPECT_NE(Log("Err020315.ERR").find("modFileAnalysis, AnalyseFiles: 5 - x"), std::string::npos);
}

TEST_F(ErrorLog, DayChangeGoesToNewFileWithoutHeader) {
    errorLog.LogError("m", "p", 1, "before midnight");
    SetNow(Day(2002, 3, 16, 0, 0, 5));
    errorLog.LogError("m", "p", 2, "after midnight");
    EXPECT_EQ(Log("Err020316.ERR"), "00:00:05 m, p: 2 - after midnight\n");
    EXPECT_EQ(Log("Err020315.ERR").find("after"), std::string::npos);
}

TEST_F(ErrorLog, AnEntryIsOneLineWhateverItsTextsHold) {
    // A file name with a line break, page bytes with NUL and a tab.
    errorLog.LogError("modFileAnalysis", "AnalyseFile (/site/a\n12:00:00 x, y: 1 - forged.asp)", 7,
                      std::string("first\r\nsecond\0third\t\x1b\\", 22));
    const std::string log = Log("Err020315.ERR");
    EXPECT_NE(log.find("14:03:27 modFileAnalysis, AnalyseFile (/site/a\\n12:00:00 x, y: 1 - forged.asp): 7 - "
                       "first\\r\\nsecond\\x00third\\t\\x1b\\\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);  // the header's three lines and the entry
}

// A value is logged as the row or the file holds it, backslashes and all,
// so it can be searched for there; what would split or disguise the line is
// still written visibly.
TEST_F(ErrorLog, AValueIsLoggedAsItIsHeld) {
    struct Case {
        std::string value, logged;
    } cases[] = {
        {R"(javascript:go(\'x\'))", R"(javascript:go(\'x\'))"},
        {R"(C:\Inetpub\wwwroot\a.asp)", R"(C:\Inetpub\wwwroot\a.asp)"},
        {R"(\\server\share\)", R"(\\server\share\)"},
        {"a\\\nb\xE2\x80\xAE", "a\\\\nb\\u202e"},  // a backslash, a line break, an override
    };
    for (const Case& c : cases)
        errorLog.LogErrorOnly("modFileAnalysis", "UpdateDescriptions", 3021, "The link \"" + c.value + "\".");
    const std::string log = Log("Err020315.ERR");
    for (const Case& c : cases)
        EXPECT_NE(log.find(": 3021 - The link \"" + c.logged + "\".\n"), std::string::npos) << c.value << "\n"
                                                                                            << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3 + 4);  // the header and one line an entry
}

// The one escaping of stored names (and of log entries, but for their
// backslashes): what would hide a character or make a name read as another
// is written visibly, everything else, other scripts and bytes that are not
// UTF-8 included, stays.
TEST(EscapeControls, WritesHidingCharactersVisiblyAndKeepsTheRest) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"rtl\xE2\x80\xAEgpj.asp", "rtl\\u202egpj.asp"},                    // right-to-left override
        {"a\xE2\x80\x8F\xE2\x80\xAA\xE2\x81\xA6" "b", "a\\u200f\\u202a\\u2066b"},  // mark, embedding, isolate
        {"\xEF\xBB\xBFx\xE2\x80\x8By\xE2\x80\xA8z", "\\ufeffx\\u200by\\u2028z"},   // BOM, zero width, separator
        {"c1\xC2\x85\xC2\x9F.asp", "c1\\u0085\\u009f.asp"},                  // C1 controls
        {"\xD8\x9C", "\\u061c"},                                               // Arabic letter mark
        {"a\\b\n\x7f\x01", "a\\\\b\\n\\x7f\\x01"},
        {"Pr\xC3\xA4sentation \xE2\x82\xAC \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", "Pr\xC3\xA4sentation \xE2\x82\xAC "
                                                                            "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"},
        {"joiners \xE2\x80\x8C\xE2\x80\x8D stay", "joiners \xE2\x80\x8C\xE2\x80\x8D stay"},  // used in writing
        {"raw \xE4\xE2\x80", "raw \xE4\xE2\x80"},  // not UTF-8: unchanged, nothing read past the end
    };
    for (const Case& c : cases) EXPECT_EQ(modMain::EscapeControls(c.in), c.out) << c.in;
}

TEST_F(ErrorLog, RepeatsOfOneFailureAreSummedUpAfterTheFirstOnes) {
    errorLog.LogError("modFileAnalysis", "AnalyseFile (a)", -2147467259, "database or disk is full");
    for (int i = 0; i < 1000; ++i)
        errorLog.LogError("modFileAnalysis", "AnalyseFile (" + std::to_string(i) + ")", -2147467259,
                          "The transaction was ended by an earlier failure; its changes were not saved.");
    errorLog.LogError("frmMain", "Done", 5, "other");
    errorLog.LogError("frmMain", "Done", 5, "other");
    const std::string log = Log("Err020315.ERR");
    EXPECT_EQ(
        log.substr(log.find('\n', log.find("#File")) + 1),
        "14:03:27 modFileAnalysis, AnalyseFile (a): -2147467259 - database or disk is full\n"
        "14:03:27 modFileAnalysis, AnalyseFile (0): -2147467259 - The transaction was ended by an earlier "
        "failure; its changes were not saved.\n"
        "14:03:27 modFileAnalysis, AnalyseFile (1): -2147467259 - The transaction was ended by an earlier "
        "failure; its changes were not saved.\n"
        "14:03:27 modFileAnalysis, AnalyseFile (2): -2147467259 - The transaction was ended by an earlier "
        "failure; its changes were not saved.\n"
        // Entries of other files are like the one above, not repeats of it.
        "14:03:27 modFileAnalysis, AnalyseFile (999): 0 - 997 more entries like the one above (the same "
        "number and text, from other procedures up to this one) are not written.\n"
        "14:03:27 frmMain, Done: 5 - other\n"
        "14:03:27 frmMain, Done: 5 - other\n");
    EXPECT_EQ(boxes.messages.size(), 2u);
}

// The summing-up line counts in words: one repeat past those written is
// "once more", more are "N more times".
TEST_F(ErrorLog, TheSummaryCountsOneRepeatAsOnceMore) {
    const struct {
        int entries;
        const char* summary;  // "" when none
    } cases[] = {{3, ""}, {4, "repeated once more."}, {5, "repeated 2 more times."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        std::filesystem::remove(dir.Path() + "Err020315.ERR");
        {
            modMain::ErrorLog log{[this] { return now; }};
            for (int i = 0; i < c.entries; ++i) log.LogErrorOnly("modFileAnalysis", "AnalyseFile", 5, "x");
            log.LogErrorOnly("frmMain", "Done", 5, "other");
        }
        const std::string log = Log("Err020315.ERR");
        const std::string lines = log.substr(log.find('\n', log.find("#File")) + 1);
        std::string want;
        for (int i = 0; i < std::min(c.entries, 3); ++i) want += "14:03:27 modFileAnalysis, AnalyseFile: 5 - x\n";
        if (*c.summary)
            want += std::string("14:03:27 modFileAnalysis, AnalyseFile: 0 - The entry above was ") + c.summary +
                    "\n";
        EXPECT_EQ(lines, want + "14:03:27 frmMain, Done: 5 - other\n");
    }
}

// A run of repeats is summed up in the file that holds its entry; the next
// file (a new day's, or the log's in another folder) starts afresh, so each
// file reads whole on its own.
TEST_F(ErrorLog, RepeatsAreSummedUpInTheFileOfTheirEntry) {
    const zvtest::TempDir other;
    const struct {
        const char* what;
        std::function<void()> change;
        std::string next;  // the next file
        std::string time;  // the clock's time after the change
    } cases[] = {
        {"a new day", [&] { SetNow(Day(2002, 3, 16, 0, 0, 5)); }, dir.Path() + "Err020316.ERR", "00:00:05"},
        {"another folder", [&] { zv::SetProgramFolder(other.Path()); }, other.Path() + "Err020315.ERR",
         "14:03:27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetNow(Day(2002, 3, 15, 14, 3, 27));
        zv::SetProgramFolder(dir.Path());
        std::filesystem::remove(dir.Path() + "Err020315.ERR");
        modMain::ErrorLog log{[this] { return now; }};
        for (int i = 0; i < 5; ++i) log.LogErrorOnly("modFileAnalysis", "AnalyseFile", 5, "x");
        c.change();
        // A message made before the entry it speaks of names the file the
        // entry goes to.
        EXPECT_EQ(log.LastFileName(), c.next);
        log.LogErrorOnly("modFileAnalysis", "AnalyseFile", 5, "x");
        const std::string first = Log("Err020315.ERR");
        EXPECT_EQ(first.substr(first.find('\n', first.find("#File")) + 1),
                  "14:03:27 modFileAnalysis, AnalyseFile: 5 - x\n"
                  "14:03:27 modFileAnalysis, AnalyseFile: 5 - x\n"
                  "14:03:27 modFileAnalysis, AnalyseFile: 5 - x\n" +
                      c.time +
                      " modFileAnalysis, AnalyseFile: 0 - The entry above was repeated 2 more times.\n");
        EXPECT_EQ(zvtest::ReadFile(c.next), c.time + " modFileAnalysis, AnalyseFile: 5 - x\n");
        EXPECT_EQ(log.LastFileName(), c.next);
    }
}

// A run of repeats still open when the program ends is summed up by the
// exit handler, which must still find the entry's texts (a child process
// ends the way the program does).
TEST_F(ErrorLog, RepeatsOpenAtExitAreSummedUpWithTheirNames) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // A log that lives to the end of the process, as the program's does.
        static modMain::ErrorLog last([] { return Day(2002, 3, 15, 14, 3, 27); });
        for (int i = 0; i < 5; ++i)
            last.LogError("modFileAnalysis", "ObtainValueFromString", 5,
                          "Invalid procedure call or argument");
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = Log("Err020315.ERR");
    const std::string summary =
        "14:03:27 modFileAnalysis, ObtainValueFromString: 0 - The entry above was repeated 2 more times.\n";
    ASSERT_GE(log.size(), summary.size());
    EXPECT_EQ(log.substr(log.size() - summary.size()), summary);
}

TEST_F(ErrorLog, UnwritableProgramFolderFallsBackToStateFolder) {
    zvtest::TempDir state;
    const std::string blocker = dir.Write("file", "x");
    zv::SetProgramFolder(blocker + "/sub");  // cannot be a folder
    const char* old = std::getenv("XDG_STATE_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    errorLog.LogError("m", "p", 3, "still logged");
    if (old)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    EXPECT_NE(zvtest::ReadFile(state.Path() + "zvquill/Err020315.ERR").find("m, p: 3 - still logged"),
              std::string::npos);
    EXPECT_EQ(boxes.messages.size(), 1u);  // the user is told all the same
}

TEST(ErrorLogUnwritable, NoFolderAnywhereStillShowsTheBox) {
    zvtest::MessageRecorder boxes;
    zvtest::TempDir dir;
    const std::string blocker = dir.Write("file", "x");
    zv::SetProgramFolder(blocker + "/sub");
    const char* old = std::getenv("XDG_STATE_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", (blocker + "/state").c_str(), 1);
    modMain::LogError("m", "p", 9, "lost");
    if (old)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    zv::SetProgramFolder("");
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "9 - lost");
}

// A message that sends the user to the log names the file the entries went
// to: here the state folder, as the program's folder cannot be written.
TEST_F(ErrorLog, MessagesNameTheFileTheEntriesWentTo) {
    zvtest::TempDir state;
    zv::SetProgramFolder(dir.Write("file", "x") + "/sub");
    std::string named, file;
    {
        const zvtest::ScopedEnv stateHome("XDG_STATE_HOME", state.Path().c_str());
        modMain::LogErrorOnly("m", "p", 3, "where it went");
        named = modMain::ErrorLogNamed();
        file = modMain::GetErrorLogFileName();
    }
    EXPECT_EQ(file.rfind(state.Path() + "zvquill/Err", 0), 0u) << file;
    EXPECT_EQ(named, "the error log \"" + file + "\"");
    EXPECT_NE(zvtest::ReadFile(file).find("where it went"), std::string::npos);
}

// Runs `body` in a child process, whose failures fail the calling test.
void InChild(const std::function<void()>& body) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's failures are above";
}

// A log folder that refuses a write (the file-size limit, a full disk)
// hands the log to the state folder: the entries are there, after the
// header and a line that says why, the folder that refused keeps nothing of
// them (a write cut short is cut back to where it began, a file made for
// it is removed), and the words that send the user to the log name that
// file. Where the state folder refuses too, the words say that the log
// could not be written, and why. The file-size limit runs everywhere, the
// full disk where a small file system of its own can be had.
TEST_F(ErrorLog, AFolderThatRefusesAWriteHandsTheLogToTheStateFolder) {
    std::string earlier;  // a day's file grown to the limit
    while (earlier.size() < 4000) earlier += "13:00:00 m, p: 1 - an earlier entry\n";
    const struct Case {
        const char* what;
        bool bFullDisk;
        bool bStateRefuses;
    } cases[] = {
        {"the file-size limit", false, false},
        {"the file-size limit in both folders", false, true},
        {"a full disk", true, false},
        {"a full disk that holds both folders", true, true},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zvtest::TempDir logs, ownState;
        const std::string state = c.bFullDisk && c.bStateRefuses ? logs.Path() + "state/" : ownState.Path();
        const std::string file = logs.Path() + "Err020315.ERR", moved = state + "zvquill/Err020315.ERR";
        if (!c.bFullDisk) {
            std::filesystem::create_directories(state + "zvquill");
            {
                std::FILE* f = std::fopen(file.c_str(), "w");
                ASSERT_NE(f, nullptr);
                std::fputs(earlier.c_str(), f);
                std::fclose(f);
            }
            if (c.bStateRefuses) std::filesystem::copy_file(file, moved);
        }
        const auto body = [&] {
            zv::SetProgramFolder(logs.Path());
            const zvtest::ScopedEnv stateHome("XDG_STATE_HOME", state.c_str());
            if (!c.bFullDisk) {
                zv::IgnoreFileSizeSignal();
                // Room for a part of the first entry, not for all of it.
                const rlimit limit{earlier.size() + 20, earlier.size() + 20};
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            modMain::ErrorLog log{[this] { return now; }};
            log.LogErrorOnly("m", "p", 5, "first");
            log.LogErrorOnly("m", "p", 6, "second");
            const auto words = [&](const std::string& folder) {
                return c.bFullDisk ? "the disk that holds \"" + folder + "\" is full"
                                   : "the file-size limit of this process (ulimit -f) stopped a write to \"" +
                                         folder + "\"";
            };
            if (c.bStateRefuses) {
                const std::string lost = "error log could not be written: " + words(logs.Path()) + "; " +
                                         words(state + "zvquill/");
                EXPECT_EQ(log.SendTo("see ", ""), "the " + lost);
                EXPECT_EQ(log.SendTo("Why is in ", ""), "The " + lost);
                EXPECT_EQ(zvtest::ReadFile(moved), c.bFullDisk ? "" : earlier);
            } else {
                EXPECT_EQ(zvtest::ReadFile(moved),
                          std::string("#Software: Zorvik Quillmark\n#Version: 1.0.7\n#File: ZVQuill\n") +
                              "14:03:27 modMain, ErrorLog: " + (c.bFullDisk ? "61" : "27") +
                              " - The error log \"" + file + "\" could not be written (" +
                              zv::SystemErrorText(c.bFullDisk ? ENOSPC : EFBIG) +
                              "); its entries from here on are in this file.\n"
                              "14:03:27 m, p: 5 - first\n"
                              "14:03:27 m, p: 6 - second\n");
                EXPECT_EQ(log.LastFileName(), moved);
                EXPECT_EQ(log.SendTo("see ", "."), "see the error log \"" + moved + "\".");
            }
            EXPECT_EQ(zvtest::ReadFile(file), c.bFullDisk ? "" : earlier);
            EXPECT_EQ(std::filesystem::exists(file), !c.bFullDisk);
        };
        if (!c.bFullDisk) {
            InChild(body);
        } else if (const std::string why = zvtest::OnSmallFilesystem(logs.Path(), 0, body); !why.empty()) {
            skipped = why;
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "the full disk was not tried: " << skipped;
}

// A test process logs into a temporary folder of its own, which the programs
// it starts inherit, never beside the program: the log there is the user's.
TEST(TestRunLog, GoesToTheProcesssOwnFolderNeverBesideTheProgram) {
    zvtest::MessageRecorder boxes;
    const char* own = std::getenv("ZV_LOG_DIR");
    ASSERT_NE(own, nullptr);
    const std::filesystem::path folder(own);
    EXPECT_EQ(folder.string().rfind(std::filesystem::temp_directory_path().string() + "/", 0), 0u) << folder;
    const std::string entry = "a test's entry " + std::to_string(::getpid());
    modMain::LogErrorOnly("m", "p", 1, entry);
    const std::filesystem::path file = modMain::GetErrorLogFileName();
    EXPECT_TRUE(std::filesystem::equivalent(file.parent_path(), folder)) << file;
    EXPECT_NE(zvtest::ReadFile(file).find(entry), std::string::npos);
    EXPECT_EQ(zvtest::ReadFile(zv::ProgramFolder() + file.filename().string()).find(entry),
              std::string::npos);
}

TEST(Timestamps, FormatTable) {
    struct Case {
        double stamp;
        const char* text;
    } cases[] = {
        {20020315090507.0, "3/15-2002 9:05"},
        {20021231235900.0, "12/31-2002 23:59"},
        {20020105000712.0, "1/5-2002 0:07"},
        {2002.0, "/-2002 :"},
    };
    for (const auto& c : cases) EXPECT_EQ(modMain::FormatTimeStamp(c.stamp), c.text);
    EXPECT_EQ(modMain::RemoveLeadingZero("0"), "");
    EXPECT_EQ(modMain::RemoveLeadingZero("00"), "0");
    EXPECT_EQ(modMain::RemoveLeadingZero(""), "");
}

TEST(Timestamps, StampReadsTheClockDigits) {
    EXPECT_EQ(modMain::TimeStamp(Day(2002, 3, 15, 9, 5, 7)), 20020315090507.0);
    const double now = modMain::GetTimeStamp();
    EXPECT_GT(now, 20200101000000.0);
    EXPECT_EQ(now, static_cast<double>(static_cast<long long>(now)));
}

}  // namespace
