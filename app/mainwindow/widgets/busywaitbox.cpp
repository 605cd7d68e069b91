#include "app/mainwindow/widgets/busywaitbox.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "app/store/projectfile/projectlock.h"
#include "platform/core/messages.h"

namespace {

std::string Seconds(long ms) {
    return std::to_string(ms / 1000) + " s";
}

}  // namespace

BusyWaitBox::BusyWaitBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBusyWait"));
    setWindowTitle(QStringLiteral("Waiting for the Project File"));
    setWindowModality(Qt::ApplicationModal);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    lblWhat_ = new QLabel(this);
    lblWhat_->setObjectName(QStringLiteral("lblWhat"));
    lblWhat_->setTextFormat(Qt::PlainText);  // a path or a program's name may hold anything
    lblWhat_->setWordWrap(true);
    lblWaited_ = new QLabel(this);
    lblWaited_->setObjectName(QStringLiteral("lblWaited"));
    lblWaited_->setTextFormat(Qt::PlainText);
    cmdStop_ = new QPushButton(QStringLiteral("Stop Waiting"), this);
    cmdStop_->setObjectName(QStringLiteral("cmdStop"));
    // Keys typed for the window behind (before the box came up) must not
    // press it: it is pressed by a click, or by Escape.
    cmdStop_->setAutoDefault(false);
    cmdStop_->setFocusPolicy(Qt::NoFocus);
    connect(cmdStop_, &QPushButton::clicked, this, [this] { Stop(true); });
    resume_ = new QTimer(this);
    resume_->setInterval(50);
    connect(resume_, &QTimer::timeout, this, [this] { ResumeWhenTheCommandIsOver(); });

    auto* text = new QVBoxLayout;
    text->addWidget(lblWhat_);
    text->addWidget(lblWaited_);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdStop_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

BusyWaitBox::~BusyWaitBox() {
    Disappear();
}

void BusyWaitBox::Appear(const std::string& sFile) {
    std::string who = store::BusyWriterWords(sFile);
    if (who.empty()) who = "another program";
    who[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(who[0])));
    lblWhat_->setText(QString::fromStdString(who + " is writing the project file '" + sFile + "'. " +
                                             zv::kProgramTitle + " waits for it to finish."));
    // The pointer a command set says "busy"; this box wants a click.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    cursorSet_ = true;
    adjustSize();
    show();
    raise();
    activateWindow();
    emit Appeared();
}

void BusyWaitBox::Disappear() {
    if (cursorSet_) {
        cursorSet_ = false;
        QApplication::restoreOverrideCursor();
    }
    if (isVisible()) hide();
}

void BusyWaitBox::Waiting(const std::string& sFile, long waitedMs) {
    if (pumping_++ == 0) qApp->installEventFilter(this);
    if (!isVisible() && waitedMs >= kShowAfterMs) Appear(sFile);
    if (isVisible()) {
        lblWaited_->setText(QString::fromStdString("Waited " + Seconds(waitedMs) + " of at most " +
                                                   Seconds(db::BusyWaitMs()) + "."));
        // The box is modal: the other windows paint, and only the box is
        // clicked.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        // Not shown yet: the windows paint, and what the user types or
        // clicks waits for the wait to end.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (--pumping_ == 0) qApp->removeEventFilter(this);
}

void BusyWaitBox::WaitedItOut() {
    // The command goes on without the file: the rest of it does not wait
    // the whole time again for each statement.
    Stop(false);
}

void BusyWaitBox::WaitOver() {
    // A wait of a statement run while this one pumped events is over: the
    // outer wait shows the box again at its next turn.
    Disappear();
}

bool BusyWaitBox::eventFilter(QObject* watched, QEvent* event) {
    // While a wait pumps events, timers of the program wait with it (a
    // delayed click of the tree, a run's next step): their work would start
    // on the project in the middle of the statement that waits. A timer
    // held fires at its next turn once the wait is over. The box's own go on.
    if (pumping_ > 0 && event->type() == QEvent::Timer && watched != this &&
        !isAncestorOf(qobject_cast<QWidget*>(watched)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void BusyWaitBox::reject() {
    Stop(true);
}

void BusyWaitBox::Stop(bool byUser) {
    db::StopBusyWaits(byUser);
    stopLevel_ = QThread::currentThread()->loopLevel();
    resume_->start();
}

void BusyWaitBox::ResumeWhenTheCommandIsOver() {
    // Still in the command: in one of its waits, or in a box it shows (a
    // loop above the one it ran in). Start-up runs before any loop.
    if (pumping_ > 0 || (stopLevel_ > 0 && QThread::currentThread()->loopLevel() > stopLevel_)) return;
    resume_->stop();
    db::ResumeBusyWaits();
}

BusyWaitShown::BusyWaitShown(QWidget* parent) : box_(new BusyWaitBox(parent)), pump_(*box_) {}

BusyWaitShown::~BusyWaitShown() {
    delete box_.data();
}
