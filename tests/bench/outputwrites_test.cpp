// Every write of the website run and of the Word run failed in turn, as a
// disk fails it: the tool (sitebench, docbench) runs with a library put
// before the C library that fails the writes below its output folder from
// the N-th on, for every N from the first write to the last, with a full
// disk (ENOSPC), the file-size limit (EFBIG), a read-only file system
// (EROFS) and an I/O error (EIO); then under a real file-size limit
// (SIGXFSZ) and on a real read-only file system. Each run must name the
// cause, its remedy and what it kept in its words, keep the last complete
// output whole (and leave no temporary file), and keep the system's own
// words in the error log, where no count of repeats sums up different
// entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/db/db.h"
#include "tests/support/childprocess.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

enum class Output { Website, Word };

struct Cause {
    int err;
    const char* name;
    const char* words;   // what the run says stopped it
    const char* remedy;  // the start of what it asks the user to do
    long number;         // the number its box and the log keep
};
const Cause kCauses[] = {
    {ENOSPC, "a full disk", "is full", "Make room on the disk", 61},
    {EFBIG, "the file-size limit", "the file-size limit of this process (ulimit -f) stopped a write to",
     "Raise the file-size limit", 27},
    {EROFS, "a read-only folder", "is read-only", "Make it writable", 3027},
    {EIO, "an I/O error", "failed a write (an I/O error)", "Check the disk", 3043},
};

// Every file below a folder (relative path -> bytes).
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = zvtest::ReadFile(e.path().string());
    return files;
}

