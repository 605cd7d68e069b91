// The one reader of site files: what lies where a file of the site was (a
// pipe, a folder, a device behind a link, a file too large, one that cannot
// be read) is refused in words, without blocking, and a file it takes is
// read whole or by its head.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/sitefile.h"
#include "tests/support/testsupport.h"

namespace {

using Refusal = zv::SiteFile::Refusal;

TEST(SiteFile, RefusesWhatIsNoRegularFileWithinItsBoundAndReadsTheRest) {
    zvtest::TempDir dir;
    const std::string fifo = dir.Path() + "pipe.htm";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.Path() + "zero.gif";
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string page = dir.Write("page.htm", "<p>ten b</p>");
    const std::string link = dir.Path() + "link.htm";
    std::filesystem::create_symlink(page, link);
    constexpr auto any = zv::SiteFile::kAnySize;
    const struct {
        const char* what;
        std::string path;
        long long bound;
        bool noFollow;
        long head;  // -1: read whole
        Refusal refused;
        std::string bytes;  // what was read, when not refused
        std::string why;    // what the reason says
    } cases[] = {
        // Opened without waiting for a writer, then refused.
        {"a named pipe", fifo, any, false, -1, Refusal::NotRegular, "",
         "The file " + fifo + " is not a regular file."},
        {"a folder", dir.Mkdir("img.gif"), any, false, -1, Refusal::NotRegular, "", "is not a regular file."},
        // An endless device is never read, not even its head.
        {"/dev/zero through a link", zero, any, false, 20, Refusal::NotRegular, "", "is not a regular file."},
        {"a link, not followed", link, any, true, -1, Refusal::Open, "", "Cannot read " + link + ": "},
        {"a link, followed", link, any, false, -1, Refusal::None, "<p>ten b</p>", ""},
        {"a file over the bound", page, 11, false, -1, Refusal::TooLarge, "",
         "The file " + page + " is larger than 11 bytes."},
        {"a file at the bound", page, 12, false, -1, Refusal::None, "<p>ten b</p>", ""},
        {"a head longer than the file", page, any, false, 20, Refusal::None, "<p>ten b</p>", ""},
        {"a short head", page, any, false, 3, Refusal::None, "<p>", ""},
        {"a missing file", dir.Path() + "gone.htm", any, false, -1, Refusal::Open, "",
         "Cannot read " + dir.Path() + "gone.htm: No such file or directory"},
        // A regular file whose every read fails (no memory at address 0).
        {"an unreadable file", "/proc/self/mem", any, false, -1, Refusal::Read, "",
         "Cannot read /proc/self/mem: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zv::SiteFile file(c.path, c.bound, c.noFollow);
        std::string bytes = "stale";
        const bool ok =
            c.head < 0 ? file.ReadAll(bytes) : file.ReadHead(static_cast<std::size_t>(c.head), bytes);
        EXPECT_EQ(ok, c.refused == Refusal::None);
        EXPECT_EQ(file.Refused(), c.refused);
        EXPECT_EQ(bytes, c.bytes);
        if (c.why.empty())
            EXPECT_EQ(file.Why(), "");
        else
            EXPECT_NE(file.Why().find(c.why), std::string::npos) << file.Why();
        // Only a file it takes leaves a descriptor to stream from.
        EXPECT_EQ(file.Descriptor() >= 0, ok);
    }
}

// A head or a whole read leaves the descriptor at the start, for a caller
// that streams the file after; ReadSiteFile says why it read nothing.
TEST(SiteFile, ReadsLeaveTheDescriptorAtTheStartAndEachOpenIsCounted) {
    zvtest::TempDir dir;
    const std::string page = dir.Write("page.htm", "<html>body</html>");
    const long long before = zv::SiteFile::Opened();
    {
        zv::SiteFile file(page, zv::SiteFile::kAnySize);
        std::string head, whole;
        ASSERT_TRUE(file.ReadHead(6, head));
        ASSERT_TRUE(file.ReadAll(whole));
        EXPECT_EQ(head, "<html>");
        EXPECT_EQ(whole, "<html>body</html>");
        EXPECT_EQ(file.Size(), 17);
        char streamed[6] = {};
        ASSERT_EQ(::read(file.Descriptor(), streamed, sizeof streamed), 6);
        EXPECT_EQ(std::string(streamed, 6), "<html>");
    }
    std::string bytes, why;
    EXPECT_TRUE(zv::ReadSiteFile(page, 17, bytes, why));
    EXPECT_EQ(bytes, "<html>body</html>");
    EXPECT_FALSE(zv::ReadSiteFile(page, 16, bytes, why));
    EXPECT_EQ(why, "The file " + page + " is larger than 16 bytes.");
    EXPECT_EQ(bytes, "");
    // A file that cannot be opened is not counted as read.
    EXPECT_FALSE(zv::ReadSiteFile(dir.Path() + "gone.htm", 16, bytes, why));
    EXPECT_EQ(zv::SiteFile::Opened() - before, 3);
}

// Whether another process finds a record lock on the file at path (as the
// database engine's locks are): it asks the kernel for the lock that would
// keep its own write lock out.
bool LockedForAnother(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        ::_exit(fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A file this process keeps out (the project file its lock holds) is
// refused unread by every path that reaches it, and refusing it drops none
// of the record locks the process holds on it, as closing a descriptor
// opened to read it would. Let in as often as it was kept out, it is read
// again.
TEST(SiteFile, AFileKeptOutIsRefusedUnreadAndTheLocksOnItStay) {
    zvtest::TempDir dir;
    const std::string project = dir.Write("Qmark.qmk", "the project");
    const std::string hard = dir.Path() + "page.htm", symbolic = dir.Path() + "pic.gif";
    ASSERT_EQ(::link(project.c_str(), hard.c_str()), 0);
    std::filesystem::create_symlink(project, symbolic);
    const int held = ::open(project.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);
    ASSERT_TRUE(LockedForAnother(project));
    struct stat st {};
    ASSERT_EQ(::fstat(held, &st), 0);

    zv::SiteFile::KeepOut(st.st_dev, st.st_ino);
    zv::SiteFile::KeepOut(st.st_dev, st.st_ino);
    for (const std::string& path : {project, hard, symbolic}) {
        SCOPED_TRACE(path);
        zv::SiteFile file(path, zv::SiteFile::kAnySize);
        std::string bytes = "stale";
        EXPECT_FALSE(file.ReadAll(bytes));
        EXPECT_EQ(bytes, "");
        EXPECT_EQ(file.Refused(), Refusal::OwnFile);
        EXPECT_EQ(file.Descriptor(), -1);
        EXPECT_EQ(file.Why(),
                  "The file " + path +
                      " is the project file itself, linked into the site: it is no part of the site "
                      "and is never read.");
        EXPECT_TRUE(LockedForAnother(project)) << "the lock stays";
    }
    zv::SiteFile::LetIn(st.st_dev, st.st_ino);
    EXPECT_EQ(zv::SiteFile(hard, zv::SiteFile::kAnySize).Refused(), Refusal::OwnFile) << "kept out twice";
    zv::SiteFile::LetIn(st.st_dev, st.st_ino);
    std::string bytes, why;
    EXPECT_TRUE(zv::ReadSiteFile(hard, zv::SiteFile::kAnySize, bytes, why)) << why;
    EXPECT_EQ(bytes, "the project");
    ::close(held);
}

}  // namespace
