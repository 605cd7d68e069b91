/*
 * Runs a modal editor for one stored description: a short and a full rich-text pane, a formatting
 * toolbar and font boxes, with a help line below. Launch builds the window, reads both texts from
 * the project's database into the panes and runs the dialog; it returns whether any save went
 * through. The toolbar and boxes always act on the active pane, named by sActiveEditor, and redraw
 * from that pane's command states whenever it reports a display change. Saving writes only the
 * panes that changed and were read, and closing with unsaved changes asks whether to save first.
 */
#include "app/mainwindow/pageview/frmEditHTML.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <exception>
#include <memory>

#include "app/mainwindow/pageview/editlists.h"
#include "app/mainwindow/pageview/editpane.h"
#include "app/mainwindow/widgets/imagelists.h"
#include "app/mainwindow/widgets/modForms.h"
#include "app/pages/descriptions.h"
#include "app/store/errorlog.h"
#include "app/store/folderidentity.h"
#include "app/store/modGenerel.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/sitepictures.h"
#include "controls/twips.h"
#include "controls/widgets/zvpanel.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"
#include "platform/html/sanitize.h"

namespace {

// Module name passed with each logged error, next to the procedure name.
constexpr const char* kModule = "frmEditHTML";

// Builds a label whose font matches the dialog's but underlined; the caller owns nothing extra,
// since the parent takes the label.
QLabel* UnderlinedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    return label;
}

}  // namespace

