#include "app/mainwindow/widgets/messagebox.h"

#include <QApplication>

namespace modMessageBox {

void Fill(QMessageBox& box, const zv::Message& m) {
    box.setWindowTitle(QString::fromStdString(m.caption));
    box.setText(QString::fromStdString(m.text));
    box.setTextFormat(Qt::PlainText);  // texts may hold names from a site
    switch (m.icon) {
        case zv::MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case zv::MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case zv::MsgIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case zv::MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case zv::MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    switch (m.buttons) {
        case zv::MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case zv::MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case zv::MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case zv::MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            break;
    }
}

zv::MsgResult ResultOf(int standardButton) {
    switch (standardButton) {
        case QMessageBox::Ok:
            return zv::MsgResult::Ok;
        case QMessageBox::Yes:
            return zv::MsgResult::Yes;
        case QMessageBox::No:
            return zv::MsgResult::No;
        default:
            return zv::MsgResult::Cancel;  // Cancel, Escape, the close box
    }
}

zv::MsgResult Show(const zv::Message& message) {
    QMessageBox box(QApplication::activeWindow());
    Fill(box, message);
    const int pressed = box.exec();
    // A box with only OK answers OK however it was closed.
    if (message.buttons == zv::MsgButtons::Ok) return zv::MsgResult::Ok;
    // YesNo has no cancel: closing it means No, the cautious answer.
    if (message.buttons == zv::MsgButtons::YesNo && pressed != QMessageBox::Yes) return zv::MsgResult::No;
    return ResultOf(pressed);
}

}  // namespace modMessageBox
