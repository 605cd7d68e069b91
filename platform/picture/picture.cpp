#include "platform/picture/picture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace picture {

namespace {

// Larger pictures than this no reader lays out; they are refused as before.
constexpr long kMaxSide = 1L << 24;
// More pixels than this (8192 x 8192, a 64-megapixel photograph) no page or
// document shows at its size, and a reader holds every pixel decoded to show
// a picture; checking a PNG inflates up to its size's data (at most 8 bytes
// a pixel), so the bound also bounds the check.
constexpr unsigned long long kMaxPixels = 1ull << 26;

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
unsigned Be16(const unsigned char* p) {
    return (unsigned{p[0]} << 8) | p[1];
}
unsigned Le16(const unsigned char* p) {
    return unsigned{p[0]} | (unsigned{p[1]} << 8);
}
std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

bool Fail(std::string& why, const char* what) {
    why = what;
    return false;
}

bool SideOk(long v) {
    return v > 0 && v <= kMaxSide;
}

// A size a reader shows: both sides, and not more pixels than kMaxPixels.
bool SizeOk(long w, long h, std::string& why) {
    if (!SideOk(w) || !SideOk(h)) return Fail(why, "no size");
    if (static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) > kMaxPixels)
        return Fail(why, "more pixels than a page shows");
    return true;
}

// A PNG's pixel data, inflated only to count it, and no further than
// `want`: what follows is not read, as a reader reads no more rows than the
// picture has.
struct Inflated {
    z_stream z{};
    bool open = false, end = false, bad = false;
    std::uint64_t size = 0, want = 0;
    Inflated() { open = inflateInit(&z) == Z_OK; }
    ~Inflated() {
        if (open) inflateEnd(&z);
    }
    Inflated(const Inflated&) = delete;
    Inflated& operator=(const Inflated&) = delete;
    bool Add(const unsigned char* data, std::uint32_t len) {
        if (!open || bad) return false;
        if (end || size >= want) return true;  // what follows is ignored, as readers ignore it
        z.next_in = const_cast<unsigned char*>(data);
        z.avail_in = len;
        unsigned char out[1 << 15];
        while (z.avail_in > 0 && !end && size < want) {
            const uInt room = static_cast<uInt>(std::min<std::uint64_t>(sizeof out, want - size));
            z.next_out = out;
            z.avail_out = room;
            const int rc = inflate(&z, Z_NO_FLUSH);
            size += room - z.avail_out;
            // The inflater may look past the last row before it stops.
            if (size >= want) return true;
            if (rc == Z_STREAM_END)
                end = true;
            else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0))
                bad = true;
            if (bad) return false;
        }
        return true;
    }
};

// The bytes of a PNG's filtered rows: a filter byte and the row's bytes,
// for the whole picture or for each of the seven passes of an interlaced one.
std::uint64_t PngDataSize(long w, long h, int bitsPerPixel, bool interlaced) {
    auto rows = [&](std::uint64_t pw, std::uint64_t ph) -> std::uint64_t {
        if (pw == 0 || ph == 0) return 0;
        return ph * (1 + (pw * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8);
    };
    const auto W = static_cast<std::uint64_t>(w), H = static_cast<std::uint64_t>(h);
    if (!interlaced) return rows(W, H);
    static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& p : kPass) {
        const std::uint64_t pw = W > static_cast<std::uint64_t>(p[0]) ? (W - p[0] + p[2] - 1) / p[2] : 0;
        const std::uint64_t ph = H > static_cast<std::uint64_t>(p[1]) ? (H - p[1] + p[3] - 1) / p[3] : 0;
        total += rows(pw, ph);
    }
    return total;
}

