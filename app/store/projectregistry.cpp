// The registry writes of a new project.
#include <map>
#include <string>

#include "app/store/modDBFunctions.h"

namespace modDBFunctions {

namespace {
// Stands in until the registry class is available to the store.
std::map<std::string, std::string>& Values() {
    static std::map<std::string, std::string> values;
    return values;
}
}  // namespace

void SaveProjectSetting(const std::string& sKey, const std::string& sValueName,
                        const std::string& sValue) {
    Values()[sKey + "|" + sValueName] = sValue;
}

void DeleteProjectSetting(const std::string& sKey, const std::string& sValueName) noexcept {
    Values().erase(sKey + "|" + sValueName);
}

}  // namespace modDBFunctions
