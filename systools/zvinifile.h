#pragma once
// ZVINIFile: reads and writes single entries of profile (INI) files.
//
// File names: ".ini" is appended unless the name already ends in ".ini" (any
// case). A name without a folder lies in the configuration folder of the
// registry store (see platform/registry/registry.h); other names are used as
// they are. Sections and keys are found without regard to case; every other
// line of the file, comments included, is kept as it was.
#include <string>

class ZVINIFile {
public:
    // The entry's value (blanks around it and one pair of enclosing quotes
    // removed), at most 254 characters; Default when the file, the section or
    // the key is missing. Raises nothing.
    std::string GetSetting(const std::string& FileName, const std::string& Section, const std::string& Key,
                           const std::string& Default = "");

    // Writes the entry, creating the file, the section or the key as needed;
    // an empty Setting writes an empty value and keeps the key. Raises 5100
    // ("System Tools", "Cannot write key.") when the file cannot be written
    // (a missing folder, a read-only file) or when a name or the value holds
    // a line break, which would add entries of its own.
    void SaveSetting(const std::string& FileName, const std::string& Section, const std::string& Key,
                     const std::string& Setting);
};

namespace modINIFile {
// The file name after the ".ini" rule and the folder rule.
std::string ProfilePath(const std::string& fileName);
}  // namespace modINIFile
