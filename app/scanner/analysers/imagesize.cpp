#include "app/scanner/analysers/imagesize.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <stb_image.h>

#include "platform/core/error.h"
#include "platform/core/sitefile.h"

namespace modFileAnalysis {

bool ReadImageSize(const std::string& path, ImageSize& size, long& errNumber, std::string& errText) {
    // Opened as every file of the site is (never waiting on a pipe, only a
    // regular file), then read by the header reader through a stream of
    // its own on the same open file.
    zv::SiteFile file(path, zv::SiteFile::kAnySize);
    if (file.Refused() == zv::SiteFile::Refusal::OwnFile) {
        errNumber = zv::err::kPathFileAccessError;
        errText = file.Why();
        return false;
    }
    if (file.Refused() == zv::SiteFile::Refusal::NotRegular ||
        (!file.Ok() && file.Errno() != EACCES && file.Errno() != EPERM)) {
        errNumber = zv::err::kFileNotFound;
        errText = "File not found";
        return false;
    }
    const int fd = file.Ok() ? ::dup(file.Descriptor()) : -1;
    FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        const int e = file.Ok() ? errno : file.Errno();
        if (fd >= 0) ::close(fd);
        errNumber = e == EACCES ? zv::err::kPermissionDenied : zv::err::kFileNotFound;
        errText = std::string("Cannot open file: ") + std::strerror(e);
        return false;
    }
    // Only formats that announce themselves: stb_image also guesses at
    // headerless TGA, which would give any damaged file some size.
    unsigned char head[12] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::rewind(f);
    auto starts = [&](const char* magic, size_t n) { return got >= n && std::memcmp(head, magic, n) == 0; };
    const bool known = starts("GIF8", 4) || starts("\x89PNG\r\n\x1a\n", 8) || starts("\xFF\xD8", 2) ||
                       starts("BM", 2) || starts("8BPS", 4) || starts("#?RADIANCE", 10) ||
                       starts("#?RGBE", 6) ||
                       (got >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6'));
    int w = 0, h = 0, comp = 0;
    // Reads only as far as the header that holds the size.
    const int ok = known ? stbi_info_from_file(f, &w, &h, &comp) : 0;
    std::fclose(f);
    // A top-down bitmap stores its height negative; the header reader
    // passes it on as stored.
    if (ok && starts("BM", 2) && h < 0 && h != INT_MIN) h = -h;
    if (!ok || w <= 0 || h <= 0) {
        errNumber = zv::err::kInvalidPicture;
        const char* why = known ? stbi_failure_reason() : "unknown format";
        errText = std::string("Invalid picture") + (why ? std::string(" (") + why + ")" : std::string());
        return false;
    }
    size.width = w;
    size.height = h;
    return true;
}

}  // namespace modFileAnalysis
