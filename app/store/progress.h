#pragma once
// What a long run (a scan, the web site, the document) reports while it
// works: its steps, a bar over the items of a step, the texts that say what
// is being done, and the bar's cap and step that every run keeps. The
// progress dialogs implement it; tests record it; the benchmarks ignore it.
// The core never touches a widget.
#include <algorithm>
#include <string>

namespace store {

class IProgress {
public:
    virtual ~IProgress() = default;

    // The progress bar.
    virtual void SetProgressMax(double max) = 0;
    virtual void SetProgressValue(double value) = 0;
    virtual double ProgressMax() const = 0;
    virtual double ProgressValue() const = 0;
    virtual void SetProgressVisible(bool visible) = 0;

    // The line above the bar (lblProgressDescription).
    virtual void SetProgressDescription(const std::string& text) = 0;
    virtual void SetProgressDescriptionVisible(bool visible) = 0;

    // The description of the phase (lbldescr).
    virtual void SetDescription(const std::string& text) = 0;

    // For a step that goes through items it cannot count beforehand: the
    // group being searched (a folder) and the item just found (a file),
    // shown in place of the bar and its line.
    virtual void SetItemTextsVisible(bool visible) = 0;
    virtual void SetItemGroup(const std::string& group) = 0;
    virtual void SetCurrentItem(const std::string& item) = 0;

    // Step rows of the run: text, start (working animation beside the row,
    // phase picture by its image-list key), end (check mark), the end of the run.
    virtual void SetStepText(int step, const std::string& text) = 0;
    virtual void BeginStep(int step, const std::string& phasePicture) = 0;
    virtual void EndStep(int step) = 0;
    virtual void FinishRun() = 0;

    // Lets the window system run pending events (repaints, the animation).
    virtual void Yield() = 0;
};

// Neither the maximum nor the value of a run's progress bar passes this.
inline constexpr long kProgressCap = 32000;

// The maximum for a run of `units` steps: units + 1, at most the cap.
inline double CappedProgressMax(long long units) {
    return static_cast<double>(std::min<long long>(std::max<long long>(units, 0) + 1, kProgressCap));
}

// Raises the bar by n units, never past the cap nor past its maximum.
inline void StepProgress(IProgress& progress, long long n = 1) {
    const double value = progress.ProgressValue();
    if (value >= kProgressCap) return;
    const double next = std::min({value + static_cast<double>(n), static_cast<double>(kProgressCap),
                                  std::max(progress.ProgressMax(), value)});
    if (next != value) progress.SetProgressValue(next);
}

// A progress surface that keeps the bar's numbers and shows nothing.
class NullProgress : public IProgress {
public:
    void SetProgressMax(double max) override { max_ = max; }
    void SetProgressValue(double value) override { value_ = value; }
    double ProgressMax() const override { return max_; }
    double ProgressValue() const override { return value_; }
    void SetProgressVisible(bool) override {}
    void SetProgressDescription(const std::string&) override {}
    void SetProgressDescriptionVisible(bool) override {}
    void SetDescription(const std::string&) override {}
    void SetItemTextsVisible(bool) override {}
    void SetItemGroup(const std::string&) override {}
    void SetCurrentItem(const std::string&) override {}
    void SetStepText(int, const std::string&) override {}
    void BeginStep(int, const std::string&) override {}
    void EndStep(int) override {}
    void FinishRun() override {}
    void Yield() override {}

private:
    double max_ = 100;
    double value_ = 0;
};

}  // namespace store
