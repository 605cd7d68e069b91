#pragma once
// A picture file's format and pixel size, and whether it is whole, from its
// header and the structure of its blocks, without keeping its pixels. A
// reader shows a damaged picture as a hole, and a header whose size its data
// cannot fill as a picture that is mostly empty (or as none), so only whole
// ones are shown, copied or embedded.
#include <string>
#include <string_view>

namespace picture {

struct Header {
    std::string ext;  // "png", "jpeg", "gif", "bmp"
    long width = 0, height = 0;
};

// True for a whole PNG, JPEG, GIF or BMP picture: its header gives a size
// of at most 2^26 pixels (8192 x 8192), every block its structure names
// lies within the file (PNG: every chunk's checksum; JPEG: the segments up
// to the end marker; GIF: the blocks up to the trailer; BMP: the pixel rows
// its header promises), and its data can fill that size (PNG: the inflated
// rows, inflated no further than the size needs; GIF: the decoded pixels of
// its first image; JPEG: a coded bit at least for each block of its first
// scan). The work is bounded by the file's size and that pixel bound. `why`
// says what is wrong otherwise.
bool Check(std::string_view bytes, Header& header, std::string& why);

}  // namespace picture
