/*
 * Carries out each registry call of ZVRegistry on the zv::reg settings store. Each public method
 * hands its arguments to a modRegistry routine, which opens the key, does one store operation,
 * closes the handle and keeps the result code. If that code is not ERROR_SUCCESS, the routine
 * raises an error through RaiseRegError, whose message joins the routine's text, the code and
 * RegistryReason's words for that code. Only GetRegValue can avoid raising: it returns the
 * caller's default instead.
 */
#include "systools/zvregistry.h"

#include <algorithm>
#include <vector>

#include "platform/registry/registry.h"
#include "systools/modregistry.h"
#include "systools/zverrors.h"

namespace reg = zv::reg;

namespace zvsys {

// Turns a store result code into the short reason shown after "Error code:"; codes with no entry,
// including ERROR_MORE_DATA and ERROR_FILE_NOT_FOUND, read "Unknown".
std::string RegistryReason(long code) {
    // The texts of 1 to 8 are the registry module's own words for those
    // numbers, not the names the system gives them; the rest are named.
    switch (code) {
        case 1:
            return "Bad Registry Database";
        case 2:
            return "Bad Key";
        case 3:
            return "Can't Open";
        case 4:
            return "Can't Read";
        case 5:
            return "Can't Write";
        case 6:
            return "Out of Memory";
        case 7:
            return "Invalid Parameter";
        case 8:
            return "Access Denied";
        case reg::ERROR_INVALID_PARAMETER:
            return "Invalid Parameters";
        case reg::ERROR_NO_MORE_ITEMS:
            return "No More Items";
        // The store's own failures, in words rather than "Unknown".
        case reg::ERROR_LOCK_VIOLATION:
            return "Settings Store Locked by Another Process";
        case reg::ERROR_REGISTRY_IO_FAILED:
            return "Settings Store Cannot Be Read or Written";
        default:
            return "Unknown";
    }
}

// The offset picks the error number and the code goes into the text, e.g. offset kErrWriteValue,
// "Cannot write registry value.", code 5 gives that message followed by "\r\nError code: 5 - Can't
// Write".
void RaiseRegError(int offset, const std::string& message, long code) {
    Raise(offset, kSourceSystemTools,
          message + "\r\nError code: " + std::to_string(code) + " - " + RegistryReason(code));
}

}  // namespace zvsys

