// Pastes that bring nothing, on a real X display (CTest runs this program
// through tests/support/xdisplay.sh): the clipboard and the selection with
// no owner, with an owner that offers nothing yet, and with one that offers
// only what no box takes, pasted by Ctrl+V, Shift+Insert, a middle-click and
// the context menu into both panes of the description editor and the
// Options footer. The keys and clicks are the X server's own input (xdotool,
// through XTEST), so each paste takes the road a user's does, down to the X
// clipboard; the typed text must stay as it was, and it is saved at the end.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialogs/frmOptions.h"
#include "app/mainwindow/pageview/editpane.h"
#include "app/mainwindow/pageview/frmEditHTML.h"
#include "app/store/modOptions.h"
#include "tests/mainwindow/wintestenv.h"
#include "tests/support/childprocess.h"

namespace {

using wintest::OnModal;

const std::string& Xdotool() {
    static const std::string path = QStandardPaths::findExecutable(QStringLiteral("xdotool")).toStdString();
    return path;
}

// The window tests' set-up (a scanned project, a registry of their own), on
// the display tests/support/xdisplay.sh made for this run alone: the keys
// and clicks go to whatever display DISPLAY names, never to a user's.
class X11Paste : public wintest::WindowTest {
protected:
    void SetUp() override {
        const QByteArray own = qgetenv("ZV_XDISPLAY");
        if (own.isEmpty() || own != qgetenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP()
                << "runs on an X display of its own: tests/support/xdisplay.sh build/bin/test_x11paste";
        ASSERT_FALSE(Xdotool().empty()) << "xdotool is not installed; bash scripts/deps.sh installs it";
        WindowTest::SetUp();
    }
};

// A bound only against input that never arrives, far beyond a busy machine.
constexpr int kGuardMs = 60000;

// Keys and mouse as the X server takes them from the devices (xdotool uses
// XTEST); they reach the window with the input focus or under the pointer.
void XInput(const std::vector<std::string>& args) {
    std::vector<std::string> argv{Xdotool()};
    argv.insert(argv.end(), args.begin(), args.end());
    zvtest::ChildProcess run(argv);
    const std::string said = run.ReadAll();
    ASSERT_EQ(run.ExitCode(), 0) << said;
}

// Who holds CLIPBOARD and PRIMARY on the test's display: another program
// (zvtest_selection_owner), as `args` tell it, or none.
class Selections {
public:
    void Become(const std::vector<std::string>& args) {
        owner_.reset();
        std::vector<std::string> argv{ZV_SELECTION_OWNER};
        argv.insert(argv.end(), args.begin(), args.end());
        auto owner = std::make_unique<zvtest::ChildProcess>(argv);
        if (args.front() == "release") {
            const std::string said = owner->ReadAll();
            ASSERT_EQ(owner->ExitCode(), 0) << said;
            return;
        }
        ASSERT_EQ(owner->ReadLine(), "owning");
        owner_ = std::move(owner);
    }

private:
    std::unique_ptr<zvtest::ChildProcess> owner_;  // it serves until its input closes
};

// What the clipboard and the selection hold, each time nothing a box takes.
struct Empty {
    const char* name;
    std::vector<std::string> owner;
};
const Empty kEmpty[] = {
    {"nothing owns them (fresh display, or the owner quit)", {"release"}},
    {"their owner offers nothing yet", {"offer"}},
    {"their owner offers only a kind of data no box takes", {"offer", "TARGETS", "application/x-zv-ledger"}},
};
// An owner of a text (it gives "pasted").
const std::vector<std::string> kText = {"offer", "TARGETS", "UTF8_STRING"};

enum class Road { kCtrlV, kShiftInsert, kMiddleClick, kMenu };
struct RoadCase {
    const char* name;
    Road road;
};
const RoadCase kRoads[] = {
    {"Ctrl+V", Road::kCtrlV},
    {"Shift+Insert", Road::kShiftInsert},
    {"a middle-click", Road::kMiddleClick},
    {"the context menu's Paste, the clipboard emptied while it showed", Road::kMenu},
};

// A point of the box's viewport right of the end of its text, in X's
// coordinates: a click there puts the cursor at the end.
template <class Box>
std::vector<std::string> AtTheEnd(Box& box) {
    QTextCursor end = box.textCursor();
    end.movePosition(QTextCursor::End);
    const QRect r = box.cursorRect(end);
    const QPoint at = box.viewport()->mapToGlobal(
        QPoint(std::min(r.right() + 20, box.viewport()->width() - 4), r.center().y()));
    return {"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())};
}

// Ends a modal dialog left open by a failed check, so the test fails
// instead of hanging.
class ClosesIfLeftOpen {
public:
    explicit ClosesIfLeftOpen(QDialog& dlg) : dlg_(&dlg) {}
    ~ClosesIfLeftOpen() {
        if (dlg_ && dlg_->isVisible()) dlg_->QDialog::done(QDialog::Rejected);
    }

private:
    QPointer<QDialog> dlg_;
};

// Waits until the key typed last shows at the end of the box's text; the
// keys go in order, so what came before it was done by then.
template <class Box>
std::string TextOnceIn(Box& box, const QString& key) {
    if (!QTest::qWaitFor([&] { return box.toPlainText().endsWith(key); }, kGuardMs))
        ADD_FAILURE() << "the key \"" << key.toStdString() << "\" did not arrive";
    return box.toPlainText().toStdString();
}

// Types into `box` with real keys, then pastes nothing into it by every road
// while the clipboard and the selection are empty in every way: the box must
// show the typed keys alone. A text still comes in, and a drop of nothing
// leaves the box alone too. Returns the text it should hold.
template <class Box>
QString PasteNothingInto(Box& box) {
    Selections selections;
    auto input = [](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        XInput(args);
    };
    // A real click gives the window and the box the focus.
    input(AtTheEnd(box), {"click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.hasFocus() && box.window()->isActiveWindow(); }, kGuardMs));
    QString expected = QStringLiteral("Typed words");
    XInput({"type", expected.toStdString()});
    EXPECT_EQ(TextOnceIn(box, expected), expected.toStdString());

    // After each paste by a key or the middle button one more key is typed:
    // once it shows, the paste is done.
    char marker = 'a';
    for (const Empty& empty : kEmpty) {
        for (const RoadCase& road : kRoads) {
            SCOPED_TRACE(std::string(road.name) + " while " + empty.name);
            const std::string key(1, marker);
            switch (road.road) {
                case Road::kCtrlV:
                    selections.Become(empty.owner);
                    XInput({"key", "ctrl+v", "key", key});
                    break;
                case Road::kShiftInsert:
                    selections.Become(empty.owner);
                    XInput({"key", "shift+Insert", "key", key});
                    break;
                case Road::kMiddleClick:
                    selections.Become(empty.owner);
                    input(AtTheEnd(box), {"click", "2", "key", key});
                    break;
                case Road::kMenu: {
                    // The menu opens while a text is on the clipboard, which
                    // is emptied before its Paste is chosen. The menu runs a
                    // loop of its own, so that is done from a timer; Paste is
                    // done once the menu has closed.
                    selections.Become(kText);
                    bool chosen = false;
                    QTimer poll;
                    QObject::connect(&poll, &QTimer::timeout, [&] {
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        if (!menu || !menu->isVisible()) return;
                        poll.stop();
                        for (QAction* a : menu->actions())
                            if (a->objectName() == QLatin1String("edit-paste")) {
                                EXPECT_TRUE(a->isEnabled());
                                QObject::connect(a, &QAction::triggered, [&] { chosen = true; });
                            }
                        selections.Become(empty.owner);
                        XInput({"key", "p"});  // &Paste
                    });
                    poll.start(10);
                    input(AtTheEnd(box), {"click", "3"});
                    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen && !QApplication::activePopupWidget(); },
                                                kGuardMs))
                        << "the context menu's Paste was not chosen";
                    EXPECT_EQ(box.toPlainText().toStdString(), expected.toStdString());
                    continue;
                }
            }
            ++marker;
            expected += QString::fromStdString(key);
            EXPECT_EQ(TextOnceIn(box, QString::fromStdString(key)), expected.toStdString());
            if (::testing::Test::HasFailure()) return expected;  // the rest would only wait
        }
    }

    // A text on the clipboard and the selection still comes in by both.
    {
        SCOPED_TRACE("a text");
        selections.Become(kText);
        XInput({"key", "ctrl+v", "key", "y"});
        expected += QStringLiteral("pastedy");
        EXPECT_EQ(TextOnceIn(box, QStringLiteral("y")), expected.toStdString());
        input(AtTheEnd(box), {"click", "2", "key", "z"});
        expected += QStringLiteral("pastedz");
        EXPECT_EQ(TextOnceIn(box, QStringLiteral("z")), expected.toStdString());
    }

    // A drop of data with no format, or with none the box takes.
    for (const char* format : {"", "application/x-zv-ledger"}) {
        SCOPED_TRACE(std::string("a drop of ") + (*format ? format : "no format"));
        QMimeData data;
        if (*format) data.setData(QString::fromLatin1(format), QByteArray("pasted"));
        const QPoint at(4, 4);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &drop);
        EXPECT_EQ(box.toPlainText().toStdString(), expected.toStdString());
    }
    return expected;
}

std::string Stored(const store::Project& project, const char* column, long key) {
    db::Connection cn;
    project.Open(cn);
    db::Recordset rs =
        cn.OpenRecordset(std::string("SELECT [") + column + "] FROM [FileStructure] WHERE [PKID]=?", {key});
    return rs.EOF_() ? "<no row>" : rs.Field(0).AsText();
}

// The editor on the site's own row, as "(Edit)" on its page opens it: both
// panes keep what was typed, and Save stores it.
TEST_F(X11Paste, PastingNothingIntoEitherPaneOfTheEditorKeepsTheTypedText) {
    MakeProject();
    const long root =
        long(Scalar("SELECT PKID FROM FileStructure WHERE SiteID = ? AND FolderLevel = 0", {made.SiteID()}));
    QString upper, lower;
    OnModal<frmEditHTML>([&](frmEditHTML& w) {
        const ClosesIfLeftOpen guard(w);
        EditPane* panes[] = {w.findChild<EditPane*>("DHTMLEditShort"), w.findChild<EditPane*>("DHTMLEdit1")};
        ASSERT_TRUE(panes[0] && panes[1]);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kGuardMs));
        {
            SCOPED_TRACE("the Description pane");
            upper = PasteNothingInto(*panes[0]);
        }
        {
            SCOPED_TRACE("the Remarks pane");
            lower = PasteNothingInto(*panes[1]);
        }
        w.findChild<QAction*>("Save")->trigger();
    });
    EXPECT_TRUE(frmEditHTML::Launch(made, root, 0));
    EXPECT_EQ(Stored(made, "ShortDescription", root), "<div>" + upper.toStdString() + "</div>");
    EXPECT_EQ(Stored(made, "Description", root), "<div>" + lower.toStdString() + "</div>");
    EXPECT_TRUE(messages.messages.empty());
}

// Tools > Options > Documentation: the footer box keeps what was typed, and
// OK stores it.
TEST_F(X11Paste, PastingNothingIntoTheOptionsFooterKeepsTheTypedText) {
    MakeProject();
    QString footer;
    OnModal<frmOptions>([&](frmOptions& d) {
        const ClosesIfLeftOpen guard(d);
        d.SetVisible(1);
        auto* box = d.findChild<QPlainTextEdit*>("txtFooterText");
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d, kGuardMs));
        footer = PasteNothingInto(*box);
        d.findChild<QPushButton*>("cmdFunc0")->click();
    });
    EXPECT_TRUE(frmOptions::Launch(nullptr, made));
    EXPECT_EQ(modOptions::GetExtendedOption(made, "DocumentationFooterText"), footer.toStdString());
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
