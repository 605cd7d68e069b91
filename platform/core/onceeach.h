#pragma once
// Work done once per key (a file read and checked, a file copied), asked
// for from any thread: the first caller for a key does it, later callers
// are told its outcome, waiting while it is under way; work on other keys
// goes on meanwhile.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zv {

class OnceEach {
public:
    struct Outcome {
        bool ok = false;
        std::string why;  // when not ok
    };

    // The key's outcome; `work` does it (true, or false with the reason) the
    // first time the key is asked for.
    Outcome Get(const std::string& key, const std::function<bool(std::string& why)>& work) {
        std::shared_ptr<Entry> e;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::shared_ptr<Entry>& slot = entries_[key];
            if (!slot) slot = std::make_shared<Entry>();
            e = slot;
        }
        std::lock_guard<std::mutex> lock(e->m);
        if (!e->done) {
            e->outcome.ok = work(e->outcome.why);
            e->done = true;
        }
        return e->outcome;
    }

private:
    struct Entry {
        std::mutex m;
        bool done = false;
        Outcome outcome;
    };
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace zv
