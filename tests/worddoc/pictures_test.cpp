// Pictures in the document: whole ones of every format are embedded at their
// size; damaged ones (cut short, a changed byte, no pixel data) are refused,
// told from their headers and block structure (platform/picture's check).
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/picture/picture.h"
#include "platform/word/word.h"
#include "tests/support/testsupport.h"
#include "tests/worddoc/docxread.h"

namespace {

std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
std::string Be16(unsigned v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Le16(unsigned v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string Le32(std::uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

std::string Chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(static_cast<std::uint32_t>(crc));
}

// A PNG of w x h whose one data block holds `idat` (colour type 0: grey, 6:
// RGBA; 8 bits).
std::string PngOf(unsigned w, unsigned h, char colourType, const std::string& idat) {
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           Chunk("IHDR", Be32(w) + Be32(h) + "\x08" + colourType + std::string("\x00\x00\x00", 3)) +
           Chunk("IDAT", idat) + Chunk("IEND", "");
}

// The rows of a grey picture of w x h, deflated; with `flushOnly` the
// stream is left open after them, for more to follow.
std::string GreyRows(unsigned w, unsigned h, bool flushOnly = false) {
    std::string raw;
    for (unsigned y = 0; y < h; ++y) raw += std::string(1, '\0') + std::string(w, '\x80');
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    std::string out(deflateBound(&z, static_cast<uLong>(raw.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flushOnly ? Z_SYNC_FLUSH : Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A grey PNG of w x h, its rows deflated.
std::string Png(unsigned w, unsigned h) {
    return PngOf(w, h, '\x00', GreyRows(w, h));
}

// A grey baseline JPEG: every 8x8 block "no change, end of block".
std::string Jpeg(unsigned w, unsigned h) {
    std::string s("\xFF\xD8", 2);
    s += std::string("\xFF\xDB", 2) + Be16(67) + std::string(1, '\0') + std::string(64, '\x01');
    s += std::string("\xFF\xC0", 2) + Be16(11) + "\x08" + Be16(h) + Be16(w) + std::string("\x01\x01\x11\x00", 4);
    for (const char table : {'\x00', '\x10'})
        s += std::string("\xFF\xC4", 2) + Be16(20) + table + "\x01" + std::string(16, '\0');
    s += std::string("\xFF\xDA", 2) + Be16(8) + std::string("\x01\x01\x00\x00\x3F\x00", 6);
    const unsigned bits = ((w + 7) / 8) * ((h + 7) / 8) * 2;
    s += std::string(bits / 8, '\0');
    if (bits % 8) s += static_cast<char>(0xFF >> (bits % 8));
    return s + std::string("\xFF\xD9", 2);
}

std::string Bmp(unsigned w, unsigned h) {
    const std::uint32_t row = (w * 3 + 3) / 4 * 4, pixels = row * h;
    return "BM" + Le32(54 + pixels) + Le32(0) + Le32(54) + Le32(40) + Le32(w) + Le32(h) + Le16(1) + Le16(24) +
           Le32(0) + Le32(pixels) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) + std::string(pixels, '\x7f');
}

std::string Cut(const std::string& s, std::size_t drop) {
    return s.substr(0, s.size() - drop);
}
std::string Flip(std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x10);
    return s;
}

TEST(WordPictures, WholeOnesAreEmbeddedAtTheirSizeDamagedOnesAreRefused) {
    zvtest::TempDir dir;
    word::Document doc(dir.Path());
    word::Selection& sel = doc.Selection();
    struct Case {
        const char* name;
        std::string bytes;
        long width, height;  // 0: refused
    } cases[] = {
        {"whole.png", Png(30, 20), 30, 20},
        {"whole.jpg", Jpeg(41, 17), 41, 17},
        {"whole.gif", zvtest::WholeGif(12, 7), 12, 7},
        {"whole.bmp", Bmp(9, 5), 9, 5},
        {"png cut in its pixels.png", Cut(Png(30, 20), 20), 0, 0},
        {"png without its end.png", Cut(Png(30, 20), 12), 0, 0},
        {"png with a changed pixel byte.png", Flip(Png(30, 20), 33 + 8 + 10), 0, 0},
        {"png without pixel data.png",
         std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", Be32(4) + Be32(4) + std::string("\x08\0\0\0\0", 5)) +
             Chunk("IEND", ""),
         0, 0},
        {"jpeg cut in its scan.jpg", Cut(Jpeg(41, 17), 4), 0, 0},
        {"jpeg without a scan.jpg",
         std::string("\xFF\xD8\xFF\xC0", 4) + Be16(11) + "\x08" + Be16(4) + Be16(4) + std::string("\x01\x01\x11\0", 4) +
             std::string("\xFF\xD9", 2),
         0, 0},
        {"gif cut in its picture.gif", Cut(zvtest::WholeGif(12, 7), 4), 0, 0},
        {"gif with no picture.gif", "GIF89a" + Le16(4) + Le16(4) + std::string("\0\0\0;", 4), 0, 0},
        {"text called gif.gif", "GIF89a this is not a picture", 0, 0},
        {"bmp missing rows.bmp", Cut(Bmp(9, 5), 40), 0, 0},
        {"bmp of no width.bmp", Bmp(0, 5), 0, 0},
        {"empty.png", "", 0, 0},
    };
    long embedded = 0;
    for (const Case& c : cases) {
        const std::string file = dir.Write(c.name, c.bytes);
        if (c.width == 0) {
            EXPECT_FALSE(zvtest::AddPictureFile(sel, file)) << c.name << " was embedded";
            continue;
        }
        EXPECT_TRUE(zvtest::AddPictureFile(sel, file)) << c.name;
        sel.TypeParagraph();
        ++embedded;
    }
    const std::string path = dir.Path() + "pictures.docx";
    doc.SaveAs(path);
    const zvtest::XmlPart part(zvtest::ReadPart(path, "word/document.xml"));
    const auto cx = part.Strings("//wp:extent/@cx");
    const auto cy = part.Strings("//wp:extent/@cy");
    ASSERT_EQ(static_cast<long>(cx.size()), embedded);
    std::size_t i = 0;
    for (const Case& c : cases) {
        if (c.width == 0) continue;
        EXPECT_EQ(cx[i], std::to_string(c.width * 9525)) << c.name;
        EXPECT_EQ(cy[i], std::to_string(c.height * 9525)) << c.name;
        ++i;
    }
    const auto names = zvtest::PartNames(path);
    for (const char* media : {"word/media/image1.png", "word/media/image2.jpeg", "word/media/image3.gif",
                              "word/media/image4.bmp"})
        EXPECT_NE(std::find(names.begin(), names.end(), media), names.end()) << media;
}

// The check's work is bounded by the picture's size: a header of more pixels
// than a page shows is refused before any data is inflated (a PNG of
// 16384 x 16384 zeros inflates to a gigabyte from a megabyte), and a PNG's
// data is inflated only as far as its rows need, so what follows them is
// never read (here a block no inflater reads).
TEST(PictureCheck, WorkStopsAtWhatTheSizeNeeds) {
    const std::string rleBmpOfAHugeSize = "BM" + Le32(70) + Le32(0) + Le32(62) + Le32(40) + Le32(1u << 24) +
                                          Le32(1u << 24) + Le16(1) + Le16(8) + Le32(1) + std::string(28, '\0') +
                                          std::string("\x00\x01\x00\x01", 4);
    const struct {
        const char* name;
        std::string bytes;
        const char* why;  // "" for a whole picture
    } cases[] = {
        {"16384 x 16384 png", PngOf(16384, 16384, '\x06', GreyRows(64, 64)), "more pixels than a page shows"},
        {"8193 x 8192 png", PngOf(8193, 8192, '\x00', GreyRows(64, 64)), "more pixels than a page shows"},
        {"65535 x 65535 gif", "GIF89a" + Le16(65535) + Le16(65535) + zvtest::WholeGif(2, 2).substr(10),
         "more pixels than a page shows"},
        {"run-length bmp of 2^24 x 2^24", rleBmpOfAHugeSize, "more pixels than a page shows"},
        {"png with a broken block after its rows", PngOf(30, 20, '\x00', GreyRows(30, 20, true) + "\xFF\xFF\xFF"),
         ""},
        {"png with a broken block in its rows",
         PngOf(30, 20, '\x00', GreyRows(30, 10, true) + "\xFF\xFF\xFF"), "broken picture data"},
    };
    for (const auto& c : cases) {
        picture::Header header;
        std::string why;
        EXPECT_EQ(picture::Check(c.bytes, header, why), !*c.why) << c.name << ": " << why;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

}  // namespace
