/*
 * Puts a layer over SQLite's default file layer and makes it the default, so connections opened
 * without naming another layer use it. Each file call passes through to the default layer's file,
 * except writes, truncates and syncs, which first ask the single FailingVfs through Refuse. Refuse
 * counts those calls and, from the count FailFrom set onward, makes each fail with the chosen
 * errno. After the first refusal, both the file's and the layer's last-error queries report that
 * errno. Only one FailingVfs may exist at a time, and its destructor makes the default layer the
 * default again.
 */
#include "tests/support/failingvfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zvtest {

namespace {

// The one live layer, set by the constructor and cleared by the destructor; the file callbacks are
// free functions and reach it only through this pointer.
FailingVfs* gLayer = nullptr;
sqlite3_vfs* gBase = nullptr;

// Our file: the default layer's file lies right after it.
struct File {
    // Comes first so SQLite's sqlite3_file pointer can be cast to File; the layer's szOsFile
    // reserves the default layer's file right after this struct.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

// A refused write as the default layer reports it: SQLITE_FULL for a full
// disk's write, an I/O error of the call otherwise, errno set.
int Refused(int error, int ioerr) {
    errno = error;
    // For example, Refused(ENOSPC, SQLITE_IOERR_WRITE) gives SQLITE_FULL, while Refused(ENOSPC,
    // SQLITE_IOERR_TRUNCATE) stays SQLITE_IOERR_TRUNCATE.
    return ioerr == SQLITE_IOERR_WRITE && error == ENOSPC ? SQLITE_FULL : ioerr;
}

int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    return Real(f)->pMethods->xRead(Real(f), p, n, at);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    // The refusal comes before the real write, so a refused write leaves the file's bytes as they
    // were.
    if (int e = gLayer->Refuse()) return Refused(e, SQLITE_IOERR_WRITE);
    return Real(f)->pMethods->xWrite(Real(f), p, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (int e = gLayer->Refuse()) return Refused(e, SQLITE_IOERR_TRUNCATE);
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
// Counted, not made: a test's files need not reach the disk, and the
// thousands of runs of a test stay quick.
int Sync(sqlite3_file*, int) {
    if (int e = gLayer->Refuse()) return Refused(e, SQLITE_IOERR_FSYNC);
    return SQLITE_OK;
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    // The error number a file keeps of its last failure: the refusal's.
    if (op == SQLITE_FCNTL_LAST_ERRNO && gLayer->Failed() > 0) {
        *static_cast<int*>(arg) = gLayer->LastError();
        return SQLITE_OK;
    }
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), at, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), at, p);
}

// Version 3, so SQLite may call the shared-memory and fetch entries; each of them passes straight
// through.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = gBase->xOpen(gBase, name, file->real, flags, outFlags);
    // When the default layer's open leaves no methods, ours are null too, so SQLite does not call
    // Close on a file that never opened.
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int Delete(sqlite3_vfs*, const char* name, int) {
    // Passes 0 for the directory-sync flag, so a delete never waits on a directory sync.
    return gBase->xDelete(gBase, name, 0);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return gBase->xAccess(gBase, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return gBase->xFullPathname(gBase, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return gBase->xDlOpen(gBase, name);
}
void DlError(sqlite3_vfs*, int n, char* out) {
    gBase->xDlError(gBase, n, out);
}
void (*DlSym(sqlite3_vfs*, void* lib, const char* sym))(void) {
    return gBase->xDlSym(gBase, lib, sym);
}
void DlClose(sqlite3_vfs*, void* lib) {
    gBase->xDlClose(gBase, lib);
}
int Randomness(sqlite3_vfs*, int n, char* out) {
    return gBase->xRandomness(gBase, n, out);
}
int Sleep(sqlite3_vfs*, int us) {
    return gBase->xSleep(gBase, us);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return gBase->xCurrentTime(gBase, out);
}
// The error number of the last failure: the refused write's, as the default
// layer keeps errno for SQLite to read.
int GetLastError(sqlite3_vfs*, int, char*) {
    // Before any refusal, this falls back to errno as the default layer would leave it.
    return gLayer->Failed() > 0 ? gLayer->LastError() : errno;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return gBase->xCurrentTimeInt64(gBase, out);
}

}  // namespace

FailingVfs::FailingVfs() : vfs_(new sqlite3_vfs{}) {
    // Throws before anything is registered, so the layer already in place stays as it is.
    if (gLayer) throw std::logic_error("one failing layer at a time");
    // Initializes SQLite first, so looking up the default layer finds one.
    sqlite3_initialize();
    gBase = sqlite3_vfs_find(nullptr);
    gLayer = this;
    *vfs_ = sqlite3_vfs{2,
                        static_cast<int>(sizeof(File)) + gBase->szOsFile,
                        gBase->mxPathname,
                        nullptr,
                        "zvtest-failing",
                        nullptr,
                        Open,
                        Delete,
                        Access,
                        FullPathname,
                        DlOpen,
                        DlError,
                        DlSym,
                        DlClose,
                        Randomness,
                        Sleep,
                        CurrentTime,
                        GetLastError,
                        CurrentTimeInt64,
                        nullptr,
                        nullptr,
                        nullptr};
    // The size given to SQLite per file is File plus the default layer's own file, the space Open
    // places the real file in; registering with 1 makes this layer the default.
    sqlite3_vfs_register(vfs_, 1);
}

FailingVfs::~FailingVfs() {
    sqlite3_vfs_unregister(vfs_);
    // Unregistering the default leaves SQLite to pick another, so the base layer is made the
    // default again explicitly.
    sqlite3_vfs_register(gBase, 1);
    delete vfs_;
    gLayer = nullptr;
}

// Resets the counts, so nth counts from this call. With FailFrom(3, ENOSPC), the first two writes,
// truncates or syncs pass, and the third and every later one is refused.
void FailingVfs::FailFrom(long nth, int error) {
    from_ = nth;
    error_ = error;
    writes_ = 0;
    failed_ = 0;
}

int FailingVfs::Refuse() {
    // Writes, truncates and syncs share this one count.
    const long n = ++writes_;
    const long from = from_.load();
    // A start of zero or below means nothing is refused.
    if (from <= 0 || n < from) return 0;
    ++failed_;
    lastError_ = error_.load();
    return error_.load();
}

}  // namespace zvtest
