#pragma once
// ZVAdvancedDialog: a control a window places like any other, invisible while
// the program runs. Reading one of its three properties opens a modal browse
// dialog and returns the chosen folder, computer or printer, or "" when the
// user cancels. An empty result means "nothing chosen": callers keep what
// their field held.
#include <QWidget>
#include <functional>
#include <memory>

#include "picker/sources.h"
#include "picker/zvadvdlg.h"

class QDialog;

class ZVADVDLG_EXPORT ZVAdvancedDialog : public QWidget {
public:
    explicit ZVAdvancedDialog(QWidget* parent = nullptr);
    ~ZVAdvancedDialog() override;

    // The absolute path of the chosen folder ("/" for the root, otherwise
    // without a trailing "/"), or "" when the dialog was cancelled. Only
    // folders can be confirmed.
    QString GetDirectory();
    // The name of the chosen computer, or "".
    QString GetComputer();
    // The display name of the chosen printer, or "".
    QString GetNetworkPrinter();
    // Shows the library's about box modally; each call builds a new one.
    void AboutBox();

    // The control's fixed size: 38 x 38 pixels (570 x 570 twips).
    static constexpr int kSidePixels = 38;

    // Called with every dialog just before it runs modally (the folder dialog,
    // the list dialogs, the about box). With a hook set the folder dialog is
    // always Qt's own, so the hook can drive it; tests use it to accept or
    // cancel without blocking.
    using DialogHook = std::function<void(QDialog&)>;
    void SetDialogHook(DialogHook hook);
    void SetComputerSource(std::unique_ptr<ZVAdvDlg::IComputerSource> source);
    void SetPrinterSource(std::unique_ptr<ZVAdvDlg::IPrinterSource> source);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* Owner() const;
    QString BrowseList(const QString& caption, const QString& prompt, const QStringList& items,
                       const QString& emptyText);
    int RunModal(QDialog& dialog);

    DialogHook hook_;
    std::unique_ptr<ZVAdvDlg::IComputerSource> computers_;
    std::unique_ptr<ZVAdvDlg::IPrinterSource> printers_;
};
