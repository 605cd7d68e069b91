#pragma once
// Inside platform/word: the package (zip) of a .docx and its fixed parts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace word::detail {

// A piece of a part: text in memory or a stretch of a file.
struct Segment {
    std::string text;
    std::string path;
    std::uint64_t offset = 0, length = 0;
    static Segment Text(std::string t) { return Segment{std::move(t), {}, 0, 0}; }
    static Segment File(std::string p, std::uint64_t off, std::uint64_t len) {
        return Segment{{}, std::move(p), off, len};
    }
};

struct MediaPart {
    std::string name;  // "image1.png"
    Segment data;
};

// A part its writer has deflated already: pieces of raw deflate blocks,
// each ending on a byte boundary and referring back into no other piece, and
// the length and CRC-32 of the text they hold together.
struct DeflatedPart {
    std::vector<Segment> pieces;
    std::uint64_t size = 0, length = 0;  // of the text, of the pieces
    std::uint32_t crc = 0;
    // Adds a piece of `size` bytes of text with that CRC.
    void Add(Segment piece, std::uint64_t size, std::uint32_t crc);
    // Adds text, deflated here.
    void AddText(std::string_view text);
};

struct PackageParts {
    std::string title;
    bool bFlush = true;            // on disk before the save returns
    DeflatedPart document;         // word/document.xml
    std::vector<MediaPart> media;  // word/media/*
};

// The start of document.xml up to the body's first element, and its end from
// the last section's properties on.
std::string DocumentHead();
std::string DocumentTail(int columns, bool continuous);
// The content of a w:sectPr: page, margins, footer, columns.
std::string SectionProperties(int columns, bool continuous);

// Writes the package to a work file beside `path` (".zvdoc-save-" and its
// name), flushes it to disk (when `bFlush`) and renames it over `path`.
// Throws zv::Error on any failure (75, or zv::StoppingWriteNumber's number
// of a write every later one would meet too), leaving `path` as it was and
// no work file.
void WritePackage(const std::string& path, const PackageParts& parts);

}  // namespace word::detail
