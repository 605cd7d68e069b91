#include "systools/zvinifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/registry/registry.h"
#include "systools/zverrors.h"

namespace {

constexpr size_t kMaxValueChars = 254;

struct Line {
    std::string text;
    std::string eol;  // "\n", "\r\n", "\r" or "" for a last line without one
};

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return zv::reg::FoldCase(a) == zv::reg::FoldCase(b);
}

// The section named by a header line "[name]", or false for other lines.
bool SectionOf(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// The key and value of an entry line "key=value"; false for comments and
// other lines.
bool EntryOf(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Lines end at CR, LF or CRLF; each keeps its own ending for the rewrite.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        Line l;
        if (end == std::string::npos) {
            l.text = text.substr(start);
            start = text.size();
        } else {
            l.text = text.substr(start, end - start);
            size_t len = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
            l.eol = text.substr(end, len);
            start = end + len;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

constexpr const char* kBom = "\xEF\xBB\xBF";

// Takes a UTF-8 byte-order mark off the text; returns it ("" when none).
std::string TakeBom(std::string& text) {
    if (text.rfind(kBom, 0) != 0) return "";
    text.erase(0, 3);
    return kBom;
}

// At most `max` characters of UTF-8 text, never cutting a character.
std::string CapChars(const std::string& s, size_t max) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == max) return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

bool ReadText(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[16384];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

[[noreturn]] void CannotWrite() {
    zvsys::Raise(zvsys::kErrWriteINIKey, zvsys::kSourceSystemTools, "Cannot write key.");
}

// Replaces the file with `text` through a temporary file beside it, so a
// failed write never leaves half a file.
bool WriteText(const std::string& path, const std::string& text, mode_t mode) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    std::string tmpl = folder + ".zvini.XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmpl.c_str());
    return ok;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

namespace modINIFile {

std::string ProfilePath(const std::string& fileName) {
    std::string name = fileName;
    if (name.size() < 4 || !SameName(name.substr(name.size() - 4), ".ini")) name += ".ini";
    if (name.find('/') == std::string::npos) name = zv::reg::StoreFolder() + name;
    return name;
}

std::string ReadINIValue(const std::string& file, const std::string& sectionName, const std::string& keyName,
                         const std::string& defaultValue) {
    // Names in the file are read without the blanks around them, so the
    // names asked for are compared without theirs.
    const std::string section = Trim(sectionName), key = Trim(keyName);
    std::string text;
    if (ReadText(ProfilePath(file), text)) {
        TakeBom(text);
        bool inSection = false;
        std::string name, k, v;
        for (const auto& line : SplitLines(text)) {
            if (SectionOf(line.text, name)) {
                inSection = SameName(name, section);
            } else if (inSection && EntryOf(line.text, k, v) && SameName(k, key)) {
                if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
                    v = v.substr(1, v.size() - 2);
                return CapChars(v, kMaxValueChars);
            }
        }
    }
    return CapChars(defaultValue, kMaxValueChars);
}

void WriteINIValue(const std::string& file, const std::string& sectionName, const std::string& keyName,
                   const std::string& setting) {
    // Blanks around the names are not part of them (the reader drops them).
    const std::string section = Trim(sectionName), key = Trim(keyName);
    // A line break would end the entry early and start lines of its own; a
    // key that reads as a comment or a header could never be read back.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(setting) ||
        section.find(']') != std::string::npos || key.find('=') != std::string::npos || key.empty() ||
        key[0] == ';' || key[0] == '#' || key[0] == '[')
        CannotWrite();
    std::string path = ProfilePath(file);
    if (file.find('/') == std::string::npos) {
        // Bare names live in our own configuration folder: make it when missing.
        std::string folder = zv::reg::StoreFolder(), part;
        for (size_t i = 0; i < folder.size(); ++i) {
            part += folder[i];
            if (folder[i] == '/' && i > 0) ::mkdir(part.c_str(), 0700);
        }
    }
    // Write through a link to the file it names.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    mode_t mode = 0644;
    std::string text;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
            CannotWrite();  // read-only stays read-only, also for root
        mode = st.st_mode & 07777;
        if (!ReadText(path, text)) CannotWrite();
    } else if (errno != ENOENT) {
        CannotWrite();
    }

    std::string bom = TakeBom(text);
    std::vector<Line> lines = SplitLines(text);
    std::string eol = "\n";
    for (const auto& l : lines)
        if (!l.eol.empty()) {
            eol = l.eol;
            break;
        }
    std::string name, k, v;
    // The key where it already stands, in any section of that name.
    bool found = false, inSection = false;
    for (auto& line : lines) {
        if (SectionOf(line.text, name)) {
            inSection = SameName(name, section);
        } else if (inSection && EntryOf(line.text, k, v) && SameName(k, key)) {
            // Keep the key as it is written in the file, and its indent.
            size_t start = line.text.find_first_not_of(" \t");
            line.text = line.text.substr(0, start) + k + "=" + setting;
            found = true;
            break;
        }
    }
    if (!found) {
        std::string entry = key + "=" + setting;
        if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = eol;
        // A new key goes after the last entry of the first section of that
        // name, so comments and blank lines after it stay where they are.
        long insertAfter = -1;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (SectionOf(lines[i].text, name)) {
                if (insertAfter >= 0) break;
                if (SameName(name, section)) insertAfter = static_cast<long>(i);
            } else if (insertAfter >= 0 && EntryOf(lines[i].text, k, v)) {
                insertAfter = static_cast<long>(i);
            }
        }
        if (insertAfter >= 0) {
            lines.insert(lines.begin() + insertAfter + 1, Line{entry, eol});
        } else {
            lines.push_back(Line{"[" + section + "]", eol});
            lines.push_back(Line{entry, eol});
        }
    }
    std::string out = bom;
    for (const auto& l : lines) out += l.text + l.eol;
    if (!WriteText(path, out, mode)) CannotWrite();
}

}  // namespace modINIFile

std::string ZVINIFile::GetSetting(const std::string& FileName, const std::string& Section,
                                  const std::string& Key, const std::string& Default) {
    return modINIFile::ReadINIValue(FileName, Section, Key, Default);
}

void ZVINIFile::SaveSetting(const std::string& FileName, const std::string& Section, const std::string& Key,
                            const std::string& Setting) {
    modINIFile::WriteINIValue(FileName, Section, Key, Setting);
}
