// One writer per project: the lock of the project file and of the lock file
// beside it, taken by this process and by another program
// (zvstore_lock_holder).
#include "app/store/projectfile/projectlock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/store/projectfile/kernellocks.h"
#include "platform/core/programfolder.h"
#include "tests/store/scratchmounts.h"
#include "tests/support/childprocess.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using store::ProjectLock;

namespace {

std::string HolderProgram() {
    return zv::ProgramFolder() + "zvstore_lock_holder";
}

#ifdef ZV_FLOCK_PROGRAM
// A program that is not this one, holding the project file's lock (flock(1)
// here), is named as what it is, by its own name, not as a window or run of
// this program.
TEST(ProjectLock, AnotherProgramHoldingTheProjectIsNamedByItsOwnName) {
    zvtest::TempDir dir;
    const std::string project = dir.Write("Qmark.qmk", "not ours to read");
    zvtest::ChildProcess holder({ZV_FLOCK_PROGRAM, "--exclusive", project, "cat"});
    // Taken (and let go at once) until flock(1) has it.
    ProjectLock refused;
    for (int i = 0; i < 1000 && refused.GetStatus() != ProjectLock::Status::InUse; ++i) {
        refused = ProjectLock::Take(project);
        if (refused.GetStatus() == ProjectLock::Status::InUse) break;  // keep the refusal, not Release it
        refused.Release();
        ::usleep(10000);
    }
    ASSERT_EQ(refused.GetStatus(), ProjectLock::Status::InUse) << refused.Problem();
    EXPECT_EQ(refused.Holder(), holder.Pid());
    EXPECT_EQ(refused.Problem(), "The project '" + project + "' is open in another program (flock, process " +
                                     std::to_string(holder.Pid()) +
                                     "). Only one program at a time can work on a project, so it is not "
                                     "opened here; close it there first.");
    holder.CloseInput();
    EXPECT_EQ(holder.ExitCode(), 0);
    EXPECT_TRUE(ProjectLock::Take(project).Held());
}
#endif

TEST(ProjectLock, OneHolderAtATimeWhateverThePathAndFreeOnceItsProcessDies) {
    zvtest::TempDir dir;
    const std::string project = dir.Mkdir("docs") + "Qmark.qmk";
    fs::create_directory_symlink(dir.Path() + "docs", dir.Path() + "link");
    const std::string otherSpellings[] = {dir.Path() + "docs/./Qmark.qmk", dir.Path() + "link/Qmark.qmk"};

    zvtest::ChildProcess holder({HolderProgram(), project});
    ASSERT_EQ(holder.ReadLine(), "held");
    const pid_t holderPid = holder.Pid();
    for (const std::string& path : {project, otherSpellings[0], otherSpellings[1]}) {
        const ProjectLock refused = ProjectLock::Take(path);
        EXPECT_EQ(refused.GetStatus(), ProjectLock::Status::InUse) << path;
        EXPECT_FALSE(refused.MayOpen());
        EXPECT_EQ(refused.Holder(), holderPid);
        EXPECT_EQ(refused.Problem(), "The project '" + path +
                                         "' is open in another Zorvik Quillmark window or run (process " +
                                         std::to_string(holderPid) +
                                         "). Only one program at a time can work on a project, so it is not "
                                         "opened here; close it there first.");
    }
    // The holder is known from the moment it has the lock, whatever the file
    // says: not yet written by it, or still naming the holder before it.
    for (const char* written : {"", "1\n"}) {
        std::ofstream(ProjectLock::LockFileOf(project), std::ios::trunc) << written;
        const ProjectLock refused = ProjectLock::Take(project);
        EXPECT_EQ(refused.Holder(), holderPid) << written;
        EXPECT_NE(refused.Problem().find("(process " + std::to_string(holderPid) + ")"), std::string::npos);
    }
    {
        zvtest::ChildProcess second({HolderProgram(), project});
        EXPECT_EQ(second.ReadLine().rfind("refused The project '" + project + "' is open in another", 0), 0u);
        second.CloseInput();
        EXPECT_EQ(second.ExitCode(), 1);
    }

    // Killed, it leaves nothing that blocks: the kernel dropped its lock.
    holder.Kill();
    holder.Wait();
    ProjectLock mine = ProjectLock::Take(project);
    ASSERT_TRUE(mine.Held()) << mine.Problem();
    EXPECT_EQ(zvtest::ReadFile(ProjectLock::LockFileOf(project)), std::to_string(::getpid()) + "\n");
    EXPECT_TRUE(mine.Guards(project));
    EXPECT_TRUE(mine.Guards(otherSpellings[1]));
    EXPECT_FALSE(mine.Guards(dir.Mkdir("other") + "Qmark.qmk"));

    // A second take in this same process is refused as well, until released.
    EXPECT_EQ(ProjectLock::Take(project).GetStatus(), ProjectLock::Status::InUse);
    {
        ProjectLock moved = std::move(mine);
        EXPECT_FALSE(mine.Held());
        EXPECT_TRUE(moved.Held());
        zvtest::ChildProcess waiting({HolderProgram(), project});
        EXPECT_EQ(waiting.ReadLine().rfind("refused", 0), 0u);
    }
    zvtest::ChildProcess next({HolderProgram(), project});
    EXPECT_EQ(next.ReadLine(), "held") << "released with its last owner";
}

// The lock belongs to the project file, not to the text of a path: a
// symbolic link to it, or a hard link in another folder or its own, reaches
// the one lock, taken by another program or by this one. A link's lock file
// is its target's.
TEST(ProjectLock, EveryLinkToTheProjectFileReachesItsOneLock) {
    zvtest::TempDir dir;
    const std::string project = dir.Write("docs/Qmark.qmk", "the project");
    const std::string elsewhere = dir.Mkdir("elsewhere");
    const std::string symbolic = elsewhere + "Qmark.qmk", hard = dir.Mkdir("hard") + "Qmark.qmk",
                      sameFolder = dir.Path() + "docs/Copy.qmk";
    fs::create_symlink(project, symbolic);
    fs::create_hard_link(project, hard);
    fs::create_hard_link(project, sameFolder);
    EXPECT_EQ(ProjectLock::LockFileOf(symbolic), ProjectLock::LockFileOf(project));
    EXPECT_EQ(fs::path(ProjectLock::LockFileOf(project)).parent_path(), fs::canonical(dir.Path() + "docs"));
    for (const std::string& link : {symbolic, hard, sameFolder}) {
        SCOPED_TRACE(link);
        for (const auto& [held, taken] : {std::pair{project, link}, std::pair{link, project}}) {
            zvtest::ChildProcess holder({HolderProgram(), held});
            ASSERT_EQ(holder.ReadLine(), "held");
            const ProjectLock refused = ProjectLock::Take(taken);
            EXPECT_EQ(refused.GetStatus(), ProjectLock::Status::InUse) << taken;
            EXPECT_EQ(refused.Holder(), holder.Pid());
            EXPECT_NE(refused.Problem().find("is open in another Zorvik Quillmark window or run (process " +
                                             std::to_string(holder.Pid()) + ")"),
                      std::string::npos)
                << refused.Problem();
        }
        ProjectLock mine = ProjectLock::Take(link);
        ASSERT_TRUE(mine.Held()) << mine.Problem();
        EXPECT_TRUE(mine.Guards(project));
        EXPECT_EQ(ProjectLock::Take(project).GetStatus(), ProjectLock::Status::InUse);
        zvtest::ChildProcess other({HolderProgram(), project});
        EXPECT_EQ(other.ReadLine().rfind("refused", 0), 0u);
    }
    EXPECT_EQ(zvtest::ReadFile(project), "the project");
}

// A lock taken for a path that is then refused goes without a trace: the
// lock file it made is removed, one that was there stays.
TEST(ProjectLock, AWithdrawnLockLeavesOnlyTheLockFileThatWasThere) {
    zvtest::TempDir dir;
    for (const std::string name : {"Qmark.qmk ", "notes.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.Path() + name;
        ProjectLock lock = ProjectLock::Take(path);
        ASSERT_TRUE(lock.Held()) << lock.Problem();
        EXPECT_TRUE(fs::exists(ProjectLock::LockFileOf(path)));
        lock.Withdraw();
        EXPECT_FALSE(lock.Held());
        EXPECT_FALSE(fs::exists(ProjectLock::LockFileOf(path)));
        zvtest::ChildProcess next({HolderProgram(), path});
        EXPECT_EQ(next.ReadLine(), "held");
    }
    const std::string project = dir.Path() + "Qmark.qmk";
    const std::string kept = dir.Write("Qmark.qmk.lock", "");
    ProjectLock lock = ProjectLock::Take(project);
    ASSERT_TRUE(lock.Held());
    lock.Withdraw();
    EXPECT_TRUE(fs::exists(kept));
}

// A lock file is changed only when it holds what ours hold (nothing, or a
// process id). Any other file at its name belongs to someone else, as the
// lock file of the file a link leads to ("Gemfile.lock" beside "Gemfile")
// or a file dropped beside a project: it keeps its content, and the project
// file's lock alone keeps a second program out. Without a project file to
// lock the take is refused in words.
TEST(ProjectLock, ALockFileThatIsNotOursKeepsItsContentAndTheProjectFileIsTheLock) {
    zvtest::TempDir dir;
    for (const std::string ours : {"", "4321\n", "12"}) {
        const std::string project = dir.Write("ours/Qmark.qmk", "the project");
        dir.Write("ours/Qmark.qmk.lock", ours);
        const ProjectLock lock = ProjectLock::Take(project);
        ASSERT_TRUE(lock.Held()) << lock.Problem();
        EXPECT_EQ(zvtest::ReadFile(project + ".lock"), std::to_string(::getpid()) + "\n") << ours;
    }
    const std::string gemfile = dir.Write("victim/Gemfile", "source 'https://rubygems.org'\n");
    const std::string linked = dir.Mkdir("linked") + "Qmark.qmk";
    fs::create_symlink(gemfile, linked);
    struct Case {
        std::string project;  // the path opened
        std::string foreign;  // the file where its lock file belongs
    };
    std::vector<Case> cases = {{linked, dir.Write("victim/Gemfile.lock", "GEM\n  specs:\n")}};
    for (const std::string text : {"notes", "\n", "12 34\n", "1234\n\n", "123456789012345\n"})
        cases.push_back({dir.Write("plain" + std::to_string(cases.size()) + "/Qmark.qmk", "the project"),
                         dir.Write("plain" + std::to_string(cases.size()) + "/Qmark.qmk.lock", text)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foreign);
        const std::string content = zvtest::ReadFile(c.foreign);
        ASSERT_EQ(ProjectLock::LockFileOf(c.project), fs::canonical(c.foreign).string());
        ProjectLock lock = ProjectLock::Take(c.project);
        ASSERT_TRUE(lock.Held()) << lock.Problem();
        EXPECT_TRUE(lock.Guards(c.project));
        EXPECT_EQ(zvtest::ReadFile(c.foreign), content);
        {
            zvtest::ChildProcess other({HolderProgram(), c.project});
            EXPECT_EQ(other.ReadLine().rfind("refused The project '" + c.project + "' is open in another", 0), 0u);
        }
        lock.Withdraw();
        EXPECT_EQ(zvtest::ReadFile(c.foreign), content);
        zvtest::ChildProcess holder({HolderProgram(), c.project});
        ASSERT_EQ(holder.ReadLine(), "held");
        const ProjectLock refused = ProjectLock::Take(c.project);
        EXPECT_EQ(refused.GetStatus(), ProjectLock::Status::InUse);
        EXPECT_EQ(refused.Holder(), holder.Pid());
        EXPECT_EQ(zvtest::ReadFile(c.foreign), content);
    }

    const std::string notes = dir.Write("new/Qmark.qmk.lock", "notes");
    const ProjectLock none = ProjectLock::Take(dir.Path() + "new/Qmark.qmk");
    EXPECT_EQ(none.GetStatus(), ProjectLock::Status::Failed);
    EXPECT_FALSE(none.MayOpen());
    EXPECT_EQ(none.Problem(), "The file '" + notes +
                                  "' where the project's lock file belongs is not a lock file of Zorvik "
                                  "Quillmark, so it is left as it is and the project is not opened; move that "
                                  "file away, then open the project again.");
    EXPECT_EQ(zvtest::ReadFile(notes), "notes");
}

// The project file locked is a file: a device or a named pipe at the
// project's path is not opened (opening one may act on it).
TEST(ProjectLock, OnlyAFileIsOpenedAndLocked) {
    zvtest::TempDir dir;
    const std::string pipe = dir.Mkdir("pipe") + "Qmark.qmk";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string project = dir.Write("file/Qmark.qmk", "the project");
    for (const auto& [path, opened] : {std::pair{pipe, false}, std::pair{project, true}}) {
        SCOPED_TRACE(path);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
        const ProjectLock lock = ProjectLock::Take(path);
        EXPECT_TRUE(lock.Held()) << lock.Problem();
        char events[4096];
        EXPECT_EQ(::read(watch, events, sizeof events) > 0, opened);
        ::close(watch);
    }
}

// A new project's file is locked by the lock taken for the project the
// moment it is made, under its temporary name: another program that reaches
// it through a hard link in another folder is refused, then and once it is
// moved into place, and is told who holds it. A file another program locked
// first, or no file, refuses the project in words.
TEST(ProjectLock, ANewProjectsFileIsHeldFromTheMomentItIsMade) {
    zvtest::TempDir dir;
    const std::string project = dir.Mkdir("new") + "Qmark.qmk", made = project + ".new-1";
    ProjectLock lock = ProjectLock::Take(project);
    ASSERT_TRUE(lock.Held()) << lock.Problem();
    dir.Write("new/Qmark.qmk.new-1", "the new project");
    const std::string hard = dir.Mkdir("elsewhere") + "Linked.qmk";
    fs::create_hard_link(made, hard);
    ASSERT_TRUE(lock.CoverMadeFile(made)) << lock.Problem();
    EXPECT_TRUE(lock.Held());
    const std::string refused = "refused The project '" + hard +
                                "' is open in another Zorvik Quillmark window or run (process " +
                                std::to_string(::getpid()) + ")";
    {
        zvtest::ChildProcess other({HolderProgram(), hard});
        EXPECT_EQ(other.ReadLine().rfind(refused, 0), 0u);
    }
    fs::rename(made, project);
    EXPECT_TRUE(lock.Guards(project));
    for (const std::string& path : {project, hard}) {
        zvtest::ChildProcess other({HolderProgram(), path});
        EXPECT_EQ(other.ReadLine().rfind("refused The project '" + path + "' is open in another", 0), 0u);
    }
    lock.Release();
    {
        zvtest::ChildProcess other({HolderProgram(), hard});
        EXPECT_EQ(other.ReadLine(), "held") << "free once let go";
    }

    const std::string second = dir.Mkdir("second") + "Qmark.qmk", secondMade = second + ".new-1";
    ProjectLock late = ProjectLock::Take(second);
    ASSERT_TRUE(late.Held()) << late.Problem();
    dir.Write("second/Qmark.qmk.new-1", "made");
    fs::create_hard_link(secondMade, dir.Path() + "elsewhere/First.qmk");
    zvtest::ChildProcess first({HolderProgram(), dir.Path() + "elsewhere/First.qmk"});
    ASSERT_EQ(first.ReadLine(), "held");
    EXPECT_FALSE(late.CoverMadeFile(secondMade));
    EXPECT_EQ(late.GetStatus(), ProjectLock::Status::InUse);
    EXPECT_FALSE(late.MayOpen());
    EXPECT_EQ(late.Holder(), first.Pid());
    EXPECT_EQ(late.Problem(), "The project '" + second +
                                  "' is open in another Zorvik Quillmark window or run (process " +
                                  std::to_string(first.Pid()) +
                                  "). Only one program at a time can work on a project, so it is not opened "
                                  "here; close it there first.");
    EXPECT_FALSE(fs::exists(ProjectLock::LockFileOf(second)))
        << "the lock file made for a project that was not made goes with it";

    ProjectLock none = ProjectLock::Take(dir.Mkdir("none") + "Qmark.qmk");
    ASSERT_TRUE(none.Held());
    EXPECT_FALSE(none.CoverMadeFile(dir.Path() + "none/Qmark.qmk.new-1"));
    EXPECT_EQ(none.GetStatus(), ProjectLock::Status::Failed);
    EXPECT_EQ(none.Problem(),
              "The new project file '" + dir.Path() +
                  "none/Qmark.qmk.new-1' cannot be locked (No such file or directory), so the "
                  "project was not created.");
    EXPECT_FALSE(fs::exists(ProjectLock::LockFileOf(dir.Path() + "none/Qmark.qmk")));
}

// A process that holds a project whose file was then replaced (a copy moved
// over it) or removed still holds the lock file beside it. A take of its own
// given that lock shares the lock file rather than finding it taken by this
// very process, and locks the file there now; the lock file stays held when
// the lock before is let go, and goes with the last of the two.
TEST(ProjectLock, ATakeGivenThisProcesssOwnLockSharesItsLockFile) {
    const struct {
        const char* what;
        std::function<void(const std::string& project)> change;
        bool fileThere;
    } cases[] = {
        {"replaced by a copy",
         [](const std::string& project) {
             fs::copy_file(project, project + ".copy");
             fs::rename(project + ".copy", project);
         },
         true},
        {"removed", [](const std::string& project) { fs::remove(project); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir dir;
        const std::string project = dir.Write("docs/Qmark.qmk", "the project");
        ProjectLock before = ProjectLock::Take(project);
        ASSERT_TRUE(before.Held()) << before.Problem();
        c.change(project);
        EXPECT_EQ(ProjectLock::Take(project).Holder(), ::getpid()) << "not given it, this process is refused";
        ProjectLock now = ProjectLock::Take(project, &before);
        ASSERT_TRUE(now.Held()) << now.Problem();
        EXPECT_EQ(now.HoldsFile(project), c.fileThere);
        EXPECT_FALSE(before.HoldsFile(project));
        EXPECT_EQ(zvtest::ReadFile(ProjectLock::LockFileOf(project)), std::to_string(::getpid()) + "\n");
        before.Release();
        if (!c.fileThere) std::ofstream(project) << "made anew";
        {
            zvtest::ChildProcess other({HolderProgram(), project});
            EXPECT_EQ(
                other.ReadLine().rfind("refused The project '" + project +
                                           "' is open in another Zorvik Quillmark window or run (process " +
                                           std::to_string(::getpid()) + ")",
                                       0),
                0u);
        }
        now.Release();
        zvtest::ChildProcess other({HolderProgram(), project});
        EXPECT_EQ(other.ReadLine(), "held") << "free once both let go";
    }
}

// A lock the system will not give for a reason of its own (no locks left,
// as flock is made to say here) is told as such, naming the file it could
// not lock, never as a program that has the project open.
TEST(ProjectLock, ALockTheSystemWillNotGiveIsToldInItsOwnWords) {
    zvtest::TempDir dir;
    const std::string project = dir.Write("docs/Qmark.qmk", "the project");
    const std::string tail = " cannot be locked (No locks available), so the project is not opened here.";
    const std::pair<const char*, std::string> cases[] = {
        {"1", "The lock file '" + ProjectLock::LockFileOf(project) + "' of the project" + tail},
        {"2", "The project file '" + project + "'" + tail},
    };
    for (const auto& [from, told] : cases) {
        SCOPED_TRACE(from);
        zvtest::ScopedEnv preload("LD_PRELOAD", ZV_FLOCK_FAIL), failFrom("ZV_FLOCK_FAIL_FROM", from);
        zvtest::ChildProcess other({HolderProgram(), project});
        EXPECT_EQ(other.ReadLine(), "refused " + told);
    }
    zvtest::ChildProcess after({HolderProgram(), project});
    EXPECT_EQ(after.ReadLine(), "held") << "nothing left held";
}

// Whatever lies where the lock file belongs, taking it ends at once with a
// reason in words; nothing outside the project's folder is touched.
TEST(ProjectLock, AnUnusableLockFileIsRefusedInWordsWithoutWaiting) {
    zvtest::TempDir dir;
    const std::string outside = dir.Write("outside.txt", "kept");
    struct Case {
        const char* what;
        std::function<void(const std::string& lockFile)> make;
        ProjectLock::Status status;
        const char* told;
    } cases[] = {
        {"a folder", [](const std::string& f) { fs::create_directory(f); }, ProjectLock::Status::Failed,
         "Is a directory"},
        {"a named pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         ProjectLock::Status::Failed, "is not a file; remove it"},
        {"a link to another file", [&](const std::string& f) { fs::create_symlink(outside, f); },
         ProjectLock::Status::Failed, "cannot be used"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string project = dir.Mkdir("p" + std::to_string(n++)) + "Qmark.qmk";
        c.make(ProjectLock::LockFileOf(project));
        const ProjectLock lock = ProjectLock::Take(project);
        EXPECT_EQ(lock.GetStatus(), c.status);
        EXPECT_FALSE(lock.MayOpen());
        EXPECT_NE(lock.Problem().find(ProjectLock::LockFileOf(project)), std::string::npos) << lock.Problem();
        EXPECT_NE(lock.Problem().find(c.told), std::string::npos) << lock.Problem();
    }
    EXPECT_EQ(zvtest::ReadFile(outside), "kept");

    // No folder, no project to guard: a new project may go there.
    const ProjectLock none = ProjectLock::Take(dir.Path() + "missing/Qmark.qmk");
    EXPECT_EQ(none.GetStatus(), ProjectLock::Status::NoFolder);
    EXPECT_TRUE(none.MayOpen());
    EXPECT_FALSE(fs::exists(dir.Path() + "missing"));
}

// The processes the kernel lists as holding a flock on the file at path,
// in the list's order.
std::vector<long> ListedHolders(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    const std::string fdinfo = zvtest::ReadFile("/proc/self/fdinfo/" + std::to_string(fd));
    ::close(fd);
    return store::kernellocks::FlockHolders(
        zvtest::ReadFile("/proc/locks"),
        store::kernellocks::AsListed(st, fdinfo, zvtest::ReadFile("/proc/self/mountinfo")));
}

// The holder is named on file systems whose files stat gives another device
// than the one the kernel lists their locks by (btrfs: its top-level
// subvolume, a subvolume, a subvolume mounted on its own; overlayfs over
// btrfs and the test's own file system, and over btrfs alone), and on the
// test's own file system. Each of the two locks is asked about: the lock
// file's, and the project file's alone (another program's file at the lock
// file's name).
TEST(ProjectLock, TheHolderIsNamedOnBtrfsAndOverlayfs) {
    zvtest::TempDir dir;
    zvtest::ScratchMounts mounts(dir.Path());
    if (!mounts.Ready()) GTEST_SKIP() << "No btrfs can be made and mounted here: " << mounts.WhyNot();
    const std::string btrfs = mounts.Btrfs();
    const std::string subvolume = mounts.Subvolume("docs");
    ASSERT_NE(mounts.Subvolume("alone"), "") << mounts.WhyNot();
    const std::string alone = mounts.MountSubvolume("alone");
    for (const char* folder : {"top", "upper", "work", "lower", "upper2", "work2"})
        fs::create_directory(btrfs + folder);
    // Each overlay's file in its lower layer.
    dir.Write("lower/Qmark.qmk", "the project");
    std::ofstream(btrfs + "lower/Qmark.qmk") << "the project";
    const std::string mixed = mounts.Overlay("mixed", dir.Path() + "lower", btrfs + "upper", btrfs + "work");
    const std::string overBtrfs =
        mounts.Overlay("overbtrfs", btrfs + "lower", btrfs + "upper2", btrfs + "work2");
    const std::pair<const char*, std::string> places[] = {
        {"the test's own file system", dir.Mkdir("own")},
        {"btrfs, its top-level subvolume", btrfs + "top/"},
        {"btrfs, a subvolume", subvolume},
        {"btrfs, a subvolume mounted on its own", alone},
        {"overlayfs over btrfs and the test's file system", mixed},
        {"overlayfs over btrfs", overBtrfs},
    };
    for (const auto& [what, folder] : places) {
        SCOPED_TRACE(what);
        ASSERT_NE(folder, "") << mounts.WhyNot();
        const std::string project = folder + "Qmark.qmk";
        if (!fs::exists(project)) std::ofstream(project) << "the project";
        for (const char* lockFile : {"", "another program's\n"}) {
            SCOPED_TRACE(lockFile);
            if (*lockFile) std::ofstream(ProjectLock::LockFileOf(project)) << lockFile;
            zvtest::ChildProcess holder({HolderProgram(), project});
            ASSERT_EQ(holder.ReadLine(), "held");
            const ProjectLock refused = ProjectLock::Take(project);
            EXPECT_EQ(refused.GetStatus(), ProjectLock::Status::InUse);
            EXPECT_EQ(refused.Holder(), holder.Pid());
            EXPECT_NE(refused.Problem().find("(process " + std::to_string(holder.Pid()) + ")"),
                      std::string::npos)
                << refused.Problem();
        }
    }
}

// A window or run of this program installed in another folder is still
// this program's: the lock file it holds names it, wherever the asker's
// own program lies, and whichever path to the project the asker took (here
// a hard link in another folder, whose lock file names nobody).
TEST(ProjectLock, AHolderOfThisProgramInAnotherFolderIsNamedAsAWindowOrRun) {
    zvtest::TempDir dir, elsewhere;
    const std::string project = dir.Mkdir("docs") + "Qmark.qmk";
    std::ofstream(project) << "the project";
    const std::string linked = dir.Mkdir("links") + "Linked.qmk";
    fs::create_hard_link(project, linked);
    zvtest::ChildProcess holder({HolderProgram(), project});
    ASSERT_EQ(holder.ReadLine(), "held");
    zv::SetProgramFolder(elsewhere.Path());  // the asker's install lies elsewhere
    for (const std::string& path : {project, linked}) {
        const ProjectLock refused = ProjectLock::Take(path);
        EXPECT_EQ(refused.Holder(), holder.Pid()) << path;
        EXPECT_NE(refused.Problem().find("is open in another Zorvik Quillmark window or run (process " +
                                         std::to_string(holder.Pid()) + ")"),
                  std::string::npos)
            << refused.Problem();
    }
    zv::SetProgramFolder("");
}

// A holder that started a process of its own and ended, the lock kept by
// that process through the descriptors it inherited: the kernel's list
// still names the one that took it (or, seen from a pid namespace of its
// own, nobody); the refusal names the live process that holds it, on the
// test's own file system and on btrfs.
TEST(ProjectLock, ALockKeptByAProcessItsTakerStartedNamesThatProcess) {
    zvtest::TempDir dir;
    std::vector<std::pair<std::string, std::string>> places = {
        {"the test's own file system", dir.Mkdir("own")}};
    zvtest::ScratchMounts mounts(dir.Path());
    if (mounts.Ready())
        places.push_back({"btrfs, a subvolume", mounts.Subvolume("docs")});
    else
        std::printf("[  SKIPPED ] btrfs: %s\n", mounts.WhyNot().c_str());
    for (const auto& [what, folder] : places) {
        SCOPED_TRACE(what);
        ASSERT_NE(folder, "") << mounts.WhyNot();
        const std::string project = folder + "Qmark.qmk";
        std::ofstream(project) << "the project";
        zvtest::ChildProcess taker({HolderProgram(), project, "--hand-to-child"});
        const std::string said = taker.ReadLine();
        ASSERT_EQ(said.rfind("held ", 0), 0u) << said;
        const long keeper = std::stol(said.substr(5));
        EXPECT_EQ(taker.ExitCode(), 0) << "the taker has ended";
        const ProjectLock refused = ProjectLock::Take(project);
        EXPECT_EQ(refused.GetStatus(), ProjectLock::Status::InUse);
        EXPECT_EQ(refused.Holder(), keeper);
        EXPECT_NE(refused.Problem().find("(process " + std::to_string(keeper) + ")"), std::string::npos)
            << refused.Problem();
        taker.CloseInput();  // the keeper shares its input, and ends with it
        ProjectLock mine;
        for (int i = 0; i < 500 && !mine.Held(); ++i) {
            mine = ProjectLock::Take(project);
            if (!mine.Held()) ::usleep(10000);
        }
        EXPECT_TRUE(mine.Held()) << mine.Problem();
    }
}

// Each btrfs subvolume numbers its files from 257, and the kernel lists
// their locks by the file system's one device: a lock another process holds
// on a file of another subvolume with the same numbers is listed beside the
// holder's (here before it: both run on one processor, and the list gives
// each processor's newest locks first), and is not taken for it.
TEST(ProjectLock, ALockOnAnotherSubvolumesFileWithTheSameNumberIsNotTheHolders) {
    zvtest::TempDir dir;
    zvtest::ScratchMounts mounts(dir.Path());
    if (!mounts.Ready()) GTEST_SKIP() << "No btrfs can be made and mounted here: " << mounts.WhyNot();
    const std::string docs = mounts.Subvolume("docs"), other = mounts.Subvolume("other");
    ASSERT_NE(docs, "") << mounts.WhyNot();
    ASSERT_NE(other, "") << mounts.WhyNot();
    // Each the first file of its subvolume, and each lock file the second.
    const std::string project = docs + "Qmark.qmk", decoy = other + "Other.qmk";
    std::ofstream(project) << "the project";
    std::ofstream(decoy) << "another file";
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(project.c_str(), &a), 0);
    ASSERT_EQ(::stat(decoy.c_str(), &b), 0);
    ASSERT_EQ(a.st_ino, b.st_ino) << "the same number in both subvolumes";

    cpu_set_t before, one;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);  // the programs started inherit it
    {
        zvtest::ChildProcess holder({HolderProgram(), project});
        ASSERT_EQ(holder.ReadLine(), "held");
        zvtest::ChildProcess other({HolderProgram(), decoy});
        ASSERT_EQ(other.ReadLine(), "held");
        EXPECT_EQ(ListedHolders(project), (std::vector<long>{other.Pid(), holder.Pid()}));
        const ProjectLock refused = ProjectLock::Take(project);
        EXPECT_EQ(refused.GetStatus(), ProjectLock::Status::InUse);
        EXPECT_EQ(refused.Holder(), holder.Pid());
        EXPECT_NE(refused.Problem().find("(process " + std::to_string(holder.Pid()) + ")"), std::string::npos)
            << refused.Problem();
    }
    ::sched_setaffinity(0, sizeof before, &before);
}

}  // namespace
