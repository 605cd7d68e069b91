// The document as LibreOffice reads it: converted to text headlessly, it
// holds the title, the headings, the contents with page numbers and the index.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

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

}  // namespace
