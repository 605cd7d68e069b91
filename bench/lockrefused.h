#pragma once
// A tool's end when the project's lock was refused: the lock's words on
// standard error, and the exit code every tool gives for it.
#include <cstdio>

#include "app/store/projectfile/projectlock.h"

namespace zvbench {

// 3 when another program holds the project, 1 when the lock could not be
// used.
inline int LockRefused(const char* sName, const store::ProjectLock& lock) {
    std::fprintf(stderr, "%s: %s\n", sName, lock.Problem().c_str());
    return lock.GetStatus() == store::ProjectLock::Status::InUse ? 3 : 1;
}

}  // namespace zvbench
