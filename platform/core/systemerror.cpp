#include "platform/core/systemerror.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

namespace zv {

std::string SystemErrorText(int err) {
    return std::strerror(err == EFBIG ? ENOSPC : err);
}

bool IsNoRoom(int err) noexcept {
    return err == ENOSPC || err == EFBIG;
}

void IgnoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace zv
