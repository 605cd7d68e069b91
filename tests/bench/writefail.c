/* Put before the C library (LD_PRELOAD) of a tool under test: the writes
 * below one folder fail as a disk fails them, from the write
 * ZV_WRITE_FAIL_FROM names on (1: the first), with the error number
 * ZV_WRITE_FAIL_ERRNO (ENOSPC, EFBIG, EROFS, EIO ...).
 *
 *   ZV_WRITE_FAIL_UNDER  the folder ("/docs/HTML"): the calls on paths below
 *                        it, and on the files opened there, are counted
 *   ZV_WRITE_FAIL_FROM   the first call that fails; unset or 0: none fails
 *   ZV_WRITE_FAIL_ERRNO  the error number the failing calls set
 *   ZV_WRITE_COUNT_FILE  where the process writes how many calls it counted
 *                        when it ends (only when it counted any)
 *   ZV_LIST_FAIL         a folder that cannot be listed: opendir fails on it
 *                        with EIO, as on a failing disk
 *
 * A write is each call that would need the disk to change: an open that
 * may create or write, a temporary file made, a folder made, a rename onto
 * a path there, and write, pwrite, fsync, fdatasync and ftruncate on a
 * file opened there; on a stream, an fwrite that fills its buffer, and an
 * fflush or fclose with bytes to write.
 * Calls the system refuses for another reason first (a folder or a file
 * made exclusively that is there already) are left to it, uncounted.
 *
 * Until the library's own set-up has run, every call goes straight to the
 * system, uncounted and without looking up the C library's function: calls
 * that come so early are a program's own set-up (the address sanitizer
 * makes the folder of its reports, log_path, with mkdir while it sets
 * itself up), which the layer neither counts nor may disturb. For the same
 * reason the library is built without the sanitizers. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define MAX_FDS 4096
#define MAX_FILES 256

static unsigned char tracked_fd[MAX_FDS];
static FILE* tracked_file[MAX_FILES];
static pthread_mutex_t files_lock = PTHREAD_MUTEX_INITIALIZER;
static long counted = 0;

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* Set by the library's set-up; until then the calls pass straight on. */
static int ready = 0;
__attribute__((constructor)) static void set_up(void) {
    __atomic_store_n(&ready, 1, __ATOMIC_SEQ_CST);
}
static int is_ready(void) {
    return __atomic_load_n(&ready, __ATOMIC_SEQ_CST);
}

