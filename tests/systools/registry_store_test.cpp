#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "tests/systools/regtest.h"

using namespace zv::reg;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const char* s, size_t n) {
    return std::string(s, n);
}

LONG Set(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data) {
    HKEY h = 0;
    LONG rc = RegCreateKeyEx(root, key, KEY_ALL_ACCESS, &h);
    if (rc) return rc;
    rc = RegSetValueEx(h, name, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                       static_cast<DWORD>(data.size()));
    RegCloseKey(h);
    return rc;
}

// Reads a value's type and bytes; the result code of the first failing call.
LONG Get(HKEY root, const std::string& key, const std::string& name, DWORD& type, std::string& data) {
    HKEY h = 0;
    LONG rc = RegOpenKeyEx(root, key, KEY_QUERY_VALUE, &h);
    if (rc) return rc;
    DWORD size = 0;
    rc = RegQueryValueEx(h, name, &type, nullptr, &size);
    if (!rc) {
        std::vector<std::uint8_t> buf(size + 1);
        rc = RegQueryValueEx(h, name, nullptr, buf.data(), &size);
        data.assign(reinterpret_cast<char*>(buf.data()), size);
    }
    RegCloseKey(h);
    return rc;
}

std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

}  // namespace

TEST(RegistryStore, EveryTypeRoundTripsThroughTheFile) {
    zvtest::RegistryDir dir;
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"sz", REG_SZ, Bytes("abc\0", 4)},
        {"expand", REG_EXPAND_SZ, Bytes("%HOME%\\x\0", 9)},
        {"binary", REG_BINARY, AllBytes()},
        {"dword", REG_DWORD, Bytes("\xB0\x04\x00\x00", 4)},
        {"multi", REG_MULTI_SZ, Bytes("a\0b c\0\0", 7)},
        {"qword", 11, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"none", REG_NONE, ""},
        {"", REG_SZ, Bytes("default\0", 8)},
        {"odd %name\nwith\\ blanks", REG_BINARY, Bytes("\r\n%00 \0", 7)},
        {"utf8 \xC3\xA9t\xC3\xA9", REG_SZ, Bytes("\xE2\x82\xAC\0", 4)},
    };
    for (const auto& c : cases)
        ASSERT_EQ(Set(HKEY_CURRENT_USER, "Soft\\Types", c.name, c.type, c.data), 0) << c.name;
    std::string file = zvtest::ReadFile(dir.Path() + "HKEY_CURRENT_USER.zvreg");
    EXPECT_EQ(file.find('\0'), std::string::npos) << "the store file stays text";
    // An editor that drops the blank after the root's "K" does not spoil the file.
    ASSERT_EQ(file.rfind("ZVREG 1\nK \n", 0), 0u) << file;
    dir.dir.Write("HKEY_CURRENT_USER.zvreg", "ZVREG 1\nK\n" + file.substr(11));
    for (const auto& c : cases) {
        DWORD type = 99;
        std::string data;
        ASSERT_EQ(Get(HKEY_CURRENT_USER, "SOFT\\types", c.name, type, data), 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    // Values enumerate in the order they were first written; rewriting keeps the place.
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "Soft\\Types", "SZ", REG_DWORD, Bytes("\1\0\0\0", 4)), 0);
    HKEY h = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Soft\\Types\\", KEY_QUERY_VALUE, &h), 0);
    char name[64];
    DWORD len = sizeof name;
    ASSERT_EQ(RegEnumValue(h, 0, name, &len), 0);
    EXPECT_EQ(std::string(name, len), "sz") << "the name keeps the case it was first written in";
    len = sizeof name;
    EXPECT_EQ(RegEnumValue(h, static_cast<DWORD>(std::size(cases)), name, &len), ERROR_NO_MORE_ITEMS);
    RegCloseKey(h);
}

