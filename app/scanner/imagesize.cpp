/*
 * Reads a picture file's width and height in pixels from its header alone, or sets an error number
 * and text that say why it could not.
 */
#include "app/scanner/imagesize.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <stb_image.h>

#include "platform/core/error.h"

namespace modFileAnalysis {

bool ReadImageSize(const std::string& path, ImageSize& size, long& errNumber, std::string& errText) {
    struct stat st{};
    // A missing path and a path that names a folder or another non-regular file both give
    // file-not-found, before any open is tried.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errNumber = zv::err::kFileNotFound;
        errText = "File not found";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // The errno left by fopen picks the code: EACCES gives permission denied, anything else
        // file-not-found.
        errNumber = errno == EACCES ? zv::err::kPermissionDenied : zv::err::kFileNotFound;
        errText = std::string("Cannot open file: ") + std::strerror(errno);
        return false;
    }
    int w = 0, h = 0, comp = 0;
    // Reads only as far as the header that holds the size.
    const int ok = stbi_info_from_file(f, &w, &h, &comp);
    std::fclose(f);
    // A zero or negative dimension fails like an unreadable header; stb's reason, when it has one,
    // is added in parentheses.
    if (!ok || w <= 0 || h <= 0) {
        errNumber = 481;  // invalid picture
        const char* why = stbi_failure_reason();
        errText = std::string("Invalid picture") + (why ? std::string(" (") + why + ")" : std::string());
        return false;
    }
    size.width = w;
    size.height = h;
    return true;
}

}  // namespace modFileAnalysis