frmEditHTML::frmEditHTML(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEditHTML"));
    setWindowTitle(QStringLiteral("Description"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // The toolbar is only created here; its actions and the font boxes are added later by
    // SetupToolbar, from Form_Load.
    Tb1 = new QToolBar(this);
    Tb1->setObjectName(QStringLiteral("Tb1"));
    Tb1->setIconSize(QSize(21, 20));
    Tb1->setMovable(false);
    Tb1->setFloatable(false);

    // Container for both font boxes, so the toolbar takes them as one widget (SetupToolbar adds
    // FontCombo->parentWidget()).
    auto* fontBoxes = new QWidget(Tb1);
    fontBoxes->setObjectName(QStringLiteral("Font"));
    fontBoxes->setFixedWidth(zvcomctl::TwipsToPixels(2700));
    auto* boxRow = new QHBoxLayout(fontBoxes);
    boxRow->setContentsMargins(zvcomctl::TwipsToPixels(30), 0, 0, 0);
    boxRow->setSpacing(zvcomctl::TwipsToPixels(60));
    // Editable with NoInsert: a typed name is applied through Enter but never added to the list.
    FontCombo = new QComboBox(fontBoxes);
    FontCombo->setObjectName(QStringLiteral("FontCombo"));
    FontCombo->setEditable(true);
    FontCombo->setInsertPolicy(QComboBox::NoInsert);
    FontCombo->setFixedWidth(zvcomctl::TwipsToPixels(1935));
    FontCombo->setToolTip(QStringLiteral("Font"));
    FontSizeCombo = new QComboBox(fontBoxes);
    FontSizeCombo->setObjectName(QStringLiteral("FontSizeCombo"));
    FontSizeCombo->setEditable(true);
    FontSizeCombo->setInsertPolicy(QComboBox::NoInsert);
    FontSizeCombo->setFixedWidth(zvcomctl::TwipsToPixels(720));
    FontSizeCombo->setToolTip(QStringLiteral("Font size"));
    boxRow->addWidget(FontCombo);
    boxRow->addWidget(FontSizeCombo);
    boxRow->addStretch();
    fontBoxes->setProperty("zvFontBoxes", true);

    Label1 = UnderlinedLabel(QStringLiteral("Description:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DHTMLEditShort = new EditPane(this);
    DHTMLEditShort->setObjectName(QStringLiteral("DHTMLEditShort"));
    DHTMLEditShort->setFixedHeight(zvcomctl::TwipsToPixels(915));
    Label2 = UnderlinedLabel(QStringLiteral("Remarks:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DHTMLEdit1 = new EditPane(this);
    DHTMLEdit1->setObjectName(QStringLiteral("DHTMLEdit1"));
    Label1->setBuddy(DHTMLEditShort);
    Label2->setBuddy(DHTMLEdit1);

    ZVPanel2 = new ZVPanel(this);
    ZVPanel2->setObjectName(QStringLiteral("ZVPanel2"));
    ZVPanel2->SetCaption(QString());
    ZVPanel2->SetStyle(zvcomctl::zvInset);
    ZVPanel2->setFixedHeight(zvcomctl::TwipsToPixels(30));
    imgIllustration = new QLabel(this);
    imgIllustration->setObjectName(QStringLiteral("imgIllustration"));
    imgIllustration->setFixedSize(zvcomctl::TwipsToPixels(480), zvcomctl::TwipsToPixels(480));
    imgIllustration->setPixmap(modImageLists::imlIcons().Picture(QStringLiteral("INFO")));
    lblDescr = new QLabel(QStringLiteral("Here you can enter the description."), this);
    lblDescr->setObjectName(QStringLiteral("lblDescr"));
    lblDescr->setWordWrap(true);
    lblDescr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDescr->setMinimumHeight(zvcomctl::TwipsToPixels(480));

    // Layout: the upper pane keeps its height, the lower one takes the rest
    // down to the rule above the help line.
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(Tb1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(zvcomctl::TwipsToPixels(60), zvcomctl::TwipsToPixels(90),
                             zvcomctl::TwipsToPixels(120), zvcomctl::TwipsToPixels(120));
    body->setSpacing(zvcomctl::TwipsToPixels(45));
    body->addWidget(Label1);
    body->addWidget(DHTMLEditShort);
    body->addSpacing(zvcomctl::TwipsToPixels(45));
    body->addWidget(Label2);
    // Stretch factor 1 gives every extra height to the full pane; the short pane has a fixed
    // height.
    body->addWidget(DHTMLEdit1, 1);
    body->addSpacing(zvcomctl::TwipsToPixels(75));
    body->addWidget(ZVPanel2);
    body->addSpacing(zvcomctl::TwipsToPixels(75));
    auto* help = new QHBoxLayout;
    help->setContentsMargins(zvcomctl::TwipsToPixels(30), 0, 0, 0);
    help->setSpacing(zvcomctl::TwipsToPixels(180));
    help->addWidget(imgIllustration, 0, Qt::AlignTop);
    help->addWidget(lblDescr, 1);
    body->addLayout(help);
    main->addLayout(body, 1);

    setMinimumSize(zvcomctl::TwipsToPixels(9000), zvcomctl::TwipsToPixels(6500));
    resize(minimumSize());

    // A pane becomes active when the user clicks or types in it; display changes from the other
    // pane are ignored, so the toolbar always mirrors the active one.
    for (EditPane* pane : {DHTMLEdit1, DHTMLEditShort}) {
        connect(pane, &EditPane::Activated, this, [this, pane] { SetActiveEditor(pane); });
        connect(pane, &EditPane::DisplayChanged, this, [this, pane] {
            if (pane == ActivePane()) RefreshStatus();
        });
    }
    // activated fires only on a user choice in the list, not on setCurrentIndex, so filling the
    // boxes applies nothing.
    connect(FontCombo, qOverload<int>(&QComboBox::activated), this, &frmEditHTML::FontCombo_Click);
    connect(FontSizeCombo, qOverload<int>(&QComboBox::activated), this, &frmEditHTML::FontSizeCombo_Click);
    // The keyboard reaches a box itself (its line edit only through it), so
    // Enter is caught on both.
    for (QComboBox* box : {FontCombo, FontSizeCombo}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }

    // Runs last, after every widget it fills or sizes exists.
    Form_Load();
}

frmEditHTML::~frmEditHTML() {
    // The children outlive this window's own members: their last signals
    // must not reach it.
    for (QObject* child : {static_cast<QObject*>(FontCombo), static_cast<QObject*>(FontSizeCombo),
                           static_cast<QObject*>(DHTMLEdit1), static_cast<QObject*>(DHTMLEditShort)})
        disconnect(child, nullptr, this, nullptr);
    // The event filters installed in the constructor are removed as well, so a late key event on a
    // box cannot reach this window's eventFilter.
    for (QComboBox* box : {FontCombo, FontSizeCombo}) {
        box->removeEventFilter(this);
        box->lineEdit()->removeEventFilter(this);
    }
}

void frmEditHTML::Form_Load() {
    // The catch keeps any exception away from restoreOverrideCursor, so the wait cursor is always
    // taken back off.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        zvcomctl::CentreOnScreen(*this);
        SetupToolbar();
        SetupFontComboes();
        modForms::FormDisplay(*this, true);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "Form_Load", e);
    }
    QApplication::restoreOverrideCursor();
}

void frmEditHTML::SetupToolbar() {
    try {
        modImageLists::SetupImageLists();
        Tb1->clear();
        // Cleared with the toolbar so the key map never holds actions that were deleted by
        // clear().
        buttons_.clear();
        auto addButton = [this](const char* key) {
            const QString sKey = QString::fromLatin1(key);
            QAction* a = Tb1->addAction(modImageLists::ToolbarIcon(sKey), sKey);
            a->setObjectName(sKey);
            a->setToolTip(sKey);
            connect(a, &QAction::triggered, this, [this, sKey] { Tb1_ButtonClick(sKey); });
            // Each action is kept by its key; RefreshStatus and the checkable setup below look
            // buttons up by that key.
            buttons_[sKey] = a;
            return a;
        };
        // The leading separator is a gap: a line at the toolbar's edge
        // would look like a stray mark.
        auto* gap = new QWidget(Tb1);
        gap->setFixedWidth(4);
        Tb1->addWidget(gap);
        addButton("Save")->setShortcut(QKeySequence::Save);
        Tb1->addSeparator();
        // Moves the font boxes' container into the toolbar between two separators.
        Tb1->addWidget(FontCombo->parentWidget());
        Tb1->addSeparator();
        for (const char* key : {"Bold", "Italic", "Underline", "Color"}) addButton(key);
        Tb1->addSeparator();
        for (const char* key :
             {"Numbers", "Bullets", "Outdent", "Indent", "Leftjustify", "Center", "Rightjustify"})
            addButton(key);
        // Only the toggles and alignments show a pressed state; Save, Color, Outdent and Indent
        // are only enabled or disabled by RefreshStatus.
        for (const char* key :
             {"Bold", "Italic", "Underline", "Numbers", "Bullets", "Leftjustify", "Center", "Rightjustify"})
            buttons_[key]->setCheckable(true);
        buttons_["Bold"]->setShortcut(QKeySequence::Bold);
        buttons_["Italic"]->setShortcut(QKeySequence::Italic);
        buttons_["Underline"]->setShortcut(QKeySequence::Underline);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "SetupToolbar", e);
    }
}

void frmEditHTML::SetupFontComboes() {
    try {
        // Stays false if any list throws, which leaves ApplyFromBox and FontSizeCombo_Enter
        // ignoring the boxes.
        bCombosReady = false;
        for (const std::string& name : modForms::getSupportedHTMLFonts())
            FontCombo->addItem(QString::fromStdString(name));
        FontCombo->setCurrentIndex(0);
        for (const std::string& size : modForms::getSupportedHTMLFontsizes())
            FontSizeCombo->addItem(QString::fromStdString(size));
        FontSizeCombo->setCurrentIndex(0);
        // iCommandIDs and sButtonKeys are parallel lists: entry i of one is the command for the
        // button key at entry i of the other.
        iCommandIDs = modForms::getSupportedHTMLButtons();
        sButtonKeys.clear();
        for (const std::string& key : modForms::getSupportedHTMLButtonNames())
            sButtonKeys.push_back(QString::fromStdString(key));
        bCombosReady = true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "SetupFontComboes", e);
    }
}

bool frmEditHTML::Launch(const store::Project& project, long PKID, long lType, QWidget* parent) {
    try {
        // The form lives on the stack for the dialog's run; its fields are set before SetupText
        // reads the texts for this type and key.
        frmEditHTML form(parent);
        form.project_ = project;
        form.bSaved = false;
        form.lPKID = PKID;
        form.lType = lType;
        // An unknown type still opens, with a notice; SetupText then leaves both panes unread and
        // not editable.
        if (const pages::DescriptionKind* kind = pages::DescriptionKindOf(lType)) {
            form.lblDescr->setText(QString::fromUtf8(kind->sHelpText));
            form.setWindowTitle(QString::fromUtf8(kind->sCaption));
        } else {
            form.setWindowTitle(QStringLiteral("Unsupported type."));
            zv::ShowMessage("This type is not supported yet!", zv::MsgIcon::Critical, zv::MsgButtons::Ok,
                            "Sorry!");
        }
        // Watches the reads done by SetupText; if any met a locked file, the dialog is not shown
        // and false is returned.
        const modDBFunctions::BusyCommand busy;
        form.SetupText();
        // Texts that could not be read while another program kept the file
        // locked are no texts to edit: the editor does not open on them.
        if (busy.MetBusyFile()) {
            busy.Tell(project.DatabasePath(), "The description is not opened for editing",
                      "Nothing was changed; close the program that writes it, then open the editor again.");
            return false;
        }
        // bSaved is true once any save succeeded during the run, even if the window is later
        // closed without saving again.
        form.exec();
        return form.bSaved;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "Launch", e);
        return false;
    }
}

void frmEditHTML::SetupPictures() {
    // A picture of this computer shows as every output shows it: a whole
    // picture of the site's folder, read once for both panes.
    std::string siteRoot;
    // A failure to read the site's root is logged and the reader is still built, so the panes open
    // without the site's pictures resolving.
    try {
        db::Connection cn;
        project_.Open(cn);
        siteRoot = store::ResolvedFolder(modGenerel::GetSiteRootPath(cn, project_.SiteID()));
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "SetupPictures", e);
    }
    // Shared by both readers through the capture, so one instance serves both panes and lives as
    // long as either holds its reader.
    auto pictures = std::make_shared<store::SitePictures>(siteRoot, project_.DatabasePath());
    const EditPane::PictureReader read = [pictures](const QString& sAddress) {
        const std::string address = sAddress.toStdString();
        std::string real, why, bytes;
        // A picture is read only if its address is local, resolves inside the site and can be read
        // whole; any failure gives a null image, which the pane shows as its mark.
        if (!store::IsLocalAddress(address) || !pictures->ResolveAddress(address, real, why) ||
            !pictures->Whole(real, why, &bytes))
            return QImage();
        return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
    };
    DHTMLEdit1->SetPictureReader(read);
    DHTMLEditShort->SetPictureReader(read);
}

// Reads one column of the description into a pane; returns false after logging when the read
// throws, and the caller then keeps that pane read-only.
bool frmEditHTML::LoadPane(EditPane& pane, bool bShort) {
    try {
        db::Connection cn;
        project_.Open(cn);
        const std::string text = pages::LoadDescription(
            cn, lType, lPKID, bShort ? pages::DescriptionColumn::Short : pages::DescriptionColumn::Full);
        // The connection is closed before the text is filtered and put into the pane.
        cn.Close();
        // A text beyond what a description may hold (a crafted project) would
        // hold the pane's import for minutes; it opens as every output shows
        // it, and the cut is logged. Any other text opens as stored.
        html::FilterCuts cuts;
        const std::string shown = html::SanitizeDescription(text, &cuts);
        if (cuts.Any())
            modMain::LogErrorOnly(
                kModule, bShort ? "DHTMLEditShort_DocumentComplete" : "DHTMLEdit_DocumentComplete",
                zv::err::kOverflow,
                "The text exceeds what a description may hold; left out: " + cuts.Describe());
        // The filtered text is shown only when something was cut; otherwise the stored text goes
        // in unchanged.
        pane.SetBodyHtml(QString::fromStdString(cuts.Any() ? shown : text));
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, bShort ? "DHTMLEditShort_DocumentComplete" : "DHTMLEdit_DocumentComplete",
                          e);
        return false;
    }
}

