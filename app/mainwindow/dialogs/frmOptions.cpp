/*
 * Edits two project options, whether the help pane shows and the documentation footer text, on a
 * View tab and a Documentation tab. Launch builds the dialog, loads both values from the project's
 * option store through LoadOptions, opens the first tab and runs it modally. The check box, edits
 * of the footer text and key presses in it set bChanged_; OK then writes both values through
 * SaveOptions and Launch returns true, while Cancel, the close box or OK without a change give
 * false. As the footer text changes, lblFooterBound shows what
 * modHTMLDocumentation::FooterBeyondBounds reports and hides when that is empty.
 */
#include "app/mainwindow/dialogs/frmOptions.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <exception>

#include "app/mainwindow/dialogs/dialogparts.h"
#include "app/mainwindow/widgets/imagelists.h"
#include "app/mainwindow/widgets/textboxes.h"
#include "app/store/errorlog.h"
#include "app/store/modHTMLDocumentation.h"
#include "app/store/modOptions.h"
#include "controls/twips.h"
#include "controls/widgets/zvpanel.h"
#include "platform/core/error.h"

namespace {

// A caption followed by a sunken line to the right edge.
QHBoxLayout* SectionHeading(QWidget* parent, const QString& text, const QString& labelName,
                            const QString& lineName) {
    // The line takes the rest of the row and sits vertically centred beside the caption.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, parent);
    label->setObjectName(labelName);
    row->addWidget(label);
    row->addWidget(dialogparts::SeparatorLine(parent, lineName), 1, Qt::AlignVCenter);
    return row;
}

// The "Description:" block at the foot of a page.
QVBoxLayout* DescriptionBlock(QWidget* page, int index, const QString& pictureKey, const QString& text,
                              const QString& labelName, const QString& lineName, const QString& textName) {
    // index only numbers the picture's object name, e.g. 1 gives imgIllustration1.
    auto* block = new QVBoxLayout;
    block->addLayout(SectionHeading(page, QStringLiteral("Description:"), labelName, lineName));
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("imgIllustration%1").arg(index));
    picture->setPixmap(modImageLists::imlIcons().Picture(pictureKey));
    picture->setFixedSize(32, 32);
    auto* label = new QLabel(text, page);
    label->setObjectName(textName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addSpacing(8);
    row->addWidget(label, 1);
    block->addLayout(row);
    return block;
}

}  // namespace

frmOptions::frmOptions(const store::Project& project, QWidget* parent) : QDialog(parent), project_(project) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    TabStrip1 = new QTabWidget(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));

    auto* view = new QWidget(TabStrip1);
    view->setObjectName(QStringLiteral("picFrame0"));
    chkShowHelpPane = new QCheckBox(QStringLiteral("Help pane"), view);
    chkShowHelpPane->setObjectName(QStringLiteral("chkShowHelpPane"));
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->addLayout(SectionHeading(view, QStringLiteral("Show:"), QStringLiteral("ldlDescr0"),
                                         QStringLiteral("ZVPanel1_0")));
    auto* checkRow = new QHBoxLayout;
    checkRow->addSpacing(12);
    checkRow->addWidget(chkShowHelpPane);
    checkRow->addStretch(1);
    viewLayout->addLayout(checkRow);
    viewLayout->addStretch(1);
    viewLayout->addLayout(DescriptionBlock(
        view, 0, QStringLiteral("FINISHED"),
        QStringLiteral("Here you can check if you want to see the help pane in the main view."),
        QStringLiteral("ldlDescr25"), QStringLiteral("ZVPanel1_3"), QStringLiteral("ldlDescr15")));

    auto* docs = new QWidget(TabStrip1);
    docs->setObjectName(QStringLiteral("picFrame1"));
    txtFooterText = new PlainTextBox(docs);
    txtFooterText->setObjectName(QStringLiteral("txtFooterText"));
    txtFooterText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus out of the footer box instead of typing a tab character, so the tab
    // order below can reach OK.
    txtFooterText->setTabChangesFocus(true);
    auto* footerLabel = new QLabel(QStringLiteral("Documentation footer:"), docs);
    footerLabel->setObjectName(QStringLiteral("ldlDescr4"));
    footerLabel->setBuddy(txtFooterText);
    // What a footer holds, told as the text goes beyond it: every page and
    // section would otherwise lose the rest without a word.
    lblFooterBound = new QLabel(docs);
    lblFooterBound->setObjectName(QStringLiteral("lblFooterBound"));
    lblFooterBound->setWordWrap(true);
    // Hidden until ShowFooterBound gets a non-empty report.
    lblFooterBound->setVisible(false);
    auto* docsLayout = new QVBoxLayout(docs);
    docsLayout->addWidget(footerLabel);
    docsLayout->addWidget(txtFooterText, 1);
    docsLayout->addWidget(lblFooterBound);
    docsLayout->addLayout(DescriptionBlock(
        docs, 1, QStringLiteral("WRITEINDEX"),
        QStringLiteral("Here you can write the text that you would like to be included as a footer in the "
                       "documentation."),
        QStringLiteral("ldlDescr3"), QStringLiteral("ZVPanel1_1"), QStringLiteral("ldlDescr2")));

    TabStrip1->addTab(view, QStringLiteral("View"));
    TabStrip1->addTab(docs, QStringLiteral("Documentation"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdFunc0"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdFunc1"));
    cancel->setAutoDefault(false);
    for (QPushButton* b : {ok, cancel}) b->setMinimumWidth(zvcomctl::TwipsToPixels(1095));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(TabStrip1, 1);
    top->addLayout(buttons);

    // Focus order follows the pages: tab bar, check box, footer, then OK and Cancel.
    setTabOrder(TabStrip1, chkShowHelpPane);
    setTabOrder(chkShowHelpPane, txtFooterText);
    setTabOrder(txtFooterText, ok);
    setTabOrder(ok, cancel);

    // Every change of the box's state counts, also the one loading makes; so
    // does every key that reaches the footer box, and any other edit of its
    // text (a paste with the mouse would otherwise be lost on OK).
    connect(chkShowHelpPane, &QCheckBox::toggled, this, [this] { bChanged_ = true; });
    // bLoading_ keeps the setPlainText in LoadOptions from counting as an edit, but the bound note
    // is still refreshed for the loaded text.
    connect(txtFooterText, &QPlainTextEdit::textChanged, this, [this] {
        if (!bLoading_) bChanged_ = true;
        ShowFooterBound();
    });
    txtFooterText->installEventFilter(this);

    // Index 0 is OK and 1 is Cancel.
    connect(ok, &QPushButton::clicked, this, [this] { cmdFunc_Click(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdFunc_Click(1); });
    resize(zvcomctl::TwipsToPixels(6645), zvcomctl::TwipsToPixels(5790));
    // Centred on the screen, not on the owner.
    zvcomctl::CentreOnScreen(*this);
}

