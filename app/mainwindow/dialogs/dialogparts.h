#pragma once
// Pieces the project dialogs share: the illustration band beside their
// fields, a sunken separator line and a text field that selects its whole
// text on entry and drops surrounding blanks on leaving.
#include <QPixmap>
#include <QSize>
#include <QString>

class QLineEdit;
class QWidget;
class ZVPanel;

namespace dialogparts {

// A tall picture: a blue band with the large picture under `iconKey`
// (imlIcons) and the program's name.
QPixmap Illustration(QSize size, const QString& iconKey);
// A 2-pixel sunken line (the inset panel style).
ZVPanel* SeparatorLine(QWidget* parent, const QString& name = {});
// A one-line field of at most 255 characters that selects all on focus and
// is trimmed when it loses the focus.
QLineEdit* ProjectField(QWidget* parent, const QString& name);

}  // namespace dialogparts
