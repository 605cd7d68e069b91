#pragma once
// ZVRegistry: typed access to the registry store for any caller. It keeps no
// state; every call opens and closes its own key. Failures raise zv::Error
// with the numbers of zverrors.h (5000 to 5004 on the object-error base) and
// the source "System Tools".
#include <cstdint>
#include <string>

#include "platform/core/error.h"
#include "systools/zvvariant.h"

enum zvRootKeyConstants : std::uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
    HKEY_CURRENT_CONFIG = 0x80000004u,
};

// The registry's own value type numbers.
enum zvRegSettingTypeConstants : std::int32_t {
    zvString = 1,        // REG_SZ
    zvExpandString = 2,  // REG_EXPAND_SZ
    zvBinary = 3,        // REG_BINARY
    zvLong = 4,          // REG_DWORD
    zvMultiString = 7,   // REG_MULTI_SZ
};

class ZVRegistry {
public:
    // Creates the key and every missing component (error 5000).
    void CreateKey(zvRootKeyConstants RootKey, const std::string& KeyName);

    // Reads a value by its type: texts for REG_SZ and REG_MULTI_SZ (the final
    // NUL dropped, inner NULs kept), the expanded text for REG_EXPAND_SZ, one
    // character per byte for REG_BINARY, a 32-bit number for REG_DWORD, Empty
    // for any other type. When the key or value cannot be read, the Default
    // exactly as given; without a Default, error 5001.
    ZVVariant GetSetting(zvRootKeyConstants RootKey, const std::string& KeyName, const std::string& ValueName,
                         const ZVVariant& Default = ZVVariant::NotGiven());

    // The name of the value number Index of the key (error 5001 past the last
    // one, code 259); a negative Index gives the empty text.
    std::string GetEnum(zvRootKeyConstants RootKey, const std::string& KeyName, std::int16_t Index);

    // Writes a value, creating the key when it is missing (error 5002).
    // zvMultiString takes its strings separated by single NULs.
    void SaveSetting(zvRootKeyConstants RootKey, const std::string& KeyName, const std::string& ValueName,
                     const ZVVariant& Setting, std::int32_t SettingType = zvString);

    // Deletes one value (error 5004).
    void DeleteSetting(zvRootKeyConstants RootKey, const std::string& KeyName, const std::string& ValueName);

    // Deletes the last component of the key path below its parent (error
    // 5003); a key that still has subkeys is refused.
    void DeleteKey(zvRootKeyConstants RootKey, const std::string& KeyName);
};
