#pragma once
// A registry of hives, keys and typed values kept in files, with the calls
// and result codes of the Windows registry functions, so code written against
// those functions keeps its logic and its error handling.
//
// Storage: one file per hive in the store folder, which is $ZV_REGISTRY_DIR
// when set, else $XDG_CONFIG_HOME/zorvik/, else ~/.config/zorvik/. Every
// change re-reads its hive under an exclusive lock (flock on "<hive>.lock")
// and replaces the file atomically (temporary file, fsync, rename), so two
// processes never lose each other's values. Key names are data inside the
// file and never become file paths.
//
// A store file that cannot be parsed, or anything but a regular file in its
// place (a folder, a named pipe: opened without blocking), is renamed to
// "<file>.damaged-<time>" (kept for the user), reported through the problem
// reporter (syslog and standard error unless replaced), and the hive starts
// again empty, so the program goes on with default settings. A file in the
// store folder's place, or a lock file that is not a file, is set aside the
// same way; so is a link in a store file's place that leads nowhere (a loop).
// A change waits for a lock held by another process a bounded time (about
// five seconds), then gives up with ERROR_LOCK_VIOLATION and a report; reads
// never wait, as every write replaces a store file whole. A store that cannot
// be read or written (a read-only folder, a full disk) fails its calls with
// their codes and is reported once, in words, until it works again.
#include <cstdint>
#include <functional>
#include <string>

namespace zv::reg {

using HKEY = std::uint32_t;
using LONG = long;
using DWORD = std::uint32_t;

// The predefined root keys.
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000004u;

// Result codes (the Windows numbers).
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_LOCK_VIOLATION = 33;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types. Any other number is kept as a type number with raw bytes.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Access rights.
inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr DWORD KEY_SET_VALUE = 0x0002;
inline constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr DWORD KEY_NOTIFY = 0x0010;
inline constexpr DWORD KEY_CREATE_LINK = 0x0020;
inline constexpr DWORD KEY_ALL_ACCESS = 0x003F;

// Opens an existing key below `root` ("" opens a new handle to `root`
// itself). Components are separated by "\", compared without regard to case;
// a trailing "\" is ignored. Result 2 when the key does not exist.
LONG RegOpenKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result);

// Opens a key, creating it and every missing component first. `created`
// (optional) tells whether the key is new.
LONG RegCreateKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result,
                    bool* created = nullptr);

LONG RegCloseKey(HKEY key);

// Reads a value ("" is the key's default value). With `data` null only the
// type and the size in bytes are returned; with a buffer too small for the
// data the result is 234 and *size holds the size needed.
LONG RegQueryValueEx(HKEY key, const std::string& valueName, DWORD* type, std::uint8_t* data, DWORD* size);

// Writes a value of any type as the given bytes; the key needs KEY_SET_VALUE.
LONG RegSetValueEx(HKEY key, const std::string& valueName, DWORD type, const std::uint8_t* data, DWORD size);

// The name of value number `index`, in the order the values were first
// written. `nameSize` holds the buffer's size in characters and comes back as
// the name's length without its NUL; 234 when the name does not fit, 259 when
// `index` is past the last value. `type` and `dataSize` are optional.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type = nullptr,
                  DWORD* dataSize = nullptr);

LONG RegDeleteValue(HKEY key, const std::string& valueName);

// Deletes the key `subKey` below `key` with its values. A key that still has
// subkeys is refused with 5 (access denied), as the Windows registry does.
LONG RegDeleteKey(HKEY key, const std::string& subKey);

// Replaces each %NAME% by the environment variable NAME; references to
// variables that are not set stay as they are.
std::string ExpandEnvironmentStrings(const std::string& source);

// A name folded for comparing without regard to case: ASCII, Latin-1 and
// Latin Extended-A, Greek and Cyrillic letters (UTF-8); other bytes as they are.
std::string FoldCase(const std::string& s);

// The folder of the store files, ending in "/".
std::string StoreFolder();

// Receives the description of every problem found with the store, in plain
// words: what is wrong and what the program does instead (a damaged file set
// aside, a store that cannot be read or written, a lock held elsewhere).
// Each is told once, not at every call it fails. Empty: back to syslog and
// standard error.
using ProblemReporter = std::function<void(const std::string&)>;
void SetProblemReporter(ProblemReporter reporter);

// How a store's files are reached: how long a change waits for a lock that
// another process holds, and the step that puts a rewritten store file in
// place. The predefined root keys reach the store with the defaults; a
// caller that needs others (a test that must see a step fail, or a shorter
// wait) connects a root key of its own and opens its keys below it.
struct StoreAccess {
    // Tries, 50 ms apart, for a hive's lock held by another process before
    // a change gives up with ERROR_LOCK_VIOLATION.
    int lockTries = 100;
    // Puts the written temporary file `from` in the place of the store file
    // `to`: 0, or the errno value of the failure. Empty: rename(2).
    std::function<int(const std::string& from, const std::string& to)> replace;
};

// A handle (closed with RegCloseKey) to the predefined root key `root` of
// the store reached through `access`; every key opened below it is reached
// the same way.
LONG RegConnectStore(const StoreAccess& access, HKEY root, HKEY* result);

}  // namespace zv::reg
