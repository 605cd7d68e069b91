#pragma once
// A failed system call in words, and a write that finds no room told by
// what stopped it: a full disk, or the process's file-size limit.
#include <string>

namespace zv {

// The system's words for the error number `err` (errno), as it says them
// ("No space left on device", "File too large").
std::string SystemErrorText(int err);

// Whether a failed write's error number means it found no room: a full disk
// (ENOSPC) or the process's file-size limit (EFBIG). Either stops a run the
// same way; each is told as what it is (NoRoomNumber).
bool IsNoRoom(int err) noexcept;

// The program's number for a write that found no room (IsNoRoom): the
// file-size limit (err::kFileSizeLimit) for EFBIG, else a full disk
// (err::kDiskFull).
long NoRoomNumber(int err) noexcept;

// A failed write that every later write to the same folder would meet as
// well, so a run that writes there stops at the first: no room (IsNoRoom),
// a read-only file system (EROFS) or the disk's own I/O error (EIO). The
// program's number for it: NoRoomNumber's, err::kReadOnly for a
// read-only folder, err::kDiskOrNetworkError for an I/O error; 0 for any other
// error, which costs only the file it struck.
long StoppingWriteNumber(int err) noexcept;

// Makes a write beyond the process's file-size limit (ulimit -f) fail with
// EFBIG, as a write to a full disk fails with ENOSPC, instead of ending the
// process at once: it is then cleaned up as a full disk is, and told as the
// limit it is.
// Programs that write files call it first.
void IgnoreFileSizeSignal();

}  // namespace zv
