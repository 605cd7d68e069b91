// The about box that the control library and the picker both carry. One
// source, controls/aboutbox.cpp, is compiled into each library, in the
// library's own namespace, so a program that loads both gets two boxes that
// do not clash. Each library's header (controls/aboutbox.h,
// picker/aboutbox.h) names the namespace, the export macro and the
// library's revision (ZV_ABOUTBOX_NAMESPACE, ZV_ABOUTBOX_EXPORT,
// ZV_ABOUTBOX_REVISION), then includes this file. Hence no include guard: it
// is included once per library header, each guarded itself.
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QPushButton;

namespace ZV_ABOUTBOX_NAMESPACE {

// The library's version block and the maker's settings the box shows.
struct LibraryVersion {
    int Major = 1;
    int Minor = 0;
    int Revision = ZV_ABOUTBOX_REVISION;
    QString LegalCopyright = QStringLiteral("Copyright \u00A9 Zorvik. All rights reserved.");
};
ZV_ABOUTBOX_EXPORT const LibraryVersion& ThisLibraryVersion();
// The maker's home page: the text the link shows and the address it opens.
ZV_ABOUTBOX_EXPORT QString HomePageAddress();

struct AboutTexts {
    QString Caption;      // "About " + the control's class name
    QString ProductName;  // "Zorvik " + the name without its two-letter prefix + " Control"
    QString Title;        // Label(0): product name + " - Version " + major.minor
    QString Build;        // Label(1): "Build " + major.minor.revision
    QString Copyright;    // Label(2)
    QString Info;         // Label(3)
};
// The texts of the box for a control's class name (for example "ZVLabel").
ZV_ABOUTBOX_EXPORT AboutTexts ComposeAboutTexts(const QString& controlName,
                                                const LibraryVersion& version = ThisLibraryVersion());

class ZV_ABOUTBOX_EXPORT frmAbout : public QDialog {
public:
    explicit frmAbout(QWidget* parent = nullptr);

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
};

}  // namespace ZV_ABOUTBOX_NAMESPACE
