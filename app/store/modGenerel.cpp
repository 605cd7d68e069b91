#include "app/store/modGenerel.h"

#include <sys/resource.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/store/errorlog.h"
#include "app/store/siteroot.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace modGenerel {

namespace {

constexpr const char* kModule = "modGenerel";

std::string WithDecimalPoint(std::string text, const std::locale& loc) {
    const char point = std::use_facet<std::numpunct<char>>(loc).decimal_point();
    for (char& c : text)
        if (c == '.') c = point;
    return text;
}

// Formatting that does not depend on the C library's locale.
std::string Format(double value, std::chars_format format, int precision) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, format, precision);
    if (r.ec != std::errc()) throw zv::Error(zv::err::kInvalidProcedureCall, "Overflow");
    return std::string(buf, r.ptr);
}

// Two decimals, a half rounded away from zero (1.125 gives 1.13).
std::string Fixed2(double value, const std::locale& loc) {
    const double rounded = std::copysign(std::floor(std::fabs(value) * 100.0 + 0.5), value) / 100.0;
    return WithDecimalPoint(Format(rounded, std::chars_format::fixed, 2), loc);
}

const std::locale& UserLocale() {
    static const std::locale loc = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return loc;
}

// A value read directly: a Null is an error, as it cannot become text.
std::string DirectText(const db::Value& v) {
    if (v.IsNull()) throw zv::Error(zv::err::kInvalidUseOfNull, "Invalid use of Null");
    return v.AsText();
}

// The first row's column of a one-key query, or `none` when there is no row.
// bEmptyRule: a Null is the empty text, for a value that has a fallback.
std::string Lookup(db::Connection& cn, const char* procedure, const std::string& sql, long lSiteID,
                   const char* column, const std::string& none, bool bEmptyRule = false) {
    try {
        db::Recordset rs = cn.OpenRecordset(sql, {lSiteID});
        std::string result = rs.EOF_()    ? none
                             : bEmptyRule ? rs[column].TextOrEmpty()
                                          : DirectText(rs[column]);
        rs.Close();
        return result;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, procedure, e);
        return {};
    }
}

}  // namespace

std::string GetBytes(double dBytes) {
    return GetBytes(dBytes, UserLocale());
}

std::string GetBytes(double dBytes, const std::locale& loc) {
    try {
        const double kilo = 1024.0;
        const double tera = kilo * kilo * kilo * kilo;
        if (dBytes > tera) return Fixed2(dBytes / tera, loc) + " TBytes";
        if (dBytes > 1073741824.0) return Fixed2(dBytes / 1073741824.0, loc) + " GBytes";
        if (dBytes > 1048576.0) return Fixed2(dBytes / 1048576.0, loc) + " MBytes";
        if (dBytes > kilo) return Fixed2(dBytes / kilo, loc) + " KBytes";
        return WithDecimalPoint(Format(dBytes, std::chars_format::general, 15), loc) + " Bytes";
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "GetBytes", e);
        return "0 Bytes";
    }
}

std::string ListInWords(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return list;
}

namespace {

// Whether the process runs under a file-size limit of its own (ulimit -f);
// without one, a file too large is one its file system cannot hold.
bool UnderFileSizeLimit() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

std::string NoRoomWords(const std::string& sPath, long lNumber) {
    if (!zv::IsFileSizeLimit(lNumber)) return "the disk that holds \"" + sPath + "\" is full";
    if (UnderFileSizeLimit())
        return "the file-size limit of this process (ulimit -f) stopped a write to \"" + sPath + "\"";
    return "the file system that holds \"" + sPath + "\" allows no larger file";
}

std::string NoRoomRemedy(long lNumber) {
    if (!zv::IsFileSizeLimit(lNumber)) return "Make room on the disk";
    return UnderFileSizeLimit() ? "Raise the file-size limit" : "Choose a folder on another file system";
}

std::string StoppedWriteWords(const std::string& sPath, long lNumber) {
    if (lNumber == zv::err::kPermissionDenied) return "the folder \"" + sPath + "\" is read-only";
    if (lNumber == zv::err::kDeviceIOError)
        return "an I/O error of the disk that holds \"" + sPath + "\" stopped a write";
    return NoRoomWords(sPath, lNumber);
}

std::string StoppedWriteRemedy(long lNumber) {
    if (lNumber == zv::err::kPermissionDenied) return "Make the folder writable";
    if (lNumber == zv::err::kDeviceIOError) return "Check the disk";
    return NoRoomRemedy(lNumber);
}

std::string GetSiteRootPath(db::Connection& cn, long lSiteID) {
    // The scan records its folder twice when it begins, and the project's
    // properties change both together: in its Sites row and as its root
    // row's path. The Sites row comes first, so that one damaged value in
    // the root's row (a path of 'abc', of -1) moves the site nowhere. The
    // first that is a whole path to a folder that is there; else the first
    // whole path (a site not there at the moment); else what was recorded.
    auto whole = [](const std::string& p) { return !p.empty() && p[0] == '/'; };
    auto there = [&whole](const std::string& p) {
        std::error_code ec;
        return whole(p) && std::filesystem::is_directory(p, ec);
    };
    std::vector<std::string> recorded;
    recorded.push_back(Lookup(cn, "GetSiteRootPath", "SELECT * FROM [Sites] WHERE ([PKID]=?)", lSiteID,
                              "SiteFolder", "", true));
    if (there(recorded[0])) return recorded[0];
    store::SiteRoot root;
    try {
        root = store::FindSiteRoot(cn, lSiteID);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "GetSiteRootPath", e);
    }
    if (root.Found())
        recorded.push_back(Lookup(cn, "GetSiteRootPath", "SELECT * FROM [FileStructure] WHERE ([PKID]=?)",
                                  long(root.row), "FullURL", "", true));
    for (const std::string& p : recorded)
        if (there(p)) return p;
    for (const std::string& p : recorded)
        if (whole(p)) return p;
    for (const std::string& p : recorded)
        if (!p.empty()) return p;
    return {};
}

std::string GetDocumentationFolder(db::Connection& cn, long lSiteID) {
    return Lookup(cn, "GetDocumentationFolder", "SELECT * FROM [Sites] WHERE ([PKID]=?)", lSiteID,
                  "DocumentationFolder", "");
}

std::string GetProjectName(db::Connection& cn, long lSiteID) {
    return Lookup(cn, "GetProjectName", "SELECT * FROM [Sites] WHERE ([PKID]=?)", lSiteID, "SiteIdentifier",
                  "");
}

std::string ObtainImageRefFromExtention(const std::string& sExtension) {
    static const char* const kOwn[] = {"ASP", "CSS", "JS", "VJP", "ASA", "SLN", "VIP", "MDB"};
    for (const char* own : kOwn)
        if (sExtension == own) return sExtension;
    if (sExtension == "HTM" || sExtension == "HTML") return "HTML";
    if (sExtension == "GIF" || sExtension == "JPG" || sExtension == "BMP") return "IMAGE";
    return "UNKNOWN";
}

}  // namespace modGenerel
