#pragma once
// The per-project options: short values in [Options], long texts in
// [ExtendedOptions], one row per key, in the current project database.
#include <string>

namespace modOptions {

// Store a value (blanks at both ends removed). A failure (no project, a value
// longer than the 255 characters [Options] holds) is logged under
// "modOptions" and "SetOption " + key; the option is then not stored.
// Returns whether it was stored.
bool SetOption(const std::string& sOptionID, const std::string& sValue);
bool SetExtendedOption(const std::string& sOptionID, const std::string& sValue);

// The stored value; the empty text when the key has no row or no value yet.
// Failures (no project database, a missing table) throw zv::Error for the
// caller's handler.
std::string GetOption(const std::string& sOptionID);
std::string GetExtendedOption(const std::string& sOptionID);

// Insert the key's row when it is missing. Throws zv::Error.
void EnsureOption(const std::string& sOptionID);
void EnsureExtendedOption(const std::string& sOptionID);

}  // namespace modOptions
