#pragma once
// The box a window shows while it waits for its project file, which another
// program keeps locked (writing it): within a second of waiting it says so,
// naming that program where the system knows it, and offers to stop
// waiting. Meanwhile the windows keep painting, what is typed into a
// description goes into it, and every other click, key and command is
// dropped, and the program's own timers wait, so nothing else starts on the
// project until the wait is over. Whatever the wait ends in, the command
// that waited tells what it kept, in its own box, once this one has gone.
#include <QDialog>
#include <QPointer>
#include <string>

#include "platform/db/db.h"

class QLabel;
class QPushButton;

class BusyWaitBox : public QDialog, public db::BusyWaitPump {
    Q_OBJECT
public:
    // How long a wait goes on before the box shows: a writer's commit holds
    // the file for milliseconds, which is no wait worth a word.
    static constexpr long kShowAfterMs = 700;

    explicit BusyWaitBox(QWidget* parent = nullptr);
    ~BusyWaitBox() override;

    void Waiting(const std::string& sFile, long waitedMs) override;
    void WaitOver() override;
    void WaitedItOut() override;

signals:
    // The box has just come up for a wait (tests act on it there: the
    // program's timers wait while it shows).
    void Appeared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The close box stops the wait, as the button does.
    void reject() override;

private:
    void Appear(const std::string& sFile);
    void Disappear();

    QWidget* home_;  // the parent it has while it does not show
    QLabel* lblWhat_ = nullptr;
    QLabel* lblWaited_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    bool cursorSet_ = false;
    int pumping_ = 0;  // nested waits running events
};

// Makes `box` the pump of the calling thread's waits for as long as it
// lives: a window's thread shows its waits in it.
class BusyWaitShown {
public:
    explicit BusyWaitShown(QWidget* parent);
    ~BusyWaitShown();
    BusyWaitShown(const BusyWaitShown&) = delete;
    BusyWaitShown& operator=(const BusyWaitShown&) = delete;
    BusyWaitBox& Box() { return *box_; }

private:
    QPointer<BusyWaitBox> box_;  // goes with its parent, or with this
    db::ScopedBusyWaitPump pump_;
};
