#pragma once
// Shared helpers of the tests: temporary folders, a recorder in place of the
// message boxes, a recording progress surface and the data files of the tests.
#include <string>
#include <utility>
#include <vector>

#include "app/store/progress.h"
#include "platform/core/messages.h"

namespace zvtest {

// A fresh folder under $TMPDIR, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder, ending in "/".
    const std::string& Path() const { return path_; }
    // path + relative; writes a file with the given bytes (folders made as needed).
    std::string Write(const std::string& relative, const std::string& bytes) const;
    std::string Mkdir(const std::string& relative) const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);

// Inverts the first 16 bytes of page `page` (counted from 1) of the SQLite
// file at `path`, whose pages are `pageSize` bytes, damaging that page alone;
// false when the file could not be read and written.
bool FlipPageHead(const std::string& path, long page, long pageSize);

// How many times `what` occurs in `text` (overlapping ones counted).
std::size_t Occurrences(const std::string& text, const std::string& what);

// Sets an environment variable (unsets it, given nullptr) while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, saved_;
    bool had_ = false;
};

// Replaces the message sink while it lives and records every message; answers
// with `answer` (Ok by default).
class MessageRecorder {
public:
    explicit MessageRecorder(zv::MsgResult answer = zv::MsgResult::Ok);
    ~MessageRecorder();
    std::vector<zv::Message> messages;
    zv::MsgResult answer;
};

// Records what a run writes on its progress surface, one line per call.
class RecordingProgress : public store::IProgress {
public:
    std::vector<std::string> calls;
    double max = 0, value = 0;
    double peakValue = 0;

    void SetProgressMax(double m) override;
    void SetProgressValue(double v) override;
    double ProgressMax() const override { return max; }
    double ProgressValue() const override { return value; }
    void SetProgressVisible(bool v) override;
    void SetProgressDescription(const std::string& t) override;
    void SetProgressDescriptionVisible(bool v) override;
    void SetDescription(const std::string& t) override;
    void SetItemTextsVisible(bool v) override;
    void SetItemGroup(const std::string& f) override;
    void SetCurrentItem(const std::string& n) override;
    void SetStepText(int s, const std::string& t) override;
    void BeginStep(int s, const std::string& p) override;
    void EndStep(int s) override;
    void FinishRun() override;
    void Yield() override;
    int yields = 0;

    // What the run left on the surface at its end: the last running text and
    // the last description.
    std::pair<std::string, std::string> EndWords() const;
};

// A whole GIF of w by h pixels of one colour, its picture data filling
// every pixel (two pixels a clear code, so its codes stay three bits).
std::string WholeGif(int w, int h);

// The path of a data file of the tests (tests/data of the repository), and
// that folder.
std::string TestDataFile(const std::string& name);
std::string TestDataFolder();

}  // namespace zvtest
