/*
 * Drives SplitterLogic through a fake host, then the ZVSplitter widget over real sibling widgets.
 * FakeContainer stands in for the form: it keeps the bar's bounds and named controls in twips,
 * reports a scale that can be taken away, and records each event the logic raises as a string. The
 * Splitter fixture builds the application first, then the logic over its host, and sizes the bar 8
 * by 240 pixels. At 15 twips a pixel that is the 120 by 3600 twips the host holds. Each test sets
 * bounds, presses, moves and releases, then checks positions, widths and the recorded events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <map>

#include "controls/widgets/zvsplitter.h"
#include "tests/controls/controlstest.h"

using namespace zvcomctl;

namespace {

// A container in twips with named controls, recording what the bar raises.
class FakeContainer : public SplitterHost {
public:
    // At 15 twips a pixel these bounds match the fixture's Resize(8, 240), so the logic and the
    // host agree from the start.
    Bounds bar{1500, 0, 120, 3600};
    // Resetting this stands for a container that cannot say its scale; ScaleWidth and ScaleHeight
    // then answer nothing too.
    std::optional<int> scaleMode = vbTwips;
    double scaleWidth = 6000;
    double scaleHeight = 4500;
    std::map<QString, Bounds> controls;  // lower-case names
    bool userMode = true;
    QStringList events;
    std::function<void()> onMouseMove;

    Bounds Bar() const override { return bar; }
    void SetBarLeft(long left) override { bar.Left = double(left); }
    void SetBarTop(long top) override { bar.Top = double(top); }
    void BringToFront() override { events << "ZOrder"; }
    std::optional<int> ScaleMode() const override { return scaleMode; }
    std::optional<double> ScaleWidth() const override {
        return scaleMode ? std::optional<double>(scaleWidth) : std::nullopt;
    }
    std::optional<double> ScaleHeight() const override {
        return scaleMode ? std::optional<double>(scaleHeight) : std::nullopt;
    }
    std::optional<Bounds> Control(const QString& name) const override {
        // Lookups are lowered as well, so "trvSites" and "RIGHT" find their lower-case keys.
        auto it = controls.find(name.toLower());
        if (name.isEmpty() || it == controls.end()) return std::nullopt;
        return it->second;
    }
    // The pointer to member picks which side is written; an unknown name or a negative width or
    // height is refused with false and changes nothing.
    bool Set(const QString& name, double Bounds::*field, double v) {
        auto it = controls.find(name.toLower());
        if (it == controls.end()) return false;
        if ((field == &Bounds::Width || field == &Bounds::Height) && v < 0) return false;
        it->second.*field = v;
        return true;
    }
    bool SetControlLeft(const QString& n, double v) override { return Set(n, &Bounds::Left, v); }
    bool SetControlTop(const QString& n, double v) override { return Set(n, &Bounds::Top, v); }
    bool SetControlWidth(const QString& n, double v) override { return Set(n, &Bounds::Width, v); }
    bool SetControlHeight(const QString& n, double v) override { return Set(n, &Bounds::Height, v); }
    bool UserMode() const override { return userMode; }
    void LookChanged() override {}
    // The button number goes into the record so a test can tell a left press (1) from a right one
    // (2).
    void RaiseMouseDown(short b, short, float, float) override { events << QString("MouseDown %1").arg(b); }
    void RaiseMouseMove(short, short, float, float) override {
        events << "MouseMove";
        // The hook lets a test call back into the logic from inside the handler, as a form's event
        // code could.
        if (onMouseMove) onMouseMove();
    }
    void RaiseMouseUp(short b, short, float, float) override { events << QString("MouseUp %1").arg(b); }
    void RaiseSplitterMoved() override { events << "SplitterMoved"; }
    void RaisePropertyChanged(const QString&) override {}

    // Used to drop the MouseMove entries, whose count depends on how many moves a test sent.
    QStringList Without(const QString& skip) const {
        QStringList out;
        for (const auto& e : events)
            if (e != skip) out << e;
        return out;
    }
};

// Cursors need the application object.
struct AppFirst {
    // Being a base, this runs before any member of Splitter is built, so the application exists
    // before the logic makes its cursors.
    AppFirst() { zvtest::EnsureApp(); }
};

struct Splitter : AppFirst {
    FakeContainer host;
    // Members are built in declaration order, so host exists before the logic binds to it.
    SplitterLogic logic{host};
    Splitter() {
        logic.InitProperties();
        logic.Resize(8, 240);
    }
    // Drags with the left button from pixel x0 of the bar to pixel x of the
    // bar, one move; the bar is then released there.
    void Drag(float x0, float dx, bool release = true) {
        logic.Press(1, 0, x0, 5);
        logic.Move(1, 0, x0 + dx, 5);
        if (release) logic.Release(1, 0, x0 + dx, 5);
    }
};

// Offset 15 twips is one pixel; a bar taller than wide is vertical with a left-right cursor.
TEST(Splitter, NewBarIsOnePixelOffsetVerticalWithLeftRightCursor) {
    Splitter s;
    EXPECT_EQ(s.logic.Offset(), 15);
    EXPECT_EQ(s.logic.Orientation(), zvVertical);
    EXPECT_EQ(s.logic.MousePointer(), kMousePointerCustom);
    EXPECT_EQ(s.logic.MouseIcon()->shape(), Qt::SplitHCursor);
    // A square bar is horizontal.
    s.logic.Resize(8, 8);
    EXPECT_EQ(s.logic.Orientation(), zvHorizontal);
    EXPECT_EQ(s.logic.MouseIcon()->shape(), Qt::SplitVCursor);
}

struct BoundCase {
    const char* name;
    bool vertical;
    double start;  // Left (vertical) or Top
    float pixels;  // pointer move along the axis
    double expected;
};

TEST(Splitter, ContainerBoundsTheDrag) {
    // Vertical: width 120 in a container 6000 wide, so Left 5880 touches the
    // right edge. Horizontal: height 120 in a container 4500 high, so Top 4380
    // would touch the bottom edge, which is refused.
    const BoundCase cases[] = {
        {"to the right edge", true, 5865, 1, 5880},
        {"one pixel past the right edge", true, 5880, 1, 5880},
        {"jump past the right edge", true, 1500, 1000, 1500},
        {"to 0", true, 15, -1, 0},
        {"to -1 pixel", true, 0, -1, 0},
        {"plain move", true, 1500, 10, 1650},
        {"just above the bottom", false, 4350, 1, 4365},
        {"onto the bottom edge", false, 4365, 1, 4365},
        {"top to 0", false, 15, -1, 0},
        {"top to -1 pixel", false, 0, -1, 0},
    };
    // Each pixel moves the bar 15 twips: 5865 + 15 = 5880 ends flush with 6000; 1500 + 1000 pixels
    // goes far past the edge and the bar stays; 1500 + 10 pixels gives 1650. Across, 4350 + 15 =
    // 4365 is allowed, but 4365 + 15 = 4380 would touch 4500 and is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Splitter s;
        if (c.vertical) {
            s.host.bar = {c.start, 0, 120, 3600};
            s.logic.Resize(8, 240);
            s.Drag(4, c.pixels);
            EXPECT_EQ(s.host.bar.Left, c.expected);
        } else {
            // Bounds and size are both swapped so the logic sees a horizontal bar and measures the
            // drag along y.
            s.host.bar = {0, c.start, 3600, 120};
            s.logic.Resize(240, 8);
            s.logic.Press(1, 0, 5, 4);
            s.logic.Move(1, 0, 5, 4 + c.pixels);
            s.logic.Release(1, 0, 5, 4 + c.pixels);
            EXPECT_EQ(s.host.bar.Top, c.expected);
        }
    }
}

// Control1 takes the width bar.Left - Offset, so Left 15 leaves it 0 wide and any lower Left is
// refused.
TEST(Splitter, ControlOneStopsTheBarAtTheOffsetAndShrinksToNothing) {
    Splitter s;
    s.host.controls["trvsites"] = {0, 0, 1485, 3600};
    s.logic.SetControl1("trvSites");
    s.host.bar.Left = 45;
    // 45 - 10 × 15 = -105 is refused outright; the bar does not stop at the nearest allowed place.
    s.Drag(4, -10);  // wants -105
    EXPECT_EQ(s.host.bar.Left, 45);
    s.Drag(4, -2);  // 15: Control1 may shrink to nothing
    EXPECT_EQ(s.host.bar.Left, 15);
    EXPECT_EQ(s.host.controls["trvsites"].Width, 0);
    s.Drag(4, -1);  // 0 would put it left of Control1
    EXPECT_EQ(s.host.bar.Left, 15);
}

// Control2 keeps its far edge 1635 + 3000 = 4635 and starts Offset past the bar's far side.
TEST(Splitter, ControlTwoBoundsTheDragAndKeepsItsFarEdge) {
    Splitter s;
    s.host.controls["left"] = {0, 0, 1485, 3600};
    s.host.controls["right"] = {1635, 0, 3000, 3600};  // far edge 4635
    s.logic.SetControl1("left");
    s.logic.SetControl2("RIGHT");
    s.host.bar.Left = 1500;
    // 1500 + 200 × 15 = 4500; Control1 gets 4500 - 15 = 4485 and Control2 starts at 4500 + 120 +
    // 15 = 4635 with width 0, so one more pixel is refused.
    s.Drag(4, 200);  // 4500: 4500 + 120 + 15 = 4635 is allowed
    EXPECT_EQ(s.host.bar.Left, 4500);
    EXPECT_EQ(s.host.controls["left"].Width, 4485);
    EXPECT_EQ(s.host.controls["right"].Left, 4635);
    EXPECT_EQ(s.host.controls["right"].Width, 0);
    s.Drag(4, 1);
    EXPECT_EQ(s.host.bar.Left, 4500);
}

TEST(Splitter, AbsentControlTwoLeavesOnlyControlOneResized) {
    Splitter s;
    s.host.controls["trvsites"] = {0, 0, 1485, 3600};
    s.logic.SetControl1("trvsites");
    s.logic.SetControl2("picnosites");
    // 1500 + 100 × 15 = 3000 and Control1 gets 3000 - 15 = 2985; the missing name only drops the
    // second bound.
    s.Drag(4, 100);  // bounded only by the container
    EXPECT_EQ(s.host.bar.Left, 3000);
    EXPECT_EQ(s.host.controls["trvsites"].Width, 2985);
    EXPECT_EQ(s.host.events.filter("SplitterMoved").size(), 1);
}

TEST(Splitter, SplitterMovedOnlyWhenTheBarEndedElsewhere) {
    Splitter s;
    s.host.controls["a"] = {0, 0, 1000, 3600};
    s.logic.SetControl1("a");
    // A width the layout would not give, so the check after the release shows the layout ran
    // again: 1500 - 15 = 1485.
    s.host.controls["a"].Width = 1000;
    s.host.events.clear();
    s.logic.Press(1, 0, 4, 5);
    EXPECT_TRUE(s.logic.Dragging());
    EXPECT_EQ(s.logic.BackColor(), kSysButtonShadow);
    s.logic.Move(1, 0, 24, 5);
    // Coordinates are the bar's own; after the first move put it 20 pixels right, -16 here is
    // pixel 4 of where it began.
    s.logic.Move(1, 0, -16, 5);  // back where it began
    s.logic.Release(1, 0, 4, 5);
    EXPECT_EQ(s.host.bar.Left, 1500);
    EXPECT_EQ(s.logic.BackColor(), kSysButtonFace);
    EXPECT_EQ(s.host.Without("MouseMove"), QStringList({"ZOrder", "MouseDown 1", "MouseUp 1"}));
    // Laid out again anyway.
    EXPECT_EQ(s.host.controls["a"].Width, 1485);

    s.host.events.clear();
    s.Drag(4, 3);
    EXPECT_EQ(s.host.Without("MouseMove"),
              QStringList({"ZOrder", "MouseDown 1", "MouseUp 1", "SplitterMoved"}));
}

// A right press raises MouseDown 2 and the move raises MouseMove, but no ZOrder, no MouseUp and no
// move of the bar follow.
TEST(Splitter, RightButtonStartsNothing) {
    Splitter s;
    s.logic.SetBackColor(0x00FF00);
    s.host.events.clear();
    s.logic.Press(2, 0, 4, 5);
    EXPECT_FALSE(s.logic.Dragging());
    EXPECT_EQ(s.logic.BackColor(), 0x00FF00u);
    s.logic.Move(2, 0, 40, 5);
    s.logic.Release(2, 0, 40, 5);
    EXPECT_EQ(s.host.bar.Left, 1500);
    EXPECT_EQ(s.host.events, QStringList({"MouseDown 2", "MouseMove"}));
}

TEST(Splitter, RefreshEndsADragQuietly) {
    Splitter s;
    s.host.controls["a"] = {0, 0, 1000, 3600};
    s.logic.SetControl1("a");
    s.logic.SetBackColor(0x123456);
    s.host.events.clear();
    s.logic.Press(1, 0, 4, 5);
    s.logic.Move(1, 0, 14, 5);
    s.logic.Refresh();
    EXPECT_FALSE(s.logic.Dragging());
    EXPECT_EQ(s.logic.BackColor(), 0x123456u);
    // The bar stood at 1500 + 10 × 15 = 1650 when Refresh came, so Control1 is laid out to it; the
    // later Release raises nothing.
    EXPECT_EQ(s.host.controls["a"].Width, 1650 - 15);
    s.logic.Release(1, 0, 14, 5);
    EXPECT_EQ(s.host.Without("MouseMove"), QStringList({"ZOrder", "MouseDown 1"}));
}

TEST(Splitter, DesignerAndMissingScaleLayOutNothing) {
    Splitter s;
    s.host.controls["a"] = {0, 0, 1000, 3600};
    // Out of user mode, setting Control1 or Offset lays nothing out.
    s.host.userMode = false;
    s.logic.SetControl1("a");
    s.logic.SetOffset(30);
    EXPECT_EQ(s.host.controls["a"].Width, 1000);

    // A container that cannot say its scale: the bar stays, events still come.
    Splitter t;
    t.host.scaleMode.reset();
    t.host.events.clear();
    t.Drag(4, 10);
    EXPECT_EQ(t.host.bar.Left, 1500);
    EXPECT_TRUE(t.host.events.contains("MouseUp 1"));
    EXPECT_FALSE(t.host.events.contains("SplitterMoved"));
}

// The depth counter lets the handler re-enter only once; the logic must still raise a single
// MouseMove.
TEST(Splitter, MouseMoveIsNotRaisedAgainWhileItsHandlerRuns) {
    Splitter s;
    int depth = 0;
    s.host.onMouseMove = [&] {
        if (depth++ == 0) s.logic.Move(0, 0, 3, 3);  // re-entered from the handler
    };
    s.host.events.clear();
    s.logic.Move(0, 0, 2, 2);
    EXPECT_EQ(s.host.events, QStringList({"MouseMove"}));
}

TEST(Splitter, MouseIconSurvivesResizesAndTheBag) {
    Splitter s;
    const QCursor custom(Qt::CrossCursor);
    s.logic.SetMouseIcon(custom);
    // Resize alone would switch the cursor to SplitVCursor; a custom icon stays.
    s.logic.Resize(240, 8);
    EXPECT_EQ(s.logic.MouseIcon()->shape(), Qt::CrossCursor);

    PropertyBag bag;
    s.logic.SetOffset(15);
    s.logic.SetControl1("trvsites");
    s.logic.WriteProperties(bag);
    EXPECT_EQ(bag.ReadBool("IconChanged", false), true);
    EXPECT_TRUE(bag.Contains("MouseIcon"));
    // The default 1 differs from 15, so the value read back was written.
    EXPECT_EQ(bag.ReadLong("Offset", 1), 15);
    EXPECT_FALSE(bag.Contains("MousePointer"));

    Splitter loaded;
    loaded.logic.ReadProperties(bag);
    EXPECT_EQ(loaded.logic.Control1(), "trvsites");
    EXPECT_EQ(loaded.logic.Offset(), 15);
    EXPECT_EQ(loaded.logic.MouseIcon()->shape(), Qt::CrossCursor);

    // Without a custom icon no "MouseIcon" key is written.
    Splitter plain;
    PropertyBag plainBag;
    plain.logic.WriteProperties(plainBag);
    EXPECT_FALSE(plainBag.Contains("MouseIcon"));
    EXPECT_FALSE(plainBag.Contains("IconChanged"));
}

TEST(Splitter, OffsetKeepsItsSizeWhenTheContainerUnitsChange) {
    Splitter s;
    s.logic.SetOffset(15);
    s.host.scaleMode = vbPixels;
    s.logic.AmbientChanged("ScaleUnits");
    // 15 twips become 1 pixel once the container counts pixels; an unrelated ambient change such
    // as Font leaves it.
    EXPECT_EQ(s.logic.Offset(), 1);
    s.logic.AmbientChanged("Font");
    EXPECT_EQ(s.logic.Offset(), 1);
}

// The widget over real siblings: twips by default, pixels on request.
TEST(Splitter, WidgetDragsAndResizesItsNeighbour) {
    zvtest::EnsureApp();
    QWidget form;
    form.resize(400, 300);
    QWidget tree(&form);
    tree.setObjectName("trvSites");
    tree.setGeometry(0, 0, 100, 300);
    ZVSplitter bar(&form);
    bar.setGeometry(101, 0, 4, 300);
    // The later sibling is last among the form's children and so drawn over the bar until a press
    // brings the bar to the front.
    QWidget view(&form);  // created later, so in front of the bar
    view.setGeometry(110, 0, 290, 300);
    bar.SetControl1("trvsites");
    bar.SetControl2("picnosites");
    // The form has no ScaleMode yet, so this is 15 twips, one pixel.
    bar.SetOffset(15);
    EXPECT_EQ(bar.Orientation(), zvVertical);
    int moved = 0;
    QObject::connect(&bar, &ZVSplitter::SplitterMoved, [&] { ++moved; });

    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, bar.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&bar, &e);
    };
    EXPECT_EQ(form.children().last(), &view);
    send(QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(form.children().last(), &bar);  // brought to the front
    EXPECT_EQ(zvtest::Grab(bar).pixel(1, 1), ToQColor(kSysButtonShadow, bar.palette()).rgb());
    send(QEvent::MouseMove, {52, 10}, Qt::NoButton, Qt::LeftButton);
    // Pressed at 2 and moved to 52, the bar goes 50 pixels from 101 to 151.
    EXPECT_EQ(bar.x(), 151);
    EXPECT_EQ(tree.width(), 100);  // not during the drag
    send(QEvent::MouseButtonRelease, {2, 10}, Qt::LeftButton, Qt::NoButton);
    // Laid out on release: 151 - 1 pixel of Offset gives 150.
    EXPECT_EQ(tree.width(), 150);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(zvtest::Grab(bar).pixel(1, 1), ToQColor(kSysButtonFace, bar.palette()).rgb());

    // The right button moves nothing.
    send(QEvent::MouseButtonPress, {2, 10}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, {40, 10}, Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {40, 10}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(bar.x(), 151);
    EXPECT_EQ(moved, 1);

    // A parent in pixels: Offset counts pixels.
    form.setProperty("ScaleMode", int(vbPixels));
    bar.SetOffset(5);
    // In pixels Offset 5 gives 151 - 5 = 146.
    EXPECT_EQ(tree.width(), 146);
}

}  // namespace
