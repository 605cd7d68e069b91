#include "app/mainwindow/dialogs/frmAbout.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <exception>

#include "app/store/errorlog.h"
#include "controls/twips.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"

using zvcomctl::TwipsRect;
using zvcomctl::TwipsToPixels;

namespace ZVQuill {

QString frmAbout::VersionText() {
    return QStringLiteral("Version %1.%2.%3")
        .arg(zv::kVersionMajor)
        .arg(zv::kVersionMinor)
        .arg(zv::kVersionRevision);
}

QString frmAbout::CopyrightText() {
    return QStringLiteral("Copyright \u00A9 Zorvik. All rights reserved.");
}

QString frmAbout::DisclaimerText() {
    return QStringLiteral(
        "Warning: this program is protected by copyright law. It is provided as it is, without "
        "warranty of any kind; keep copies of your project files.");
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(5745), TwipsToPixels(3765));

    picIcon = new QLabel(this);
    picIcon->setGeometry(TwipsRect(120, 240, 810, 1965));
    picIcon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picIcon->setPixmap(QPixmap(QStringLiteral(":/pics/app/quillmark.png"))
                           .scaledToWidth(TwipsToPixels(810) - 4, Qt::SmoothTransformation));

    auto text = [this](QRect place) {
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(place);
        return l;
    };
    lblTitle = text(TwipsRect(1065, 240, 4500, 255));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblVersion = text(TwipsRect(1065, 540, 3885, 225));
    lblCopyright = text(TwipsRect(1065, 900, 4500, 450));
    lblCopyright->setWordWrap(true);
    lblDisclaimer = text(TwipsRect(255, 2460, 4000, 840));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* line = new QFrame(this);  // Line1(0) and Line1(1): the etched separator
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(TwipsToPixels(90), TwipsToPixels(2325) - 1, TwipsToPixels(5654) - TwipsToPixels(90), 3);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setGeometry(TwipsRect(4380, 3360, 1260, 345));
    cmdOK->setDefault(true);  // Enter; Escape closes through QDialog::reject
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    Form_Load();
}

void frmAbout::Form_Load() {
    zvcomctl::CentreOnScreen(*this);
    try {
        setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(zv::kProgramTitle));
        lblVersion->setText(VersionText());
        lblTitle->setText(QString::fromLatin1(zv::kProgramTitle));
        lblCopyright->setText(CopyrightText());
        lblDisclaimer->setText(DisclaimerText());
    } catch (const std::exception& e) {
        modMain::LogError("frmAbout", "Form_Load", e);
    }
}

void frmAbout::Launch(QWidget* owner) {
    frmAbout box(owner);
    box.exec();
}

}  // namespace ZVQuill
