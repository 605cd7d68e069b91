#pragma once
// One message sink for every message box of the program. The windows set it
// to a QMessageBox, tests set it to a recorder, so no core code ever blocks on
// a dialog it cannot see.
#include <functional>
#include <string>

namespace zv {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct Message {
    std::string text;
    std::string caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

using MessageSink = std::function<MsgResult(const Message&)>;

// The program's title: the caption of its message boxes.
inline constexpr const char* kProgramTitle = "Zorvik Quillmark";

// Installs a sink; an empty one restores the default, which writes the message
// to standard error and answers the cautious button (Cancel, No, Ok).
void SetMessageSink(MessageSink sink);
// The sink installed now (empty: the default), so a run can put it back.
MessageSink GetMessageSink();
// What the default does with a message, for a sink that passes some on.
MsgResult DefaultMessageSink(const Message& m);

MsgResult ShowMessage(const std::string& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok,
                      const std::string& caption = kProgramTitle);

// How many messages this process has shown so far: a command that compares
// it with its count at its start knows whether it told the user anything.
unsigned long MessagesShown();

}  // namespace zv
