#include "picker/zvadvanceddialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>

#include "picker/aboutbox.h"
#include "picker/browselist.h"

ZVAdvancedDialog::ZVAdvancedDialog(QWidget* parent)
    : QWidget(parent),
      computers_(ZVAdvDlg::MakeAvahiComputerSource()),
      printers_(ZVAdvDlg::MakeCupsPrinterSource()) {
    // A fixed size whatever a layout or a designer asks for.
    setFixedSize(kSidePixels, kSidePixels);
    setFocusPolicy(Qt::NoFocus);
    // Invisible while the program runs: it stays hidden when its window shows.
    hide();
}

ZVAdvancedDialog::~ZVAdvancedDialog() = default;

void ZVAdvancedDialog::SetDialogHook(DialogHook hook) {
    hook_ = std::move(hook);
}

void ZVAdvancedDialog::SetComputerSource(std::unique_ptr<ZVAdvDlg::IComputerSource> source) {
    computers_ = std::move(source);
}

void ZVAdvancedDialog::SetPrinterSource(std::unique_ptr<ZVAdvDlg::IPrinterSource> source) {
    printers_ = std::move(source);
}

QWidget* ZVAdvancedDialog::Owner() const {
    return parentWidget() ? window() : nullptr;
}

int ZVAdvancedDialog::RunModal(QDialog& dialog) {
    if (hook_) hook_(dialog);
    return dialog.exec();
}

QString ZVAdvancedDialog::GetDirectory() {
    // A fresh dialog for every read: nothing is remembered between reads.
    QFileDialog dialog(Owner(), QStringLiteral("Browse for Folder"), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (hook_) dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (RunModal(dialog) != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    // Only an existing folder counts as a choice.
    const QFileInfo info(chosen.first());
    if (!info.isDir()) return {};
    return QDir::cleanPath(info.absoluteFilePath());
}

QString ZVAdvancedDialog::BrowseList(const QString& caption, const QString& prompt, const QStringList& items,
                                     const QString& emptyText) {
    ZVAdvDlg::frmBrowseList dialog(caption, prompt, items, emptyText, Owner());
    if (RunModal(dialog) != QDialog::Accepted) return {};
    return dialog.Chosen();
}

QString ZVAdvancedDialog::GetComputer() {
    QStringList names;
    if (computers_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        names = computers_->Computers();
        QApplication::restoreOverrideCursor();
    }
    return BrowseList(QStringLiteral("Browse for Computer"),
                      QStringLiteral("Please select a computer and click the OK button."), names,
                      QStringLiteral("No computer announces itself on the local network."));
}

QString ZVAdvancedDialog::GetNetworkPrinter() {
    QStringList names;
    if (printers_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        names = printers_->Printers();
        QApplication::restoreOverrideCursor();
    }
    return BrowseList(QStringLiteral("Browse for Printer"),
                      QStringLiteral("Please select a printer and click the OK button."), names,
                      QStringLiteral("The printing system knows no printer."));
}

void ZVAdvancedDialog::AboutBox() {
    // A new box for every call, so each starts from the designed window.
    zvabout::frmAbout box(ZVAdvDlg::ThisLibraryVersion());
    box.Fill(QStringLiteral("ZVAdvancedDialog"));
    RunModal(box);
}

void ZVAdvancedDialog::paintEvent(QPaintEvent*) {
    // The control's face, seen only where it is shown (in a designer): a
    // raised square with two overlapping dialog windows, the front one with a
    // small tree.
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(192, 192, 192));
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(64, 64, 64));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    auto window = [&p](QRect w) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(w);
        p.fillRect(QRect(w.left() + 1, w.top() + 1, w.width() - 1, 4), QColor(0, 0, 128));
    };
    window(QRect(4, 4, 20, 18));
    window(QRect(13, 13, 21, 20));
    p.setPen(QColor(0, 0, 0));
    p.drawLine(17, 20, 17, 29);
    p.drawLine(17, 23, 21, 23);
    p.drawLine(17, 28, 21, 28);
    p.fillRect(QRect(22, 22, 6, 3), QColor(128, 128, 0));
    p.fillRect(QRect(22, 27, 6, 3), QColor(128, 128, 0));
}