void frmEditHTML::SetupText() {
    try {
        // The picture readers are set before any text is loaded, so pictures named in the texts
        // are resolved on loading.
        SetupPictures();
        // Both panes are emptied first, so a pane that is not loaded shows nothing rather than an
        // earlier text.
        DHTMLEdit1->SetBodyHtml(QString());
        DHTMLEditShort->SetBodyHtml(QString());
        const pages::DescriptionKind* kind = pages::DescriptionKindOf(lType);
        // A pane that could not be read is shown but cannot be typed into,
        // so nothing is ever written over the text it failed to show.
        bFullLoaded = kind && LoadPane(*DHTMLEdit1, false);
        DHTMLEdit1->SetBrowseMode(!bFullLoaded);
        // Short-circuit: the short column is read only for a known type that has a short
        // description; otherwise that pane stays empty and read-only.
        shortLoaded_ = kind && kind->bHasShortDescription && LoadPane(*DHTMLEditShort, true);
        DHTMLEditShort->SetBrowseMode(!shortLoaded_);
        // Focus and the toolbar start on the short pane when it was loaded, else on the full pane.
        EditPane* first = shortLoaded_ ? DHTMLEditShort : DHTMLEdit1;
        SetActiveEditor(first);
        first->setFocus();
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "SetupText", e);
    }
}

