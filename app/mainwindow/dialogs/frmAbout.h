#pragma once
// The program's modal about box. It lives in the ZVQuill namespace: the
// control libraries carry windows of the same name.
#include <QDialog>

class QLabel;
class QPushButton;

namespace ZVQuill {

class frmAbout : public QDialog {
public:
    // Centres the box and fills its texts (Form_Load).
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;

    static QString VersionText();  // "Version " + major + "." + minor + "." + revision
    static QString CopyrightText();
    static QString DisclaimerText();

    // Shows the box modally (the Help menu's "About").
    static void Launch(QWidget* owner = nullptr);

private:
    void Form_Load();
};

}  // namespace ZVQuill
