#include "platform/core/messages.h"

#include <atomic>
#include <cstdio>

namespace zv {
namespace {

MsgResult CautiousAnswer(MsgButtons b) {
    switch (b) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::OkCancel:
            return MsgResult::Cancel;
        case MsgButtons::YesNo:
            return MsgResult::No;
        case MsgButtons::YesNoCancel:
            return MsgResult::Cancel;
    }
    return MsgResult::Ok;
}

std::atomic<unsigned long> gShown{0};

MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

}  // namespace

void SetMessageSink(MessageSink sink) {
    Sink() = std::move(sink);
}
MessageSink GetMessageSink() {
    return Sink();
}

MsgResult DefaultMessageSink(const Message& m) {
    std::fprintf(stderr, "%s: %s\n", m.caption.c_str(), m.text.c_str());
    return CautiousAnswer(m.buttons);
}

MsgResult ShowMessage(const std::string& text, MsgIcon icon, MsgButtons buttons, const std::string& caption) {
    ++gShown;
    Message m{text, caption, icon, buttons};
    if (Sink()) return Sink()(m);
    return DefaultMessageSink(m);
}

unsigned long MessagesShown() {
    return gShown.load();
}

}  // namespace zv