TEST(RegistryStore, KeysIgnoreCaseKeepTheirCaseAndHivesAreApart) {
    zvtest::RegistryDir dir;
    bool created = false;
    HKEY h = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Zorvik\\", KEY_ALL_ACCESS, &h, &created), 0);
    EXPECT_TRUE(created);
    RegCloseKey(h);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZORVIK\\Quill", KEY_ALL_ACCESS, &h, &created), 0);
    EXPECT_TRUE(created);
    RegCloseKey(h);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\zorvik", KEY_ALL_ACCESS, &h, &created), 0);
    EXPECT_FALSE(created);
    RegCloseKey(h);
    std::string file = zvtest::ReadFile(dir.Path() + "HKEY_LOCAL_MACHINE.zvreg");
    EXPECT_NE(file.find("K Software\\Zorvik\\Quill\n"), std::string::npos) << file;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", KEY_QUERY_VALUE, &h), ERROR_FILE_NOT_FOUND);

    // Letters beyond ASCII fold too; other bytes are compared as they are.
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, "Software\\Müller Łódź Σ Ж", "v", REG_SZ, Bytes("1\0", 2)), 0);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\MÜLLER łÓDŹ σ ж", KEY_QUERY_VALUE, &h), 0);
    RegCloseKey(h);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Muller Łódź Σ Ж", KEY_QUERY_VALUE, &h),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FoldCase("A\xFF\xC3"), "a\xFF\xC3") << "stray bytes stay";
}

TEST(RegistryStore, ResultCodes) {
    zvtest::RegistryDir dir;
    HKEY h = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Missing", KEY_QUERY_VALUE, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(0x12345, "", KEY_QUERY_VALUE, &h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "\\Lead", KEY_ALL_ACCESS, &h), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "A\\\\B", KEY_ALL_ACCESS, &h), ERROR_INVALID_PARAMETER);

    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, "A\\B", "v", REG_SZ, Bytes("hello\0", 6)), 0);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "A\\B", KEY_QUERY_VALUE, &h), 0);
    std::uint8_t small[3];
    DWORD size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(h, "v", nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(RegQueryValueEx(h, "nope", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueEx(h, "w", REG_SZ, small, 1), ERROR_ACCESS_DENIED) << "opened for reading only";
    char name[3];
    DWORD len = sizeof name;
    EXPECT_EQ(RegEnumValue(h, 0, name, &len), 0);
    EXPECT_EQ(RegDeleteValue(h, "v"), ERROR_ACCESS_DENIED);
    RegCloseKey(h);
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE) << "a handle closes once";

    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "A", KEY_ALL_ACCESS, &h), 0);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "A"), ERROR_ACCESS_DENIED) << "A still has the subkey B";
    EXPECT_EQ(RegDeleteKey(h, "b"), 0);
    EXPECT_EQ(RegDeleteKey(h, "b"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "A"), 0);
    EXPECT_EQ(RegSetValueEx(h, "x", REG_BINARY, small, 1), ERROR_KEY_DELETED);
    RegCloseKey(h);
}

TEST(RegistryStore, TemporaryFilesOfAKilledWriterGoWithTheNextWrite) {
    zvtest::RegistryDir dir;
    dir.dir.Write(".HKEY_LOCAL_MACHINE.zvreg.a1B2c3", "ZVREG 1\nK \n");  // its writer was killed
    dir.dir.Write(".HKEY_CURRENT_USER.zvreg.x9y8z7", "kept: another hive's");
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, "Soft\\Q", "v", REG_SZ, Bytes("x\0", 2)), 0);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names.count(".HKEY_LOCAL_MACHINE.zvreg.a1B2c3"), 0u);
    EXPECT_EQ(names.count(".HKEY_CURRENT_USER.zvreg.x9y8z7"), 1u);
    EXPECT_EQ(names.count("HKEY_LOCAL_MACHINE.zvreg"), 1u);
}

TEST(RegistryStore, KeyNamesNeverBecomePaths) {
    zvtest::RegistryDir dir;
    for (const char* key : {"..\\..\\escape", "/tmp/zv-escape", "a/../../b"})
        ASSERT_EQ(Set(HKEY_CURRENT_USER, key, "v", REG_SZ, Bytes("x\0", 2)), 0) << key;
    EXPECT_EQ(FilesIn(dir.Path()),
              (std::set<std::string>{"HKEY_CURRENT_USER.zvreg", "HKEY_CURRENT_USER.lock"}));
    EXPECT_FALSE(fs::exists("/tmp/zv-escape"));
}

