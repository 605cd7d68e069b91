#include "platform/word/package/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/core/error.h"
#include "platform/core/systemerror.h"
#include "platform/word/wordxml.h"

namespace word::detail {

namespace {

const char* const kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

const char* const kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string ContentTypes() {
    return std::string(kXmlDecl) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
           "<Default Extension=\"gif\" ContentType=\"image/gif\"/>"
           "<Default Extension=\"bmp\" ContentType=\"image/bmp\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
           "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
           "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
           "vnd.openxmlformats-package.core-properties+xml\"/>"
           "</Types>";
}

std::string PackageRels() {
    return std::string(kXmlDecl) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/officeDocument\" Target=\"word/document.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
           "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
           "</Relationships>";
}

std::string DocumentRels(const std::vector<MediaPart>& media) {
    std::string x = std::string(kXmlDecl) +
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                    "2006/relationships/styles\" Target=\"styles.xml\"/>"
                    "<Relationship Id=\"rIdSettings\" Type=\"http://schemas.openxmlformats.org/"
                    "officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
                    "<Relationship Id=\"rIdFooter\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                    "2006/relationships/footer\" Target=\"footer1.xml\"/>";
    for (std::size_t i = 0; i < media.size(); ++i)
        x += "<Relationship Id=\"rIdImg" + std::to_string(i + 1) +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
             "Target=\"media/" +
             media[i].name + "\"/>";
    x += "</Relationships>";
    return x;
}

std::string ParagraphStyle(const char* id, const char* name, const std::string& pPr, const std::string& rPr,
                           bool primary = true) {
    std::string s = std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:name w:val=\"" +
                    name + "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>";
    if (primary) s += "<w:qFormat/>";
    s += "<w:pPr>" + pPr + "</w:pPr><w:rPr>" + rPr + "</w:rPr></w:style>";
    return s;
}

std::string Styles() {
    const std::string rightTab = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" +
                                 std::to_string(kTextWidth) + "\"/></w:tabs>";
    // The index's entries end at the edge of their column of two.
    const std::string indexTab = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" +
                                 std::to_string((kTextWidth - kColumnGap) / 2) + "\"/></w:tabs>";
    std::string s =
        std::string(kXmlDecl) + "<w:styles" + kNamespaces + ">" +
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" "
        "w:eastAsia=\"Arial\" "
        "w:cs=\"Arial\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-US\"/></w:rPr>"
        "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"120\" w:line=\"264\" w:lineRule=\"auto\"/>"
        "</w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "<w:qFormat/></w:style>" +
        ParagraphStyle(
            "Heading1", "heading 1",
            "<w:keepNext/><w:keepLines/><w:spacing w:before=\"360\" w:after=\"120\"/>"
            "<w:outlineLvl w:val=\"0\"/>",
            "<w:b/><w:bCs/><w:color w:val=\"1F3864\"/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/>") +
        ParagraphStyle(
            "Heading2", "heading 2",
            "<w:keepNext/><w:keepLines/><w:spacing w:before=\"240\" w:after=\"80\"/>"
            "<w:outlineLvl w:val=\"1\"/>",
            "<w:b/><w:bCs/><w:color w:val=\"2F5496\"/><w:sz w:val=\"26\"/><w:szCs w:val=\"26\"/>") +
        ParagraphStyle("Heading3", "heading 3",
                       "<w:keepNext/><w:keepLines/><w:spacing w:before=\"200\" w:after=\"60\"/>"
                       "<w:outlineLvl w:val=\"2\"/>",
                       "<w:b/><w:bCs/><w:i/><w:iCs/><w:color w:val=\"2F5496\"/><w:sz w:val=\"23\"/>"
                       "<w:szCs w:val=\"23\"/>") +
        ParagraphStyle("TOC1", "toc 1", rightTab + "<w:spacing w:before=\"120\" w:after=\"60\"/>",
                       "<w:b/><w:bCs/>", false) +
        ParagraphStyle("TOC2", "toc 2", rightTab + "<w:spacing w:after=\"40\"/><w:ind w:left=\"220\"/>", "",
                       false) +
        ParagraphStyle("TOC3", "toc 3", rightTab + "<w:spacing w:after=\"40\"/><w:ind w:left=\"440\"/>",
                       "<w:i/><w:iCs/>", false) +
        ParagraphStyle("Index1", "index 1", indexTab + "<w:spacing w:after=\"0\"/>", "", false) +
        ParagraphStyle("IndexHeading", "index heading",
                       "<w:keepNext/><w:spacing w:before=\"120\" w:after=\"60\"/>",
                       "<w:b/><w:bCs/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>", false) +
        "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/><w:basedOn "
        "w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/><w:spacing w:after=\"0\"/></w:pPr><w:rPr>"
        "<w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name "
        "w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/><w:basedOn "
        "w:val=\"DefaultParagraphFont\"/><w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr>"
        "</w:style>"
        "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
        "<w:semiHidden/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" "
        "w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right "
        "w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:basedOn "
        "w:val=\"TableNormal\"/><w:pPr><w:spacing w:before=\"40\" w:after=\"40\" w:line=\"240\" "
        "w:lineRule=\"auto\"/></w:pPr><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" "
        "w:space=\"0\" w:color=\"8EAADB\"/><w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
        "w:color=\"8EAADB\"/>"
        "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"8EAADB\"/><w:right w:val=\"single\" "
        "w:sz=\"4\" w:space=\"0\" w:color=\"8EAADB\"/><w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
        "w:color=\"8EAADB\"/><w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"8EAADB\"/>"
        "</w:tblBorders></w:tblPr></w:style>"
        "</w:styles>";
    return s;
}

std::string Settings() {
    return std::string(kXmlDecl) + "<w:settings" + kNamespaces +
           "><w:updateFields w:val=\"true\"/><w:defaultTabStop w:val=\"720\"/>"
           "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat><w:compatSetting "
           "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/>"
           "</w:compat></w:settings>";
}

std::string Footer() {
    std::string x =
        std::string(kXmlDecl) + "<w:ftr" + kNamespaces + "><w:p><w:pPr><w:pStyle w:val=\"Footer\"/></w:pPr>";
    AppendFieldBegin(x, "PAGE");
    AppendFieldSeparate(x);
    x += "<w:r><w:t>1</w:t></w:r>";
    AppendFieldEnd(x);
    x += "</w:p></w:ftr>";
    return x;
}

std::string CoreProperties(const std::string& title) {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::string(kXmlDecl) +
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
           "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:dcterms=\"http://purl.org/dc/"
           "terms/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>" +
           XmlText(title) +
           "</dc:title><dc:creator>Zorvik Quillmark</dc:creator>"
           "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
           stamp +
           "</dcterms:created>"
           "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" +
           stamp +
           "</dcterms:modified>"
           "</cp:coreProperties>";
}

// A zip source that reads its pieces one after the other.
struct Concat {
    std::vector<Segment> segments;
    std::uint64_t total = 0;
    // Set for deflated data: the text's length and CRC.
    bool bDeflated = false;
    std::uint64_t textSize = 0;
    std::uint32_t crc = 0;
    std::size_t index = 0;
    std::uint64_t pos = 0;  // within the current segment
    int fd = -1;
    std::string fdPath;
    zip_error_t error;

