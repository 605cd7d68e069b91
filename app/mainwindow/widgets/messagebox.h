#pragma once
// The program's message sink as a QMessageBox: every message of the core
// (errors, refusals, questions) ends up in one of these boxes.
#include <QMessageBox>

#include "platform/core/messages.h"

namespace modMessageBox {

// Caption, text, icon and buttons of the box for a message.
void Fill(QMessageBox& box, const zv::Message& message);
// The answer a pressed button stands for.
zv::MsgResult ResultOf(int standardButton);
// Shows the message modally over the active window and returns the answer.
zv::MsgResult Show(const zv::Message& message);

}  // namespace modMessageBox
