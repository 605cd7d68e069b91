#pragma once
// The registry routines under ZVRegistry, shared inside the library with the
// event log writer and the system information class.
#include <cstdint>
#include <string>

#include "systools/zverrors.h"
#include "systools/zvvariant.h"

namespace modRegistry {

void CreateRegKey(std::uint32_t root, const std::string& key);
ZVVariant GetRegValue(std::uint32_t root, const std::string& key, const std::string& name,
                      const ZVVariant& defaultValue = ZVVariant::NotGiven());
std::string EnumRegValue(std::uint32_t root, const std::string& key, std::int16_t index);
void SetRegValue(std::uint32_t root, const std::string& key, const std::string& name,
                 const ZVVariant& setting, std::int32_t type);
void DeleteRegValue(std::uint32_t root, const std::string& key, const std::string& name);
void DeleteRegKey(std::uint32_t root, const std::string& key);
// Raises the registry error of an offset with its reason lines.
using zvsys::RaiseRegError;

}  // namespace modRegistry
