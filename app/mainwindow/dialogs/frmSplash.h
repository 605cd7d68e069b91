#pragma once
// The borderless window with the program's name and version, shown without
// blocking while the program starts.
#include <QWidget>

class QLabel;

class frmSplash : public QWidget {
public:
    // Centres the window and sets the application's busy pointer (Form_Load).
    frmSplash();
    // Unloading always leaves the default pointer.
    ~frmSplash() override;

    // Shows the window on top without blocking, lets pending window events run
    // once so that it paints, and returns false.
    bool Launch();

    QLabel* lbltitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;

    static QString VersionText();  // "Version " + major + "." + minor
    static QString CopyrightText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetupLabels();
};
