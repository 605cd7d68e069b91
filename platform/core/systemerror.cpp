/*
 * Turns system error numbers into the system's own words, and into the program's numbers for
 * writes that cannot go on, and stops the file-size signal from ending the process.
 */
#include "platform/core/systemerror.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/core/error.h"

namespace zv {

std::string SystemErrorText(int err) {
    return std::strerror(err);
}

bool IsNoRoom(int err) noexcept {
    return err == ENOSPC || err == EFBIG;
}

long NoRoomNumber(int err) noexcept {
    // Any number other than EFBIG, ENOSPC included, is told as a full disk.
    return err == EFBIG ? err::kFileSizeLimit : err::kDiskFull;
}

long StoppingWriteNumber(int err) noexcept {
    if (IsNoRoom(err)) return NoRoomNumber(err);
    if (err == EROFS) return err::kReadOnly;
    if (err == EIO) return err::kDiskOrNetworkError;
    return 0;
}

void IgnoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace zv
