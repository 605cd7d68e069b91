#include "app/mainwindow/dialogs/frmSplash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <exception>

#include "app/store/errorlog.h"
#include "controls/twips.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"

using zvcomctl::TwipsRect;
using zvcomctl::TwipsToPixels;

namespace {

void ResetPointer() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

QLabel* GreyLabel(QWidget* parent, QPoint at, double pointSize) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSizeF(pointSize);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    l->setPalette(pal);
    l->move(at);
    return l;
}

}  // namespace

QString frmSplash::VersionText() {
    return QStringLiteral("Version %1.%2").arg(zv::kVersionMajor).arg(zv::kVersionMinor);
}

QString frmSplash::CopyrightText() {
    return QStringLiteral("Copyright \u00A9 Zorvik.\nAll rights reserved.");
}

frmSplash::frmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(TwipsToPixels(6090), TwipsToPixels(3195));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    lbltitle = GreyLabel(this, QPoint(TwipsToPixels(420), TwipsToPixels(420)), 13.5);
    lbltitle->setVisible(false);  // shown by Launch
    lblVersion = GreyLabel(this, QPoint(TwipsToPixels(420), TwipsToPixels(780)), 9.75);
    lblCopyright = new QLabel(this);
    lblCopyright->setTextFormat(Qt::PlainText);
    lblCopyright->setGeometry(TwipsRect(420, 1680, 5200, 600));

    zvcomctl::CentreOnScreen(*this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetupLabels();
}

frmSplash::~frmSplash() {
    ResetPointer();
}

void frmSplash::closeEvent(QCloseEvent* event) {
    ResetPointer();
    QWidget::closeEvent(event);
}

void frmSplash::SetupLabels() {
    try {
        lbltitle->setText(QString::fromLatin1(zv::kProgramTitle));
        lbltitle->adjustSize();
        lblVersion->setText(VersionText());
        lblVersion->adjustSize();
        lblCopyright->setText(CopyrightText());
    } catch (const std::exception& e) {
        modMain::LogError("frmSplash", "SetupLabels", e);
    }
}

bool frmSplash::Launch() {
    lbltitle->setVisible(true);
    show();
    raise();
    QApplication::processEvents();
    return false;
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Shape1: a frame round the whole window; Shape2: the blue band.
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.fillRect(TwipsRect(15, 1080, 6045, 375), QColor(0, 0, 255));
}
