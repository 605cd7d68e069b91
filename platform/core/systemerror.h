#pragma once
// A failed system call in words, and a write that finds no room told the
// same way whatever stopped it.
#include <string>

namespace zv {

// The system's words for the error number `err` (errno), except that a file
// grown to the size limit of the process (EFBIG) reads as a full disk: for
// the user both mean that nothing more can be written there, and both leave
// what was written before as it was.
std::string SystemErrorText(int err);

// Whether a failed write's error number means it found no room: a full disk
// (ENOSPC) or the process's file-size limit (EFBIG).
bool IsNoRoom(int err) noexcept;

// Makes a write beyond the process's file-size limit (ulimit -f) fail with
// EFBIG, as a write to a full disk fails with ENOSPC, instead of ending the
// process at once: it is then reported and cleaned up like a full disk.
// Programs that write files call it first.
void IgnoreFileSizeSignal();

}  // namespace zv