void CopyTree(const std::string& from, const std::string& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The error log's entries of a folder of logs, and whether every count of
// repeats follows entries alike (the same module, number and words).
std::string LogOf(const std::string& folder) {
    std::string all;
    for (const auto& e : fs::directory_iterator(folder)) all += zvtest::ReadFile(e.path().string());
    return all;
}
void ExpectRepeatsCountAlikeEntries(const std::string& log) {
    std::vector<std::string> entries;  // without their time
    size_t from = 0;
    while (from < log.size()) {
        size_t to = log.find('\n', from);
        if (to == std::string::npos) to = log.size();
        const std::string line = log.substr(from, to - from);
        from = to + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::string entry = line.size() > 9 ? line.substr(9) : line;
        if (entry.find("The entry above was repeated") != std::string::npos) {
            ASSERT_GE(entries.size(), 3u) << log;
            const auto words = [](const std::string& e) {
                // module, number and words; the procedure may differ
                const size_t comma = e.find(", "), colon = e.find(": ");
                return e.substr(0, comma) + e.substr(colon);
            };
            const std::string last = words(entries.back());
            for (size_t k = entries.size() - 3; k < entries.size(); ++k)
                EXPECT_EQ(words(entries[k]), last) << "a count after different entries:\n" << log;
        }
        entries.push_back(entry);
    }
}

class OutputWrites : public ::testing::Test {
protected:
    void SetUp() override {
        site_.Write("default.htm", "<a href=\"sub/page.asp?x=1\">page</a>\n<img src=\"logo.gif\">\n");
        site_.Write("logo.gif", zvtest::WholeGif(4, 4));
        site_.Write("sub/page.asp",
                    "<% Sub Hello(a)\nEnd Sub %>\n<form action=\"../default.htm\"></form>\n"
                    "<a href=\"../default.htm\">home</a>\n");
        zvtest::ChildProcess made({ZV_SCANBENCH, site_.Path(), made_.Path()});
        const std::string said = made.ReadAll();
        ASSERT_EQ(made.ExitCode(), 0) << said;
    }

    static const char* Bench(Output o) { return o == Output::Website ? ZV_SITEBENCH : ZV_DOCBENCH; }
    static std::string Folder(Output o) { return o == Output::Website ? "HTML" : "Word"; }

    // The start of a tool's command line: the failing layer's settings for
    // the writes below `under` (from 0: none fails, the layer counts only)
    // and the tool's own log folder.
    std::vector<std::string> Layered(const std::string& under, const std::string& logs, long from = 0,
                                     int err = 0, const std::string& countFile = {}) const {
        std::vector<std::string> args = {ZV_ENV,
                                         std::string("LD_PRELOAD=") + ZV_WRITE_FAIL,
                                         "ZV_WRITE_FAIL_UNDER=" + under,
                                         "ZV_WRITE_FAIL_FROM=" + std::to_string(from),
                                         "ZV_WRITE_FAIL_ERRNO=" + std::to_string(err),
                                         "ZV_WRITE_COUNT_FILE=" + countFile,
                                         "ZV_LOG_DIR=" + logs,
                                         "ZV_REGISTRY_DIR=" + registry_.Path()};
        // A file grown too large is told as the limit when the process runs
        // under one.
        if (err == EFBIG) {
            args.push_back(ZV_PRLIMIT);
            args.push_back("--fsize=1073741824");
        }
        return args;
    }

    // The tool's command line on `doc`, its output folder failing.
    std::vector<std::string> Command(Output o, const std::string& doc, const std::string& logs, long from = 0,
                                     int err = 0, const std::string& countFile = {}) const {
        std::vector<std::string> args = Layered(doc + Folder(o), logs, from, err, countFile);
        args.push_back(Bench(o));
        args.push_back(doc);
        // One thread: the writes come in one order, so that each N is
        // one write.
        if (o == Output::Website && oneThread_) args.insert(args.end(), {"--threads", "1"});
        return args;
    }

    // A documentation folder with the project and, with `previous`, the
    // output of an earlier run of another footer (so that every page of a
    // new run differs from the old one).
    void MakeStart(Output o, const std::string& doc, bool previous) {
        fs::copy_file(made_.Path() + modDBFunctions::kProjectFileName,
                      doc + modDBFunctions::kProjectFileName);
        if (!previous) return;
        {
            db::Connection cn;
            cn.OpenFile(doc + modDBFunctions::kProjectFileName);
            modOptions::SetExtendedOption(cn, "DocumentationFooterText", "The earlier footer");
        }
        zvtest::TempDir logs;
        zvtest::ChildProcess run(Command(o, doc, logs.Path()));
        const std::string said = run.ReadAll();
        ASSERT_EQ(run.ExitCode(), 0) << said;
        {
            db::Connection cn;
            cn.OpenFile(doc + modDBFunctions::kProjectFileName);
            modOptions::SetExtendedOption(cn, "DocumentationFooterText", "");
        }
    }

    // The run to the end, without a failure: its output and its writes.
    long CountWrites(Output o, const std::string& start, std::map<std::string, std::string>& complete) {
        zvtest::TempDir doc, logs, count;
        CopyTree(start, doc.Path());
        zvtest::ChildProcess run(Command(o, doc.Path(), logs.Path(), 0, 0, count.Path() + "n"));
        const std::string said = run.ReadAll();
        EXPECT_EQ(run.ExitCode(), 0) << said;
        complete = Files(doc.Path() + Folder(o));
        return std::atol(zvtest::ReadFile(count.Path() + "n").c_str());
    }

    // What a stopped run must have kept: every file either as the earlier
    // run left it or as a complete run writes it, the start page (the
    // document) the earlier one, no temporary file.
    static void ExpectKept(Output o, const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& complete,
                           const std::map<std::string, std::string>& after, const std::string& said) {
        for (const auto& [name, bytes] : after) {
            SCOPED_TRACE(name);
            const std::string file = fs::path(name).filename().string();
            EXPECT_NE(file.rfind(".zvtmp-", 0), 0u) << said;
            EXPECT_NE(file.rfind(".zvdoc-", 0), 0u) << said;
            EXPECT_EQ(file.rfind("Documentation.docx.", 0), std::string::npos) << said;
            if (o == Output::Word && file == "Documentation (incomplete).docx") {
                EXPECT_NE(said.find("What was written is in"), std::string::npos) << said;
                continue;
            }
            const auto old = before.find(name), whole = complete.find(name);
            EXPECT_TRUE((old != before.end() && old->second == bytes) ||
                        (whole != complete.end() && whole->second == bytes))
                << "neither the earlier file nor a whole new one\n"
                << said;
        }
        const std::string start = o == Output::Website ? "default.htm" : "Documentation.docx";
        if (before.count(start)) {
            ASSERT_TRUE(after.count(start)) << said;
            EXPECT_EQ(after.at(start), before.at(start)) << said;
        } else {
            EXPECT_FALSE(after.count(start)) << said;
        }
    }

    // The words of a run stopped by `cause`: its words, the remedy, what
    // was kept; the log's system words.
    static void ExpectTold(Output o, const Cause& cause, bool previous, const std::string& said,
                           const std::string& log) {
        EXPECT_NE(said.find(cause.words), std::string::npos) << said;
        EXPECT_NE(said.find(std::string(cause.remedy) + " and create the"), std::string::npos) << said;
        for (const Cause& other : kCauses) {
            if (other.err == cause.err) continue;
            EXPECT_EQ(said.find(other.remedy), std::string::npos) << said;
        }
        if (o == Output::Website) {
            EXPECT_NE(said.find("end text: The documentation was stopped: "), std::string::npos) << said;
            EXPECT_NE(said.find(previous ? "The last site's start page and every page this run did not write "
                                           "are as they were; no page is left half-written."
                                         : "No start page was written, so there is no site to open; no "
                                           "page is left half-written."),
                      std::string::npos)
                << said;
        } else {
            EXPECT_NE(said.find("end text: The documentation could not be created: "), std::string::npos)
                << said;
            if (previous) {
                EXPECT_NE(said.find("last complete document"), std::string::npos) << said;
                EXPECT_NE(said.find("is as it was."), std::string::npos) << said;
            } else {
                EXPECT_TRUE(said.find("No document was written.") != std::string::npos ||
                            said.find("; no complete document was written.") != std::string::npos)
                    << said;
            }
        }
        EXPECT_EQ(said.find("completed with"), std::string::npos) << said;
        EXPECT_NE(log.find(std::strerror(cause.err)), std::string::npos) << log;
        ExpectRepeatsCountAlikeEntries(log);
    }

    // Runs `cases` calls of `one` on two threads (CTest runs the tests
    // side by side too).
    static void InParallel(long cases, const std::function<void(long)>& one) {
        std::atomic<long> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&] {
                for (long k; (k = next++) < cases;) one(k);
            });
        for (auto& t : threads) t.join();
    }

    void EveryWriteFailedInTurn(Output o, bool previous) {
        zvtest::TempDir start;
        MakeStart(o, start.Path(), previous);
        const std::map<std::string, std::string> before = Files(start.Path() + Folder(o));
        std::map<std::string, std::string> complete;
        const long writes = CountWrites(o, start.Path(), complete);
        ASSERT_GT(writes, 0);
        const long cases = writes * long(std::size(kCauses));
        std::mutex m;
        std::map<std::string, long> outcomes;
        InParallel(cases, [&](long k) {
            const long n = k / long(std::size(kCauses)) + 1;
            const Cause& cause = kCauses[k % long(std::size(kCauses))];
            SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " failed by " +
                         cause.name);
            zvtest::TempDir doc, logs;
            CopyTree(start.Path(), doc.Path());
            zvtest::ChildProcess run(Command(o, doc.Path(), logs.Path(), n, cause.err));
            const std::string said = run.ReadAll();
            EXPECT_EQ(run.ExitCode(), 1) << said;
            ExpectTold(o, cause, previous, said, LogOf(logs.Path()));
            const auto after = Files(doc.Path() + Folder(o));
            ExpectKept(o, before, complete, after, said);
            std::lock_guard<std::mutex> lock(m);
            ++outcomes[after.count("Documentation (incomplete).docx")
                           ? "stopped, the incomplete document kept"
                           : "stopped"];
        });
        std::printf("[   NOTE   ] %s, %s: %ld writes, %ld cases:", Folder(o).c_str(),
                    previous ? "over an earlier output" : "first output", writes, cases);
        for (const auto& [what, n] : outcomes) std::printf(" %s %ld;", what.c_str(), n);
        std::printf("\n");
    }

    zvtest::TempDir site_, made_, registry_;
    bool oneThread_ = true;  // the website on one thread
};

