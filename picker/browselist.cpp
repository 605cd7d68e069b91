#include "picker/browselist.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ZVAdvDlg {

frmBrowseList::frmBrowseList(const QString& caption, const QString& prompt, const QStringList& items,
                             const QString& emptyText, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setTextFormat(Qt::PlainText);
    lblPrompt->setWordWrap(true);
    layout->addWidget(lblPrompt);

    lstItems = new QListWidget(this);
    lstItems->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const QString& item : items) lstItems->addItem(item);
    layout->addWidget(lstItems);
    if (items.isEmpty()) {
        auto* none = new QLabel(emptyText, this);
        none->setTextFormat(Qt::PlainText);
        none->setWordWrap(true);
        layout->addWidget(none);
    }

    cmdButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(cmdButtons);
    QPushButton* ok = cmdButtons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(lstItems, &QListWidget::itemSelectionChanged, this,
            [this, ok] { ok->setEnabled(!Chosen().isEmpty()); });
    connect(lstItems, &QListWidget::itemDoubleClicked, this, [this] {
        if (!Chosen().isEmpty()) accept();
    });
    connect(cmdButtons, &QDialogButtonBox::accepted, this, [this] {
        if (!Chosen().isEmpty()) accept();
    });
    connect(cmdButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 320);
}

bool frmBrowseList::SelectItem(const QString& text) {
    const auto found = lstItems->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    lstItems->setCurrentItem(found.first());
    found.first()->setSelected(true);
    return true;
}

QString frmBrowseList::Chosen() const {
    const auto selected = lstItems->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

}  // namespace ZVAdvDlg
