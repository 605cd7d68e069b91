#pragma once
// ZVSystemInfo: facts about the running system. The version group (from the
// kernel release) and the product group (from the registry store) are each
// read once per object, on the first read of one of their properties; the
// names and the administrator test are read anew each time. Raises nothing:
// a failure shows as 0, the empty text or false.
#include <cstdint>
#include <string>

enum ZVPlatformConstants : std::int32_t {
    zvPlatformWindows = 1,
    zvPlatformWindowsNT = 2,
    zvPlatformLinux = 3,  // what this build reports
};

enum ZVProductTypeConstants : std::int32_t {
    zvProductTypePersonal = 1,
    zvProductTypeProfessional = 2,
    zvProductTypeServer = 3,
    zvProductTypeAdvancedServer = 4,
    zvProductTypeDataCenterServer = 5,
};

class ZVSystemInfo {
public:
    ZVPlatformConstants Platform();
    ZVProductTypeConstants ProductType();  // 0 when none of the constants fits
    bool DomainController();
    bool BackupController();
    std::int32_t MajorVersion();
    std::int32_t MinorVersion();
    std::int32_t Build();
    std::string ServicePack();
    std::string ComputerName();
    std::string UserName();
    // True only when the process runs with the administrator's rights in
    // force: its effective user is root.
    bool Administrator();

    // The low 16 bits of n as a signed 16-bit number.
    static std::int16_t LowWordToInteger(std::int32_t n);

private:
    void LoadVersionInfo();
    void LoadProductInfo();

    bool versionLoaded_ = false;
    ZVPlatformConstants platform_ = static_cast<ZVPlatformConstants>(0);
    std::int32_t major_ = 0, minor_ = 0, build_ = 0;
    std::string servicePack_;
    bool productLoaded_ = false;
    ZVProductTypeConstants productType_ = static_cast<ZVProductTypeConstants>(0);
    bool domainController_ = false, backupController_ = false;
};

namespace modSystem {

// Reads a kernel release such as "6.1.0-18-amd64": the three numbers (missing
// ones are 0) and the rest after them ("18-amd64"). False when it does not
// begin with a number.
bool ParseKernelRelease(const std::string& release, std::int32_t& major, std::int32_t& minor,
                        std::int32_t& build, std::string& rest);

}  // namespace modSystem
