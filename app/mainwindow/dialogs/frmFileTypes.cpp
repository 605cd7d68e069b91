/*
 * Lists the open project's file extensions with how each is analysed, and changes one in the
 * project database at once. frmFileTypes::Launch fills the list through SetupFileTypes and runs it
 * modally. Modify, a double click or Enter on a row call Command2_Click, which passes that row's
 * PKID, type code and extension, kept in item data roles, to frmTypes::Launch. frmTypes offers a
 * fixed table of types with the current one selected, and on OK writes a different code through
 * projectdata::SetFileType; that result makes frmFileTypes mark itself changed and reload. Most
 * steps catch exceptions and log them through modMain::LogError instead of passing them on.
 */
#include "app/mainwindow/dialogs/frmFileTypes.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <exception>

#include "app/mainwindow/dialogs/dialogparts.h"
#include "app/mainwindow/widgets/imagelists.h"
#include "app/store/elements/projectdata.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "controls/twips.h"
#include "controls/widgets/zvpanel.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"

namespace {

// Per-row data in column 0: the row's PKID and its type code. Qt::UserRole itself holds the stored
// extension here, and "ID" plus the code in the Analyze As list.
constexpr int kPkidRole = Qt::UserRole + 1;
constexpr int kTypeRole = Qt::UserRole + 2;

// Centres the dialog on its owner's top-level window frame; with no parent it stays where Qt
// places it. For a frame centred at (500, 400) and a 300×200 dialog, the dialog moves to (350,
// 300).
void CentreOnOwner(QDialog& dlg) {
    QWidget* owner = dlg.parentWidget();
    if (!owner) return;
    const QRect area = owner->window()->frameGeometry();
    dlg.move(area.center() - QPoint(dlg.width() / 2, dlg.height() / 2));
}

// Both dialogs use this flat, single-selection list: no expand decorations, focus drawn across all
// columns, 16-pixel icons.
QTreeWidget* ReportList(QWidget* parent, const QString& name, const QStringList& columns) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(columns);
    list->setIconSize(QSize(16, 16));
    return list;
}

}  // namespace

// ---- File Types -------------------------------------------------------------------

