// A project made by this process opens again in another one, found through
// the registry, with its options.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "platform/core/programfolder.h"
#include "tests/store/storetest.h"

extern char** environ;

namespace {

class ReopenTest : public zvtest::StoreTest {};

TEST_F(ReopenTest, NewProjectOpensInAnotherProcessWithItsOptions) {
    zvtest::RecordingProgress progress;
    std::string folder = dir_.Mkdir("docs");
    ASSERT_TRUE(modDBFunctions::PopulateDefaultDatabase("Reopened", folder, "", progress));
    // Opens the project file that PopulateDefaultDatabase made in the folder.
    const store::Project made(folder + "Qmark.qmk", 0);
    ASSERT_TRUE(modOptions::SetOption(made, "ShowHelpPane", "FALSE"));
    // The footer holds quotes and parentheses, so the report shows that they come back unchanged.
    ASSERT_TRUE(modOptions::SetExtendedOption(made, "DocumentationFooterText", "(c) \"Shop\" 2026"));

    const std::string probe = zv::ProgramFolder() + "zvstore_reopen_probe";
    const std::string report = dir_.Path() + "report.txt";
    char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(report.c_str()), nullptr};
    pid_t pid = 0;
    // The probe is started without a shell and inherits environ, so it sees the temporary registry
    // that SetUp put in ZV_REGISTRY_DIR and finds the project through it.
    ASSERT_EQ(::posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The whole report is compared at once, so a missing or extra line fails the test.
    EXPECT_EQ(zvtest::ReadFile(report),
              "project=Reopened\nvalid=1\ncurrent=1\nShowHelpPane=FALSE\n"
              "footer=(c) \"Shop\" 2026\n");
}

}  // namespace
