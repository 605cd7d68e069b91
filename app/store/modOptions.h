#pragma once
// The per-project options: short values in [Options], long texts in
// [ExtendedOptions], one row per key, in the project database open on `cn`.
#include <string>

namespace db {
class Connection;
}
namespace store {
class Project;
}

namespace modOptions {

// Store a value (blanks at both ends removed). A failure (a closed connection, a value
// longer than the 255 characters [Options] holds) is logged under
// "modOptions" and "SetOption " + key; the option is then not stored.
// Returns whether it was stored.
bool SetOption(db::Connection& cn, const std::string& sOptionID, const std::string& sValue);
bool SetExtendedOption(db::Connection& cn, const std::string& sOptionID, const std::string& sValue);

// The stored value; the empty text when the key has no row or no value yet.
// Failures (a closed connection, a missing table) throw zv::Error for the
// caller's handler.
std::string GetOption(db::Connection& cn, const std::string& sOptionID);
std::string GetExtendedOption(db::Connection& cn, const std::string& sOptionID);

// Insert the key's row when it is missing. Throws zv::Error.
void EnsureOption(db::Connection& cn, const std::string& sOptionID);
void EnsureExtendedOption(db::Connection& cn, const std::string& sOptionID);

// The same four on a connection of their own to the project file; a project
// that cannot be opened fails as a closed connection does.
bool SetOption(const store::Project& project, const std::string& sOptionID, const std::string& sValue);
bool SetExtendedOption(const store::Project& project, const std::string& sOptionID, const std::string& sValue);
std::string GetOption(const store::Project& project, const std::string& sOptionID);
std::string GetExtendedOption(const store::Project& project, const std::string& sOptionID);

}  // namespace modOptions
