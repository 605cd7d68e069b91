#pragma once
// Inside platform/word: a picture file's format and pixel size, and whether
// it is whole, from its header and the structure of its blocks, without
// decoding its pixels. A reader shows a damaged picture as a hole, so only
// whole ones are embedded.
#include <string>
#include <string_view>

namespace word::detail {

struct PictureHeader {
    std::string ext;  // "png", "jpeg", "gif", "bmp"
    long width = 0, height = 0;
};

// True for a whole PNG, JPEG, GIF or BMP picture: its header gives a size,
// and every block its structure names lies within the file (PNG: every
// chunk's checksum; JPEG: the segments up to the end marker; GIF: the
// blocks up to the trailer; BMP: the pixel rows its header promises).
// `why` says what is wrong otherwise.
bool CheckPicture(std::string_view bytes, PictureHeader& header, std::string& why);

}  // namespace word::detail
