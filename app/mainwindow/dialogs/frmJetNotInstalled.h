#pragma once
// The window that tells the user that the database engine cannot work, shown
// at start-up when the empty template database beside the program does not
// open; the program ends after it.
#include <QDialog>

class QLabel;
class QPushButton;
class ZVLabel;

class frmJetNotInstalled : public QDialog {
public:
    explicit frmJetNotInstalled(QWidget* parent = nullptr);

    // The engine's download page the first link opens, and the support
    // address the second link shows and mails to.
    static QString DownloadUrl();
    static QString SupportAddress();
    // Shows the window modally; returns when the user closed it.
    static void Launch();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    ZVLabel* ZVLabel1 = nullptr;
    QLabel* Label3 = nullptr;
    ZVLabel* ZVLabel2 = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
};