TEST(RegistryStore, StoreFolderFollowsTheEnvironment) {
    zvtest::TempDir cfg;
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("ZV_REGISTRY_DIR");
    ::setenv("XDG_CONFIG_HOME", cfg.Path().c_str(), 1);
    EXPECT_EQ(StoreFolder(), cfg.Path() + "zorvik/");
    ::setenv("ZV_REGISTRY_DIR", (cfg.Path() + "own").c_str(), 1);
    EXPECT_EQ(StoreFolder(), cfg.Path() + "own/");
    ::unsetenv("ZV_REGISTRY_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", cfg.Path().c_str(), 1);
    EXPECT_EQ(StoreFolder(), cfg.Path() + ".config/zorvik/");
    ::setenv("HOME", home.c_str(), 1);
}

TEST(RegistryStore, TwoProcessesWritingOneKeyKeepBothSetsOfValues) {
    zvtest::RegistryDir dir;
    constexpr int kPerProcess = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int bad = 0;
            for (int i = 0; i < kPerProcess; ++i) {
                std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
                bad += Set(HKEY_LOCAL_MACHINE, "Shared\\Key", name, REG_SZ, name + '\0') != 0;
            }
            ::_exit(bad ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < kPerProcess; ++i) {
            std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
            DWORD type;
            std::string data;
            ASSERT_EQ(Get(HKEY_LOCAL_MACHINE, "Shared\\Key", name, type, data), 0) << name;
            EXPECT_EQ(data, name + '\0');
        }
    }
}

TEST(RegistryStore, AWriteThatFailsBeforeTheRenameLeavesTheStoreIntact) {
    zvtest::RegistryDir dir;
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, "K", "kept", REG_SZ, Bytes("old\0", 4)), 0);
    std::string before = zvtest::ReadFile(dir.Path() + "HKEY_LOCAL_MACHINE.zvreg");
    // A store whose files cannot be put in place: every rewrite fails at its
    // last step, after its temporary file is written.
    StoreAccess failing;
    failing.replace = [](const std::string&, const std::string&) { return EIO; };
    HKEY root = 0;
    ASSERT_EQ(RegConnectStore(failing, HKEY_LOCAL_MACHINE, &root), 0);
    std::vector<std::string> reports;
    SetProblemReporter([&](const std::string& t) { reports.push_back(t); });
    EXPECT_EQ(Set(root, "K", "kept", REG_SZ, Bytes("new\0", 4)), ERROR_REGISTRY_IO_FAILED);
    EXPECT_NE(Set(root, "K2", "other", REG_SZ, Bytes("x\0", 2)), 0);
    SetProblemReporter(nullptr);
    RegCloseKey(root);
    ASSERT_EQ(reports.size(), 1u) << "told once";
    EXPECT_NE(reports[0].find("cannot be written (" + std::string(std::strerror(EIO)) + ")"), std::string::npos)
        << reports[0];
    EXPECT_EQ(zvtest::ReadFile(dir.Path() + "HKEY_LOCAL_MACHINE.zvreg"), before);
    EXPECT_EQ(FilesIn(dir.Path()),
              (std::set<std::string>{"HKEY_LOCAL_MACHINE.zvreg", "HKEY_LOCAL_MACHINE.lock"}))
        << "no temporary file is left behind";
    DWORD type;
    std::string data;
    ASSERT_EQ(Get(HKEY_LOCAL_MACHINE, "K", "kept", type, data), 0);
    EXPECT_EQ(data, Bytes("old\0", 4));
}

