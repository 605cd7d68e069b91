// The document as LibreOffice reads it: converted to text headlessly, it
// holds the title, the headings, the contents with page numbers and the
// index; laid out, before and after updating every field, each index entry
// reads "name …… pages" on one line of its column.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <regex>

#include "tests/worddoc/wordfixture.h"

extern char** environ;

namespace {

// Runs soffice without a shell, with a profile and a home of its own so
// parallel runs do not meet.
int Soffice(const std::string& home, std::vector<std::string> args) {
    args.insert(args.begin(), {"soffice", "-env:UserInstallation=file://" + home + "profile", "--headless",
                               "--norestore", "--nolockcheck"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"HOME=" + home, "PATH=/usr/bin:/bin:/usr/local/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "soffice", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct LibreOffice : zvtest::WordProject {};

TEST_F(LibreOffice, ConvertsToTextWithTitleHeadingsContentsAndIndex) {
    const worddoc::RunResult r = Document();
    ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
    zvtest::TempDir lo;
    ASSERT_EQ(
        Soffice(lo.Path(), {"--convert-to", "txt:Text (encoded):UTF8", "--outdir", lo.Path(), DocFile()}), 0)
        << "soffice is part of the test dependencies (libreoffice-writer-nogui)";
    const std::string text = zvtest::ReadFile(lo.Path() + "Documentation.txt");
    ASSERT_FALSE(text.empty());
    for (const char* s : {"Documentation for website", "Shop", "Folder: inc", "Function Main",
                          "Table: Orders", "Dimensions: 640*480 pixels", "TEXT (50)", "Index"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
    // Contents entries: the heading, a tab, its page number.
    for (const char* s : {"Folder: inc", "default.asp", "Sub alpha", "notes.txt", "Index"})
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("(^|\\n)") + s + "\\t[0-9]+"))) << s;
    // The index: letter headings and entries with their pages.
    for (const char* s : {"alpha", "Main", "noArgs"})
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("\\n") + s + "\\t[0-9]+"))) << s;
    EXPECT_TRUE(std::regex_search(text, std::regex("\\nM\\n")));
}

// Runs the layout check (tests/worddoc/lo_layout.py, python3-uno) on the
// document with a LibreOffice profile of its own under the build tree; kills
// it and everything it started when it takes longer than `seconds`. Returns
// its exit status (-1: it did not end) and leaves its report in `report`.
int LayoutCheck(const std::string& docx, const std::string& profile, int seconds, std::string& report) {
    const std::string out = profile + ".out";
    std::filesystem::remove_all(profile);
    std::filesystem::create_directories(profile);
    std::vector<std::string> args = {"/usr/bin/python3", ZV_SOURCE_DIR "/tests/worddoc/lo_layout.py", docx,
                                     profile, std::to_string(seconds / 2)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"HOME=" + profile, "PATH=/usr/bin:/bin:/usr/local/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        report = "cannot start /usr/bin/python3";
        return -1;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            report = zvtest::ReadFile(out) + "\n(killed after " + std::to_string(seconds) + " s)";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // soffice and its helpers, should any outlive the check.
    kill(-pid, SIGKILL);
    report = zvtest::ReadFile(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LibreOffice, IndexEntriesKeepNameAndPagesOnOneLineOfTheirColumnBeforeAndAfterUpdateAll) {
    ASSERT_EQ(Document().outcome, worddoc::Outcome::Created);
    std::string report;
    const int rc = LayoutCheck(DocFile(), ZV_BINARY_DIR "/lo-profile-layout", 300, report);
    EXPECT_EQ(rc, 0)
        << report
        << "\n(soffice, python3-uno and pdftotext (poppler-utils) are part of the test dependencies)";
    // It saw the index: every procedure name with its page.
    for (const char* name : {"'alpha', [", "'Main', [", "'noArgs', ["})
        EXPECT_NE(report.find(name), std::string::npos) << name << "\n" << report;
}

}  // namespace
