#include "platform/core/error.h"

namespace zv {

long ErrorNumber(const std::exception& e) noexcept {
    if (auto* z = dynamic_cast<const Error*>(&e)) return z->Number();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return err::kOutOfMemory;
    return err::kInvalidProcedureCall;
}

std::string ErrorDescription(const std::exception& e) {
    if (auto* z = dynamic_cast<const Error*>(&e)) return z->Description();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "Out of memory";
    return e.what();
}

bool IsDiskFullNumber(long number) noexcept {
    return number == err::kDiskFull || number == err::kNotEnoughSpace || number == err::kFileSizeLimit;
}

bool IsFileSizeLimit(long number) noexcept {
    return number == err::kFileSizeLimit;
}

bool StopsWrites(long number) noexcept {
    return IsDiskFullNumber(number) || number == err::kPermissionDenied || number == err::kDeviceIOError;
}

bool IsDiskFull(const std::exception& e) noexcept {
    return IsDiskFullNumber(ErrorNumber(e));
}

}  // namespace zv
