#pragma once
// The dialog in which a computer or a printer is chosen from a list: a prompt,
// the list and OK / Cancel. OK can only be pressed with an item selected, so a
// confirmed choice always names one.
#include <QDialog>
#include <QStringList>

#include "picker/zvadvdlg.h"

class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace ZVAdvDlg {

class ZVADVDLG_EXPORT frmBrowseList : public QDialog {
public:
    frmBrowseList(const QString& caption, const QString& prompt, const QStringList& items,
                  const QString& emptyText, QWidget* parent = nullptr);

    // Selects the item with this text; false when there is none.
    bool SelectItem(const QString& text);
    // The selected item's text, "" when none is selected.
    QString Chosen() const;

    QLabel* lblPrompt = nullptr;
    QListWidget* lstItems = nullptr;
    QDialogButtonBox* cmdButtons = nullptr;
};

}  // namespace ZVAdvDlg
