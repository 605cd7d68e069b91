#pragma once
// A command of a window run while another program holds the project file (an
// exclusive write transaction of the tests' outside writer), met through the
// box the window shows while it waits: the test stops the wait there, lets
// the file go there, or lets the wait run out (a short one), and sees what
// the box said, when it came, whether the window behind it went on painting
// and how soon the command ended after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <string>

#include "app/mainwindow/widgets/busywaitbox.h"
#include "platform/db/db.h"
#include "tests/support/childprocess.h"

namespace busytest {

enum class AtTheBox {
    Stop,       // the user stops waiting
    LetGo,      // the other program lets go of the file while the box shows
    WaitItOut,  // the wait (3 s here) runs out
};

inline const char* Name(AtTheBox at) {
    return at == AtTheBox::Stop    ? "stopped at the box"
           : at == AtTheBox::LetGo ? "let go"
                                   : "the wait ran out";
}

// The wait a test lets run out; the others wait twice as long as a stopped
// or let-go wait may take to end, however busy the machine.
constexpr long kShortWaitMs = 3000;
constexpr long kLongWaitMs = 60000;

// The words a busy project file is told with, by how the wait ended.
inline std::string Words(const std::string& path, AtTheBox at) {
    return "another program is writing the project file '" + path + "' and kept it locked" +
           (at == AtTheBox::Stop ? std::string("; waiting for it was stopped")
                                 : " for longer than this program waits (3 s)");
}

struct SeenWait {
    int appeared = 0;
    qint64 appearedAfterMs = -1;  // from the command's start
    std::string words;            // the box's words
    long holder = 0;              // the program holding the file
    bool paintedMeanwhile = false;
    qint64 endedAfterBoxMs = -1;  // from the box's first showing to the command's end
};

// Counts the paints of a window while the box shows.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget& window, const BusyWaitBox& box) : box_(box) { window.installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && box_.isVisible()) painted = true;
        return false;
    }

private:
    const BusyWaitBox& box_;
};

// Runs `command` with the project file at `path` held by `writer`; the
// waits of this thread show in `box`, and `window` is the one behind it.
template <class Command>
SeenWait WhileHeld(const char* writer, const std::string& path, AtTheBox at, QWidget& window,
                   BusyWaitBox& box, Command command) {
    SeenWait seen;
    db::SetBusyWaitMs(at == AtTheBox::WaitItOut ? kShortWaitMs : kLongWaitMs);
    zvtest::ChildProcess holder({writer, path, "--hold"});
    EXPECT_EQ(holder.ReadLine(), "held");
    seen.holder = holder.Pid();
    PaintWatch paints(window, box);
    QElapsedTimer clock;
    qint64 boxAt = -1;
    const QMetaObject::Connection appeared = QObject::connect(&box, &BusyWaitBox::Appeared, [&] {
        ++seen.appeared;
        if (boxAt >= 0) return;
        boxAt = clock.elapsed();
        seen.appearedAfterMs = boxAt;
        if (auto* what = box.findChild<QLabel*>("lblWhat")) seen.words = what->text().toStdString();
        window.update();  // painted while the box shows, at the wait's next turn
        if (at == AtTheBox::Stop) {
            // Clicked as the window system clicks it: through the box's
            // window, which a modal dialog behind it must not keep the click from.
            QPushButton* stop = box.findChild<QPushButton*>("cmdStop");
            EXPECT_NE(stop, nullptr);
            if (stop && box.windowHandle())
                QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {},
                                  stop->mapTo(&box, stop->rect().center()));
        } else if (at == AtTheBox::LetGo) {
            holder.CloseInput();
        }
    });
    clock.start();
    command();
    if (boxAt >= 0) seen.endedAfterBoxMs = clock.elapsed() - boxAt;
    QObject::disconnect(appeared);
    seen.paintedMeanwhile = paints.painted;
    holder.CloseInput();
    EXPECT_EQ(holder.ReadLine(), "released");
    db::SetBusyWaitMs(db::kDefaultBusyWaitMs);
    return seen;
}

// What every such wait shows: the box came once the wait had gone on for
// its delay and within about a second more (a loaded machine given its
// due), named the program and the file, and the window behind it painted;
// a wait stopped or let go ended at once.
inline void ExpectShown(const SeenWait& seen, const std::string& path, AtTheBox at) {
    EXPECT_GE(seen.appeared, 1);
    EXPECT_GE(seen.appearedAfterMs, BusyWaitBox::kShowAfterMs);
    EXPECT_LT(seen.appearedAfterMs, BusyWaitBox::kShowAfterMs + 5000);
    EXPECT_NE(seen.words.find("process " + std::to_string(seen.holder) + ") is writing the project file '" +
                              path + "'"),
              std::string::npos)
        << seen.words << " (holder " << seen.holder << ")";
    EXPECT_TRUE(seen.paintedMeanwhile);
    if (at != AtTheBox::WaitItOut) {
        EXPECT_LT(seen.endedAfterBoxMs, kLongWaitMs / 2) << "the wait did not end at once";
    }
}

}  // namespace busytest
