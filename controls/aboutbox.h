#pragma once
// The library's about box, which every control opens through Aboutbox().
#include <QDialog>
#include <QString>

#include "controls/zvcomctl.h"

class QLabel;
class QPushButton;

namespace zvcomctl {

// The library's version block and the maker's settings the box shows.
struct LibraryVersion {
  int Major = 1;
  int Minor = 0;
  int Revision = 12;
  QString LegalCopyright = QStringLiteral("Copyright \u00A9 Zorvik. All rights reserved.");
};
ZVCOMCTL_EXPORT const LibraryVersion& ThisLibraryVersion();
// The maker's home page: the text the link shows and the address it opens.
ZVCOMCTL_EXPORT QString HomePageAddress();

struct AboutTexts {
  QString Caption;      // window caption
  QString ProductName;  // "Zorvik " + the name without its two-letter prefix + " Control"
  QString Title;        // Label(0)
  QString Build;        // Label(1)
  QString Copyright;    // Label(2)
  QString Info;         // Label(3)
};
// The texts of the box for a control's class name (for example "ZVLabel").
ZVCOMCTL_EXPORT AboutTexts ComposeAboutTexts(const QString& controlName,
                                             const LibraryVersion& version = ThisLibraryVersion());

}  // namespace zvcomctl

class ZVCOMCTL_EXPORT frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(QWidget* parent = nullptr);

  // Fills the box for the control and shows it modally; returns when it is
  // closed. The library has no icon resources, so IconRes never replaces the
  // information icon.
  void ShowAbout(const QString& ControlName, int16_t IconRes = 0);
  // Fills the texts without showing the box.
  void Fill(const QString& ControlName, int16_t IconRes = 0);

  QLabel* picControl = nullptr;
  QLabel* Label[4] = {nullptr, nullptr, nullptr, nullptr};
  QLabel* Link = nullptr;
  QPushButton* cmdOK = nullptr;

 private:
  void FitTexts();
};
