#pragma once
// The pixel size of an image read from its file's header (GIF, JPEG, PNG,
// BMP, and the other formats stb_image knows), without a window system.
#include <string>

namespace modFileAnalysis {

struct ImageSize {
    long width = 0, height = 0;
};

// True with the size; false with an error number and description.
bool ReadImageSize(const std::string& path, ImageSize& size, long& errNumber, std::string& errText);

}  // namespace modFileAnalysis