TEST_F(OutputWrites, EveryWriteOfAFirstWebsiteFailedInTurn) {
    EveryWriteFailedInTurn(Output::Website, false);
}
TEST_F(OutputWrites, EveryWriteOfAWebsiteOverTheLastFailedInTurn) {
    EveryWriteFailedInTurn(Output::Website, true);
}
TEST_F(OutputWrites, EveryWriteOfAFirstDocumentFailedInTurn) {
    EveryWriteFailedInTurn(Output::Word, false);
}
TEST_F(OutputWrites, EveryWriteOfADocumentOverTheLastFailedInTurn) {
    EveryWriteFailedInTurn(Output::Word, true);
}

// The error log's folder refuses every write from its file's open on, or
// from its first write on, by each cause; the website run has errors to
// log (pages it cannot replace, where a folder holds each one's name). Its
// last line names the file in the state folder that holds the entries, all
// of them; where the state folder refuses too, it says that the log could
// not be written, and why. The folder that refused keeps no file of the
// log.
TEST_F(OutputWrites, ALogFolderThatRefusesItsWritesSendsTheUserWhereTheEntriesAre) {
    zvtest::TempDir start;
    MakeStart(Output::Website, start.Path(), true);
    long blocked = 0;
    for (const auto& [name, bytes] : Files(start.Path() + "HTML")) {
        if (name.rfind("zv", 0) != 0 || name.find('/') != std::string::npos ||
            fs::path(name).extension() != ".htm")
            continue;
        fs::remove(start.Path() + "HTML/" + name);
        fs::create_directories(start.Path() + "HTML/" + name + "/x");
        ++blocked;
    }
    ASSERT_GT(blocked, 1);
    const std::string completed =
        "end text: The documentation was completed with " + std::to_string(blocked) + " errors; ";
    for (const Cause& cause : kCauses)
        for (const long from : {1L, 2L})
            for (const bool stateRefuses : {false, true}) {
                SCOPED_TRACE(std::string(cause.name) + ", from write " + std::to_string(from) +
                             (stateRefuses ? ", the state folder refusing too" : ""));
                zvtest::TempDir doc, logs, ownState;
                CopyTree(start.Path(), doc.Path());
                const std::string state = stateRefuses ? logs.Path() + "state/" : ownState.Path();
                std::vector<std::string> args =
                    Layered(logs.Path().substr(0, logs.Path().size() - 1), logs.Path(), from, cause.err);
                args.insert(args.begin() + 1, "XDG_STATE_HOME=" + state);
                args.insert(args.end(), {ZV_SITEBENCH, doc.Path(), "--threads", "1"});
                zvtest::ChildProcess run(args);
                const std::string said = run.ReadAll();
                EXPECT_EQ(run.ExitCode(), 1) << said;  // a run with errors
                if (!stateRefuses) {
                    std::vector<std::string> held;
                    std::error_code ec;
                    for (fs::directory_iterator it(state + "zvquill", ec), end; !ec && it != end;
                         it.increment(ec))
                        held.push_back(it->path());
                    ASSERT_EQ(held.size(), 1u) << said;
                    EXPECT_NE(said.find(completed + "see the error log \"" + held[0] + "\"."),
                              std::string::npos)
                        << said;
                    const std::string log = zvtest::ReadFile(held[0]);
                    EXPECT_NE(log.find(" could not be written (" + std::string(std::strerror(cause.err)) +
                                       "); its entries from here on are in this file."),
                              std::string::npos)
                        << log;
                    EXPECT_EQ(zvtest::Occurrences(log, ": Is a directory\n"), std::size_t(blocked)) << log;
                } else {
                    const std::size_t at = said.find(completed + "the error log could not be written: ");
                    ASSERT_NE(at, std::string::npos) << said;
                    const std::string why = said.substr(at, said.find('\n', at) - at);
                    EXPECT_NE(why.find("\"" + logs.Path() + "\""), std::string::npos) << why;
                    EXPECT_NE(why.find("\"" + state + "zvquill/\""), std::string::npos) << why;
                    EXPECT_EQ(zvtest::Occurrences(why, cause.words), 2u) << why;
                    EXPECT_EQ(said.find("see the error log"), std::string::npos) << said;
                }
                for (const auto& e : fs::recursive_directory_iterator(logs.Path()))
                    EXPECT_FALSE(e.is_regular_file()) << e.path();
            }
}