TEST(RegistryStore, ADamagedStoreIsKeptAsideAndReported) {
    struct Case {
        const char* why;
        std::string text;
    } cases[] = {
        {"not a store", "garbage\nmore garbage\n"},
        {"cut off before the end mark", "ZVREG 1\nK A\nV 1 v x%00\n"},
        {"counts do not match", "ZVREG 1\nK A\nV 1 v x%00\nEND 1 2\n"},
        {"bad escape", "ZVREG 1\nK A\nV 1 v x%G0\nEND 1 1\n"},
        {"value before any key", "ZVREG 1\nV 1 v x\nEND 0 1\n"},
        {"last line without its end", "ZVREG 1\nK A\nEND 1 0"},
    };
    for (const auto& c : cases) {
        zvtest::RegistryDir dir;
        std::vector<std::string> reports;
        SetProblemReporter([&](const std::string& t) { reports.push_back(t); });
        std::string path = dir.dir.Write("HKEY_USERS.zvreg", c.text);
        HKEY h = 0;
        EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, "A", KEY_QUERY_VALUE, &h), ERROR_FILE_NOT_FOUND) << c.why;
        ASSERT_EQ(reports.size(), 1u) << c.why;
        EXPECT_NE(reports[0].find("damaged"), std::string::npos);
        std::string aside;
        for (const auto& n : FilesIn(dir.Path()))
            if (n.rfind("HKEY_USERS.zvreg.damaged-", 0) == 0) aside = n;
        ASSERT_FALSE(aside.empty()) << c.why;
        EXPECT_EQ(zvtest::ReadFile(dir.Path() + aside), c.text) << "kept byte for byte";
        EXPECT_FALSE(fs::exists(path));
        // The hive works again from empty.
        EXPECT_EQ(Set(HKEY_USERS, "A", "v", REG_SZ, Bytes("y\0", 2)), 0);
        DWORD type;
        std::string data;
        EXPECT_EQ(Get(HKEY_USERS, "A", "v", type, data), 0);
        EXPECT_EQ(reports.size(), 1u);
        SetProblemReporter(nullptr);
    }
}

TEST(RegistryStore, ExpandEnvironmentStrings) {
    ::setenv("ZV_TEST_VAR", "value", 1);
    ::unsetenv("ZV_TEST_UNSET");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%ZV_TEST_VAR%", "value"},
        {"a%ZV_TEST_VAR%b%ZV_TEST_VAR%", "avaluebvalue"},
        {"%ZV_TEST_UNSET%", "%ZV_TEST_UNSET%"},
        {"%ZV_TEST_UNSET%x%ZV_TEST_VAR%", "%ZV_TEST_UNSET%xvalue"},
        {"%ZV_TEST_UNSET%ZV_TEST_VAR%", "%ZV_TEST_UNSET%ZV_TEST_VAR%"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentStrings(c.in), c.out) << c.in;
}

TEST(RegistryStore, AKeyWithSubkeysIsRefusedWhateverNamesSortBetween) {
    zvtest::RegistryDir dir;
    // Siblings whose names sort between "A" and "A\..." (a blank, a digit, a
    // point all sort before "\") must not hide the subkey.
    for (const char* sibling : {"A 2", "A1", "A.old"}) {
        ASSERT_EQ(Set(HKEY_CURRENT_USER, "A\\Sub", "v", REG_SZ, Bytes("1\0", 2)), 0);
        ASSERT_EQ(Set(HKEY_CURRENT_USER, sibling, "v", REG_SZ, Bytes("2\0", 2)), 0);
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A"), ERROR_ACCESS_DENIED) << sibling;
        DWORD type;
        std::string data;
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "A\\Sub", "v", type, data), 0) << sibling;
        ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A\\Sub"), 0);
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A"), 0) << sibling;
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, sibling), 0);
        HKEY h = 0;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", KEY_QUERY_VALUE, &h), ERROR_FILE_NOT_FOUND) << sibling;
    }
}