// A pane that was not loaded never counts as changed, whatever its flag says.
bool frmEditHTML::Changed() const {
    return (bFullLoaded && DHTMLEdit1->IsModified()) || (shortLoaded_ && DHTMLEditShort->IsModified());
}

bool frmEditHTML::SaveText() {
    // Its failure is reported through the catch below, not by the busy command itself.
    const modDBFunctions::BusyCommand busy;  // its failure is told below, once
    try {
        pages::DescriptionUpdate texts;
        // An untouched pane is not rewritten: its stored text stays as it is.
        if (bFullLoaded && DHTMLEdit1->IsModified()) texts.sFull = DHTMLEdit1->BodyHtml().toStdString();
        if (shortLoaded_ && DHTMLEditShort->IsModified())
            texts.sShort = DHTMLEditShort->BodyHtml().toStdString();
        db::Connection cn;
        project_.Open(cn);
        // Only the optionals that hold a text are written; an empty update leaves both stored
        // texts untouched.
        pages::SaveDescriptions(cn, lType, lPKID, texts);
        cn.Close();
        // Cleared only now that the row holds the texts, and only for a pane
        // that still holds what was saved.
        if (texts.sFull && DHTMLEdit1->BodyHtml().toStdString() == *texts.sFull)
            DHTMLEdit1->SetModified(false);
        if (texts.sShort && DHTMLEditShort->BodyHtml().toStdString() == *texts.sShort)
            DHTMLEditShort->SetModified(false);
        // Set on any successful save; Launch returns it.
        bSaved = true;
        return true;
    } catch (const std::exception& e) {
        // The texts stay in the panes, marked changed, to be saved again.
        modMain::LogError(kModule, "SaveText", e, pages::SaveFailedText(e, project_.DatabasePath()));
        return false;
    }
}

