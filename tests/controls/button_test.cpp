#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <functional>

#include "controls/widgets/zvbutton.h"
#include "tests/controls/controlstest.h"

using namespace zvcomctl;

namespace {

class FakeButtonHost : public ButtonHost {
public:
    bool userMode = true;
    bool tabStop = false;
    QSize size{41, 33};
    QStringList events;
    QStringList reads;
    std::function<void(short&)> onKeyUp;

    bool UserMode() const override { return userMode; }
    QSize ClientSize() const override { return size; }
    bool TabStop() const override { return tabStop; }
    void SetTabStop(bool on) override { tabStop = on; }
    void Repaint() override {}
    bool StartPictureRead(const QString& target) override {
        reads << target;
        return true;
    }
    void RaiseClick() override { events << "Click"; }
    void RaiseMouseEnter() override { events << "MouseEnter"; }
    void RaiseMouseExit() override { events << "MouseExit"; }
    void RaiseKeyDown(short& k, short) override { events << QString("KeyDown %1").arg(k); }
    void RaiseKeyPress(short& k) override { events << QString("KeyPress %1").arg(k); }
    void RaiseKeyUp(short& k, short) override {
        events << QString("KeyUp %1").arg(k);
        if (onKeyUp) onKeyUp(k);
    }
    void RaiseMouseDown(short b, short, float, float) override { events << QString("MouseDown %1").arg(b); }
    void RaiseMouseMove(short, short, float, float) override { events << "MouseMove"; }
    void RaiseMouseUp(short b, short, float, float) override { events << QString("MouseUp %1").arg(b); }
    void RaisePropertyChanged(const QString&) override {}
};

struct Button {
    FakeButtonHost host;
    ButtonLogic logic{host};
    // A new button, or one that is about to be loaded (fresh = false).
    explicit Button(bool fresh = true) {
        if (fresh) logic.InitProperties();
    }
};

StdPicture Solid(int16_t type, int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return StdPicture{type, img};
}

// One step of a mouse sequence: D press, M move, U release; the button
// code; the place; the drawn state after it.
struct Step {
    char kind;
    short button;
    float x, y;
    int16_t state;
};

TEST(Button, PressDragAndReleaseSequences) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* events;
    };
    const Case cases[] = {
        {"click",
         {{'M', 0, 5, 5, 1}, {'D', 1, 5, 5, 3}, {'U', 1, 5, 5, 1}},
         "MouseEnter,MouseMove,MouseDown 1,Click,MouseUp 1"},
        {"drag out and back, release inside",
         {{'D', 1, 5, 5, 3}, {'M', 1, 60, 5, 1}, {'M', 1, 6, 6, 3}, {'U', 1, 6, 6, 1}},
         "MouseDown 1,MouseMove,MouseMove,Click,MouseUp 1"},
        {"drag out, release outside",
         {{'D', 1, 5, 5, 3}, {'M', 1, 60, 5, 1}, {'M', 1, 70, 5, 1}, {'U', 1, 70, 5, 0}},
         "MouseDown 1,MouseMove,MouseMove,MouseExit,MouseUp 1"},
        {"right button presses nothing",
         {{'M', 0, 5, 5, 1}, {'D', 2, 5, 5, 1}, {'U', 2, 5, 5, 1}},
         "MouseEnter,MouseMove,MouseDown 2,MouseUp 2"},
        {"the far edge counts as inside",
         {{'D', 1, 41, 33, 3}, {'U', 1, 41, 33, 1}},
         "MouseDown 1,Click,MouseUp 1"},
        {"leaving without a press: exit, no move",
         {{'M', 0, 5, 5, 1}, {'M', 0, 3, 3, 1}, {'M', 0, -1, -1, 0}},
         "MouseEnter,MouseMove,MouseMove,MouseExit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Button b;
        int i = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(i++);
            if (s.kind == 'D')
                b.logic.MouseDown(s.button, 0, s.x, s.y);
            else if (s.kind == 'M')
                b.logic.MouseMove(s.button, 0, s.x, s.y);
            else
                b.logic.MouseUp(s.button, 0, s.x, s.y);
            EXPECT_EQ(b.logic.State(), s.state);
        }
        EXPECT_EQ(b.host.events.join(','), QString(c.events));
    }
}