static int under(const char* path) {
    const char* folder = getenv("ZV_WRITE_FAIL_UNDER");
    if (!folder || !*folder || !path) return 0;
    const size_t n = strlen(folder);
    return strncmp(path, folder, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

/* Counts one write; nonzero (errno set) when it is to fail. */
static int fails(void) {
    const long n = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
    const char* from = getenv("ZV_WRITE_FAIL_FROM");
    const char* err = getenv("ZV_WRITE_FAIL_ERRNO");
    if (!from || atol(from) <= 0 || n < atol(from)) return 0;
    errno = err ? atoi(err) : EIO;
    return 1;
}

static void track_fd(int fd, int on) {
    if (fd >= 0 && fd < MAX_FDS) __atomic_store_n(&tracked_fd[fd], (unsigned char)on, __ATOMIC_SEQ_CST);
}
static int is_tracked_fd(int fd) {
    return fd >= 0 && fd < MAX_FDS && __atomic_load_n(&tracked_fd[fd], __ATOMIC_SEQ_CST);
}
static void track_file(FILE* f) {
    pthread_mutex_lock(&files_lock);
    for (int i = 0; i < MAX_FILES; ++i)
        if (!tracked_file[i]) {
            tracked_file[i] = f;
            break;
        }
    pthread_mutex_unlock(&files_lock);
}
static int untrack_file(FILE* f) {
    int was = 0;
    pthread_mutex_lock(&files_lock);
    for (int i = 0; i < MAX_FILES; ++i)
        if (tracked_file[i] == f) {
            tracked_file[i] = NULL;
            was = 1;
        }
    pthread_mutex_unlock(&files_lock);
    return was;
}
static int is_tracked_file(FILE* f) {
    int is = 0;
    pthread_mutex_lock(&files_lock);
    for (int i = 0; i < MAX_FILES && !is; ++i) is = f && tracked_file[i] == f;
    pthread_mutex_unlock(&files_lock);
    return is;
}

static int exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

/* An open below the folder: counted when it may create or write. */
static int open_fails(const char* path, int flags) {
    if (!under(path)) return 0;
    if (!(flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC))) return 0;
    if ((flags & O_CREAT) && (flags & O_EXCL) && exists(path)) return 0;
    return fails();
}

static int opened(int fd, const char* path) {
    if (fd >= 0 && under(path)) track_fd(fd, 1);
    return fd;
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (!is_ready()) return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
    if (open_fails(path, flags)) return -1;
    return opened(NEXT(open)(path, flags, mode), path);
}
int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (!is_ready()) return (int)syscall(SYS_openat, AT_FDCWD, path, flags | O_LARGEFILE, mode);
    if (open_fails(path, flags)) return -1;
    return opened(NEXT(open64)(path, flags, mode), path);
}
int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (!is_ready()) return (int)syscall(SYS_openat, dir, path, flags, mode);
    /* Only whole paths are known to lie below the folder. */
    if (path[0] == '/' && open_fails(path, flags)) return -1;
    const int fd = NEXT(openat)(dir, path, flags, mode);
    return path[0] == '/' ? opened(fd, path) : fd;
}
int openat64(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (!is_ready()) return (int)syscall(SYS_openat, dir, path, flags | O_LARGEFILE, mode);
    if (path[0] == '/' && open_fails(path, flags)) return -1;
    const int fd = NEXT(openat64)(dir, path, flags, mode);
    return path[0] == '/' ? opened(fd, path) : fd;
}
int creat(const char* path, mode_t mode) {
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int mkstemp(char* tmpl) {
    if (is_ready() && under(tmpl) && fails()) return -1;
    return opened(NEXT(mkstemp)(tmpl), tmpl);
}
int mkstemp64(char* tmpl) {
    if (is_ready() && under(tmpl) && fails()) return -1;
    return opened(NEXT(mkstemp64)(tmpl), tmpl);
}
int mkostemp(char* tmpl, int flags) {
    if (is_ready() && under(tmpl) && fails()) return -1;
    return opened(NEXT(mkostemp)(tmpl, flags), tmpl);
}

int mkdir(const char* path, mode_t mode) {
    if (!is_ready()) return (int)syscall(SYS_mkdirat, AT_FDCWD, path, mode);
    if (under(path) && !exists(path) && fails()) return -1;
    return NEXT(mkdir)(path, mode);
}

int rename(const char* from, const char* to) {
#ifdef SYS_renameat
    if (!is_ready()) return (int)syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to);
#else
    if (!is_ready()) return (int)syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
#endif
    if (under(to) && fails()) return -1;
    return NEXT(rename)(from, to);
}

int close(int fd) {
    track_fd(fd, 0);
    if (!is_ready()) return (int)syscall(SYS_close, fd);
    return NEXT(close)(fd);
}