// Returns true when the window may close: nothing changed, the user declines saving, or the save
// succeeded. A failed save or Cancel keeps the window open.
bool frmEditHTML::Form_QueryUnload() {
    try {
        if (!Changed()) return true;
        switch (zv::ShowMessage(
            "You have made changes to this description.\n\nDo you wish to save these changes?",
            zv::MsgIcon::Question, zv::MsgButtons::YesNoCancel, "Save Changes?")) {
            case zv::MsgResult::Yes:
                return SaveText();
            case zv::MsgResult::No:
                return true;
            default:
                return false;
        }
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "Form_QueryUnload", e);
        return false;
    }
}

void frmEditHTML::reject() {
    // Esc and the window's close go through reject, so they too ask about unsaved changes.
    if (Form_QueryUnload()) QDialog::reject();
}

void frmEditHTML::done(int r) {
    try {
        // Errors here are swallowed so the dialog always closes.
        modForms::FormDisplay(*this, false);
    } catch (...) {
    }
    QDialog::done(r);
}

// ---- toolbar and boxes ----

EditPane* frmEditHTML::ActivePane() const {
    // Any name other than the full pane's, including an empty one, selects the short pane.
    return sActiveEditor == QLatin1String("DHTMLEdit1") ? DHTMLEdit1 : DHTMLEditShort;
}

