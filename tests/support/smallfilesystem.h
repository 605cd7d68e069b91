#pragma once
// A full disk for the tests: a small file system of its own (a tmpfs)
// mounted on a folder in a child process that alone sees it, made as root or
// in a user namespace of the child's own. The test's work runs in that
// child, and what it expects there fails the test as it would in the test's
// own process.
#include <cstddef>
#include <functional>
#include <string>

namespace zvtest {

// Runs `body` in a child process in which `folder` (an existing folder) is a
// fresh, empty file system with about `room` bytes left to write (rounded up
// to whole pages; a hidden filler file takes the rest). Returns "" when it
// ran: a failed expectation or a crash in the child fails the calling test.
// Returns why, when this system gives no process a file system of its own
// (no privilege to mount, user namespaces not allowed): the caller skips,
// saying so. With `bReadOnly` the file system is mounted read-only: nothing
// can be written there at all, whoever runs the test.
std::string OnSmallFilesystem(const std::string& folder, std::size_t room, const std::function<void()>& body,
                              bool bReadOnly = false);

}  // namespace zvtest