    ~Concat() {
        if (fd >= 0) ::close(fd);
        zip_error_fini(&error);
    }

    zip_int64_t Read(char* out, zip_uint64_t len) {
        zip_uint64_t done = 0;
        while (done < len && index < segments.size()) {
            const Segment& s = segments[index];
            const std::uint64_t size = s.path.empty() ? s.text.size() : s.length;
            if (pos >= size) {
                ++index;
                pos = 0;
                continue;
            }
            const std::uint64_t n = std::min<std::uint64_t>(len - done, size - pos);
            if (s.path.empty()) {
                std::memcpy(out + done, s.text.data() + pos, n);
                done += n;
                pos += n;
                continue;
            }
            if (fd < 0 || fdPath != s.path) {
                if (fd >= 0) ::close(fd);
                fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
                fdPath = s.path;
                if (fd < 0) {
                    zip_error_set(&error, ZIP_ER_OPEN, errno);
                    return -1;
                }
            }
            const ssize_t got = ::pread(fd, out + done, n, static_cast<off_t>(s.offset + pos));
            if (got <= 0) {
                zip_error_set(&error, ZIP_ER_READ, got < 0 ? errno : EIO);
                return -1;
            }
            done += static_cast<zip_uint64_t>(got);
            pos += static_cast<std::uint64_t>(got);
        }
        return static_cast<zip_int64_t>(done);
    }
};

zip_int64_t ConcatCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* c = static_cast<Concat*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            c->index = 0;
            c->pos = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return c->Read(static_cast<char*>(data), len);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->mtime = std::time(nullptr);
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            if (c->bDeflated) {
                st->size = c->textSize;
                st->comp_size = c->total;
                st->comp_method = ZIP_CM_DEFLATE;
                st->crc = c->crc;
                st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            } else {
                st->size = c->total;
            }
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&c->error, data, len);
        case ZIP_SOURCE_FREE:
            delete c;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&c->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// The zip library's words for a failure, the system's own among them.
std::string ZipReason(zip_error_t* ze) {
    return zip_error_strerror(ze);
}

// The error number of a failure the zip library tells: a write that every
// later one would meet too (a full disk, the file-size limit, a read-only
// folder, an I/O error) by zv::StoppingWriteNumber.
long ZipErrorNumber(zip_error_t* ze) {
    const long stopped =
        zip_error_system_type(ze) == ZIP_ET_SYS ? zv::StoppingWriteNumber(zip_error_code_system(ze)) : 0;
    return stopped ? stopped : zv::err::kPathFileAccessError;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path,
                       long number = zv::err::kPathFileAccessError) {
    throw zv::Error(number, "Path/File access error: " + what + " " + path);
}

class Archive {
public:
    // A new archive in place of `path`: the file on disk stays as it was
    // until Close, which writes a temporary file beside it and renames it
    // over it.
    explicit Archive(const std::string& path) : path_(path) {
        int err = 0;
        za_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!za_) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const std::string why = ZipReason(&ze);
            const long number = ZipErrorNumber(&ze);
            zip_error_fini(&ze);
            Fail("cannot create (" + why + ")", path, number);
        }
    }
    ~Archive() {
        if (za_) zip_discard(za_);
    }
    void AddText(const char* name, std::string text) {
        std::vector<Segment> segs{Segment::Text(std::move(text))};
        Add(name, std::move(segs), true);
    }
    // A part deflated already: its pieces are copied as they are.
    void AddDeflated(const char* name, const DeflatedPart& part) {
        auto* c = new Concat;
        c->bDeflated = true;
        c->textSize = part.size;
        c->crc = part.crc;
        c->segments = part.pieces;
        // A final empty block ends the stream.
        c->segments.push_back(Segment::Text(std::string("\x03\x00", 2)));
        Add(name, c, ZIP_CM_DEFLATE);
    }
    void Add(const char* name, std::vector<Segment> segments, bool compress) {
        auto* c = new Concat;
        c->segments = std::move(segments);
        Add(name, c, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
    }
    void Add(const char* name, Concat* c, zip_int32_t method) {
        zip_error_init(&c->error);
        for (const Segment& s : c->segments) c->total += s.path.empty() ? s.text.size() : s.length;
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* src = zip_source_function_create(ConcatCallback, c, &err);
        zip_error_fini(&err);
        if (!src) {
            delete c;
            Fail("cannot prepare", path_);
        }
        const zip_int64_t idx = zip_file_add(za_, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            Fail(std::string("cannot add ") + name + " to", path_);
        }
        // Pictures are compressed already.
        zip_set_file_compression(za_, static_cast<zip_uint64_t>(idx), method,
                                 method == ZIP_CM_DEFLATE ? 6 : 0);
    }
    void Close() {
        if (zip_close(za_) != 0) {
            const std::string why = ZipReason(zip_get_error(za_));
            Fail("cannot write (" + why + ")", path_, ZipErrorNumber(zip_get_error(za_)));
        }
        za_ = nullptr;
    }

private:
    std::string path_;
    zip_t* za_ = nullptr;
};

}  // namespace

