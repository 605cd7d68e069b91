// Who holds a lock, read from the kernel's own texts: lines recorded from
// /proc/locks, /proc/self/mountinfo and /proc/self/fdinfo on btrfs (its
// top-level subvolume, and a subvolume mounted on its own), on overlayfs
// (its layers on one file system, and on two) and on ext4.
#include "app/store/projectfile/kernellocks.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

namespace {

using store::kernellocks::AsListed;
using store::kernellocks::FlockHolders;
using store::kernellocks::ListedFile;

const std::string kMountInfo =
    "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
    "46 27 0:40 / /tmp/b/mnt rw,relatime - btrfs /dev/loop0 rw,space_cache=v2,subvolid=5,subvol=/\n"
    "47 27 0:40 /sub /tmp/b/sv rw,relatime - btrfs /dev/loop0 rw,space_cache=v2,subvolid=256,subvol=/sub\n"
    "49 27 0:43 / /tmp/b/ov/m rw,relatime - overlay overlay rw,lowerdir=/tmp/b/ov/l,upperdir=/tmp/b/ov/u\n"
    "52 27 0:45 / /tmp/b/ov2m rw,relatime - overlay overlay rw,lowerdir=/dev/shm/l,upperdir=/tmp/b/mnt/sub\n";

// Process 3313 holds a flock on the btrfs file 257 of the subvolume, a
// POSIX and an OFD lock on the file 257 of the top-level one, and a shared
// flock on the overlayfs file 688; 3494 waits for the first, 3600 and 3601
// share a flock on an ext4 file.
const std::string kLocks =
    "1: FLOCK  ADVISORY  READ 3313 00:2d:688 0 EOF\n"
    "2: OFDLCK ADVISORY  READ -1 00:28:257 0 99\n"
    "3: POSIX  ADVISORY  WRITE 3313 00:28:257 1073741824 1073741824\n"
    "4: FLOCK  ADVISORY  WRITE 3313 00:28:257 0 EOF\n"
    "4: -> FLOCK  ADVISORY  WRITE 3494 00:28:257 0 EOF\n"
    "5: FLOCK  ADVISORY  READ 3600 fe:00:5317215 0 EOF\n"
    "6: FLOCK  ADVISORY  READ 3601 fe:00:5317215 0 EOF\n"
    "7: FLOCK  ADVISORY  WRITE 3700 00:2b:10956745 0 EOF\n";

struct stat Stat(unsigned major, unsigned minor, ino_t inode) {
    struct stat st {};
    st.st_dev = ::makedev(major, minor);
    st.st_ino = inode;
    return st;
}

std::string FdInfo(int mount, unsigned long long inode, const std::string& lock = "") {
    return "pos:\t0\nflags:\t02100002\nmnt_id:\t" + std::to_string(mount) + "\nino:\t" +
           std::to_string(inode) + "\n" + (lock.empty() ? "" : "lock:\t" + lock + "\n");
}

// The file is named by its mount's superblock and its inode, whatever
// device stat gives it; only a flock held names a holder.
TEST(KernelLocks, AFileIsFoundInTheLockListAsTheKernelNamesIt) {
    const struct {
        const char* what;
        struct stat st;      // as fstat gives it
        std::string fdinfo;  // of its descriptor
        ListedFile listed;
        std::vector<long> holders;
    } cases[] = {
        {"btrfs, top-level subvolume", Stat(0, 41, 257), FdInfo(46, 257), {0, 40, 257}, {3313}},
        {"btrfs, a subvolume mounted on its own", Stat(0, 42, 257), FdInfo(47, 257), {0, 40, 257}, {3313}},
        {"overlayfs over two file systems", Stat(0, 47, 688), FdInfo(52, 688), {0, 45, 688}, {3313}},
        {"overlayfs over one", Stat(0, 43, 10956745), FdInfo(49, 10956745), {0, 43, 10956745}, {3700}},
        {"ext4, a lock two processes share",
         Stat(254, 0, 5317215),
         FdInfo(27, 5317215),
         {254, 0, 5317215},
         {3600, 3601}},
        // Without the descriptor's mount (an fdinfo not to be read), stat's
        // device and inode are all there is.
        {"ext4, no fdinfo", Stat(254, 0, 5317215), "", {254, 0, 5317215}, {3600, 3601}},
        {"a mount not in the table", Stat(0, 41, 257), FdInfo(99, 257), {0, 41, 257}, {}},
        // Another inode on the same superblock holds no lock of its file.
        {"btrfs, another file", Stat(0, 42, 258), FdInfo(47, 258), {0, 40, 258}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ListedFile listed = AsListed(c.st, c.fdinfo, kMountInfo);
        EXPECT_EQ(listed.major, c.listed.major);
        EXPECT_EQ(listed.minor, c.listed.minor);
        EXPECT_EQ(listed.inode, c.listed.inode);
        EXPECT_EQ(FlockHolders(kLocks, listed), c.holders);
    }
    // A waiter, or a lock of another kind, holds no flock.
    EXPECT_EQ(FlockHolders("4: -> FLOCK  ADVISORY  WRITE 3494 00:28:257 0 EOF\n"
                           "3: POSIX  ADVISORY  WRITE 3313 00:28:257 0 EOF\n"
                           "2: OFDLCK ADVISORY  READ -1 00:28:257 0 EOF\n"
                           "garbage 00:28:257\n",
                           ListedFile{0, 40, 257}),
              std::vector<long>{});
}

// A descriptor's own fdinfo shows the flock taken through it, and no other
// lock counts.
TEST(KernelLocks, ADescriptorShowsTheFlockTakenThroughIt) {
    EXPECT_TRUE(
        store::kernellocks::ShowsFlock(FdInfo(47, 257, "1: FLOCK  ADVISORY  WRITE 3313 00:28:257 0 EOF")));
    EXPECT_FALSE(store::kernellocks::ShowsFlock(
        FdInfo(46, 257, "1: POSIX  ADVISORY  WRITE 3313 00:28:257 1073741824 1073741824")));
    EXPECT_FALSE(store::kernellocks::ShowsFlock(FdInfo(46, 257)));
}

}  // namespace
