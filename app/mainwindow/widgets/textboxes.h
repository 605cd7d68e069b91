#pragma once
// What the program's multi-line text boxes share: a paste or a drop that
// brings nothing never reaches Qt's text control.
#include <QPlainTextEdit>

class QMimeData;

namespace modTextBoxes {

// Whether pasted or dropped data holds anything at all. On X11 an empty
// clipboard or selection (nothing owns it, its owner has quit, or an owner
// that has just taken it has not yet told what it offers) comes as data of
// no format, and Qt's text control crashes on such data (Qt 6.4); each box
// passes data on to it only when this holds. Data with formats but nothing
// the box takes in is left to the control, which pastes nothing of it.
bool HoldsAnything(const QMimeData* source);

}  // namespace modTextBoxes

// A plain-text box (the documentation footer) on which a paste, a
// middle-click or a drop of nothing leaves the text as it is.
class PlainTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