std::string SectionProperties(int columns, bool continuous) {
    std::string s = "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>";
    if (continuous) s += "<w:type w:val=\"continuous\"/>";
    s += "<w:pgSz w:w=\"" + std::to_string(kPageWidth) + "\" w:h=\"" + std::to_string(kPageHeight) +
         "\"/><w:pgMar w:top=\"" + std::to_string(kMargin) + "\" w:right=\"" + std::to_string(kMargin) +
         "\" w:bottom=\"" + std::to_string(kMargin) + "\" w:left=\"" + std::to_string(kMargin) +
         "\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";
    const std::string space = std::to_string(kColumnGap);
    s += columns > 1 ? "<w:cols w:num=\"" + std::to_string(columns) + "\" w:space=\"" + space + "\"/>"
                     : "<w:cols w:space=\"" + space + "\"/>";
    // The title page shows no page number.
    if (!continuous) s += "<w:titlePg/>";
    return s;
}

std::string DocumentHead() {
    return std::string(kXmlDecl) + "<w:document" + kNamespaces + "><w:body>";
}

std::string DocumentTail(int columns, bool continuous) {
    return "<w:sectPr>" + SectionProperties(columns, continuous) + "</w:sectPr></w:body></w:document>";
}

void DeflatedPart::Add(Segment piece, std::uint64_t pieceSize, std::uint32_t pieceCrc) {
    const std::uint64_t bytes = piece.path.empty() ? piece.text.size() : piece.length;
    if (bytes == 0) return;
    crc = pieces.empty()
              ? pieceCrc
              : static_cast<std::uint32_t>(crc32_combine(crc, pieceCrc, static_cast<z_off_t>(pieceSize)));
    size += pieceSize;
    length += bytes;
    pieces.push_back(std::move(piece));
}

