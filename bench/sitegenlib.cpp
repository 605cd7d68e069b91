#include "bench/sitegenlib.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace zvbench {

namespace {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    std::uint32_t Next() {
        s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(s_ >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t s_;
};

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string Le16(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(long v) {
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>((v >> 16) & 0xFFFF));
}
std::string Be16(int v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string Be32(long v) {
    return Be16(static_cast<int>((v >> 16) & 0xFFFF)) + Be16(static_cast<int>(v & 0xFFFF));
}

// A whole GIF of horizontal bands in four colours, its pixels compressed
// with LZW as a reader expects them.
std::string BandedGif(int w, int h, int band) {
    std::string s = "GIF89a" + Le16(w) + Le16(h) + std::string("\x81\x00\x00", 3);
    s += std::string("\x1f\x38\x64\x8e\xaa\xdb\xf2\xc1\x4a\xff\xff\xff", 12);
    s += "," + Le16(0) + Le16(0) + Le16(w) + Le16(h) + std::string("\x00\x02", 2);
    const int kClear = 4, kEnd = 5;
    std::string data;
    std::uint32_t bits = 0;
    int nBits = 0, width = 3, next = kEnd + 1;
    auto emit = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << nBits;
        for (nBits += width; nBits >= 8; nBits -= 8, bits >>= 8) data += static_cast<char>(bits & 0xFF);
    };
    std::unordered_map<std::uint32_t, int> codes;
    emit(kClear);
    int prefix = -1;
    for (long i = 0; i < static_cast<long>(w) * h; ++i) {
        const int pixel = static_cast<int>((i / w / std::max(1, band)) % 4);
        if (prefix < 0) {
            prefix = pixel;
            continue;
        }
        const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | static_cast<std::uint32_t>(pixel);
        const auto it = codes.find(key);
        if (it != codes.end()) {
            prefix = it->second;
            continue;
        }
        emit(prefix);
        codes.emplace(key, next++);
        // The reader widens its codes one entry behind the writer.
        if (next - 1 == (1 << width) && width < 12) ++width;
        if (next == 4096) {
            emit(kClear);
            codes.clear();
            width = 3;
            next = kEnd + 1;
        }
        prefix = pixel;
    }
    emit(prefix);
    if (next == (1 << width) && width < 12) ++width;
    emit(kEnd);
    if (nBits > 0) data += static_cast<char>(bits & 0xFF);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        s += static_cast<char>(n);
        s.append(data, at, n);
    }
    s += std::string("\x00;", 2);
    return s;
}

std::string Png(int w, int h) {
    std::string ihdr = "IHDR" + Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + ihdr + Be32(0);
}

std::string Jpeg(int w, int h) {
    // A whole grey picture: one component, one quantisation table, a DC and
    // an AC table of one 1-bit code each, and a scan in which every 8x8 block
    // is "no change, end of block" (two 0 bits).
    std::string s("\xFF\xD8", 2);
    s += std::string("\xFF\xE0", 2) + Be16(16) +
         std::string("JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
    s += std::string("\xFF\xDB", 2) + Be16(67) + std::string(1, '\0') + std::string(64, '\x01');
    s += std::string("\xFF\xC0", 2) + Be16(11) + std::string("\x08", 1) + Be16(h) + Be16(w) +
         std::string("\x01\x01\x11\x00", 4);
    for (const char* table : {"\x00", "\x10"}) {
        s += std::string("\xFF\xC4", 2) + Be16(20) + std::string(table, 1) + std::string("\x01", 1) +
             std::string(15, '\0') + std::string(1, '\0');
    }
    s += std::string("\xFF\xDA", 2) + Be16(8) + std::string("\x01\x01\x00\x00\x3F\x00", 6);
    const long blocks = static_cast<long>((w + 7) / 8) * ((h + 7) / 8);
    const long bits = blocks * 2;
    s += std::string(static_cast<std::size_t>(bits / 8), '\0');
    if (bits % 8) s += static_cast<char>(0xFF >> (bits % 8));  // padded with 1 bits
    s += std::string("\xFF\xD9", 2);
    return s;
}

std::string Bmp(int w, int h) {
    const long row = ((w * 3 + 3) / 4) * 4;
    const long pixels = row * h;
    std::string s = "BM" + Le32(54 + pixels) + Le32(0) + Le32(54);
    s += Le32(40) + Le32(w) + Le32(h) + Le16(1) + Le16(24) + Le32(0) + Le32(pixels) + Le32(2835) +
         Le32(2835) + Le32(0) + Le32(0);
    s += std::string(static_cast<size_t>(pixels), '\x7f');
    return s;
}

const char* const kWords[] = {"alpha",  "report", "customer", "order",   "archive", "garden", "window",
                              "ticket", "river",  "summary",  "invoice", "table",   "planet", "quiet"};

std::string Words(Rng& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kWords[r.Below(14)];
    }
    return s;
}

// The elements of one text file, counted as they are written.
class Page {
public:
    Page(Rng& r, SiteCounts& c, const char* eol) : r_(r), c_(c), eol_(eol) {}