// File > New as the tool makes a project, its first write after the lock
// file refused (the copy of the empty project) by each cause: told by the
// cause and its remedy, in the box (under the cause's number) and in the
// run's last line, never as a folder that "cannot be written", and the
// folder left empty. The read-only file system of the scan's tests needs
// a mount; this runs everywhere.
TEST_F(OutputWrites, ANewProjectWhoseFirstWriteIsRefusedIsToldByItsCause) {
    for (const Cause& cause : kCauses) {
        SCOPED_TRACE(cause.name);
        zvtest::TempDir doc, logs;
        std::vector<std::string> args =
            Layered(doc.Path().substr(0, doc.Path().size() - 1), logs.Path(), 2, cause.err);
        args.insert(args.end(), {ZV_SCANBENCH, site_.Path(), doc.Path()});
        zvtest::ChildProcess run(args);
        const std::string said = run.ReadAll();
        EXPECT_EQ(run.ExitCode(), 1) << said;
        const std::string again = std::string(cause.remedy) + " and create the project again.";
        const std::size_t box =
            said.find("message: " + std::to_string(cause.number) + " - The project could not be created: ");
        ASSERT_NE(box, std::string::npos) << said;
        const std::string boxText = said.substr(box, said.find('\n', box) - box);
        EXPECT_NE(boxText.find(cause.words), std::string::npos) << boxText;
        EXPECT_NE(boxText.find(". Nothing of it was left in the documentation folder. " + again),
                  std::string::npos)
            << boxText;
        EXPECT_NE(said.find("end text: The project was not created. The project could not be created: "),
                  std::string::npos)
            << said;
        EXPECT_NE(
            said.find("No project was made; nothing of it was left in the documentation folder. " + again),
            std::string::npos)
            << said;
        EXPECT_EQ(said.find("cannot be written"), std::string::npos) << said;
        EXPECT_TRUE(Files(doc.Path()).empty()) << said;
    }
}