// Whatever stands in the settings store's place, a change or a read ends
// within a bounded time (no step waits for ever: the lock is tried a fixed
// number of times, files are opened without blocking) with a report in plain
// words, and the program goes on with default settings, the odd thing kept.
TEST(RegistryStore, EveryBrokenStoreEndsInAMessageAndDefaults) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> make;  // breaks the store in `dir`
        LONG firstWrite;                                   // result of the first change
        const char* told;                                  // found in the report
        const char* keptAs;                                // what is kept aside, "" for nothing
    } cases[] = {
        {"named pipe for a store file",
         [](const std::string& d) {
             fs::remove(d + "HKEY_USERS.zvreg");
             ASSERT_EQ(::mkfifo((d + "HKEY_USERS.zvreg").c_str(), 0600), 0);
         },
         ERROR_SUCCESS, "it is a named pipe, not a file", "HKEY_USERS.zvreg.damaged-"},
        {"folder for a store file",
         [](const std::string& d) {
             fs::remove(d + "HKEY_USERS.zvreg");
             fs::create_directories(d + "HKEY_USERS.zvreg/inner");
         },
         ERROR_SUCCESS, "it is a folder, not a file", "HKEY_USERS.zvreg.damaged-"},
        {"folder for the lock file",
         [](const std::string& d) {
             fs::remove(d + "HKEY_USERS.lock");
             fs::create_directory(d + "HKEY_USERS.lock");
         },
         ERROR_SUCCESS, "was not a file (it is a folder, not a file)", "HKEY_USERS.lock.damaged-"},
        {"named pipe for the lock file",
         [](const std::string& d) {
             fs::remove(d + "HKEY_USERS.lock");
             ASSERT_EQ(::mkfifo((d + "HKEY_USERS.lock").c_str(), 0600), 0);
         },
         ERROR_SUCCESS, "it is a named pipe, not a file", "HKEY_USERS.lock.damaged-"},
        {"file for the store folder",
         [](const std::string& d) {
             std::ofstream(d + "store") << "not a folder";
             ::setenv("ZV_REGISTRY_DIR", (d + "store").c_str(), 1);
         },
         ERROR_SUCCESS, "is not a folder (it is a file", "store.damaged-"},
        {"symbolic link in a loop for a store file",
         [](const std::string& d) {
             fs::remove(d + "HKEY_USERS.zvreg");
             fs::create_symlink("HKEY_USERS.zvreg", d + "HKEY_USERS.zvreg");
         },
         ERROR_SUCCESS, "is damaged (it is a symbolic link that leads round in a loop", "HKEY_USERS.zvreg.damaged-"},
        {"symbolic link in a loop for the lock file",
         [](const std::string& d) {
             fs::remove(d + "HKEY_USERS.lock");
             fs::create_symlink("HKEY_USERS.lock", d + "HKEY_USERS.lock");
         },
         ERROR_SUCCESS, "it is a symbolic link that leads round in a loop", "HKEY_USERS.lock.damaged-"},
        {"lock held by another process", [](const std::string&) {}, ERROR_LOCK_VIOLATION,
         "is locked by another process", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::RegistryDir dir;
        ASSERT_EQ(Set(HKEY_USERS, "Before", "v", REG_SZ, Bytes("1\0", 2)), 0);
        const bool held = std::string(c.what) == "lock held by another process";
        const bool storeLost = std::string(c.keptAs).find(".lock.") == std::string::npos;
        c.make(dir.Path());
        // The holder is another process: it keeps the lock until told to go.
        int release[2] = {-1, -1};
        pid_t holder = -1;
        if (held) {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            ASSERT_EQ(::pipe(release), 0);
            holder = ::fork();
            ASSERT_GE(holder, 0);
            if (holder == 0) {
                ::close(release[1]);
                int fd = ::open((dir.Path() + "HKEY_USERS.lock").c_str(), O_RDWR);
                char b = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
                (void)!::write(ready[1], &b, 1);
                (void)!::read(release[0], &b, 1);  // until the parent closes its end
                ::_exit(0);
            }
            ::close(ready[1]);
            ::close(release[0]);
            char b = 0;
            ASSERT_EQ(::read(ready[0], &b, 1), 1);
            ASSERT_EQ(b, 'y');
            ::close(ready[0]);
        }
        // A short wait for a lock held elsewhere.
        StoreAccess brief;
        brief.lockTries = 3;
        HKEY users = 0;
        ASSERT_EQ(RegConnectStore(brief, HKEY_USERS, &users), 0);
        std::vector<std::string> reports;
        SetProblemReporter([&](const std::string& t) { reports.push_back(t); });
        DWORD type;
        std::string data;
        const LONG read = Get(users, "Before", "v", type, data);
        EXPECT_EQ(Set(users, "After", "v", REG_SZ, Bytes("2\0", 2)), c.firstWrite);
        EXPECT_EQ(Set(users, "After", "w", REG_SZ, Bytes("3\0", 2)), c.firstWrite);
        SetProblemReporter(nullptr);
        RegCloseKey(users);
        ASSERT_EQ(reports.size(), 1u) << "told once";
        EXPECT_NE(reports[0].find(c.told), std::string::npos) << reports[0];
        if (held || !storeLost) {
            EXPECT_EQ(read, ERROR_SUCCESS) << "the store itself is whole";
            EXPECT_EQ(data, Bytes("1\0", 2));
        }
        if (held) {
            EXPECT_NE(reports[0].find("goes on without saving settings"), std::string::npos) << reports[0];
            ::close(release[1]);
            int status = 0;
            ASSERT_EQ(::waitpid(holder, &status, 0), holder);
            EXPECT_EQ(Set(HKEY_USERS, "After", "v", REG_SZ, Bytes("2\0", 2)), ERROR_SUCCESS)
                << "saved again once the lock is free";
        } else {
            if (storeLost) {
                EXPECT_NE(reports[0].find("default settings"), std::string::npos) << reports[0];
                EXPECT_NE(read, ERROR_SUCCESS) << "the settings start from their defaults";
            }
            std::string aside;
            for (const auto& n : FilesIn(dir.Path()))
                if (n.rfind(c.keptAs, 0) == 0) aside = n;
            EXPECT_FALSE(aside.empty()) << "the odd thing is kept aside";
        }
        EXPECT_EQ(Get(HKEY_USERS, "After", "v", type, data), ERROR_SUCCESS);
        EXPECT_EQ(data, Bytes("2\0", 2));
    }
}

