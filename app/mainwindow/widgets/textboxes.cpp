#include "app/mainwindow/widgets/textboxes.h"

#include <QMimeData>

bool modTextBoxes::HoldsAnything(const QMimeData* source) {
    return source && !source->formats().isEmpty();
}

void PlainTextBox::insertFromMimeData(const QMimeData* source) {
    if (modTextBoxes::HoldsAnything(source)) QPlainTextEdit::insertFromMimeData(source);
}
