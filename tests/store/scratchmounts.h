#pragma once
// File systems of other kinds, made for one test: a btrfs in a file of the
// test's folder, mounted through a loop device, with subvolumes, and
// overlayfs mounts. They are mounted in a mount namespace of the test
// process's own, so they go with it however it ends, and no other process
// sees them (the programs it starts share them). Where the machine cannot
// make them (not root, no mkfs.btrfs, no loop device, a container that
// allows no mounts), WhyNot says why, for the test to skip.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/childprocess.h"

namespace zvtest {

class ScratchMounts {
public:
    explicit ScratchMounts(const std::string& folder) : folder_(folder) {
        if (::geteuid() != 0) {
            why_ = "mounting a file system needs root";
            return;
        }
        if (!OwnMountNamespace()) return;
        const std::string image = folder_ + "btrfs.img";
        btrfs_ = folder_ + "btrfs/";
        // Sparse: the file system writes a few megabytes of it.
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, 128 << 20) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) {
            why_ = "no file system image can be made in " + folder_;
            return;
        }
        ::mkdir(btrfs_.c_str(), 0755);
        if (Run({"mkfs.btrfs", "-q", image}) && Run({"mount", "-t", "btrfs", "-o", "loop", image, btrfs_}))
            mounted_.push_back(btrfs_);
    }
    ~ScratchMounts() {
        for (auto m = mounted_.rbegin(); m != mounted_.rend(); ++m) ::umount2(m->c_str(), MNT_DETACH);
    }
    ScratchMounts(const ScratchMounts&) = delete;
    ScratchMounts& operator=(const ScratchMounts&) = delete;

    bool Ready() const { return !mounted_.empty(); }
    const std::string& WhyNot() const { return why_; }
    // The btrfs's top-level subvolume, ending in "/".
    const std::string& Btrfs() const { return btrfs_; }

    // A new subvolume of the btrfs, ending in "/"; "" when it could not be
    // made (WhyNot says why).
    std::string Subvolume(const std::string& name) {
        return Run({"btrfs", "-q", "subvolume", "create", btrfs_ + name}) ? btrfs_ + name + "/" : "";
    }
    // The subvolume `name` mounted on its own at a folder of the test's.
    std::string MountSubvolume(const std::string& name) {
        const std::string at = folder_ + "subvolume-" + name + "/";
        ::mkdir(at.c_str(), 0755);
        return Mount({"-t", "btrfs", "-o", "subvol=" + name, Device(), at}, at);
    }
    // An overlayfs over the folders `lower` and `upper` (and `work`, on the
    // file system of `upper`).
    std::string Overlay(const std::string& name, const std::string& lower, const std::string& upper,
                        const std::string& work) {
        const std::string at = folder_ + name + "/";
        ::mkdir(at.c_str(), 0755);
        return Mount({"-t", "overlay", "overlay", "-o",
                      "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work, at},
                     at);
    }

private:
    bool OwnMountNamespace() {
        static int done = -1;  // once for the process
        if (done < 0) {
            done = ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
            if (!done)
                saved_ = std::string("the system allows no mount namespace here: ") + std::strerror(errno);
        }
        if (!done) why_ = saved_;
        return done;
    }
    // The loop device the btrfs lies on, from the mount table.
    std::string Device() const {
        std::string table;
        char buf[4096];
        FILE* f = std::fopen("/proc/self/mounts", "r");
        if (!f) return {};
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) table.append(buf, n);
        std::fclose(f);
        std::string mountPoint = btrfs_.substr(0, btrfs_.size() - 1);
        const size_t at = table.find(" " + mountPoint + " btrfs ");
        if (at == std::string::npos) return {};
        const size_t start = table.rfind('\n', at);
        return table.substr(start == std::string::npos ? 0 : start + 1,
                            at - (start == std::string::npos ? 0 : start + 1));
    }
    std::string Mount(std::vector<std::string> args, const std::string& at) {
        args.insert(args.begin(), "mount");
        if (!Run(args)) return {};
        mounted_.push_back(at);
        return at;
    }
    // Runs a system tool, found where the system keeps them; false, with
    // what it said in WhyNot, when it fails.
    bool Run(std::vector<std::string> args) {
        std::string program;
        for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
            if (::access((dir + args[0]).c_str(), X_OK) == 0) {
                program = dir + args[0];
                break;
            }
        if (program.empty()) {
            why_ = args[0] + " is not installed (Debian: btrfs-progs, mount)";
            return false;
        }
        args[0] = program;
        ChildProcess tool(args);
        tool.CloseInput();
        const std::string said = tool.ReadAll();
        if (tool.ExitCode() == 0) return true;
        why_ = args[0] + " failed: " + said;
        return false;
    }

    std::string folder_, btrfs_, why_;
    static inline std::string saved_;
    std::vector<std::string> mounted_;
};

}  // namespace zvtest