TEST(Button, SpaceAndEnterClickOnlyWithoutAKeyBetween) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, short>> keys;  // 'D' down, 'U' up
        bool zeroInHandler;
        bool click;
    };
    const Case cases[] = {
        {"space", {{'D', 32}, {'U', 32}}, false, true},
        {"enter", {{'D', 13}, {'U', 13}}, false, true},
        {"another key between", {{'D', 32}, {'D', 65}, {'U', 32}}, false, false},
        {"up without down", {{'U', 32}}, false, false},
        {"handler clears the code", {{'D', 32}, {'U', 32}}, true, false},
        {"two ups click once", {{'D', 13}, {'U', 13}, {'U', 13}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Button b;
        if (c.zeroInHandler) b.host.onKeyUp = [](short& k) { k = 0; };
        for (auto [kind, code] : c.keys) {
            if (kind == 'D')
                b.logic.KeyDown(code, 0);
            else
                b.logic.KeyUp(code, 0);
        }
        EXPECT_EQ(b.host.events.count("Click"), c.click ? 1 : 0) << b.host.events.join(',').toStdString();
        EXPECT_EQ(b.logic.State(), kButtonNormal);  // keys never change the look
    }
}

TEST(Button, FocusShowsHotOnlyWithTabStopAndOutlastsTheHover) {
    Button b;
    b.logic.FocusIn();
    EXPECT_EQ(b.logic.State(), kButtonNormal);  // a new button has no TabStop
    b.logic.FocusOut();
    b.host.tabStop = true;
    b.logic.FocusIn();
    EXPECT_EQ(b.logic.State(), kButtonHot);
    b.logic.MouseMove(0, 0, 5, 5);
    b.logic.MouseMove(0, 0, -1, -1);
    EXPECT_EQ(b.logic.State(), kButtonHot);
    b.logic.FocusOut();
    EXPECT_EQ(b.logic.State(), kButtonNormal);
}

TEST(Button, DisablingAPressedOrHotButtonEndsWhatWasUnderWay) {
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "hot");
        Button b;
        b.logic.MouseMove(0, 0, 5, 5);
        if (pressed) b.logic.MouseDown(1, 0, 5, 5);
        b.logic.SetEnabled(false);
        EXPECT_EQ(b.logic.State(), kButtonDisabled);
        EXPECT_FALSE(b.logic.Hovering());
        EXPECT_EQ(b.host.events.count("MouseExit"), 1);
        b.logic.SetEnabled(true);
        EXPECT_EQ(b.logic.State(), kButtonNormal);
        b.host.events.clear();
        b.logic.MouseUp(1, 0, 5, 5);  // the release of the old press clicks nothing
        EXPECT_FALSE(b.host.events.contains("Click"));
    }
}

TEST(Button, PictureKindsAndEmptyPictures) {
    Button b;
    const StdPicture bitmap = Solid(vbPicTypeBitmap, 8, 8, Qt::red);
    b.logic.SetPicture(bitmap);
    ASSERT_TRUE(b.logic.Picture());
    EXPECT_EQ(b.logic.PictureRect(), QRect(16, 12, 8, 8));  // 16.5 rounds to even

    const StdPicture metafile{vbPicTypeMetafile, QImage()};
    b.host.userMode = false;
    try {
        b.logic.SetPicture(metafile);
        ADD_FAILURE() << "a metafile was taken in the designer";
    } catch (const ControlError& e) {
        EXPECT_EQ(e.Number(), kErrPictureKind);
        EXPECT_EQ(e.Description(), QString("The Picture property must be an icon or bitmap."));
    }
    b.host.userMode = true;
    b.logic.SetPicture(StdPicture{vbPicTypeEMetafile, QImage(4, 4, QImage::Format_RGB32)});
    ASSERT_TRUE(b.logic.Picture());
    EXPECT_EQ(b.logic.Picture()->Type, vbPicTypeBitmap);  // refused at run time, old one stays

    b.logic.SetPicture(StdPicture{vbPicTypeBitmap, QImage()});
    EXPECT_FALSE(b.logic.Picture());  // no handle: none
}