void DeflatedPart::AddText(std::string_view text) {
    if (text.empty()) return;
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw zv::Error(zv::err::kOutOfMemory, "Out of memory");
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    const auto textCrc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    Add(Segment::Text(std::move(out)), text.size(), textCrc);
}

void WritePackage(const std::string& path, const PackageParts& parts) {
    // The package goes to a work file beside the document first (the zip
    // library writes it through a temporary file of its own) and is flushed
    // to disk there: only a whole package on disk replaces the document, so
    // a failed write or flush leaves the last one in place.
    const size_t slash = path.rfind('/');
    const std::string work = path.substr(0, slash + 1) + ".zvdoc-save-" + path.substr(slash + 1);
    struct Removed {
        const std::string& file;
        bool keep = false;
        ~Removed() {
            if (!keep) ::unlink(file.c_str());
        }
    } removed{work};
    {
        Archive zip(work);
        zip.AddText("[Content_Types].xml", ContentTypes());
        zip.AddText("_rels/.rels", PackageRels());
        zip.AddText("word/styles.xml", Styles());
        zip.AddText("word/settings.xml", Settings());
        zip.AddText("word/footer1.xml", Footer());
        zip.AddDeflated("word/document.xml", parts.document);
        zip.AddText("word/_rels/document.xml.rels", DocumentRels(parts.media));
        zip.AddText("docProps/core.xml", CoreProperties(parts.title));
        for (const MediaPart& m : parts.media) zip.Add(("word/media/" + m.name).c_str(), {m.data}, false);
        zip.Close();
    }
    if (parts.bFlush) {
        const int fd = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const int err = errno;
            if (fd >= 0) ::close(fd);
            const long stopped = zv::StoppingWriteNumber(err);
            Fail(std::string("cannot flush (") + zv::SystemErrorText(err) + ")", path,
                 stopped ? stopped : zv::err::kPathFileAccessError);
        }
        ::close(fd);
    }
    if (::rename(work.c_str(), path.c_str()) != 0) {
        const int err = errno;
        const long stopped = zv::StoppingWriteNumber(err);
        Fail(std::string("cannot replace (") + zv::SystemErrorText(err) + ")", path,
             stopped ? stopped : zv::err::kPathFileAccessError);
    }
    removed.keep = true;
}

}  // namespace word::detail
