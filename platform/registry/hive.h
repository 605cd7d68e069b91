#pragma once
// The registry's data as it lies in memory and its text form on disk. The
// registry calls (registry.cpp) read and write files through these; nothing
// here touches a file.
#include <map>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace zv::reg::detail {

struct Value {
    std::string name;  // as first written
    DWORD type = REG_NONE;
    std::string data;  // raw bytes
};

struct Key {
    std::string path;           // as first created, components joined by "\"
    std::vector<Value> values;  // in the order first written
};

// Keys by their folded path; the hive's root is "".
using Hive = std::map<std::string, Key>;

constexpr const char* kHiveNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
constexpr int kHiveCount = 5;

// Names compare without regard to case (FoldCase).
std::string Fold(const std::string& s);
bool SameName(const std::string& a, const std::string& b);
Value* FindValue(Key& k, const std::string& name);

// Splits a key path into components; a trailing "\" is ignored, other empty
// components (a leading "\", "\\") make the path invalid.
bool SplitPath(const std::string& path, std::vector<std::string>& parts);
std::string Join(const std::string& a, const std::string& b);

// Makes sure every key on the way to `path` exists, keeping stored case.
void EnsureKeyChain(Hive& h, const std::string& path);

// Parses a whole store file; false with `why` when it is damaged.
bool ParseHive(const std::string& text, Hive& h, std::string& why);
std::string FormatHive(const Hive& h);

}  // namespace zv::reg::detail
