#include "tests/support/testsupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zvtest {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "zvtest-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back rights a test took away, so everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p.string();
}

std::string TempDir::Mkdir(const std::string& relative) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p);
    return p.string() + "/";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) saved_ = old;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        ::setenv(name_.c_str(), saved_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

MessageRecorder::MessageRecorder(zv::MsgResult a) : answer(a) {
    zv::SetMessageSink([this](const zv::Message& m) {
        messages.push_back(m);
        return answer;
    });
}

MessageRecorder::~MessageRecorder() {
    zv::SetMessageSink(nullptr);
}

void RecordingProgress::SetProgressMax(double m) {
    max = m;
    calls.push_back("max " + std::to_string(static_cast<long long>(m)));
}
void RecordingProgress::SetProgressValue(double v) {
    value = v;
    if (v > peakValue) peakValue = v;
    calls.push_back("value " + std::to_string(static_cast<long long>(v)));
}
void RecordingProgress::SetProgressVisible(bool v) {
    calls.push_back(std::string("bar ") + (v ? "shown" : "hidden"));
}
void RecordingProgress::SetProgressDescription(const std::string& t) {
    calls.push_back("progress: " + t);
}
void RecordingProgress::SetProgressDescriptionVisible(bool v) {
    calls.push_back(std::string("progress line ") + (v ? "shown" : "hidden"));
}
void RecordingProgress::SetDescription(const std::string& t) {
    calls.push_back("descr: " + t);
}
void RecordingProgress::SetItemTextsVisible(bool v) {
    calls.push_back(std::string("walk labels ") + (v ? "shown" : "hidden"));
}
void RecordingProgress::SetItemGroup(const std::string& f) {
    calls.push_back("folder: " + f);
}
void RecordingProgress::SetCurrentItem(const std::string& n) {
    calls.push_back("file: " + n);
}
void RecordingProgress::SetStepText(int s, const std::string& t) {
    calls.push_back("step " + std::to_string(s) + " text: " + t);
}
void RecordingProgress::BeginStep(int s, const std::string& p) {
    calls.push_back("begin " + std::to_string(s) + " " + p);
}
void RecordingProgress::EndStep(int s) {
    calls.push_back("end " + std::to_string(s));
}
void RecordingProgress::FinishRun() {
    calls.push_back("finish");
}
void RecordingProgress::Yield() {
    ++yields;
}
std::pair<std::string, std::string> RecordingProgress::EndWords() const {
    std::string running, descr;
    for (const std::string& c : calls) {
        if (c.rfind("progress: ", 0) == 0) running = c.substr(10);
        if (c.rfind("descr: ", 0) == 0) descr = c.substr(7);
    }
    return {running, descr};
}

bool FlipPageHead(const std::string& path, long page, long pageSize) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg((page - 1) * pageSize);
    char head[16];
    file.read(head, sizeof head);
    for (char& c : head) c = char(~c);
    file.seekp((page - 1) * pageSize);
    file.write(head, sizeof head);
    return file.good();
}

std::string TestDataFolder() {
    return ZV_TEST_DATA_DIR;
}
std::string TestDataFile(const std::string& name) {
    return TestDataFolder() + "/" + name;
}

std::string WholeGif(int w, int h) {
    auto le16 = [](int v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    };
    // LZW codes of three bits, packed from the lowest bit: clear (4), then
    // pixel 0 once or twice, ..., end of information (5).
    std::string data;
    unsigned bits = 0, nBits = 0;
    auto code = [&](unsigned c) {
        bits |= c << nBits;
        nBits += 3;
        while (nBits >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            nBits -= 8;
        }
    };
    for (long left = static_cast<long>(w) * h; left > 0; left -= 2) {
        code(4);
        code(0);
        if (left > 1) code(0);
    }
    code(5);
    if (nBits > 0) data += static_cast<char>(bits & 0xFF);
    std::string blocks;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string part = data.substr(at, 255);
        blocks += static_cast<char>(part.size());
        blocks += part;
    }
    return "GIF89a" + le16(w) + le16(h) + std::string("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9) + "," +
           le16(0) + le16(0) + le16(w) + le16(h) + std::string("\x00\x02", 2) + blocks +
           std::string("\x00;", 2);
}

}  // namespace zvtest
