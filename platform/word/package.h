#pragma once
// Inside platform/word: the package (zip) of a .docx and its fixed parts.
#include <cstdint>
#include <string>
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

struct PackageParts {
    std::string title;
    bool bCompress = true;          // deflate the XML parts (else stored)
    bool bFlush = true;             // on disk before the save returns
    std::vector<Segment> document;  // word/document.xml, in pieces
    std::vector<MediaPart> media;   // word/media/*
};

// The start of document.xml up to the body's first element, and its end from
// the last section's properties on.
std::string DocumentHead();
std::string DocumentTail(int columns, bool continuous);
// The content of a w:sectPr: page, margins, footer, columns.
std::string SectionProperties(int columns, bool continuous);

// What the last save left on disk: when the file is still that one, the next
// save replaces only the parts that change and adds the new pictures; the
// pictures already there are copied as they are, not read again.
struct PackageState {
    bool bValid = false;
    std::string path;
    unsigned long long inode = 0, size = 0;
    long long mtimeNs = 0;
    std::size_t mediaWritten = 0;
};

// Writes the package to a temporary file beside `path`, flushes it to disk
// and renames it over `path`. Throws zv::Error 75 on any failure, leaving
// `path` as it was.
void WritePackage(const std::string& path, const PackageParts& parts, PackageState& state);

}  // namespace word::detail