    void Line(const std::string& s) { text_ += s + eol_; }
    void Filler(int n) {
        for (int i = 0; i < n; ++i) Line("<p>" + Words(r_, 6 + r_.Below(8)) + "</p>");
    }
    void Include() {
        static const char* const forms[] = {
            "<!--#include file=\"%\"-->",       "<!-- #include file=\"%\" -->",
            "<!-- #include file =\"%\"-->",     "<!--#include virtual=\"/%\"-->",
            "<!-- #INCLUDE VIRTUAL=\"/%\" -->", "<!-- #include virtual =\"%\"-->"};
        std::string f = forms[r_.Below(6)];
        std::string path = std::string("inc/") + kWords[r_.Below(14)] + ".inc";
        f.replace(f.find('%'), 1, path);
        Line(f);
        ++c_.includes;
    }
    void Procedure(bool script) {
        const int nParams = r_.Below(4);
        std::vector<std::string> params;
        for (int i = 0; i < nParams; ++i)
            params.push_back((script || r_.Below(2) ? std::string("") : std::string("ByVal ")) + "p" +
                             std::to_string(i) + kWords[r_.Below(14)]);
        std::string name = std::string(script ? "calc" : (r_.Below(2) ? "Get" : "Show")) +
                           kWords[r_.Below(14)] + std::to_string(r_.Below(1000));
        ++c_.procedures;
        c_.params += nParams;
        if (script) {
            std::string decl = "function " + name + "(";
            for (int i = 0; i < nParams; ++i) decl += (i ? ", " : "") + params[i];
            Line(decl + ") {");
            Line("  return 1;");
            Line("}");
            return;
        }
        const bool isFunction = r_.Below(2);
        std::string decl = std::string(isFunction ? "Function " : "Sub ") + name + "(";
        if (nParams >= 2 && r_.Below(2)) {
            // A declaration continued over two lines.
            decl += params[0] + ", _";
            Line(decl);
            std::string rest;
            for (int i = 1; i < nParams; ++i) rest += (i > 1 ? ", " : "") + params[i];
            Line("\t\t" + rest + ")");
        } else {
            for (int i = 0; i < nParams; ++i) decl += (i ? ", " : "") + params[i];
            Line(decl + ")");
        }
        Line("  Dim x");
        Line(std::string(isFunction ? "End Function" : "End Sub"));
    }
    void Redirect() {
        if (r_.Below(2))
            Line("  Response.Redirect(\"" + std::string(kWords[r_.Below(14)]) + ".asp?id=\" & id)");
        else
            Line("  response.redirect \"" + std::string(kWords[r_.Below(14)]) + ".asp\"");
        ++c_.redirects;
    }
    void Form() {
        Line("<form name=\"f" + std::to_string(r_.Below(99)) + "\" action=\"" + kWords[r_.Below(14)] +
             ".asp?mode=" + std::to_string(r_.Below(9)) + "\" method=\"post\">");
        Line("<input type=\"text\" name=\"q\"></form>");
        ++c_.posts;
    }
    void Link() {
        switch (r_.Below(4)) {
            case 0:
                Line("<a href=\"javascript:calc" + std::string(kWords[r_.Below(14)]) + "()\">run</a>");
                ++c_.scriptLinks;
                break;
            case 1:
                Line("<A HREF=\"" + std::string(kWords[r_.Below(14)]) + ".asp?id=<%=id%>&x=1\">" +
                     Words(r_, 2) + "</A>");
                break;
            case 2:
                Line("<a class=\"nav\" href='" + std::string(kWords[r_.Below(14)]) + ".htm'>" + Words(r_, 1) +
                     "</a> <a name=\"mark\">here</a>");
                break;
            default:
                Line("<li><a href=\"" + std::string(kWords[r_.Below(14)]) + "/index.html\">" + Words(r_, 2) +
                     "</a></li>");
        }
        ++c_.hrefs;
    }
    const std::string& Text() const { return text_; }

private:
    Rng& r_;
    SiteCounts& c_;
    const char* eol_;
    std::string text_;
};

std::string ServerPage(Rng& r, SiteCounts& c, const char* eol, int links) {
    Page p(r, c, eol);
    p.Line("<%@ Language=VBScript %>");
    for (int i = r.Below(4); i > 0; --i) p.Include();
    p.Line("<%");
    for (int i = r.Below(4); i > 0; --i) p.Procedure(false);
    p.Line("If Request(\"id\") = \"\" Then");
    for (int i = r.Below(3); i > 0; --i) p.Redirect();
    p.Line("End If");
    p.Line("%>");
    p.Line("<html><head><title>" + Words(r, 3) + " caf\xC3\xA9</title></head><body>");
    p.Filler(3 + r.Below(10));
    for (int i = r.Below(3); i > 0; --i) p.Form();
    for (int i = links >= 0 ? links : r.Below(6); i > 0; --i) p.Link();
    p.Filler(2 + r.Below(8));
    p.Line("</body></html>");
    return p.Text();
}

std::string HtmlPage(Rng& r, SiteCounts& c, const char* eol, int links) {
    Page p(r, c, eol);
    p.Line("<html><head><script type=\"text/javascript\">");
    for (int i = r.Below(3); i > 0; --i) p.Procedure(true);
    p.Line("</script></head><body>");
    p.Filler(4 + r.Below(12));
    for (int i = r.Below(2); i > 0; --i) p.Form();
    for (int i = links >= 0 ? links : r.Below(8); i > 0; --i) p.Link();
    p.Line("</body></html>");
    return p.Text();
}

std::string IncludeFile(Rng& r, SiteCounts& c, const char* eol) {
    Page p(r, c, eol);
    p.Line("<%");
    for (int i = 1 + r.Below(4); i > 0; --i) p.Procedure(false);
    p.Line("%>");
    return p.Text();
}

std::string ScriptFile(Rng& r, SiteCounts& c, const char* eol) {
    Page p(r, c, eol);
    for (int i = 1 + r.Below(4); i > 0; --i) p.Procedure(true);
    return p.Text();
}

// A Windows-1252 page: no valid UTF-8, so it is read as 1252.
std::string ToCp1252Page(std::string utf8) {
    for (size_t i; (i = utf8.find("\xC3\xA9")) != std::string::npos;) utf8.replace(i, 2, "\xE9");
    return utf8 + "<!-- \x93quoted\x94 -->\r\n";
}

std::string ToUtf16Le(const std::string& ascii) {
    std::string out("\xFF\xFE", 2);
    for (unsigned char ch : ascii) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
            out += '\0';
        }
    }
    return out;
}

}  // namespace

