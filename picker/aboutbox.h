#pragma once
// The about box of the picker. It is the same box as the one of the common
// controls library, built into this library so that the picker needs no other
// library of the program.
#include <QDialog>
#include <QString>

#include "picker/zvadvdlg.h"

class QLabel;
class QPushButton;

namespace ZVAdvDlg {

struct AboutTexts {
    QString Caption;      // "About " + the control's class name
    QString ProductName;  // "Zorvik " + the name without its two-letter prefix + " Control"
    QString Title;        // Label(0): product name + " - Version " + major.minor
    QString Build;        // Label(1): "Build " + major.minor.revision
    QString Copyright;    // Label(2)
    QString Info;         // Label(3)
};
ZVADVDLG_EXPORT AboutTexts ComposeAboutTexts(const QString& controlName,
                                             const LibraryVersion& version = ThisLibraryVersion());

class ZVADVDLG_EXPORT frmAbout : public QDialog {
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Fills the box for the control (its class name) without showing it. The
    // library has no icon resources, so IconRes never replaces the designed
    // information picture.
    void Fill(const QString& ControlName, int IconRes = 0);

    QLabel* picControl = nullptr;
    QLabel* Label[4] = {nullptr, nullptr, nullptr, nullptr};
    QLabel* Link = nullptr;
    QPushButton* cmdOK = nullptr;

private:
    void FitTexts();
};

}  // namespace ZVAdvDlg
