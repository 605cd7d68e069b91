/*
 * Tests ZVSystemInfo: its product type and controller flags come from ProductType and ProductSuite
 * under the ProductOptions key, read once per object and only when first asked for; its version
 * comes from the kernel release string parsed by modSystem::ParseKernelRelease; LowWordToInteger
 * keeps the signed low 16 bits; Administrator follows the effective user id. Registry values are
 * written through ZVRegistry while a zvtest::RegistryDir is held.
 */
#include "systools/zvsysteminfo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "systools/zvregistry.h"
#include "tests/systools/regtest.h"

using std::string_literals::operator""s;

namespace {
const char* kProductKey = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
}

// Each case starts with no ProductOptions key and a fresh ZVSystemInfo, so nothing carries over.
// Lower-case servernt is still recognised, and a suite that also lists Terminal Server gives plain
// Server rather than Advanced Server.
TEST(ZVSystemInfo, ProductTypeFromTheRegistry) {
    zvtest::RegistryDir dir;
    ZVRegistry reg;
    struct Case {
        const char* type;  // nullptr: no ProductOptions key at all
        std::string suite;
        ZVProductTypeConstants product;
        bool domain, backup;
    } cases[] = {
        {nullptr, "", ZVProductTypeConstants(0), false, false},
        {"WinNT", "", zvProductTypeProfessional, false, false},
        {"WinNT", "Personal", zvProductTypePersonal, false, false},
        {"ServerNT", "Enterprise", zvProductTypeAdvancedServer, false, false},
        {"ServerNT", "Enterprise\0Terminal Server"s, zvProductTypeServer, false, false},
        {"ServerNT", "Data", zvProductTypeDataCenterServer, false, false},
        {"servernt", "center", zvProductTypeDataCenterServer, false, false},
        {"LanmanNT", "", zvProductTypeServer, true, false},
        {"LanSecNT", "Enterprise", zvProductTypeAdvancedServer, false, true},
        {"Workstation", "Personal", ZVProductTypeConstants(0), false, false},
        {"", "", ZVProductTypeConstants(0), false, false},
    };
    for (const auto& c : cases) {
        try {
            // In the first case the key does not exist yet and the delete raises; that error is
            // ignored.
            reg.DeleteKey(HKEY_LOCAL_MACHINE, kProductKey);
        } catch (const zv::Error&) {
        }
        if (c.type) {
            reg.SaveSetting(HKEY_LOCAL_MACHINE, kProductKey, "ProductType", c.type);
            // Stored as a multi-string, so the Terminal Server case holds two entries.
            reg.SaveSetting(HKEY_LOCAL_MACHINE, kProductKey, "ProductSuite", c.suite, zvMultiString);
        }
        ZVSystemInfo info;
        std::string what = std::string(c.type ? c.type : "<no key>") + " / " + c.suite;
        EXPECT_EQ(info.ProductType(), c.product) << what;
        EXPECT_EQ(info.DomainController(), c.domain) << what;
        EXPECT_EQ(info.BackupController(), c.backup) << what;
    }
}

TEST(ZVSystemInfo, EachGroupIsReadOnceAndOnlyWhenAsked) {
    zvtest::RegistryDir dir;
    ZVRegistry reg;
    reg.SaveSetting(HKEY_LOCAL_MACHINE, kProductKey, "ProductType", "WinNT");
    ZVSystemInfo info;
    EXPECT_EQ(info.Platform(), zvPlatformLinux);
    EXPECT_GT(info.MajorVersion(), 0);
    // Reading the version did not read the product group ...
    reg.SaveSetting(HKEY_LOCAL_MACHINE, kProductKey, "ProductType", "LanmanNT");
    EXPECT_EQ(info.ProductType(), zvProductTypeServer);
    // ... which, once read, stays as it was.
    reg.SaveSetting(HKEY_LOCAL_MACHINE, kProductKey, "ProductType", "WinNT");
    // DomainController answers from the same group read that saw LanmanNT, so it stays true after
    // WinNT is stored.
    EXPECT_TRUE(info.DomainController());
    EXPECT_EQ(info.ProductType(), zvProductTypeServer);
    // A new object reads the group again and sees WinNT.
    EXPECT_EQ(ZVSystemInfo().ProductType(), zvProductTypeProfessional) << "a new object reads again";
}

// 0x9000 is 36864, above 32767, so its low word reads as 36864 - 65536 = -28672; 0x00018000 loses
// its high word, leaving 0x8000, which is -32768.
TEST(ZVSystemInfo, LowWordToInteger) {
    struct Case {
        std::int32_t n;
        std::int16_t low;
    } cases[] = {{0x9000, -28672}, {0x05000893, 0x893}, {0x7FFF, 32767}, {0xFFFF, -1}, {0, 0},
                 {-1, -1},         {0x00018000, -32768}};
    for (const auto& c : cases) EXPECT_EQ(ZVSystemInfo::LowWordToInteger(c.n), c.low) << c.n;
}

// Major and minor are the first two numbers, build the third or 0 when absent, and rest what
// follows the character after the build: empty for 6.8 and 3.10.0+. Text with no leading number
// fails.
TEST(ZVSystemInfo, KernelRelease) {
    struct Case {
        const char* release;
        bool ok;
        std::int32_t major, minor, build;
        const char* rest;
    } cases[] = {
        {"6.1.0-18-amd64", true, 6, 1, 0, "18-amd64"},
        {"5.15.90.1-microsoft-standard-WSL2", true, 5, 15, 90, "1-microsoft-standard-WSL2"},
        {"6.8", true, 6, 8, 0, ""},
        {"4.19.37999", true, 4, 19, 37999, ""},
        {"3.10.0+", true, 3, 10, 0, ""},
        {"linux", false, 0, 0, 0, ""},
        {"", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // Sentinels a successful parse must overwrite; after a failure the outputs are not
        // checked.
        std::int32_t major = -1, minor = -1, build = -1;
        std::string rest = "?";
        ASSERT_EQ(modSystem::ParseKernelRelease(c.release, major, minor, build, rest), c.ok) << c.release;
        if (!c.ok) continue;
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
        EXPECT_EQ(build, c.build) << c.release;
        EXPECT_EQ(rest, c.rest) << c.release;
    }
}

// Administrator must match an effective uid of 0. Run as root, a forked child also drops its
// effective uid and must then report neither administrator nor the user root.
TEST(ZVSystemInfo, AdministratorOnlyWithTheRightInForce) {
    ZVSystemInfo info;
    EXPECT_EQ(info.Administrator(), ::geteuid() == 0);
    EXPECT_FALSE(info.UserName().empty());
    if (::geteuid() != 0) return;
    // Root that has set its effective user aside does not count.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exit code 2 marks a failed seteuid; _exit keeps the child from running the process's
        // exit handlers and test teardown.
        if (::seteuid(65534) != 0) ::_exit(2);
        ZVSystemInfo child;
        bool admin = child.Administrator();
        bool named = child.UserName() != "root";
        ::_exit(!admin && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child's verdict reaches the parent only through its exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
