#pragma once
// The about box of the window-control libraries: the control library and the
// folder picker each open it for their controls, with their own version
// block. Qt only; it links no other library of the program.
#include <QtCore/qglobal.h>
#include <QDialog>
#include <QString>
#include <cstdint>

#if defined(ZVABOUT_BUILD)
#define ZVABOUT_EXPORT Q_DECL_EXPORT
#else
#define ZVABOUT_EXPORT Q_DECL_IMPORT
#endif

class QLabel;
class QPushButton;

namespace zvabout {

// A library's version block and the maker's settings the box shows.
struct LibraryVersion {
    int Major = 1;
    int Minor = 0;
    int Revision = 0;
    QString LegalCopyright = QStringLiteral("Copyright \u00A9 Zorvik. All rights reserved.");
};
// The maker's home page: the text the link shows and the address it opens.
ZVABOUT_EXPORT QString HomePageAddress();

struct AboutTexts {
    QString Caption;      // "About " + the control's class name
    QString ProductName;  // "Zorvik " + the name without its two-letter prefix + " Control"
    QString Title;        // Label(0): product name + " - Version " + major.minor
    QString Build;        // Label(1): "Build " + major.minor.revision
    QString Copyright;    // Label(2)
    QString Info;         // Label(3)
};
// The texts of the box for a control's class name (for example "ZVLabel") of
// a library of that version.
ZVABOUT_EXPORT AboutTexts ComposeAboutTexts(const QString& controlName, const LibraryVersion& version);

class ZVABOUT_EXPORT frmAbout : public QDialog {
public:
    // The box of the library whose version block is given.
    explicit frmAbout(const LibraryVersion& version, QWidget* parent = nullptr);

    // Fills the box for the control and shows it modally in the middle of the
    // screen; returns when it is closed.
    void ShowAbout(const QString& ControlName, int16_t IconRes = 0);
    // Fills the texts without showing the box. The libraries have no icon
    // resources, so IconRes never replaces the designed information picture.
    void Fill(const QString& ControlName, int16_t IconRes = 0);

    QLabel* picControl = nullptr;
    QLabel* Label[4] = {nullptr, nullptr, nullptr, nullptr};
    QLabel* Link = nullptr;
    QPushButton* cmdOK = nullptr;

private:
    void FitTexts();
    LibraryVersion version_;
};

}  // namespace zvabout