frmFileTypes::frmFileTypes(const store::Project& project, QWidget* parent)
    : QDialog(parent), project_(project) {
    setObjectName(QStringLiteral("frmFileTypes"));
    setWindowTitle(QStringLiteral("File Types"));
    // Only a title and a close box, with no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* label = new QLabel(QStringLiteral("File types contained in the project:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    lvwFileTypes = ReportList(this, QStringLiteral("lvwFileTypes"),
                              {QStringLiteral("Extension"), QStringLiteral("Analyzed as")});
    lvwFileTypes->setMinimumSize(zvcomctl::TwipsToPixels(4635), zvcomctl::TwipsToPixels(2475));
    lvwFileTypes->header()->setStretchLastSection(true);
    lvwFileTypes->setColumnWidth(0, 120);
    // Lets eventFilter take Enter on the list before the dialog handles it.
    lvwFileTypes->installEventFilter(this);
    label->setBuddy(lvwFileTypes);

    auto* modify = new QPushButton(QStringLiteral("Modify"), this);
    modify->setObjectName(QStringLiteral("Command2"));
    // Neither button is made default or auto-default; Enter on the list reaches Command2_Click
    // through eventFilter instead.
    modify->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdFunc"));
    ok->setAutoDefault(false);
    for (QPushButton* b : {modify, ok}) b->setMinimumWidth(zvcomctl::TwipsToPixels(975));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgIllustration"));
    picture->setPixmap(modImageLists::imlIcons().Picture(QStringLiteral("NEWDOCPROJ")));
    picture->setFixedSize(32, 32);
    auto* descr = new QLabel(
        QStringLiteral(
            "Here you can view how file types, included in the project, are treated. To change how a "
            "file type is treated, please select the file type and press the 'Modify' button."),
        this);
    descr->setObjectName(QStringLiteral("lbldescr"));
    descr->setWordWrap(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(modify);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lvwFileTypes, 1);
    listRow->addLayout(buttons);
    auto* descrRow = new QHBoxLayout;
    descrRow->addWidget(picture, 0, Qt::AlignTop);
    descrRow->addSpacing(8);
    descrRow->addWidget(descr, 1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(label);
    top->addLayout(listRow, 1);
    top->addSpacing(4);
    top->addWidget(dialogparts::SeparatorLine(this, QStringLiteral("ZVPanel2")));
    top->addSpacing(4);
    top->addLayout(descrRow);
    resize(zvcomctl::TwipsToPixels(5880) + 20, zvcomctl::TwipsToPixels(3765) + 40);

    connect(modify, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // OK only closes and there is no cancel, since each change was already written when Analyze As
    // closed.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvwFileTypes, &QTreeWidget::itemDoubleClicked, this, [this] { Command2_Click(); });
}

// The list is filled before exec, and bChanged_ is cleared after filling. The result is bChanged_
// however the dialog is closed, so the close box still reports changes made. An exception while
// building or running the dialog is logged and gives false.
bool frmFileTypes::Launch(QWidget* parent, const store::Project& project) {
    try {
        frmFileTypes dlg(project, parent);
        dlg.SetupFileTypes();
        dlg.bChanged_ = false;
        CentreOnOwner(dlg);
        dlg.exec();
        return dlg.bChanged_;
    } catch (const std::exception& e) {
        modMain::LogError("frmFileTypes", "Launch", e);
        return false;
    }
}

bool frmFileTypes::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a row modifies it instead of closing the dialog.
    if (watched == lvwFileTypes && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command2_Click();
            // Returning true consumes the key so the dialog does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFileTypes::SetupFileTypes() {
    // Clearing first lets a reload replace the rows; if loading throws, the rows added before the
    // throw stay.
    lvwFileTypes->clear();
    try {
        db::Connection cn;
        // Each fill opens a fresh connection on the project's database and reads the rows of the
        // project's site ID.
        project_.Open(cn);
        for (const projectdata::FileType& t : projectdata::LoadFileTypes(cn, project_.SiteID())) {
            auto* item = new QTreeWidgetItem(lvwFileTypes);
            item->setText(
                0, t.sExtension.empty() ? QStringLiteral("(Blank)") : QString::fromStdString(t.sExtension));
            item->setIcon(0, modImageLists::imlTreeview().Icon(QString::fromStdString(
                                 modGenerel::ObtainImageRefFromExtention(t.sExtension))));
            item->setText(1, QString::fromStdString(projectdata::AnalyzedAsText(t.lType)));
            item->setData(0, kPkidRole, qlonglong(t.lPKID));
            item->setData(0, kTypeRole, qlonglong(t.lType));
            item->setData(0, Qt::UserRole, QString::fromStdString(t.sExtension));
        }
    } catch (const std::exception& e) {
        modMain::LogError("frmFileTypes", "SetupFileTypes", e);
    }
}

void frmFileTypes::Command2_Click() {
    try {
        QTreeWidgetItem* item = lvwFileTypes->currentItem();
        // A current item that is not selected counts as no selection.
        if (!item || !item->isSelected()) {
            zv::ShowMessage("Please select a file type to modify.", zv::MsgIcon::Information,
                            zv::MsgButtons::Ok, "Missing Selection.");
            lvwFileTypes->setFocus();
            return;
        }
        // The row number is taken before the reload because SetupFileTypes deletes every item, and
        // item would no longer be valid after it.
        const int row = lvwFileTypes->indexOfTopLevelItem(item);
        // False (Cancel, the same type chosen again, or a logged error) changes nothing here and
        // leaves the list as it is.
        if (!frmTypes::Launch(project_, long(item->data(0, kPkidRole).toLongLong()),
                              long(item->data(0, kTypeRole).toLongLong()),
                              item->data(0, Qt::UserRole).toString(), this))
            return;
        bChanged_ = true;
        SetupFileTypes();
        // The order by extension is unchanged: the same row again.
        if (QTreeWidgetItem* again = lvwFileTypes->topLevelItem(row)) {
            lvwFileTypes->setCurrentItem(again);
            again->setSelected(true);
            lvwFileTypes->scrollToItem(again);
        }
        lvwFileTypes->setFocus();
    } catch (const std::exception& e) {
        modMain::LogError("frmFileTypes", "Command2_Click", e);
    }
}

// ---- Analyze As -------------------------------------------------------------------

frmTypes::frmTypes(const store::Project& project, long lPKID, long lCurType, const QString& sExtension,
                   QWidget* parent)
    : QDialog(parent), project_(project), lPKID_(lPKID), lCurType_(lCurType) {
    setObjectName(QStringLiteral("frmTypes"));
    setWindowTitle(QStringLiteral("Analyze As"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(modImageLists::imlIcons().Picture(QStringLiteral("FILETYPE")));
    picture->setFixedSize(32, 32);
    auto* label = new QLabel(PromptFor(sExtension), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    lvwTypes = ReportList(this, QStringLiteral("lvwTypes"), {QStringLiteral("Analyze file as")});
    lvwTypes->setMinimumSize(zvcomctl::TwipsToPixels(3615), zvcomctl::TwipsToPixels(2115));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdFunc1"));
    // OK is the default button, so Enter presses it.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdFunc0"));
    cancel->setAutoDefault(false);
    for (QPushButton* b : {ok, cancel}) b->setMinimumWidth(zvcomctl::TwipsToPixels(975));

    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    head->addSpacing(8);
    head->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addWidget(lvwTypes, 1);
    top->addLayout(buttons);
    resize(zvcomctl::TwipsToPixels(4530), zvcomctl::TwipsToPixels(3390));

    connect(ok, &QPushButton::clicked, this, [this] { cmdFunc_Click(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdFunc_Click(0); });
    // A double click acts as OK on the current row; its exception is logged here because it comes
    // from a signal.
    connect(lvwTypes, &QTreeWidget::itemDoubleClicked, this, [this] {
        try {
            cmdFunc_Click(1);
        } catch (const std::exception& e) {
            modMain::LogError("frmTypes", "lvwTypes_DblClick", e);
        }
    });
    // Filling here selects the current type before Launch runs the dialog, so Launch needs no
    // setup call.
    SetupTypes();
}

// Example: "HTM" gives "Click the file type you want to use when analyzing *.htm files."; an empty
// extension ends with "files without an extension."
QString frmTypes::PromptFor(const QString& sExtension) {
    const QString files = sExtension.isEmpty() ? QStringLiteral("files without an extension")
                                               : QStringLiteral("*.%1 files").arg(sExtension.toLower());
    return QStringLiteral("Click the file type you want to use when analyzing %1.").arg(files);
}

bool frmTypes::Launch(const store::Project& project, long lPKID, long lCurType, const QString& sExtension,
                      QWidget* parent) {
    try {
        frmTypes dlg(project, lPKID, lCurType, sExtension, parent);
        CentreOnOwner(dlg);
        dlg.exec();
        // True only when OK wrote a different code; Cancel, the close box or the same type give
        // false.
        return dlg.bChanged_;
    } catch (const std::exception& e) {
        modMain::LogError("frmTypes", "Launch", e);
        return false;
    }
}

void frmTypes::SetupTypes() {
    struct Type {
        long code;
        const char* text;
        const char* icon;
    };
    // The six types offered; lCurType_ must be one of these codes for a row to start selected.
    static const Type kTypes[] = {{-1, "Excluded", "UNKNOWN"}, {0, "Unknown", "UNKNOWN"},
                                  {1, "ASP", "ASP"},           {2, "HTML", "HTML"},
                                  {3, "Image", "IMAGE"},       {4, "Microsoft Access Database", "MDB"}};
    lvwTypes->clear();
    QTreeWidgetItem* current = nullptr;
    for (const Type& t : kTypes) {
        auto* item = new QTreeWidgetItem(lvwTypes);
        item->setText(0, QString::fromLatin1(t.text));
        item->setIcon(0, modImageLists::imlTreeview().Icon(QString::fromLatin1(t.icon)));
        // The role text is "ID" plus the code, e.g. -1 gives "ID-1" and 4 gives "ID4".
        item->setData(0, Qt::UserRole, QStringLiteral("ID%1").arg(t.code));
        if (t.code == lCurType_) current = item;
    }
    // For a code outside the table, the mismatch is logged and nothing is selected; OK then fails
    // its selection check and the dialog stays open until a row is picked.
    if (!current) {
        modMain::LogError("frmTypes", "SetupTypes", zv::err::kElementNotFound,
                          "The file type " + std::to_string(lCurType_) + " is not one of the listed types.");
        return;
    }
    lvwTypes->setCurrentItem(current);
    current->setSelected(true);
}

void frmTypes::cmdFunc_Click(int index) {
    // Cleared on each click; only a successful write below sets it.
    bChanged_ = false;
    if (index == 1) {
        try {
            QTreeWidgetItem* item = lvwTypes->currentItem();
            if (!item || !item->isSelected()) throw zv::Error(zv::err::kObjectVariableNotSet, "No file type is selected.");
            // mid(2) drops the "ID" prefix: "ID-1" gives -1, "ID4" gives 4.
            const long code = item->data(0, Qt::UserRole).toString().mid(2).toLong();
            // Choosing the current type again writes nothing and closes with bChanged_ false.
            if (code != lCurType_) {
                db::Connection cn;
                project_.Open(cn);
                projectdata::SetFileType(cn, lPKID_, code);
                bChanged_ = true;
            }
        } catch (const std::exception& e) {
            modMain::LogError("frmTypes", "cmdFunc_Click", e);
            // On any failure the dialog stays open and bChanged_ stays false, since it is set only
            // after SetFileType returns.
            return;
        }
    }
    // Launch ignores the exec result and reads bChanged_ instead.
    done(index == 1 ? QDialog::Accepted : QDialog::Rejected);
}