SiteCounts GenerateSite(long nFiles, const std::string& folder, const std::string& fixtures, int linksPerPage,
                        long nPictures) {
    SiteCounts c;
    Rng r(static_cast<std::uint64_t>(nFiles) * 7919 + 17);
    const fs::path root(folder);
    fs::create_directories(root);

    // Folders as a tree of fan-out 4, about 25 files each.
    const long nFolders = std::max(1L, nFiles / 25);
    std::vector<fs::path> dirs{root};
    for (long i = 1; i < nFolders; ++i) {
        const fs::path& parent = dirs[static_cast<size_t>((i - 1) / 4)];
        std::string name = (i % 37 == 0) ? "O'Brien docs " + std::to_string(i) : "dir_" + std::to_string(i);
        dirs.push_back(parent / name);
        fs::create_directories(dirs.back());
        ++c.folders;
    }

    // What a scan must pass over.
    WriteBytes(root / ".htaccess", "Options -Indexes\n");
    fs::create_directories(root / ".git" / "objects");
    WriteBytes(root / ".git" / "objects" / "x.asp", "<a href=\"hidden.asp\">x</a>\n");
    fs::create_directories(root / "_vti_cnf");
    WriteBytes(root / "_vti_cnf" / "index.asp", "<a href=\"vti.asp\">x</a>\n");

    std::vector<std::string> dbFiles;
    if (!fixtures.empty())
        for (const char* f : {"DateTestDatabase.mdb", "ASampleDatabase.accdb"})
            if (fs::exists(fs::path(fixtures) / f)) dbFiles.push_back((fs::path(fixtures) / f).string());

    // The pictures of --pictures, spread over the folders, with a random
    // stream of their own so the other files stay as they are without them.
    struct Picture {
        std::string name;
        int w, h;
    };
    std::vector<std::vector<Picture>> picturesIn(static_cast<std::size_t>(nFolders));
    Rng pr(static_cast<std::uint64_t>(nPictures) * 104729 + 3);
    for (long p = 0; p < nPictures; ++p) {
        // Icons, thumbnails and photographs, some wider than a page's text.
        const int kind = pr.Below(10);
        int w, h;
        if (kind < 3) {
            w = 16 + pr.Below(49);
            h = 16 + pr.Below(49);
        } else if (kind < 7) {
            w = 64 + pr.Below(177);
            h = 48 + pr.Below(193);
        } else {
            w = 240 + pr.Below(561);
            h = 160 + pr.Below(541);
        }
        const bool jpeg = p % 3 == 2;
        const std::string name =
            std::string(kWords[p % 14]) + "_pic" + std::to_string(p) + (jpeg ? ".jpg" : ".gif");
        const std::string bytes = jpeg ? Jpeg(w, h) : BandedGif(w, h, 1 + pr.Below(40));
        const auto f = static_cast<std::size_t>(p % nFolders);
        WriteBytes(dirs[f] / name, bytes);
        picturesIn[f].push_back({name, w, h});
        ++c.files;
        ++c.images;
        c.bytes += static_cast<long long>(bytes.size());
    }

    const char* const eols[] = {"\r\n", "\n", "\r"};
    for (long i = 0; i < nFiles; ++i) {
        const fs::path& dir = dirs[static_cast<size_t>(i % nFolders)];
        const std::string base = std::string(kWords[i % 14]) + "_" + std::to_string(i);
        const char* eol = eols[r.Below(3)];
        const int kind = r.Below(100);
        fs::path file;
        std::string bytes;
        if (i < static_cast<long>(dbFiles.size()) * 200 && i % 200 == 199) {
            const std::string& src = dbFiles[static_cast<size_t>(i / 200)];
            file = dir / (base + fs::path(src).extension().string());
            fs::copy_file(src, file, fs::copy_options::overwrite_existing);
            ++c.files;
            ++c.databases;
            c.bytes += static_cast<long long>(fs::file_size(file));
            continue;
        }
        if (kind < 40) {
            file = dir / (base + ".asp");
            bytes = ServerPage(r, c, eol, linksPerPage);
            if (i % 97 == 0)
                bytes = ToCp1252Page(bytes);
            else if (i % 89 == 0)
                bytes = "\xEF\xBB\xBF" + bytes;
            ++c.pages;
        } else if (kind < 58) {
            file = dir / (base + (kind % 2 ? ".htm" : ".html"));
            bytes = HtmlPage(r, c, eol, linksPerPage);
            if (i % 101 == 0) bytes = ToUtf16Le(bytes);
            ++c.pages;
        } else if (kind < 66) {
            file = dir / (base + ".inc");
            bytes = IncludeFile(r, c, eol);
            ++c.pages;
        } else if (kind < 70) {
            file = dir / (base + ".js");
            bytes = ScriptFile(r, c, eol);
            ++c.pages;
        } else if (kind < 90) {
            const int w = 1 + r.Below(800), h = 1 + r.Below(600);
            switch (kind % 4) {
                case 0:
                    file = dir / (base + ".gif");
                    // A whole picture of one colour: its data fills its size.
                    bytes = BandedGif(w, h, h);
                    ++c.images;
                    break;
                case 1:
                    file = dir / (base + ".jpg");
                    bytes = Jpeg(w, h);
                    ++c.images;
                    break;
                case 2:
                    file = dir / (base + ".bmp");
                    bytes = Bmp(w % 64 + 1, h % 64 + 1);
                    ++c.images;
                    break;
                default:
                    file = dir / (base + ".png");
                    bytes = Png(w, h);
                    break;  // no default type: not read
            }
        } else {
            file = dir / (base + (kind % 2 ? ".css" : ".txt"));
            bytes = "body { color: black; }\n/* " + Words(r, 20) + " */\n";
        }
        // A page shows one of the pictures of its folder.
        const auto& shown = picturesIn[static_cast<std::size_t>(i % nFolders)];
        if (kind < 58 && !shown.empty() && bytes.compare(0, 2, "\xFF\xFE") != 0) {
            const Picture& pic = shown[static_cast<std::size_t>(i / nFolders) % shown.size()];
            bytes += "<img src=\"" + pic.name + "\" width=\"" + std::to_string(pic.w) + "\" height=\"" +
                     std::to_string(pic.h) + "\" alt=\"\">" + eol;
        }
        WriteBytes(file, bytes);
        ++c.files;
        c.bytes += static_cast<long long>(bytes.size());
    }
    return c;
}

std::string FormatCounts(const SiteCounts& c) {
    std::ostringstream o;
    o << "files " << c.files << "\nfolders " << c.folders << "\npages " << c.pages << "\nimages " << c.images
      << "\ndatabases " << c.databases << "\nincludes " << c.includes << "\nprocedures " << c.procedures
      << "\nparameters " << c.params << "\nredirects " << c.redirects << "\nposts " << c.posts << "\nhrefs "
      << c.hrefs << "\nscriptlinks " << c.scriptLinks << "\nbytes " << c.bytes << "\n";
    return o.str();
}

}  // namespace zvbench
