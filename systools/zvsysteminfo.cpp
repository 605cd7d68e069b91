/*
 * Implements ZVSystemInfo's properties on a POSIX host. The version group comes from uname's
 * kernel release, which ParseKernelRelease reads. The product group comes from the ProductOptions
 * values read through modRegistry. Each group's Load method fills the cached fields and sets its
 * loaded flag, and each getter of that group calls it first while the flag is still false. The
 * name and administrator properties call the modSystem helpers anew on each read.
 */
#include "systools/zvsysteminfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "systools/modregistry.h"
#include "systools/zvregistry.h"

namespace modSystem {

bool ParseKernelRelease(const std::string& release, std::int32_t& major, std::int32_t& minor,
                        std::int32_t& build, std::string& rest) {
    std::int64_t parts[3] = {0, 0, 0};
    size_t i = 0;
    int n = 0;
    if (release.empty() || release[0] < '0' || release[0] > '9') return false;
    // Reads at most three dot-separated numbers: "6.1.0-18-amd64" gives 6, 1 and 0 and stops at
    // the dash, while "3.x" gives 3 and stops at the dot, because a dot is skipped only when a
    // digit follows it.
    while (n < 3 && i < release.size() && release[i] >= '0' && release[i] <= '9') {
        std::int64_t v = 0;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9') {
            // Once v reaches 2147483647, further digits are still consumed but no longer added;
            // the last multiplication may overshoot, and the clamp below cuts it back to
            // 2147483647.
            if (v < 0x7FFFFFFF) v = v * 10 + (release[i] - '0');
            ++i;
        }
        parts[n++] = v > 0x7FFFFFFF ? 0x7FFFFFFF : v;
        if (n < 3 && i + 1 < release.size() && release[i] == '.' && release[i + 1] >= '0' &&
            release[i + 1] <= '9')
            ++i;
        else
            break;
    }
    major = static_cast<std::int32_t>(parts[0]);
    minor = static_cast<std::int32_t>(parts[1]);
    build = static_cast<std::int32_t>(parts[2]);
    while (i < release.size() && (release[i] == '-' || release[i] == '.' || release[i] == '+')) ++i;
    rest = release.substr(i);
    return true;
}

std::string GetLocalComputerName() {
    char buf[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating NUL even when gethostname
    // truncates a long name without one.
    if (::gethostname(buf, sizeof buf - 1) != 0) return "";
    std::string name = buf;
    // The host's own name, without the domain.
    if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

std::string GetCurrentUserName() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // Zero with a null result means the effective user has no password entry; then USER and
    // LOGNAME are tried in that order, and empty ones are skipped.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    for (const char* var : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "";
}

bool IsAdministrator() {
    return ::geteuid() == 0;
}

}  // namespace modSystem

std::int16_t ZVSystemInfo::LowWordToInteger(std::int32_t n) {
    std::int32_t w = n & 0xFFFF;
    // Example: 40000 has bit 15 set, so it becomes 40000 - 65536 = -25536, while 70000 keeps only
    // its low word, 4464.
    if (w & 0x8000) w -= 65536;
    return static_cast<std::int16_t>(w);
}

void ZVSystemInfo::LoadVersionInfo() {
    utsname u{};
    if (::uname(&u) != 0) return;  // nothing cached: the next read tries again
    std::int32_t major = 0, minor = 0, build = 0;
    std::string rest;
    // A release that does not start with a digit also leaves versionLoaded_ false, so each later
    // getter retries uname and the parse.
    if (!modSystem::ParseKernelRelease(u.release, major, minor, build, rest)) return;
    platform_ = zvPlatformLinux;
    major_ = major;
    minor_ = minor;
    // A build number above 32767 comes back negative or wrapped.
    build_ = LowWordToInteger(build);
    servicePack_ = rest;
    versionLoaded_ = true;
}

void ZVSystemInfo::LoadProductInfo() {
    const std::string key = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
    std::string type, suite;
    modRegistry::GetRegValue(HKEY_LOCAL_MACHINE, key, "ProductType", "").ToText(type);
    modRegistry::GetRegValue(HKEY_LOCAL_MACHINE, key, "ProductSuite", "").ToText(suite);
    for (char& c : type)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string runTogether;
    // NULs are dropped and letters are upper-cased, so a suite "Enterprise\0" compares as
    // "ENTERPRISE".
    for (char c : suite)
        if (c != '\0') runTogether += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // Any other product type text leaves productType_ at 0 and both controller flags false.
    if (type == "WINNT") {
        productType_ = runTogether == "PERSONAL" ? zvProductTypePersonal : zvProductTypeProfessional;
    } else if (type == "SERVERNT" || type == "LANMANNT" || type == "LANSECNT") {
        if (runTogether == "ENTERPRISE")
            productType_ = zvProductTypeAdvancedServer;
        else if (runTogether == "DATA" || runTogether == "CENTER")
            productType_ = zvProductTypeDataCenterServer;
        else
            productType_ = zvProductTypeServer;
        domainController_ = type == "LANMANNT";
        backupController_ = type == "LANSECNT";
    }
    // Set even when the reads failed, so the product group, unlike the version group, is never
    // retried.
    productLoaded_ = true;
}

ZVPlatformConstants ZVSystemInfo::Platform() {
    if (!versionLoaded_) LoadVersionInfo();
    return platform_;
}
std::int32_t ZVSystemInfo::MajorVersion() {
    if (!versionLoaded_) LoadVersionInfo();
    return major_;
}
std::int32_t ZVSystemInfo::MinorVersion() {
    if (!versionLoaded_) LoadVersionInfo();
    return minor_;
}
std::int32_t ZVSystemInfo::Build() {
    if (!versionLoaded_) LoadVersionInfo();
    return build_;
}
std::string ZVSystemInfo::ServicePack() {
    if (!versionLoaded_) LoadVersionInfo();
    return servicePack_;
}
ZVProductTypeConstants ZVSystemInfo::ProductType() {
    if (!productLoaded_) LoadProductInfo();
    return productType_;
}
bool ZVSystemInfo::DomainController() {
    if (!productLoaded_) LoadProductInfo();
    return domainController_;
}
bool ZVSystemInfo::BackupController() {
    if (!productLoaded_) LoadProductInfo();
    return backupController_;
}
std::string ZVSystemInfo::ComputerName() {
    return modSystem::GetLocalComputerName();
}
std::string ZVSystemInfo::UserName() {
    return modSystem::GetCurrentUserName();
}
bool ZVSystemInfo::Administrator() {
    return modSystem::IsAdministrator();
}