// A real file-size limit (the kernel's SIGXFSZ, ignored, and EFBIG) at a
// few sizes below the largest file of a complete run, and a real read-only
// file system on the output's folder.
TEST_F(OutputWrites, ARealLimitAndARealReadOnlyFolderAreToldAlike) {
    oneThread_ = false;  // as the window runs it
    for (const Output o : {Output::Website, Output::Word}) {
        zvtest::TempDir start;
        MakeStart(o, start.Path(), true);
        const std::map<std::string, std::string> before = Files(start.Path() + Folder(o));
        std::map<std::string, std::string> complete;
        CountWrites(o, start.Path(), complete);
        size_t largest = 0;
        for (const auto& [name, bytes] : complete) largest = std::max(largest, bytes.size());
        // Just short of the largest file too: the document records the time
        // it was written, so its compressed size moves by a byte or two from
        // one run to the next.
        for (const size_t limit : {largest / 4, largest / 2, largest - 64}) {
            SCOPED_TRACE(Folder(o) + " under a file-size limit of " + std::to_string(limit) + " bytes");
            zvtest::TempDir doc, logs;
            CopyTree(start.Path(), doc.Path());
            std::vector<std::string> args = Command(o, doc.Path(), logs.Path());
            args.insert(args.end() - 2, {ZV_PRLIMIT, "--fsize=" + std::to_string(limit)});
            zvtest::ChildProcess run(args);
            const std::string said = run.ReadAll();
            EXPECT_EQ(run.ExitCode(), 1) << said;
            ExpectTold(o, kCauses[1], true, said, LogOf(logs.Path()));
            ExpectKept(o, before, complete, Files(doc.Path() + Folder(o)), said);
        }
        SCOPED_TRACE(Folder(o) + " on a read-only file system");
        zvtest::TempDir doc, logs;
        CopyTree(start.Path(), doc.Path());
        const std::string output = doc.Path() + Folder(o);
        const auto held = Files(output);
        const std::string why = zvtest::OnSmallFilesystem(
            output, 0,
            [&] {
                zvtest::ChildProcess run(Command(o, doc.Path(), logs.Path()));
                const std::string said = run.ReadAll();
                EXPECT_EQ(run.ExitCode(), 1) << said;
                ExpectTold(o, kCauses[2], false, said, LogOf(logs.Path()));
            },
            /*bReadOnly=*/true);
        if (!why.empty())
            std::printf("[   NOTE   ] the read-only file system was not tried: %s\n", why.c_str());
        EXPECT_EQ(Files(output), held);
    }
}

}  // namespace