bool frmOptions::Launch(QWidget* parent, const store::Project& project) {
    frmOptions dlg(project, parent);
    // Both flags are cleared before loading. Loading a checked state then fires toggled and sets
    // bChanged_, so with ShowHelpPane empty or "TRUE" an untouched OK still saves.
    dlg.bResult_ = false;
    dlg.bChanged_ = false;
    dlg.LoadOptions();
    // The dialog always opens on the View tab.
    dlg.SetVisible(0);
    dlg.exec();
    // The close box leaves bResult_ false as set above.
    return dlg.bResult_;
}

void frmOptions::SetVisible(int No) {
    try {
        // With two tabs only 0 and 1 pass; any other index is logged and the current tab stays as
        // it was.
        if (No < 0 || No >= TabStrip1->count()) throw zv::Error(zv::err::kInvalidPropertyValue, "Invalid property value");
        TabStrip1->setCurrentIndex(No);
    } catch (const std::exception& e) {
        modMain::LogError("frmOptions", "SetVisible", e);
    }
}

void frmOptions::LoadOptions() {
    // The option store reports its own failures; a value it cannot read
    // leaves the control at its default.
    chkShowHelpPane->setChecked(false);
    try {
        const std::string help = modOptions::GetOption(project_, "ShowHelpPane");
        if (help.empty() || help == "TRUE") chkShowHelpPane->setChecked(true);
    } catch (const std::exception& e) {
        modMain::LogError("frmOptions", "LoadOptions", e);
    }
    // Set only around the footer load, so the textChanged it fires is not taken as a user edit.
    bLoading_ = true;
    try {
        txtFooterText->setPlainText(
            QString::fromStdString(modOptions::GetExtendedOption(project_, "DocumentationFooterText")));
    } catch (const std::exception& e) {
        modMain::LogError("frmOptions", "LoadOptions", e);
    }
    bLoading_ = false;
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
    // Any key press counts, even one that leaves the text as it was, such as an arrow key; the
    // event still goes on to the box.
    if (watched == txtFooterText && event->type() == QEvent::KeyPress) bChanged_ = true;
    return QDialog::eventFilter(watched, event);
}

void frmOptions::ShowFooterBound() {
    const std::string over =
        modHTMLDocumentation::FooterBeyondBounds(txtFooterText->toPlainText().toStdString());
    lblFooterBound->setText(QString::fromStdString(over));
    lblFooterBound->setVisible(!over.empty());
}

void frmOptions::SaveOptions() {
    // Both values are written whichever one changed; "TRUE" and "FALSE" are the forms LoadOptions
    // reads back.
    modOptions::SetOption(project_, "ShowHelpPane", chkShowHelpPane->isChecked() ? "TRUE" : "FALSE");
    modOptions::SetExtendedOption(project_, "DocumentationFooterText", txtFooterText->toPlainText().toStdString());
}

void frmOptions::cmdFunc_Click(int index) {
    bResult_ = false;
    if (index == 0) {
        // OK without a change only closes: bResult_ stays false and nothing is written.
        if (bChanged_) {
            bResult_ = true;
            SaveOptions();
        }
        accept();
        return;
    }
    reject();
}
