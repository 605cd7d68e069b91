/*
 * Tests the label in two layers: LabelLogic driven through a recording FakeLabelHost, and the
 * ZVLabel widget driven by real Qt events and checked on grabbed images. The logic reports
 * everything through host callbacks (raised events, OpenUrl, SetSize, AccessKeyChanged), so the
 * tests compare recorded lists instead of drawing. Covered are access keys parsed from captions,
 * hover colours with Enter and Exit, clicks by mouse and by Space or Enter that open the trimmed
 * URL, AutoSize, stored but undrawn alignments, disabled and focus states, and saving to and
 * loading from a PropertyBag. The widget tests use zvtest::UrlRecorder, so opening a URL is only
 * recorded.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QTemporaryDir>

#include "controls/widgets/zvlabel.h"
#include "tests/controls/controlstest.h"

using namespace zvcomctl;

namespace {

// An ampersand marks the character after it, and "&&" is a literal ampersand that marks nothing.
// So "&&&Go" reads as a literal ampersand followed by a mark on G. In "a&b&c" the first mark wins
// and gives b.
TEST(Label, AccessKeysFromCaptions) {
    struct Case {
        const char* caption;
        const char* previous;
        const char* expected;
    };
    const Case cases[] = {
        {"&File", "", "F"},          {"Save && Exit", "", ""},
        {"Save && Exit", "Q", "Q"},  // no mark keeps the previous key
        {"Close", "O", "O"},         {"&&&Go", "", "G"},
        {"Fish && &Chips", "", "C"}, {"Last&", "X", ""},  // a mark at the very end gives no key
        {"a&b&c", "", "b"},          {"", "Z", "Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // previous stands for the key the label had before the caption changed. AccessKeyOf
        // returns it when the caption holds no mark.
        EXPECT_EQ(AccessKeyOf(c.caption, c.previous), QString(c.expected));
    }
}

// A label host that records events and opened addresses.
class FakeLabelHost : public LabelHost {
public:
    // When false, the host acts like a designer: a disabled label keeps its own text colour (see
    // DisabledLabelIsGreyAndStopsHovering).
    bool userMode = true;
    // Read by FocusIn. Without TabStop, the label never reports Focused.
    bool tabStop = true;
    QStringList events;
    QStringList opened;
    // Starts at the control's size. SetSize overwrites it, so the tests can read the size that
    // AutoSize chose.
    QSize size{147, 26};
    // Lets a test change the key code passed by reference in KeyUp, as a KeyUp handler could.
    std::function<void(short&)> onKeyUp;

    bool UserMode() const override { return userMode; }
    bool TabStop() const override { return tabStop; }
    // A fixed 7 pixels per character and 13 high, so sizes follow from character counts: "&Open"
    // has 5 characters and gives 35 by 13.
    QSize TextExtent(const QString& text, const QFont&) const override {
        return QSize(7 * int(text.size()), 13);
    }
    void SetSize(const QSize& s) override { size = s; }
    void LookChanged() override {}
    void AccessKeyChanged(const QString& key) override { events << "AccessKey " + key; }
    void OpenUrl(const QString& url) override { opened << url; }
    void RaiseClick() override { events << "Click"; }
    void RaiseMouseEnter() override { events << "MouseEnter"; }
    void RaiseMouseExit() override { events << "MouseExit"; }
    void RaiseKeyDown(short&, short) override { events << "KeyDown"; }
    void RaiseKeyPress(short&) override { events << "KeyPress"; }
    // The code goes to onKeyUp after the event is recorded. A handler that sets it to 0 stops the
    // Space or Enter click.
    void RaiseKeyUp(short& code, short) override {
        events << "KeyUp";
        if (onKeyUp) onKeyUp(code);
    }
    void RaiseMouseDown(short b, short, float, float) override { events << QString("MouseDown %1").arg(b); }
    void RaiseMouseUp(short b, short, float, float) override { events << QString("MouseUp %1").arg(b); }
    void RaiseMouseMove(short, short, float, float) override { events << "MouseMove"; }
    void RaisePropertyChanged(const QString& n) override { events << "Changed " + n; }
};

// Cursors need the application object.
struct AppFirst {
    AppFirst() { zvtest::EnsureApp(); }
};

struct Label : AppFirst {
    FakeLabelHost host;
    LabelLogic logic{host};
    Label() {
        logic.InitProperties(AmbientProperties{true, "ZVLabel1", QFont()});
        // The URL has blanks on both sides on purpose. The click tests expect OpenUrl to receive
        // it trimmed.
        logic.SetURL("  https://example.org/a  ");
        // Cleared after setup, so each test sees only the events it causes itself.
        host.events.clear();
    }
    // Passes the host's current size, so the logic decides by itself whether the point is inside.
    void MoveTo(float x, float y, short button = 0) { logic.MouseMove(button, x, y, host.size); }
};

TEST(Label, HoverSwapsColoursAndRaisesEnterAndExit) {
    Label l;
    l.logic.SetBackColor(0xFFFFFF);
    l.logic.SetHoverBackColor(0x0000FF);
    l.logic.SetForeColor(0x000000);
    l.logic.SetHoverForeColor(0x00FF00);
    l.host.events.clear();
    // The size is 147 by 26, so this point lies exactly on the right and bottom bounds.
    l.MoveTo(147, 26);  // both bounds count as inside
    EXPECT_TRUE(l.logic.Hovering());
    EXPECT_EQ(l.logic.BackColor(), 0x0000FFu);
    EXPECT_EQ(l.logic.TextColor(), 0x00FF00u);
    // Moving inside while already hovering raises no second MouseEnter. The final filter at the
    // end of the test confirms this.
    l.MoveTo(10, 10);  // already inside: nothing new
    // A new hover text colour shows at once; a new hover background only at
    // the next entry.
    l.logic.SetHoverForeColor(0x00AA00);
    l.logic.SetHoverBackColor(0x00AAAA);
    EXPECT_EQ(l.logic.TextColor(), 0x00AA00u);
    EXPECT_EQ(l.logic.BackColor(), 0x0000FFu);
    // Setting BackColor while hovering shows at once.
    l.logic.SetBackColor(0xEEEEEE);
    EXPECT_EQ(l.logic.BackColor(), 0xEEEEEEu);
    // x = 148 is one past the width, so this ends the hover. The background falls back to the
    // BackColor set while hovering, and the text returns to the normal ForeColor.
    l.MoveTo(148, 10);
    EXPECT_FALSE(l.logic.Hovering());
    EXPECT_EQ(l.logic.BackColor(), 0xEEEEEEu);
    EXPECT_EQ(l.logic.TextColor(), 0x000000u);
    // The next entry picks up the hover background that was set while the label was already
    // hovered.
    l.MoveTo(1, 1);
    EXPECT_EQ(l.logic.BackColor(), 0x00AAAAu);
    EXPECT_EQ(l.host.events.filter("Mouse"), QStringList({"MouseEnter", "MouseExit", "MouseEnter"}));
}

TEST(Label, ClickOpensTheTrimmedUrlOnlyWhenReleasedOverTheLabel) {
    Label l;
    l.MoveTo(5, 5);
    l.logic.MouseDown(1, 0, 5, 5);
    l.logic.MouseUp(1, 0, 5, 5);
    EXPECT_EQ(l.host.opened, QStringList({"https://example.org/a"}));
    // Click comes after MouseUp, and the URL has already opened by then.
    EXPECT_EQ(l.host.events, QStringList({"MouseEnter", "MouseDown 1", "MouseUp 1", "Click"}));

    // Pressed inside, released outside: no click.
    l.host.events.clear();
    l.logic.MouseDown(1, 0, 5, 5);
    // A move outside with the button held still raises MouseExit. The later release outside raises
    // MouseUp but no Click.
    l.MoveTo(300, 5, 1);
    l.logic.MouseUp(1, 0, 300, 5);
    EXPECT_EQ(l.host.events, QStringList({"MouseDown 1", "MouseExit", "MouseUp 1"}));

    // The right button does not click.
    l.host.events.clear();
    // The previous move left the label, so coming back raises MouseEnter again.
    l.MoveTo(5, 5);
    l.logic.MouseUp(2, 0, 5, 5);
    EXPECT_EQ(l.host.events, QStringList({"MouseEnter", "MouseUp 2"}));
    EXPECT_EQ(l.host.opened.size(), 1);

    // Blanks only: Click, but nothing opens.
    l.logic.SetURL("   ");
    // A URL of blanks only still raises Click, but after trimming nothing is left to open, so
    // opened stays at one.
    l.logic.MouseUp(1, 0, 5, 5);
    EXPECT_TRUE(l.host.events.contains("Click"));
    EXPECT_EQ(l.host.opened.size(), 1);
}

// A click needs a Space (32) or Enter (13) key-down, then the matching key-up with no other key
// pressed in between. The KeyUp handler must also not set the code to 0.
TEST(Label, SpaceAndEnterClickUnlessInterruptedOrTaken) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, short>> keys;  // (down?, code)
        bool takeInKeyUp;
        int clicks;
    };
    const Case cases[] = {
        {"space", {{true, 32}, {false, 32}}, false, 1},
        {"enter", {{true, 13}, {false, 13}}, false, 1},
        {"letter", {{true, 65}, {false, 65}}, false, 0},
        {"space, other key, space up", {{true, 32}, {true, 65}, {false, 32}}, false, 0},
        {"handler sets the code to 0", {{true, 32}, {false, 32}}, true, 0},
        {"space up without down", {{false, 32}}, false, 0},
    };
    // A fresh Label for each case, so a key-down left pending by one case cannot complete a click
    // in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label l;
        if (c.takeInKeyUp) l.host.onKeyUp = [](short& code) { code = 0; };
        for (auto [down, code] : c.keys) {
            if (down)
                l.logic.KeyDown(code, 0);
            else
                l.logic.KeyUp(code, 0);
        }
        // Each click also opens the URL, so the counts of Click events and opened URLs must match.
        EXPECT_EQ(l.host.events.count("Click"), c.clicks);
        EXPECT_EQ(l.host.opened.size(), c.clicks);
    }
}

TEST(Label, CaptionSetsAccessKeyAndAutoSize) {
    Label l;
    l.logic.SetCaption("&Open");
    EXPECT_EQ(l.logic.AccessKey(), "O");
    // "Close" has no mark, so the access key stays "O" from the previous caption.
    l.logic.SetCaption("Close");
    EXPECT_EQ(l.logic.AccessKey(), "O");
    EXPECT_EQ(l.host.size, QSize(147, 26));  // AutoSize off: unchanged
    // The access key acts like a click and opens the URL.
    l.logic.AccessKeyPress();
    EXPECT_EQ(l.host.opened.size(), 1);

    // Turning AutoSize on resizes at once to the current caption "Close": 5 × 7 = 35 wide, 13
    // high.
    l.logic.SetAutoSize(true);
    EXPECT_EQ(l.host.size, QSize(35, 13));
    // Six characters give 42, so the label is sized by the raw caption text, ampersands included.
    l.logic.SetCaption("A && B");  // the whole caption, ampersands included
    EXPECT_EQ(l.host.size, QSize(42, 13));
    // Turning AutoSize off keeps the last size, and later captions no longer resize the label.
    l.logic.SetAutoSize(false);
    l.logic.SetCaption("longer caption");
    EXPECT_EQ(l.host.size, QSize(42, 13));
}

TEST(Label, AlignmentOutsideTheKnownValuesIsKeptButNotDrawn) {
    Label l;
    l.logic.SetAlignment(vbCenter);
    // 5 is not a known alignment. It is stored and read back, but drawing keeps the last known
    // alignment, centred.
    l.logic.SetAlignment(5);
    EXPECT_EQ(l.logic.Alignment(), 5);
    EXPECT_EQ(l.logic.DrawAlignment(), Qt::AlignHCenter);
    l.logic.SetAlignment(vbRightJustify);
    EXPECT_EQ(l.logic.DrawAlignment(), Qt::AlignRight);
    // A value this far out of range is refused with ControlError rather than stored.
    EXPECT_THROW(l.logic.SetAlignment(-40000), ControlError);
}

TEST(Label, DisabledLabelIsGreyAndStopsHovering) {
    Label l;
    l.logic.SetForeColor(0x000080);
    l.MoveTo(5, 5);
    // Disabling in user mode ends the hover at once. The colours switch to the system grey text
    // and button face.
    l.logic.SetEnabled(false);
    EXPECT_FALSE(l.logic.Hovering());
    EXPECT_EQ(l.logic.TextColor(), kSysGrayText);
    EXPECT_EQ(l.logic.BackColor(), kSysButtonFace);
    // Moves over a disabled label do not start a hover.
    l.MoveTo(6, 6);
    EXPECT_FALSE(l.logic.Hovering());
    // Enabling again restores the ForeColor set before.
    l.logic.SetEnabled(true);
    EXPECT_EQ(l.logic.TextColor(), 0x000080u);
    // In a designer a disabled label keeps its colour.
    l.host.userMode = false;
    // With userMode false, disabling leaves the text colour unchanged.
    l.logic.SetEnabled(false);
    EXPECT_EQ(l.logic.TextColor(), 0x000080u);
}

TEST(Label, FocusRectangleOnlyWithTabStop) {
    Label l;
    l.logic.FocusIn();
    EXPECT_TRUE(l.logic.Focused());
    l.logic.FocusOut();
    EXPECT_FALSE(l.logic.Focused());
    l.host.tabStop = false;
    // With TabStop off, gaining focus does not turn Focused on, so no focus rectangle is drawn.
    l.logic.FocusIn();
    EXPECT_FALSE(l.logic.Focused());
}

TEST(Label, PropertiesSurviveTheBag) {
    const AmbientProperties ambient{true, "ZVLabel1", QFont("DejaVu Sans", 9)};
    Label fresh;
    // The fixture set a URL. Clearing it before InitProperties leaves every property at its
    // default, so WriteProperties should store nothing.
    fresh.logic.SetURL("");
    fresh.logic.InitProperties(ambient);
    PropertyBag empty;
    fresh.logic.WriteProperties(empty, ambient);
    EXPECT_TRUE(empty.Values().isEmpty()) << empty.Values().keys().join(",").toStdString();

    Label l;
    l.logic.InitProperties(ambient);
    l.logic.SetCaption("Download the &engine");
    l.logic.SetURL("https://example.org/engine");
    l.logic.SetForeColor(0xFF0000);
    l.logic.SetHoverForeColor(0x0000FF);
    QFont hover("DejaVu Sans", 9);
    hover.setUnderline(true);
    l.logic.SetHoverFont(hover);
    l.logic.SetAutoSize(true);
    // Saving while hovering must not store the hover background as BackColor, so the bag has no
    // BackColor entry.
    l.MoveTo(1, 1);  // saved while hovering: the normal background is stored
    PropertyBag bag;
    l.logic.WriteProperties(bag, ambient);
    EXPECT_FALSE(bag.Contains("BackColor"));

    Label loaded;
    const QSize before = loaded.host.size;
    loaded.logic.ReadProperties(bag, ambient);
    EXPECT_EQ(loaded.logic.Caption(), "Download the &engine");
    // The access key is not stored. Loading derives it again from the caption's mark, giving "e".
    EXPECT_EQ(loaded.logic.AccessKey(), "e");
    EXPECT_EQ(loaded.logic.URL(), "https://example.org/engine");
    EXPECT_EQ(loaded.logic.ForeColor(), 0xFF0000u);
    EXPECT_EQ(loaded.logic.HoverForeColor(), 0x0000FFu);
    EXPECT_TRUE(loaded.logic.HoverFont().underline());
    EXPECT_TRUE(loaded.logic.AutoSize());
    // AutoSize is loaded as true, yet the size does not change during ReadProperties.
    EXPECT_EQ(loaded.host.size, before);  // loading never resizes

    // "IconChanged" False: a stored icon is ignored, the hand is used.
    PropertyBag iconBag;
    // The cursor is written, but IconChanged is not, so it reads as false.
    iconBag.WriteCursor("MouseIcon", QCursor(Qt::CrossCursor), std::nullopt);
    Label icon;
    icon.logic.ReadProperties(iconBag, ambient);
    EXPECT_EQ(icon.logic.MouseIcon()->shape(), Qt::PointingHandCursor);
    // With IconChanged true, the same bag now yields the stored cross cursor.
    iconBag.WriteBool("IconChanged", true, false);
    icon.logic.ReadProperties(iconBag, ambient);
    EXPECT_EQ(icon.logic.MouseIcon()->shape(), Qt::CrossCursor);
}

// The widget: hover colours on the grabbed image, and a click that reaches
// the desktop's URL handler (here a recorder, so nothing opens).
TEST(Label, WidgetHoverColoursAndClickOpensItsUrl) {
    zvtest::EnsureApp();
    zvtest::UrlRecorder recorder;
    QWidget form;
    ZVLabel label(&form);
    label.setGeometry(0, 0, 120, 30);
    label.SetCaption("Get the engine");
    label.SetBackColor(0xFFFFFF);
    label.SetHoverBackColor(0x0000FF);  // red
    label.SetForeColor(0x000000);
    label.SetHoverForeColor(0xFF0000);  // blue
    label.SetURL(" https://example.org/engine ");
    int clicks = 0;
    // Counts the Click signal, so clicks can be compared with the URLs the recorder saw.
    QObject::connect(&label, &ZVLabel::Click, [&] { ++clicks; });

    // Builds a mouse event at a local position with its matching global position and sends it
    // straight to the label.
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, label.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&label, &e);
    };
    // Scans the whole image, because the caption's pixels can be anywhere in it.
    auto hasColour = [](const QImage& img, QRgb c) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == c) return true;
        return false;
    };
    QImage img = zvtest::Grab(label);
    // The bottom-right pixel shows plain background: white before any hover, and no pixel yet has
    // the hover text colour.
    EXPECT_EQ(img.pixel(118, 28), qRgb(255, 255, 255));
    EXPECT_FALSE(hasColour(img, qRgb(0, 0, 255)));

    int moves = 0;
    QObject::connect(&label, &ZVLabel::MouseMove, [&] { ++moves; });
    // A plain move both starts the hover and emits MouseMove once.
    send(QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(label.Hovering());
    EXPECT_EQ(moves, 1);
    img = zvtest::Grab(label);
    EXPECT_EQ(img.pixel(118, 28), qRgb(255, 0, 0));
    EXPECT_TRUE(hasColour(img, qRgb(0, 0, 255)));

    // Press and release at the same point inside give one click. The recorder receives the URL
    // without its blanks.
    send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl("https://example.org/engine"));

    // A Leave event ends the hover, and the background returns to white.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_FALSE(label.Hovering());
    EXPECT_EQ(zvtest::Grab(label).pixel(118, 28), qRgb(255, 255, 255));

    // Space on the focused label clicks too.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&label, &down);
    QApplication::sendEvent(&label, &up);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(recorder.opened.size(), 2);

    // The access key is Alt and the marked letter, in the window.
    label.SetCaption("Get the &engine");
    // Setting a caption with a mark creates a QShortcut child of the label, bound to Alt plus the
    // marked letter for the whole window.
    auto* shortcut = label.findChild<QShortcut*>();
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence(Qt::ALT | Qt::Key_E));
    EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);

    // Disabled: no hover, no click.
    label.SetEnabled(false);
    // While disabled, neither a move nor a release changes the hover or the click count.
    send(QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(label.Hovering());
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(label.isEnabled());
}

// As the shell would, a URL that names a file opens that file: relative to
// the current folder or absolute; anything else stays a web or mail address.
TEST(Label, UrlNamingAFileOpensThatFile) {
    zvtest::EnsureApp();
    zvtest::UrlRecorder recorder;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile page(dir.filePath("page.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const QString before = QDir::currentPath();
    // The current folder is switched to the temporary one, so the relative name "page.htm"
    // resolves to the file there. It is restored before the checks.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ZVLabel label;
    const char* urls[] = {"page.htm", " page.htm ", "", "www.example.org", "mailto:a@example.org"};
    for (const char* url : urls) {
        label.SetURL(url);
        if (*url) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
            QApplication::sendEvent(&label, &down);
            QApplication::sendEvent(&label, &up);
        }
    }
    // An absolute path, opened with Enter instead of Space. It gives the same file URL as the
    // relative name.
    label.SetURL(dir.filePath("page.htm"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(&label, &down);
    QApplication::sendEvent(&label, &up);
    QDir::setCurrent(before);
    const QString file = QUrl::fromLocalFile(dir.filePath("page.htm")).toString();
    QStringList opened;
    for (const QUrl& u : recorder.opened) opened << u.toString();
    EXPECT_EQ(opened, QStringList({file, file, "http://www.example.org", "mailto:a@example.org", file}));
}

TEST(Label, WidgetEnabledFollowsTheHostButNotItsContainer) {
    zvtest::EnsureApp();
    QWidget form;
    ZVLabel label(&form);
    QStringList changed;
    QObject::connect(&label, &ZVLabel::PropertyChanged, [&](const QString& n) { changed << n; });
    // setEnabled called directly, as the host would, updates the Enabled property. It emits
    // PropertyChanged just as SetEnabled does, hence two "Enabled" entries.
    label.setEnabled(false);  // the host's own call
    EXPECT_FALSE(label.Enabled());
    label.SetEnabled(true);
    EXPECT_TRUE(label.isEnabled());
    EXPECT_EQ(changed, QStringList({"Enabled", "Enabled"}));

    // A disabled container disables the widget for a while, not its property.
    form.setEnabled(false);
    EXPECT_FALSE(label.isEnabled());
    EXPECT_TRUE(label.Enabled());
    // A refresh while the container is disabled must not copy the widget's disabled state into the
    // Enabled property.
    label.Refresh();
    form.setEnabled(true);
    EXPECT_TRUE(label.isEnabled());
}

}  // namespace