void frmEditHTML::SetActiveEditor(EditPane* pane) {
    const QString name = pane->objectName();
    // Reselecting the same pane does nothing, so repeated clicks in one pane do not redraw the
    // toolbar.
    if (name == sActiveEditor) return;
    sActiveEditor = name;
    RefreshStatus();
}

void frmEditHTML::RefreshStatus() {
    try {
        EditPane* pane = ActivePane();
        // Walks the parallel lists from entry 1; entry 0 is never looked at, and keys without a
        // toolbar button are skipped.
        for (size_t i = 1; i < iCommandIDs.size() && i < sButtonKeys.size(); ++i) {
            const auto it = buttons_.find(sButtonKeys[i]);
            if (it == buttons_.end()) continue;
            const long status = pane->QueryStatus(iCommandIDs[i]);
            // A button is enabled at kEnabled or above and shown pressed only when latched.
            it->second->setEnabled(status >= editcmd::kEnabled);
            if (it->second->isCheckable()) it->second->setChecked(status == editcmd::kLatched);
        }
        UpdateFontCombos();
    } catch (const std::exception& e) {
        modMain::LogError(kModule,
                          sActiveEditor == QLatin1String("DHTMLEdit1") ? "DHTMLEdit1_DisplayChanged"
                                                                       : "DHTMLEditShort_DisplayChanged",
                          e);
    }
}

void frmEditHTML::UpdateFontCombos() {
    try {
        EditPane* pane = ActivePane();
        const long nameStatus = pane->QueryStatus(editcmd::kGetFontName);
        // A definite font name is shown; otherwise the box is blanked and stays usable only when
        // the selection mixes fonts (ninched).
        if (nameStatus == editcmd::kEnabled || nameStatus == editcmd::kLatched) {
            FontCombo->setEditText(pane->ExecCommand(editcmd::kGetFontName).toString());
            FontCombo->setEnabled(true);
        } else {
            FontCombo->setEditText(QString());
            FontCombo->setEnabled(nameStatus == editcmd::kNinched);
        }
        const long sizeStatus = pane->QueryStatus(editcmd::kGetFontSize);
        if (sizeStatus == editcmd::kEnabled || sizeStatus == editcmd::kLatched) {
            const int n = pane->ExecCommand(editcmd::kGetFontSize).toInt();
            // Sizes below 1 leave the box blank rather than showing 0.
            FontSizeCombo->setEditText(n < 1 ? QString() : QString::number(n));
            FontSizeCombo->setEnabled(true);
        } else {
            FontSizeCombo->setEditText(QString());
            FontSizeCombo->setEnabled(sizeStatus == editcmd::kNinched);
        }
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateFontCombos", e);
    }
}