// Chunks up to IEND, each within the file and with its checksum right.
bool CheckPng(const unsigned char* b, std::size_t n, Header& h, std::string& why) {
    std::size_t pos = 8;
    bool first = true, palette = false, data = false;
    int colourType = 0, depth = 8;
    bool interlaced = false;
    Inflated pixels;
    while (true) {
        if (n - pos < 12) return Fail(why, "cut short");
        const std::uint32_t len = Be32(b + pos);
        if (len > 0x7FFFFFFFu || n - pos - 12 < len) return Fail(why, "cut short");
        const unsigned char* type = b + pos + 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(len + 4));
        if (crc != Be32(b + pos + 8 + len)) return Fail(why, "a block's checksum is wrong");
        const bool ihdr = std::memcmp(type, "IHDR", 4) == 0;
        if (first != ihdr) return Fail(why, "no header block first");
        if (ihdr) {
            if (len != 13) return Fail(why, "a header of the wrong length");
            const unsigned char* d = type + 4;
            h.width = static_cast<long>(Be32(d));
            h.height = static_cast<long>(Be32(d + 4));
            colourType = d[9];
            depth = d[8];
            interlaced = d[12] != 0;
            const bool depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            if (!depthOk ||
                (colourType != 0 && colourType != 2 && colourType != 3 && colourType != 4 && colourType != 6))
                return Fail(why, "an unknown pixel format");
            // The size first: the data is inflated only as far as it needs.
            if (!SizeOk(h.width, h.height, why)) return false;
            const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
            pixels.want = PngDataSize(h.width, h.height, channels * depth, interlaced);
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            palette = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (colourType == 3 && !palette) return Fail(why, "no palette before the pixels");
            data = true;
            if (!pixels.Add(type + 4, len)) return Fail(why, "broken picture data");
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (!data) return Fail(why, "no pixels");
            if (pixels.size < pixels.want) return Fail(why, "less picture data than its size needs");
            return true;
        }
        first = false;
        pos += 12 + len;
    }
}

// Segments up to the end marker: a frame header, a scan, and the scan's
// coded data up to the next marker. A Huffman code is a bit at least, so the
// first scan, which codes every block, holds a bit at least for each unit of
// blocks it codes (arithmetic coding may code blocks in less).
bool CheckJpeg(const unsigned char* b, std::size_t n, Header& h, std::string& why) {
    std::size_t pos = 2;
    bool frame = false, scan = false, arithmetic = false;
    unsigned hMax = 1, vMax = 1;
    while (true) {
        if (pos >= n || b[pos] != 0xFF) return Fail(why, "cut short or a broken segment");
        while (pos < n && b[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= n) return Fail(why, "cut short");
        const unsigned marker = b[pos++];
        if (marker == 0xD9) {
            if (!frame || !scan) return Fail(why, "no frame or no scan");
            return true;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD8 || marker == 0x00) return Fail(why, "a broken segment");
        if (n - pos < 2) return Fail(why, "cut short");
        const std::size_t len = Be16(b + pos);
        if (len < 2 || n - pos < len) return Fail(why, "cut short");
        const unsigned char* d = b + pos + 2;
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (len < 8 || frame) return Fail(why, "a broken frame header");
            h.height = static_cast<long>(Be16(d + 1));
            h.width = static_cast<long>(Be16(d + 3));
            const unsigned components = d[5];
            if (components < 1 || components > 4 || len != 8 + 3 * components)
                return Fail(why, "a broken frame header");
            for (unsigned c = 0; c < components; ++c) {
                hMax = std::max(hMax, unsigned{d[7 + 3 * c]} >> 4);
                vMax = std::max(vMax, unsigned{d[7 + 3 * c]} & 15u);
            }
            arithmetic = (marker & 0x08) != 0;
            frame = true;
        }
        pos += len;
        if (marker != 0xDA) continue;
        if (!frame) return Fail(why, "a scan before the frame header");
        const bool firstScan = !scan;
        const std::size_t dataStart = pos;
        scan = true;
        // The coded data: a 0xFF in it is followed by 0 or a restart marker.
        while (true) {
            const void* ff = pos < n ? std::memchr(b + pos, 0xFF, n - pos) : nullptr;
            if (!ff) return Fail(why, "cut short");
            pos = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - b);
            if (pos + 1 >= n) return Fail(why, "cut short");
            const unsigned next = b[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos += 2;
                continue;
            }
            if (next == 0xFF) {
                ++pos;
                continue;
            }
            break;  // the next segment's marker
        }
        if (firstScan && !arithmetic && h.width > 0 && h.height > 0) {
            const std::uint64_t units = (static_cast<std::uint64_t>(h.width) + 8 * hMax - 1) / (8 * hMax) *
                                        ((static_cast<std::uint64_t>(h.height) + 8 * vMax - 1) / (8 * vMax));
            if (static_cast<std::uint64_t>(pos - dataStart) * 8 < units)
                return Fail(why, "less picture data than its size needs");
        }
    }
}

