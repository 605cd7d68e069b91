#pragma once
// Who holds a file's lock, as the kernel records it. /proc/locks lists each
// lock by the device of the file's superblock and the inode number
// ("4: FLOCK  ADVISORY  WRITE 3313 00:28:257 0 EOF"), which is not always the
// device stat gives: btrfs gives each subvolume a device of its own, and
// overlayfs its layers' where they lie on other file systems. So the file is
// named as the kernel names it: the descriptor's mount and inode
// (/proc/self/fdinfo), and that mount's superblock device (the third field
// of its line in /proc/self/mountinfo).
//
// Where the device stat gives is not the superblock's, one inode number may
// name several files of the superblock (each btrfs subvolume numbers its
// files from 257): a process listed on that number holds this file's lock
// only when one of its own descriptors of this very file shows the lock.
#include <sys/stat.h>

#include <string>
#include <vector>

namespace store::kernellocks {

// A file as the lock list names it.
struct ListedFile {
    unsigned major = 0, minor = 0;  // the superblock's device
    unsigned long long inode = 0;
};

// The file open as a descriptor whose fstat is `st`, its fdinfo text
// `fdinfo`, in the mount table `mountinfo`: what the texts do not give is
// taken from `st`.
ListedFile AsListed(const struct stat& st, const std::string& fdinfo, const std::string& mountinfo);

// The processes the lock list `list` names as holding a flock on `file`, in
// its order and each once; a waiter ("->") holds nothing. A lock whose
// process the list cannot name (it ended; the list, read from a pid
// namespace of its own, then shows 0) is listed as 0.
std::vector<long> FlockHolders(const std::string& list, const ListedFile& file);

// The processes the lock list `list` names as holding a byte-range (POSIX)
// lock on `file`, as FlockHolders does: the database engine's locks, which
// a program writing the file holds.
std::vector<long> PosixHolders(const std::string& list, const ListedFile& file);

// Whether a descriptor's fdinfo text shows a flock taken through it.
bool ShowsFlock(const std::string& fdinfo);

// The process that holds the flock on the file open as fd: 0 when none is
// found, -1 when the lock list cannot be read. The list names the process
// that took the lock; where that one has ended or closed its descriptor
// while a process it started keeps the lock through the descriptor it
// inherited, the holder named is the live process whose own descriptor of
// the file shows the lock.
long KernelHolder(int fd);

// A process other than this one that holds a byte-range lock on the file at
// `path` (another program writing the database): 0 when none is listed.
// The file is looked at through a descriptor that reads nothing, so the
// byte-range locks of this process's own connections stay.
long OtherPosixHolder(const std::string& path);

}  // namespace store::kernellocks
