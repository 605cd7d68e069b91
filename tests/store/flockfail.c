/* Put before the C library (LD_PRELOAD) in the other program of the lock
 * tests: flock fails as a system without locks to give makes it fail
 * (ENOLCK), from the call ZV_FLOCK_FAIL_FROM names on (1: the first). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/file.h>

int flock(int fd, int operation) {
    static int calls = 0;
    const char* from = getenv("ZV_FLOCK_FAIL_FROM");
    if (from && (operation & (LOCK_SH | LOCK_EX)) && ++calls >= atoi(from)) {
        errno = ENOLCK;
        return -1;
    }
    int (*next)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return next(fd, operation);
}
