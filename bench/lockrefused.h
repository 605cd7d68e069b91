#pragma once
// A tool's end when the project's lock was refused: the lock's words on
// standard error, and the exit code every tool gives for it.
#include <cstdio>
#include <string>

#include "platform/core/messages.h"

#include "app/store/projectfile/projectlock.h"

namespace zvbench {

// 3 when another program holds the project, 1 when the lock could not be
// used.
inline int LockRefused(const char* sName, const store::ProjectLock& lock) {
    std::fprintf(stderr, "%s: %s\n", sName, lock.Problem().c_str());
    return lock.GetStatus() == store::ProjectLock::Status::InUse ? 3 : 1;
}

// A tool that opens its project through the window takes the lock once to
// refuse a project in use as every tool does, lets it go, and the window
// takes it again: another window may take it in between. While this lives,
// the window's own refusal ("Project in Use") is kept, not shown, so the
// tool can end on it as LockRefused ends; other messages pass on.
class WindowRefusal {
public:
    WindowRefusal() : previous_(zv::GetMessageSink()) {
        zv::SetMessageSink([this](const zv::Message& m) {
            if (m.caption == "Project in Use" && text_.empty()) {
                text_ = m.text;
                return zv::MsgResult::Ok;
            }
            return previous_ ? previous_(m) : zv::DefaultMessageSink(m);
        });
    }
    ~WindowRefusal() { zv::SetMessageSink(previous_); }
    WindowRefusal(const WindowRefusal&) = delete;
    WindowRefusal& operator=(const WindowRefusal&) = delete;

    // Ends the tool as LockRefused does (3) when the window was refused so;
    // 0 when it was not.
    int Ended(const char* sName) const {
        if (text_.empty()) return 0;
        std::fprintf(stderr, "%s: %s\n", sName, text_.c_str());
        return 3;
    }

private:
    zv::MessageSink previous_;
    std::string text_;
};

}  // namespace zvbench