void frmEditHTML::Tb1_ButtonClick(const QString& sKey) {
    try {
        if (sKey == QLatin1String("Save")) {
            // What was typed while the save waited for the file came in
            // meanwhile: the editor closes only over text it saved.
            if (SaveText() && !Changed()) accept();
            return;
        }
        // Formatting acts on the pane the user was last in, also when a box
        // or the toolbar has the focus.
        EditPane* pane = ActivePane();
        if (sKey == QLatin1String("Color")) {
            // Starts on black; a cancelled dialog changes nothing and only redraws the toolbar.
            QColorDialog CMD1(Qt::black, this);
            CMD1.setObjectName(QStringLiteral("CMD1"));
            CMD1.setOption(QColorDialog::DontUseNativeDialog);
            if (CMD1.exec() != QDialog::Accepted) {
                RefreshStatus();
                return;
            }
            const QColor c = CMD1.selectedColor();
            // Packs the channels with red lowest: pure red (255, 0, 0) gives 255, pure blue (0, 0,
            // 255) gives 16711680.
            const std::int32_t value = c.red() | (c.green() << 8) | (c.blue() << 16);
            pane->ExecCommand(editcmd::kSetForeColor, QString::fromStdString(modForms::HtmlColorText(value)));
        } else {
            // Every entry with a matching key runs its command; a key not in the list runs
            // nothing.
            for (size_t i = 1; i < sButtonKeys.size() && i < iCommandIDs.size(); ++i)
                if (sButtonKeys[i] == sKey) pane->ExecCommand(iCommandIDs[i]);
        }
        RefreshStatus();
        // Focus goes back to the pane so typing continues where the format was applied.
        pane->setFocus();
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "Tb1_ButtonClick", e);
    }
}

void frmEditHTML::ApplyFromBox(const char* sProcedure, long lCommand, const QVariant& value) {
    try {
        // Ignored until the boxes and command lists are fully set up, and when the pane does not
        // allow the command.
        if (!bCombosReady) return;
        EditPane* pane = ActivePane();
        if (pane->QueryStatus(lCommand) < editcmd::kEnabled) return;
        pane->ExecCommand(lCommand, value);
        // Focus returns to the pane after the change, so the user types on in the new font.
        pane->setFocus();
    } catch (const std::exception& e) {
        modMain::LogError(kModule, sProcedure, e);
    }
}

void frmEditHTML::FontCombo_Click(int index) {
    if (index >= 0) ApplyFromBox("FontCombo_Click", editcmd::kSetFontName, FontCombo->itemText(index));
}

void frmEditHTML::FontCombo_Enter() {
    // A typed name is applied as typed; it need not be in the list.
    ApplyFromBox("FontCombo_KeyUp", editcmd::kSetFontName, FontCombo->currentText());
}

void frmEditHTML::FontSizeCombo_Click(int index) {
    // The list position, counted from 1, is the size sent: the third item (index 2) sends 3.
    if (index >= 0) ApplyFromBox("FontSizeCombo_Click", editcmd::kSetFontSize, index + 1);
}

void frmEditHTML::FontSizeCombo_Enter() {
    try {
        if (!bCombosReady) return;
        EditPane* pane = ActivePane();
        if (pane->QueryStatus(editcmd::kSetFontSize) < editcmd::kEnabled) return;
        // The size to put back on bad input: blank when the selection mixes sizes, else the pane's
        // current size.
        const QString current = pane->QueryStatus(editcmd::kGetFontSize) == editcmd::kNinched
                                    ? QString()
                                    : QString::number(pane->ExecCommand(editcmd::kGetFontSize).toInt());
        bool isNumber = false;
        const int n = FontSizeCombo->currentText().trimmed().toInt(&isNumber);
        // For example "9", "0" or "abc" restores the box; "3" is applied as HTML size 3.
        if (!isNumber || n < 1 || n > 7) {
            // Only the seven HTML sizes apply; anything else puts the
            // current size back.
            FontSizeCombo->setEditText(current);
            return;
        }
        pane->ExecCommand(editcmd::kSetFontSize, n);
        pane->setFocus();
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "FontSizeCombo_KeyUp", e);
    }
}

bool frmEditHTML::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on either box, or its line edit, applies the typed value; returning true keeps the
        // key from reaching the box, so it is handled once here.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == FontCombo || watched == FontCombo->lineEdit()) {
                FontCombo_Enter();
                return true;
            }
            if (watched == FontSizeCombo || watched == FontSizeCombo->lineEdit()) {
                FontSizeCombo_Enter();
                return true;
            }
        }
    }
    // All other events go on as the dialog would handle them.
    return QDialog::eventFilter(watched, event);
}
