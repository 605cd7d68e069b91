#pragma once
// A layer over SQLite's default file layer that counts the writes of every
// connection opened while it lives (each xWrite, xTruncate and xSync, of the
// database and of its journal) and can fail them as a disk does: from the
// Nth write on, each is refused with the system error given (ENOSPC, EFBIG,
// EROFS, EIO), in the result code and with the error number the default
// layer gives for it. It is the default layer while it lives, so the
// program's own connections use it unchanged; connections opened before
// keep theirs. Syncs are counted but not made (nothing of a test need
// reach the disk itself).
#include <atomic>

struct sqlite3_vfs;

namespace zvtest {

class FailingVfs {
public:
    FailingVfs();
    ~FailingVfs();
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

    // Counts from 0 again; from the `nth` write on (1 the first), every
    // write fails with `error` (errno). 0: none fails.
    void FailFrom(long nth, int error);
    // Writes since the last FailFrom, failed ones included.
    long Writes() const { return writes_.load(); }
    // Writes refused since the last FailFrom.
    long Failed() const { return failed_.load(); }

    // For the layer's methods: whether this write is refused, and with
    // which error number (0: it goes through).
    int Refuse();
    int LastError() const { return lastError_.load(); }

private:
    std::atomic<long> writes_{0}, failed_{0}, from_{0};
    std::atomic<int> error_{0}, lastError_{0};
    sqlite3_vfs* vfs_;
};

}  // namespace zvtest
