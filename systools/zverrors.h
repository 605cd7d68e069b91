#pragma once
// Error numbers of the system tools library. Every failure is a zv::Error
// whose number is the object-error base 0x80040000 plus an offset, read as a
// signed 32-bit number (the form callers compare with), with a source text
// and a description.
#include <cstdint>
#include <string>

#include "platform/core/error.h"

namespace zvsys {

inline constexpr long ErrorNumber(int offset) {
    return static_cast<long>(static_cast<std::int32_t>(0x80040000u + static_cast<std::uint32_t>(offset)));
}

inline constexpr int kErrCreateKey = 5000;
inline constexpr int kErrReadValue = 5001;
inline constexpr int kErrWriteValue = 5002;
inline constexpr int kErrDeleteKey = 5003;
inline constexpr int kErrDeleteValue = 5004;
inline constexpr int kErrWriteINIKey = 5100;
inline constexpr int kErrLogEvent = 5200;
inline constexpr int kErrEventNumber = 5201;
inline constexpr int kErrNoEventLog = 14000;
inline constexpr int kErrNoEventSource = 14001;

inline constexpr const char* kSourceSystemTools = "System Tools";
inline constexpr const char* kSourceZorvikSystemTools = "Zorvik System Tools";
inline constexpr const char* kSourceEventLog = "ZVSystemTools.ZVEventLog";

[[noreturn]] inline void Raise(int offset, const std::string& source, const std::string& description) {
    throw zv::Error(ErrorNumber(offset), description, source);
}

// The reason text of a registry result code.
std::string RegistryReason(long code);

// Raises a registry error: the message, CR LF, "Error code: ", the code and
// its reason.
[[noreturn]] void RaiseRegError(int offset, const std::string& message, long code);

}  // namespace zvsys
