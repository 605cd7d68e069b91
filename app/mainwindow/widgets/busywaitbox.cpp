#include "app/mainwindow/widgets/busywaitbox.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/projectlock.h"
#include "platform/core/messages.h"

namespace {

std::string Seconds(long ms) {
    return std::to_string(ms / 1000) + " s";
}

}  // namespace

BusyWaitBox::BusyWaitBox(QWidget* parent) : QDialog(parent), home_(parent) {
    setObjectName(QStringLiteral("frmBusyWait"));
    setWindowTitle(QStringLiteral("Waiting for the Project File"));
    // Above every window of the program, and not taking the keyboard from
    // the one the user types in: it keeps out the other input itself.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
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
    // press it: it is pressed by a click.
    cmdStop_->setAutoDefault(false);
    cmdStop_->setFocusPolicy(Qt::NoFocus);
    connect(cmdStop_, &QPushButton::clicked, this, [] { modDBFunctions::BusyCommand::StopWaits(true); });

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
    // A modal window (the editor, a run's dialog) takes the clicks of every
    // window but its own: the box stands on it while it shows.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && modal != parentWidget())
        setParent(modal, windowFlags());
    adjustSize();
    show();
    raise();
    emit Appeared();
}

void BusyWaitBox::Disappear() {
    if (cursorSet_) {
        cursorSet_ = false;
        QApplication::restoreOverrideCursor();
    }
    if (isVisible()) hide();
    if (parentWidget() != home_) setParent(home_, windowFlags());
}

void BusyWaitBox::Waiting(const std::string& sFile, long waitedMs) {
    if (pumping_++ == 0) qApp->installEventFilter(this);
    if (!isVisible() && waitedMs >= kShowAfterMs) Appear(sFile);
    if (isVisible())
        lblWaited_->setText(QString::fromStdString("Waited " + Seconds(waitedMs) + " of at most " +
                                                   Seconds(db::BusyWaitMs()) + "."));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (--pumping_ == 0) qApp->removeEventFilter(this);
}

void BusyWaitBox::WaitedItOut() {
    // The command goes on without the file: the rest of it does not wait
    // the whole time again for each statement.
    modDBFunctions::BusyCommand::StopWaits(false);
}

void BusyWaitBox::WaitOver() {
    // A wait of a statement run while this one pumped events is over: the
    // outer wait shows the box again at its next turn.
    Disappear();
}

namespace {

// Typing into a description: text, and the keys that move or delete in it.
bool IsTyping(QObject* target, const QKeyEvent& key) {
    const auto* edit = qobject_cast<const QTextEdit*>(target);
    if (!edit || edit->isReadOnly()) return false;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (key.key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return !key.text().isEmpty() && key.text()[0].isPrint();
    }
}

// A key comes to a window first, then to the widget with the focus in it.
QObject* KeyTarget(QObject* watched) {
    return watched->isWindowType() ? QApplication::focusWidget() : watched;
}

}  // namespace

bool BusyWaitBox::eventFilter(QObject* watched, QEvent* event) {
    if (pumping_ == 0) return false;
    // Asked only of the events below: others may come to objects being made
    // or taken down, which are no widgets yet or any more.
    const auto ours = [&] {
        return watched == this || (watched->isWindowType() ? windowHandle() == watched
                                                           : isAncestorOf(qobject_cast<QWidget*>(watched)));
    };
    switch (event->type()) {
        // The program's timers wait with the statement (a delayed click of
        // the tree, a run's next step): their work would start on the
        // project in the middle of it. A timer held fires at its next turn.
        case QEvent::Timer:
            return !ours();
        // What is typed into a description goes into it (the editor keeps
        // it: it closes only over text it saved); every other key, click and
        // command, of every other window, is no command now and is dropped,
        // as it would be behind a modal box.
        case QEvent::ShortcutOverride:
            if (ours()) return false;
            event->accept();  // no shortcut runs
            return !IsTyping(KeyTarget(watched), *static_cast<QKeyEvent*>(event));
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return !ours() && !IsTyping(KeyTarget(watched), *static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return !ours();
        default:
            return false;
    }
}

void BusyWaitBox::reject() {
    modDBFunctions::BusyCommand::StopWaits(true);
}

BusyWaitShown::BusyWaitShown(QWidget* parent) : box_(new BusyWaitBox(parent)), pump_(*box_) {}

BusyWaitShown::~BusyWaitShown() {
    delete box_.data();
}