TEST(Button, URLPictureAgainstPicture) {
    const StdPicture saved = Solid(vbPicTypeBitmap, 4, 4, Qt::blue);
    const StdPicture fetched = Solid(vbPicTypeIcon, 6, 6, Qt::green);
    Button b(false);
    PropertyBag bag;
    bag.Store("URLPicture", "pics/a.png");
    bag.Store("Picture", QVariant::fromValue(saved));
    bag.Store("Enabled", false);
    b.logic.ReadProperties(bag);
    EXPECT_EQ(b.logic.State(), kButtonDisabled);
    EXPECT_EQ(b.host.reads, QStringList{"pics/a.png"});
    EXPECT_FALSE(b.logic.Picture());  // the address wins; the picture comes later
    b.logic.PictureReadComplete("pics/a.png", fetched);
    ASSERT_TRUE(b.logic.Picture());
    EXPECT_EQ(b.logic.Picture()->Type, vbPicTypeIcon);
    EXPECT_EQ(b.logic.URLPicture(), QString("pics/a.png"));

    PropertyBag out;
    b.logic.WriteProperties(out);
    EXPECT_EQ(out.ReadString("URLPicture", ""), QString("pics/a.png"));
    EXPECT_FALSE(out.Contains("Picture"));

    // A picture set directly forgets the address; a late read changes nothing.
    b.logic.SetPicture(saved);
    EXPECT_TRUE(b.logic.URLPicture().isEmpty());
    b.logic.PictureReadComplete("pics/a.png", fetched);
    EXPECT_EQ(b.logic.Picture()->Type, vbPicTypeBitmap);
    PropertyBag again;
    b.logic.WriteProperties(again);
    EXPECT_FALSE(again.Contains("URLPicture"));
    ASSERT_TRUE(again.Contains("Picture"));
    EXPECT_EQ(again.Values()["Picture"].value<StdPicture>().Type, vbPicTypeBitmap);
    // Every key is kept, defaults too.
    for (const char* key : {"BackColor", "Enabled", "MaskColor", "UseMaskColor", "ToolTipText"})
        EXPECT_TRUE(again.Contains(key)) << key;

    // Emptying the address takes its picture away.
    b.logic.SetURLPicture("b.png");
    b.logic.PictureReadComplete("b.png", fetched);
    b.logic.SetURLPicture("");
    EXPECT_FALSE(b.logic.Picture());
}

QImage Grabbed(ZVButton& b) {
    return zvtest::Grab(b);
}

void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

TEST(ButtonWidget, PictureCentredShiftedWhenPressedAndEngravedWhenDisabled) {
    zvtest::EnsureApp();
    QWidget form;
    form.resize(200, 100);
    auto* b = new ZVButton(&form);
    b->setObjectName("cmdPic");
    b->setGeometry(10, 10, 40, 30);
    b->SetBackColor(0x00C0C0C0);
    QImage pic(10, 10, QImage::Format_ARGB32);
    pic.fill(Qt::white);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) pic.setPixel(x, y, qRgb(200, 0, 0));
    b->SetPicture(StdPicture{vbPicTypeBitmap, pic});
    b->SetUseMaskColor(true);  // white is the default mask colour
    form.show();

    const QRgb grey = qRgb(192, 192, 192), red = qRgb(200, 0, 0);
    QImage img = Grabbed(*b);
    EXPECT_EQ(img.pixel(15 + 2, 10 + 2), red);   // picture at (15, 10)
    EXPECT_EQ(img.pixel(15 + 1, 10 + 1), grey);  // its white is transparent
    EXPECT_EQ(img.pixel(15 + 7, 10 + 7), red);

    Mouse(*b, QEvent::MouseButtonPress, {20, 15}, Qt::LeftButton, Qt::LeftButton);
    img = Grabbed(*b);
    EXPECT_EQ(b->State(), kButtonPressed);
    EXPECT_EQ(img.pixel(15 + 2, 10 + 2), grey);  // one pixel right and down
    EXPECT_EQ(img.pixel(15 + 8, 10 + 8), red);
    EXPECT_NE(img.pixel(0, 0), grey);  // sunken edge
    Mouse(*b, QEvent::MouseButtonRelease, {20, 15}, Qt::LeftButton, Qt::NoButton);

    b->SetEnabled(false);
    img = Grabbed(*b);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_NE(img.pixel(x, y), red);
    // The engraved outline: shadow just above-left of the square.
    EXPECT_EQ(img.pixel(15 + 1, 10 + 1), ToQColor(kSysButtonShadow, b->palette()).rgb());
    EXPECT_EQ(img.pixel(0, 0), grey);  // no edge at run time

    QTemporaryDir dir;
    form.grab().save(QDir(dir.path()).filePath("button.png"));
}

