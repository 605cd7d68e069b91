// The registry writes of a new project, through the system tools library. A
// fresh ZVRegistry for each call, as the rest of the program does.
#include <string>

#include "app/store/projectfile/modDBFunctions.h"
#include "systools/zvregistry.h"

namespace modDBFunctions {

void SaveProjectSetting(const std::string& sKey, const std::string& sValueName, const std::string& sValue) {
    ZVRegistry reg;
    reg.SaveSetting(HKEY_LOCAL_MACHINE, sKey, sValueName, ZVVariant(sValue), zvString);
}

void DeleteProjectSetting(const std::string& sKey, const std::string& sValueName) noexcept {
    try {
        ZVRegistry reg;
        reg.DeleteSetting(HKEY_LOCAL_MACHINE, sKey, sValueName);
    } catch (...) {
        // Undoing a half-recorded project: nothing more can be done.
    }
}

}  // namespace modDBFunctions