namespace modRegistry {

namespace {

// Shared messages: each failure of the same kind carries the same text, and only the code after it
// differs.
constexpr const char* kCannotCreate = "Cannot create registry key.";
constexpr const char* kCannotRead = "Cannot read registry value.";
constexpr const char* kCannotWrite = "Cannot write registry value.";
constexpr const char* kCannotDeleteKey = "Cannot delete registry key.";
constexpr const char* kCannotDeleteValue = "Cannot delete registry value.";

// Result code of a write that could not convert its setting.
constexpr long kConversionFailed = 7;

// Reads the whole data of a value whose size is known.
long ReadData(reg::HKEY key, const std::string& name, reg::DWORD size, std::string& out) {
    // Asking for a zero-byte buffer would leave data() with no storage, so it gets at least one
    // byte. got goes in as the buffer size and comes back as the bytes written, so out takes only
    // what the store returned.
    std::vector<std::uint8_t> buf(size ? size : 1);
    reg::DWORD got = size;
    long rc = reg::RegQueryValueEx(key, name, nullptr, buf.data(), &got);
    if (rc == reg::ERROR_SUCCESS) out.assign(reinterpret_cast<const char*>(buf.data()), got);
    return rc;
}

}  // namespace

// Only makes sure the key exists. The handle is closed at once, and an existing key counts as
// success.
void CreateRegKey(std::uint32_t root, const std::string& key) {
    reg::HKEY h = 0;
    long rc = reg::RegCreateKeyEx(root, key, reg::KEY_ALL_ACCESS, &h);
    if (rc == reg::ERROR_SUCCESS) reg::RegCloseKey(h);
    if (rc != reg::ERROR_SUCCESS) zvsys::RaiseRegError(zvsys::kErrCreateKey, kCannotCreate, rc);
}

// First queries with no buffer to learn the type and size, then reads the data by type. A failed
// open, size query or read ends up in rc. If a default was given, it hides any failure; otherwise
// the call raises. A type not listed below leaves rc at success and returns the empty variant.
ZVVariant GetRegValue(std::uint32_t root, const std::string& key, const std::string& name,
                      const ZVVariant& defaultValue) {
    reg::HKEY h = 0;
    ZVVariant result;  // Empty: a type this routine does not read
    long rc = reg::RegOpenKeyEx(root, key, reg::KEY_QUERY_VALUE, &h);
    if (rc == reg::ERROR_SUCCESS) {
        reg::DWORD type = 0, size = 0;
        rc = reg::RegQueryValueEx(h, name, &type, nullptr, &size);
        if (rc == reg::ERROR_SUCCESS) {
            std::string data;
            switch (type) {
                case reg::REG_SZ:
                    rc = ReadData(h, name, size, data);
                    // Drop the terminating NUL, and only a NUL: a value written
                    // without one keeps its last character.
                    if (!data.empty() && data.back() == '\0') data.pop_back();
                    result = data;
                    break;
                case reg::REG_MULTI_SZ:
                    rc = ReadData(h, name, size, data);
                    // Drop the list's end (the last string's NUL and the final
                    // one), so what is read writes back the same bytes.
                    for (int i = 0; i < 2 && !data.empty() && data.back() == '\0'; ++i) data.pop_back();
                    result = data;
                    break;
                case reg::REG_EXPAND_SZ:
                    rc = ReadData(h, name, size, data);
                    // Expandable text is cut at its first NUL, so only the first string is
                    // expanded.
                    if (auto nul = data.find('\0'); nul != std::string::npos) data.resize(nul);
                    result = reg::ExpandEnvironmentStrings(data);
                    break;
                case reg::REG_BINARY:
                    rc = ReadData(h, name, size, data);
                    result = data;
                    break;
                case reg::REG_DWORD: {
                    std::uint8_t b[4] = {0, 0, 0, 0};
                    // Reads at most four bytes. A shorter value leaves the bytes it did not fill
                    // at zero.
                    reg::DWORD got = sizeof b;
                    rc = reg::RegQueryValueEx(h, name, nullptr, b, &got);
                    // Assembles the bytes low byte first. For example, 01 00 00 80 gives
                    // 0x80000001, which reads back as -2147483647. b[3] is widened before the
                    // shift so the top bit does not land in a signed int.
                    std::uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
                    result = static_cast<std::int32_t>(v);
                    break;
                }
                default:
                    break;
            }
        }
        reg::RegCloseKey(h);
    }
    if (rc != reg::ERROR_SUCCESS) {
        if (!defaultValue.IsNotGiven()) return defaultValue;
        zvsys::RaiseRegError(zvsys::kErrReadValue, kCannotRead, rc);
    }
    return result;
}

// A negative index opens and closes the key, then returns an empty name without raising. A key
// that cannot be opened always raises.
std::string EnumRegValue(std::uint32_t root, const std::string& key, std::int16_t index) {
    reg::HKEY h = 0;
    long rc = reg::RegOpenKeyEx(root, key, reg::KEY_QUERY_VALUE, &h);
    std::string name;
    if (rc == reg::ERROR_SUCCESS) {
        if (index >= 0) {
            // Room for the longest name Windows allows; the store allows
            // longer ones, so a name that does not fit gets a larger buffer.
            constexpr std::size_t kLargest = std::size_t{1} << 28;
            std::vector<char> buf(16384);
            while (true) {
                reg::DWORD len = static_cast<reg::DWORD>(buf.size());
                rc = reg::RegEnumValue(h, static_cast<reg::DWORD>(index), buf.data(), &len);
                if (rc == reg::ERROR_SUCCESS) name.assign(buf.data(), len);
                // On ERROR_MORE_DATA the buffer grows fourfold (16384, 65536, ... up to 2^28).
                // Once it is at the cap, the code left over is raised.
                if (rc != reg::ERROR_MORE_DATA || buf.size() >= kLargest) break;
                buf.resize(std::min(buf.size() * 4, kLargest));
            }
        }
        reg::RegCloseKey(h);
    }
    if (rc != reg::ERROR_SUCCESS) zvsys::RaiseRegError(zvsys::kErrReadValue, kCannotRead, rc);
    return name;
}

void SetRegValue(std::uint32_t root, const std::string& key, const std::string& name,
                 const ZVVariant& setting, std::int32_t type) {
    // A type this routine cannot write, or a setting without a value to write,
    // is refused before anything is touched rather than passed over silently.
    std::string text;
    // The text types and binary need their text form now. Null text types write an empty string.
    // zvLong is converted only when the data is built below.
    switch (type) {
        case zvString:
        case zvExpandString:
        case zvMultiString:
            if (setting.IsNull()) break;  // Null writes the empty text
            if (!setting.ToText(text))
                zvsys::RaiseRegError(zvsys::kErrWriteValue, kCannotWrite, reg::ERROR_INVALID_PARAMETER);
            break;
        case zvBinary:
            if (!setting.ToText(text))
                zvsys::RaiseRegError(zvsys::kErrWriteValue, kCannotWrite, reg::ERROR_INVALID_PARAMETER);
            break;
        case zvLong:
            break;
        default:
            zvsys::RaiseRegError(zvsys::kErrWriteValue, kCannotWrite, reg::ERROR_INVALID_PARAMETER);
    }

    reg::HKEY h = 0;
    long rc = reg::RegOpenKeyEx(root, key, reg::KEY_ALL_ACCESS, &h);
    // A missing key is created here, so saving under a new path needs no CreateKey first.
    if (rc == reg::ERROR_FILE_NOT_FOUND) rc = reg::RegCreateKeyEx(root, key, reg::KEY_ALL_ACCESS, &h);
    if (rc == reg::ERROR_SUCCESS) {
        std::string data;
        switch (type) {
            case zvString:
            case zvExpandString:
                // Text is stored with its terminating NUL. For example, "ab" becomes 3 bytes, and
                // GetRegValue drops that NUL again.
                data = text + '\0';
                break;
            case zvMultiString:
                // A list such as "a\0b" is stored as "a\0b\0\0": the last string's NUL plus the
                // list's end. These are the two NULs GetRegValue removes.
                data = text + '\0' + '\0';
                break;
            case zvBinary:
                data = text;
                break;
            case zvLong: {
                std::int32_t n = 0;
                // This conversion is tried once the key is open. A failure sets rc to 7, which is
                // raised with the reason "Invalid Parameter".
                if (!setting.ToInt32(n)) {
                    rc = kConversionFailed;
                    break;
                }
                auto u = static_cast<std::uint32_t>(n);
                // Low byte first, matching GetRegValue. For example, 258 becomes 02 01 00 00, and
                // -1 becomes FF FF FF FF.
                data = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                        static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
                break;
            }
        }
        // The type number is passed to the store as given. The write happens only if building the
        // data left rc at success.
        if (rc == reg::ERROR_SUCCESS)
            rc = reg::RegSetValueEx(h, name, static_cast<reg::DWORD>(type),
                                    reinterpret_cast<const std::uint8_t*>(data.data()),
                                    static_cast<reg::DWORD>(data.size()));
        reg::RegCloseKey(h);
    }
    if (rc != reg::ERROR_SUCCESS) zvsys::RaiseRegError(zvsys::kErrWriteValue, kCannotWrite, rc);
}

// Deleting a value also raises when the key cannot be opened, for example when it is missing.
void DeleteRegValue(std::uint32_t root, const std::string& key, const std::string& name) {
    reg::HKEY h = 0;
    long rc = reg::RegOpenKeyEx(root, key, reg::KEY_ALL_ACCESS, &h);
    if (rc == reg::ERROR_SUCCESS) {
        rc = reg::RegDeleteValue(h, name);
        reg::RegCloseKey(h);
    }
    if (rc != reg::ERROR_SUCCESS) zvsys::RaiseRegError(zvsys::kErrDeleteValue, kCannotDeleteValue, rc);
}

void DeleteRegKey(std::uint32_t root, const std::string& key) {
    std::string path = key;
    if (!path.empty() && path.back() == '\\') path.pop_back();  // "A\B\" names B
    std::string parent, child = path;
    // Splits at the last backslash: "A\B\C" gives parent "A\B" and child "C". A path with no
    // backslash keeps parent empty and the whole path as child. Only the child is deleted, through
    // a handle on its parent.
    if (auto pos = path.rfind('\\'); pos != std::string::npos) {
        parent = path.substr(0, pos);
        child = path.substr(pos + 1);
    }
    reg::HKEY h = 0;
    long rc = reg::RegOpenKeyEx(root, parent, reg::KEY_ALL_ACCESS, &h);
    if (rc == reg::ERROR_SUCCESS) {
        rc = reg::RegDeleteKey(h, child);
        reg::RegCloseKey(h);
    }
    if (rc != reg::ERROR_SUCCESS) zvsys::RaiseRegError(zvsys::kErrDeleteKey, kCannotDeleteKey, rc);
}

}  // namespace modRegistry

