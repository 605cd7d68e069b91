#pragma once
// Whether this build runs under AddressSanitizer (the sanitizer build,
// docs/testing.md). It reserves terabytes of address space for its shadow
// memory when a program starts, so a cap on a process's memory
// (RLIMIT_DATA, RLIMIT_AS) leaves it no room to work: such caps are left
// off in that build alone.
#if defined(__SANITIZE_ADDRESS__)
#define ZV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZV_ADDRESS_SANITIZER
#define ZV_ADDRESS_SANITIZER 0
#endif

namespace zv {

inline constexpr bool kAddressSanitizer = ZV_ADDRESS_SANITIZER != 0;

}  // namespace zv