// Sub-blocks up to their terminator; false when the file ends first.
bool SkipSubBlocks(const unsigned char* b, std::size_t n, std::size_t& pos) {
    while (true) {
        if (pos >= n) return false;
        const std::size_t len = b[pos++];
        if (len == 0) return true;
        if (n - pos < len) return false;
        pos += len;
    }
}

// The pixels the LZW data of a GIF image decodes to, counted without keeping
// them (each code's string only by its length), up to `want`; -1 for data
// no decoder reads. The data lies in sub-blocks from `pos`.
long long GifPixels(const unsigned char* b, std::size_t n, std::size_t pos, unsigned minCodeSize,
                    unsigned long long want) {
    const unsigned clear = 1u << minCodeSize, eoi = clear + 1;
    std::vector<std::uint32_t> length(4096, 1);
    unsigned next = clear + 2, codeSize = minCodeSize + 1;
    long prev = -1;
    unsigned long long pixels = 0;
    std::uint32_t bits = 0;
    unsigned nBits = 0;
    std::size_t block = 0;  // bytes left in the sub-block
    while (pixels < want) {
        while (nBits < codeSize) {
            if (block == 0) {
                if (pos >= n || b[pos] == 0) return static_cast<long long>(pixels);  // the data ends
                block = b[pos++];
                if (n - pos < block) return static_cast<long long>(pixels);
            }
            bits |= std::uint32_t{b[pos++]} << nBits;
            nBits += 8;
            --block;
        }
        const unsigned code = bits & ((1u << codeSize) - 1);
        bits >>= codeSize;
        nBits -= codeSize;
        if (code == clear) {
            next = clear + 2;
            codeSize = minCodeSize + 1;
            prev = -1;
            continue;
        }
        if (code == eoi) break;
        if (prev < 0) {
            if (code >= clear) return -1;
            pixels += 1;
        } else {
            if (code > next || (code == next && next >= 4096)) return -1;
            const std::uint32_t len = code < next ? length[code] : length[prev] + 1;
            pixels += len;
            if (next < 4096) {
                length[next++] = length[prev] + 1;
                if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
            }
        }
        prev = static_cast<long>(code);
    }
    return static_cast<long long>(pixels);
}

// Blocks up to the trailer; a file that ends right after a whole picture
// without its trailer is taken, as readers take it. The first image's data
// must fill it.
bool CheckGif(const unsigned char* b, std::size_t n, Header& h, std::string& why) {
    if (n < 13) return Fail(why, "cut short");
    h.width = static_cast<long>(Le16(b + 6));
    h.height = static_cast<long>(Le16(b + 8));
    std::size_t pos = 13;
    if (b[10] & 0x80) pos += 3u * (2u << (b[10] & 7));
    int images = 0;
    while (true) {
        if (pos > n) return Fail(why, "cut short");
        if (pos == n) return images > 0 ? true : Fail(why, "cut short");
        const unsigned char block = b[pos++];
        if (block == 0x3B) return images > 0 ? true : Fail(why, "no picture");
        if (block == 0x21) {
            if (pos >= n) return Fail(why, "cut short");
            ++pos;  // the extension's label
            if (!SkipSubBlocks(b, n, pos)) return Fail(why, "cut short");
        } else if (block == 0x2C) {
            if (n - pos < 9) return Fail(why, "cut short");
            const long w = static_cast<long>(Le16(b + pos + 4)), ht = static_cast<long>(Le16(b + pos + 6));
            const unsigned flags = b[pos + 8];
            pos += 9;
            if (flags & 0x80) pos += 3u * (2u << (flags & 7));
            if (pos >= n) return Fail(why, "cut short");
            const unsigned codeSize = b[pos++];
            if (codeSize < 1 || codeSize > 11) return Fail(why, "broken picture data");
            if (images == 0) {
                const unsigned long long want =
                    static_cast<unsigned long long>(w) * static_cast<unsigned long long>(ht);
                const long long got = codeSize <= 8 ? GifPixels(b, n, pos, codeSize, want) : -1;
                if (got < 0) return Fail(why, "broken picture data");
                if (want == 0 || static_cast<unsigned long long>(got) < want)
                    return Fail(why, "less picture data than its size needs");
            }
            if (!SkipSubBlocks(b, n, pos)) return Fail(why, "cut short");
            if (images++ == 0 && (h.width == 0 || h.height == 0)) {
                h.width = w;
                h.height = ht;
            }
        } else {
            return Fail(why, "an unknown block");
        }
    }
}