// Each ZVRegistry method passes the root constant on as the numeric root and adds nothing of its
// own.
void ZVRegistry::CreateKey(zvRootKeyConstants RootKey, const std::string& KeyName) {
    modRegistry::CreateRegKey(RootKey, KeyName);
}

ZVVariant ZVRegistry::GetSetting(zvRootKeyConstants RootKey, const std::string& KeyName,
                                 const std::string& ValueName, const ZVVariant& Default) {
    return modRegistry::GetRegValue(RootKey, KeyName, ValueName, Default);
}

// Index selects the value name to return. A negative one returns "" once the key has opened.
std::string ZVRegistry::GetEnum(zvRootKeyConstants RootKey, const std::string& KeyName, std::int16_t Index) {
    return modRegistry::EnumRegValue(RootKey, KeyName, Index);
}

void ZVRegistry::SaveSetting(zvRootKeyConstants RootKey, const std::string& KeyName,
                             const std::string& ValueName, const ZVVariant& Setting,
                             std::int32_t SettingType) {
    modRegistry::SetRegValue(RootKey, KeyName, ValueName, Setting, SettingType);
}

void ZVRegistry::DeleteSetting(zvRootKeyConstants RootKey, const std::string& KeyName,
                               const std::string& ValueName) {
    modRegistry::DeleteRegValue(RootKey, KeyName, ValueName);
}

void ZVRegistry::DeleteKey(zvRootKeyConstants RootKey, const std::string& KeyName) {
    modRegistry::DeleteRegKey(RootKey, KeyName);
}
