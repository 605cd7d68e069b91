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

bool IsNoRoomNumber(long number) noexcept {
    return number == err::kDiskFull || number == err::kNotEnoughSpace || number == err::kFileSizeLimit;
}

bool IsFileSizeLimit(long number) noexcept {
    return number == err::kFileSizeLimit;
}

bool IsRefusedWrite(long number) noexcept {
    return IsNoRoomNumber(number) || number == err::kReadOnly || number == err::kDiskOrNetworkError;
}

bool IsNoRoomError(const std::exception& e) noexcept {
    return IsNoRoomNumber(ErrorNumber(e));
}

bool IsFileInUse(const std::exception& e) noexcept {
    return ErrorNumber(e) == err::kFileInUse;
}

}  // namespace zv
