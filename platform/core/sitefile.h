#pragma once
// The one way a file of the site (or any file that someone else may have put
// where the program reads) is opened and read: without blocking, only a
// regular file, within a size its caller bounds, and every refusal in words.
// A site is outside input: a named pipe or a device may lie where a page or
// a picture was, a link may lead anywhere, a file may be larger than anything
// the program should hold, and any of them may change between the moment a
// path is chosen and the moment it is read.
#include <cstddef>
#include <string>

namespace zv {

class SiteFile {
public:
    // Why a file is not read.
    enum class Refusal {
        None,        // opened (and read, so far)
        Open,        // it could not be opened (Errno says why)
        NotRegular,  // a folder, a pipe, a device or a socket
        TooLarge,    // larger than the bound
        Read,        // a read failed (Errno says why)
        OwnFile,     // a file this process keeps out (KeepOut): the project file
    };
    // The bound that lets a file of any size through.
    static constexpr long long kAnySize = -1;

    // Opens `path` for reading: without waiting (a named pipe would wait for
    // a writer), never as the process's terminal, closed in a program it
    // starts, and not through a final link when bNoFollow. Then, told on
    // the opened file (so nothing swapped in since the path was chosen gets
    // by), only a regular file of at most maxBytes bytes (kAnySize: any)
    // that is not kept out. What the path reaches is looked at before it is
    // opened to be read, through a descriptor that reads nothing, so a file
    // refused is never opened to be read.
    SiteFile(std::string path, long long maxBytes, bool bNoFollow = false);
    ~SiteFile();
    SiteFile(const SiteFile&) = delete;
    SiteFile& operator=(const SiteFile&) = delete;

    // True while nothing refused the file.
    bool Ok() const { return refusal_ == Refusal::None; }
    Refusal Refused() const { return refusal_; }
    // The system's error number of an Open or Read refusal.
    int Errno() const { return errno_; }
    // The refusal in words, naming the file: "Cannot read PATH: <the
    // system's reason>", "The file PATH is not a regular file.", "The file
    // PATH is larger than N bytes.", "The file PATH is the project file
    // itself, linked into the site: it is no part of the site and is never
    // read."; "" while Ok. Callers with words of their own choose them by
    // Refused().
    std::string Why() const;

    // The open descriptor, for callers that stream the file (a copy, a
    // header reader); -1 once refused (a refused file is closed at once).
    // It stays this object's to close.
    int Descriptor() const { return fd_; }
    // The size the opened file had (what ReadAll found, when it grew past
    // the bound).
    long long Size() const { return size_; }

    // The whole file from the start: as far as it reads, also when it grew
    // since it was opened, but never past the bound (then refused as
    // TooLarge, with nothing in `bytes`). Interrupted reads are resumed.
    bool ReadAll(std::string& bytes);
    // Its first n bytes (fewer when it is shorter), from the start.
    bool ReadHead(std::size_t n, std::string& bytes);

    // How many files this process has opened through SiteFile: what tests
    // count to show that a run reads each file once.
    static long long Opened();

    // The files this process works on as its own (the open project's file,
    // named by its lock while it holds it), by device and inode: no site
    // file is one of them. Closing any descriptor of such a file drops every
    // record lock the process holds on it (the database engine's, in the
    // middle of a transaction), and reading it would take the project for a
    // page; so one is refused unread, and the descriptor that looked at it
    // is one whose closing drops no lock. A file kept out twice stays out
    // until it is let in twice.
    static void KeepOut(dev_t device, ino_t inode);
    static void LetIn(dev_t device, ino_t inode);

private:
    // Refused from now on; the file is closed.
    void Refuse(Refusal refusal, int err);
    bool ReadFailed(std::string& bytes);

    std::string path_;
    long long maxBytes_;
    int fd_ = -1;
    long long size_ = 0;
    Refusal refusal_ = Refusal::None;
    int errno_ = 0;
};

// A file read whole through SiteFile in one call; false with SiteFile's
// reason in `why`.
bool ReadSiteFile(const std::string& path, long long maxBytes, std::string& bytes, std::string& why);

}  // namespace zv