// The header, and the pixel rows it promises within the file.
bool CheckBmp(const unsigned char* b, std::size_t n, Header& h, std::string& why) {
    if (n < 26) return Fail(why, "cut short");
    const std::uint64_t offBits = Le32(b + 10);
    const std::uint32_t dib = Le32(b + 14);
    unsigned planes = 0, bpp = 0;
    std::uint32_t compression = 0;
    long long height = 0;
    if (dib == 12) {
        h.width = static_cast<long>(Le16(b + 18));
        height = Le16(b + 20);
        planes = Le16(b + 22);
        bpp = Le16(b + 24);
    } else if (dib >= 40 && dib <= 124) {
        if (n < 14 + 40) return Fail(why, "cut short");
        h.width = static_cast<long>(static_cast<std::int32_t>(Le32(b + 18)));
        height = static_cast<std::int32_t>(Le32(b + 22));
        planes = Le16(b + 26);
        bpp = Le16(b + 28);
        compression = Le32(b + 30);
    } else {
        return Fail(why, "an unknown header");
    }
    if (height < 0) height = -height;
    h.height = static_cast<long>(height > kMaxSide ? kMaxSide + 1 : height);
    if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return Fail(why, "an unknown pixel format");
    if (!SideOk(h.width) || !SideOk(h.height)) return Fail(why, "no size");
    if (offBits < 14 + dib || offBits > n) return Fail(why, "cut short");
    if (compression == 1 || compression == 2) return offBits < n ? true : Fail(why, "cut short");
    if (compression != 0 && compression != 3 && compression != 6) return Fail(why, "an unknown compression");
    const std::uint64_t rowBits = static_cast<std::uint64_t>(h.width) * bpp;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    // Some writers leave out the padding of the last row.
    const std::uint64_t need =
        offBits + stride * static_cast<std::uint64_t>(h.height - 1) + (rowBits + 7) / 8;
    return need <= n ? true : Fail(why, "cut short");
}

}  // namespace

bool Check(std::string_view bytes, Header& h, std::string& why) {
    h = Header{};
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    auto starts = [&](const char* magic, std::size_t len) {
        return n >= len && std::memcmp(b, magic, len) == 0;
    };
    bool ok = false;
    if (starts("\x89PNG\r\n\x1a\n", 8)) {
        h.ext = "png";
        ok = CheckPng(b, n, h, why);
    } else if (starts("\xFF\xD8\xFF", 3)) {
        h.ext = "jpeg";
        ok = CheckJpeg(b, n, h, why);
    } else if (starts("GIF87a", 6) || starts("GIF89a", 6)) {
        h.ext = "gif";
        ok = CheckGif(b, n, h, why);
    } else if (starts("BM", 2)) {
        h.ext = "bmp";
        ok = CheckBmp(b, n, h, why);
    } else {
        return Fail(why, "an unknown format");
    }
    return ok && SizeOk(h.width, h.height, why);
}

}  // namespace picture