// A settings folder this process may not write (another user's, or one made
// read-only): settings are read as they are, every change fails with access
// denied, and that is told once, in words, with what the program does
// instead. Run in a child process, as another user when the tests run as
// root (whom no folder's mode stops).
TEST(RegistryStore, AFolderThatCannotBeWrittenIsToldOnceAndReadsGoOn) {
    zvtest::RegistryDir dir;
    ASSERT_EQ(Set(HKEY_USERS, "Before", "v", REG_SZ, Bytes("1\0", 2)), 0);
    const std::string before = zvtest::ReadFile(dir.Path() + "HKEY_USERS.zvreg");
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.Path() + "HKEY_USERS.zvreg", fs::perms::owner_read | fs::perms::owner_write |
                                                         fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.Path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        if (::access(dir.Path().c_str(), R_OK | X_OK) != 0) ::_exit(77);  // a folder above keeps it out
        std::vector<std::string> reports;
        SetProblemReporter([&](const std::string& t) { reports.push_back(t); });
        DWORD type;
        std::string data;
        if (Get(HKEY_USERS, "Before", "v", type, data) != 0 || data != Bytes("1\0", 2)) ::_exit(1);
        if (Set(HKEY_USERS, "After", "v", REG_SZ, Bytes("2\0", 2)) != ERROR_ACCESS_DENIED) ::_exit(2);
        if (Set(HKEY_USERS, "After", "w", REG_SZ, Bytes("3\0", 2)) != ERROR_ACCESS_DENIED) ::_exit(3);
        if (reports.size() != 1) ::_exit(4);
        const std::string want = "The settings store \"" + dir.Path() + "\" cannot be written (" +
                                 std::strerror(EACCES) + "); the program goes on with the settings it has";
        ::_exit(reports[0].rfind(want, 0) == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no other user can reach the test's folder";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read, 2 and 3: the changes' codes, 4: told once, 5: the words";
    EXPECT_EQ(zvtest::ReadFile(dir.Path() + "HKEY_USERS.zvreg"), before);
    EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"HKEY_USERS.zvreg", "HKEY_USERS.lock"}));
}