TEST(ButtonWidget, TooltipsBelongToEachButton) {
    zvtest::EnsureApp();
    QWidget form;
    auto* one = new ZVButton(&form);
    auto* two = new ZVButton(&form);
    two->move(60, 0);
    one->SetToolTipText("one");
    two->SetToolTipText("two");
    form.show();
    delete one;  // no shared count that the first button could run down
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), two->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(two, &help);
    EXPECT_EQ(QToolTip::text(), QString("two"));
    QToolTip::hideText();

    // Once it had a text of its own, the button keeps answering with it, also
    // when it is empty; before that, the host's text is shown.
    auto* three = new ZVButton(&form);
    three->setToolTip("host");
    QHelpEvent h3(QEvent::ToolTip, QPoint(5, 5), three->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(three, &h3);
    EXPECT_EQ(QToolTip::text(), QString("host"));
    QToolTip::hideText();
    three->SetToolTipText("own");
    three->SetToolTipText("");
    h3.accept();
    QApplication::sendEvent(three, &h3);
    EXPECT_FALSE(h3.isAccepted());  // no text: nothing shown
}

}  // namespace

namespace {

TEST(ButtonWidget, HoverFollowsTheDesktopsMovesAndLeaveAndLoadingDisables) {
    zvtest::EnsureApp();
    QWidget form;
    auto* b = new ZVButton(&form);
    form.show();
    QStringList seen;
    QObject::connect(b, &ZVButton::MouseEnter, [&] { seen << "enter"; });
    QObject::connect(b, &ZVButton::MouseExit, [&] { seen << "exit"; });
    QObject::connect(b, &ZVButton::MouseMove, [&](short, short, float, float) { seen << "move"; });
    Mouse(*b, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(b->State(), kButtonHot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_EQ(b->State(), kButtonNormal);
    EXPECT_EQ(seen, (QStringList{"enter", "move", "exit"}));

    PropertyBag bag;
    bag.Store("Enabled", false);
    ZVButton loaded;
    loaded.ReadProperties(bag);
    EXPECT_FALSE(loaded.isEnabled());
    EXPECT_EQ(loaded.State(), kButtonDisabled);
}

}  // namespace

namespace {

TEST(ButtonWidget, ReadsItsPictureFromAFileLaterAndSurvivesBeingClosedFirst) {
    zvtest::EnsureApp();
    QTemporaryDir dir;
    const QString png = QDir(dir.path()).filePath("go.png");
    const QString ico = QDir(dir.path()).filePath("go.ico");
    QImage img(12, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(png));
    ASSERT_TRUE(img.save(ico, "ICO") || QFile::copy(png, ico));

    ZVButton button;
    button.SetURLPicture(png);
    EXPECT_FALSE(button.Picture());  // not at once
    for (int i = 0; i < 5 && !button.Picture(); ++i) QApplication::processEvents();
    ASSERT_TRUE(button.Picture());
    EXPECT_EQ(button.Picture()->Type, vbPicTypeBitmap);
    EXPECT_EQ(button.Picture()->Image.size(), QSize(12, 10));

    button.SetURLPicture(QUrl::fromLocalFile(ico).toString());
    for (int i = 0; i < 5 && button.Picture()->Type != vbPicTypeIcon; ++i) QApplication::processEvents();
    EXPECT_EQ(button.Picture()->Type, vbPicTypeIcon);

    button.SetURLPicture(QDir(dir.path()).filePath("missing.png"));  // cannot start: nothing
    QApplication::processEvents();
    EXPECT_EQ(button.Picture()->Type, vbPicTypeIcon);

    auto* early = new ZVButton;
    early->SetURLPicture(png);
    delete early;
    QApplication::processEvents();  // the read ends with no button to deliver to
}

}  // namespace