ssize_t write(int fd, const void* buf, size_t n) {
    if (!is_ready()) return syscall(SYS_write, fd, buf, n);
    if (is_tracked_fd(fd) && fails()) return -1;
    return NEXT(write)(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    if (!is_ready()) return syscall(SYS_pwrite64, fd, buf, n, at);
    if (is_tracked_fd(fd) && fails()) return -1;
    return NEXT(pwrite)(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    if (!is_ready()) return syscall(SYS_pwrite64, fd, buf, n, at);
    if (is_tracked_fd(fd) && fails()) return -1;
    return NEXT(pwrite64)(fd, buf, n, at);
}
ssize_t writev(int fd, const struct iovec* iov, int n) {
    if (!is_ready()) return syscall(SYS_writev, fd, iov, n);
    if (is_tracked_fd(fd) && fails()) return -1;
    return NEXT(writev)(fd, iov, n);
}
int fsync(int fd) {
    if (!is_ready()) return (int)syscall(SYS_fsync, fd);
    if (is_tracked_fd(fd) && fails()) return -1;
    return NEXT(fsync)(fd);
}
int fdatasync(int fd) {
    if (!is_ready()) return (int)syscall(SYS_fdatasync, fd);
    if (is_tracked_fd(fd) && fails()) return -1;
    return NEXT(fdatasync)(fd);
}
int ftruncate(int fd, off_t size) {
    if (!is_ready()) return (int)syscall(SYS_ftruncate, fd, size);
    if (is_tracked_fd(fd) && fails()) return -1;
    return NEXT(ftruncate)(fd, size);
}
int ftruncate64(int fd, off64_t size) {
    if (!is_ready()) return (int)syscall(SYS_ftruncate, fd, size);
    if (is_tracked_fd(fd) && fails()) return -1;
    return NEXT(ftruncate64)(fd, size);
}

/* The C library's streams write through calls of its own, which no
 * preloaded library sees: a stream on a file opened there is counted at
 * its own calls instead. */
static int writes_mode(const char* mode) {
    return strpbrk(mode, "wa+") != NULL;
}
FILE* fdopen(int fd, const char* mode) {
    if (!is_ready()) return NEXT(fdopen)(fd, mode);
    FILE* f = NEXT(fdopen)(fd, mode);
    if (f && is_tracked_fd(fd) && writes_mode(mode)) track_file(f);
    return f;
}
/* A stream the C library opened on `path`: counted where it lies under the
 * output folder. */
static FILE* tracked_stream(FILE* f, const char* path, const char* mode) {
    if (f && under(path)) {
        track_fd(fileno(f), 1);
        if (writes_mode(mode)) track_file(f);
    }
    return f;
}
FILE* fopen(const char* path, const char* mode) {
    if (!is_ready()) return NEXT(fopen)(path, mode);
    if (writes_mode(mode) && open_fails(path, O_WRONLY)) return NULL;
    return tracked_stream(NEXT(fopen)(path, mode), path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    if (!is_ready()) return NEXT(fopen64)(path, mode);
    if (writes_mode(mode) && open_fails(path, O_WRONLY)) return NULL;
    return tracked_stream(NEXT(fopen64)(path, mode), path, mode);
}
size_t fwrite(const void* buf, size_t size, size_t n, FILE* f) {
    /* Only a call that fills the stream's buffer reaches the disk. */
    if (is_tracked_file(f) && size * n > 0 && __fpending(f) + size * n >= __fbufsize(f) && fails()) return 0;
    return NEXT(fwrite)(buf, size, n, f);
}
int fflush(FILE* f) {
    if (is_tracked_file(f) && __fpending(f) > 0 && fails()) return EOF;
    return NEXT(fflush)(f);
}
int fclose(FILE* f) {
    const int fd = f ? fileno(f) : -1;
    if (untrack_file(f) && __fpending(f) > 0 && fails()) {
        /* What it held is lost, as a flush to a full disk loses it. */
        const int err = errno;
        __fpurge(f);
        track_fd(fd, 0);
        NEXT(fclose)(f);
        errno = err;
        return EOF;
    }
    track_fd(fd, 0);
    return NEXT(fclose)(f);
}

DIR* opendir(const char* path) {
    const char* unlisted = getenv("ZV_LIST_FAIL");
    if (unlisted && strcmp(path, unlisted) == 0) {
        errno = EIO;
        return NULL;
    }
    return NEXT(opendir)(path);
}

__attribute__((destructor)) static void report(void) {
    const char* file = getenv("ZV_WRITE_COUNT_FILE");
    const long n = __atomic_load_n(&counted, __ATOMIC_SEQ_CST);
    if (!file || n == 0) return;
    FILE* out = NEXT(fopen)(file, "w");
    if (!out) return;
    fprintf(out, "%ld\n", n);
    NEXT(fclose)(out);
}
