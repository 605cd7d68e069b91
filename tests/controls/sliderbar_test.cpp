/*
 * Exercises SliderBarLogic through a fake host that records repaints, events and errors, then the
 * ZVSliderBar widget and the ImageListsPP property page on a form that holds image lists. The Bar
 * fixture builds a 120 × 400 bar with 32- and 16-pixel icon lists and feeds presses and moves
 * straight into the logic. The logic answers through host calls, which the fake turns into strings
 * such as "SliderClick one" that tests compare joined. Handler hooks let a test change the model
 * from inside an event, and the last test keeps model objects after the bar is gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "controls/widgets/zvsliderbar.h"
#include "tests/controls/controlstest.h"

using namespace zvcomctl;

namespace {

// Stands in for the widget the logic draws on and reports to.
class FakeBarHost : public SliderBarHost {
public:
    // UserMode reports this; false acts as a designer, where presses and moves have no effect.
    bool userMode = true;
    // Name lookup for FindImageList; a name not in the map gives nullptr.
    std::map<QString, ZVImageList*> lists;
    int updates = 0;
    QList<QRect> rects;
    // One line per raised event: "SliderClick key", "SliderItemClick key" or "Changed name".
    QStringList events;
    // Each report is the number and the description joined by one space.
    QStringList errors;
    // Run after the event is recorded, so a test can remove what it was just told about.
    std::function<void(const SliderPtr&)> onSliderClick;
    std::function<void(const SliderItemPtr&)> onItemClick;

    bool UserMode() const override { return userMode; }
    QString DisplayName() const override { return "sbMain"; }
    ZVImageList* FindImageList(const QString& name) const override {
        auto it = lists.find(name);
        return it == lists.end() ? nullptr : it->second;
    }
    void Update() override { ++updates; }
    void UpdateRect(const QRect& r) override { rects << r; }
    void LookChanged() override {}
    void ReportError(long n, const QString& d) override { errors << QString("%1 %2").arg(n).arg(d); }
    void RaiseSliderClick(const SliderPtr& s) override {
        events << "SliderClick " + s->Key();
        if (onSliderClick) onSliderClick(s);
    }
    void RaiseSliderItemClick(const SliderItemPtr& i) override {
        events << "SliderItemClick " + i->Key();
        if (onItemClick) onItemClick(i);
    }
    void RaisePropertyChanged(const QString& name) override { events << "Changed " + name; }
};

// Every image is filled with the same green, qRgb(0, 120, 0), which the widget test looks for in
// its pixel checks; the keys are "a", "b" and "c".
ZVImageList* MakeList(int size, const QString& name, QWidget* parent = nullptr) {
    auto* l = new ZVImageList(parent);
    l->setObjectName(name);
    l->SetImageWidth(size);
    l->SetImageHeight(size);
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(qRgb(0, 120, 0));
    for (const char* k : {"a", "b", "c"}) l->Add(img, k);
    return l;
}

// A base class is built before the members of a derived struct, so EnsureApp runs before Bar and
// Form create image lists or widgets.
struct AppFirst {
    AppFirst() { zvtest::EnsureApp(); }
};

// A 120 × 400 bar, headers 18 high, with large and small icon lists.
struct Bar : AppFirst {
    FakeBarHost host;
    std::shared_ptr<SliderBarLogic> logic;
    std::unique_ptr<ZVImageList> large{MakeList(32, "imlLarge")};
    std::unique_ptr<ZVImageList> small{MakeList(16, "imlSmall")};
    // Lists are registered with the host by name and also set directly; the events raised during
    // setup are cleared so each test sees only its own.
    Bar() {
        logic = SliderBarLogic::Create(host);
        logic->InitProperties(AmbientProperties{true, "sbMain", QFont()});
        host.lists["imlLarge"] = large.get();
        host.lists["imlSmall"] = small.get();
        logic->SetIcons(large.get());
        logic->SetSmallIcons(small.get());
        logic->Resize(120, 400);
        host.events.clear();
    }
    // Each slider gets its key upper-cased as its caption, and its items get the keys key1, key2
    // and so on, with icon "a".
    SliderPtr AddSlider(const QString& key, int items) {
        auto s = logic->Sliders()->Add(0, key, key.toUpper());
        for (int i = 1; i <= items; ++i) s->SliderItems()->Add(0, key + QString::number(i), "Item", "a");
        return s;
    }
    // Button 1 and no shift for a press; a move passes no button.
    void Press(float x, float y) { logic->MouseDown(1, 0, x, y); }
    void Move(float x, float y) { logic->MouseMove(0, 0, x, y); }
};

TEST(SliderModel, CollectionsKeysCountsAndTheActiveSlider) {
    Bar b;
    auto sliders = b.logic->Sliders();
    // The first slider added becomes the active one, and slider keys may be empty.
    auto first = sliders->Add(0, "Mail", "Mail");
    auto second = sliders->Add(0, "", "Second");
    auto third = sliders->Add(0, "", "Third");
    EXPECT_EQ(b.logic->ActiveSlider(), first);
    EXPECT_EQ(sliders->Count(), 3);

    // Keys are compared without case, so "MAIL" clashes with "Mail": an object is returned but not
    // kept, and so it changes no count.
    auto dup = sliders->Add(0, "MAIL", "Duplicate");
    ASSERT_TRUE(dup);
    EXPECT_EQ(sliders->Count(), 3);
    EXPECT_EQ(b.logic->VisibleSliders(), 3);
    dup->SetVisible(false);  // not in the bar: changes no count
    EXPECT_EQ(b.logic->VisibleSliders(), 3);
    EXPECT_EQ(b.logic->ActiveSlider(), first);

    // Item looks up by key without case, or by 1-based position; 0, 4, an unknown key, an empty
    // key and an empty variant all find nothing.
    EXPECT_EQ(sliders->Item("mail"), first);
    EXPECT_EQ(sliders->Item(2), second);
    for (QVariant v : {QVariant(0), QVariant(4), QVariant("nope"), QVariant(""), QVariant()})
        EXPECT_FALSE(sliders->Item(v)) << v.toString().toStdString();
    // Removing an unknown key or position does nothing.
    sliders->Remove("nope");
    sliders->Remove(9);
    EXPECT_EQ(sliders->Count(), 3);

    third->SetVisible(false);
    // Hiding twice counts once: 3 visible drop to 2.
    third->SetVisible(false);
    EXPECT_EQ(b.logic->VisibleSliders(), 2);
    // Removing a slider that is already hidden leaves the visible count at 2.
    sliders->Remove(3);  // hidden
    EXPECT_EQ(b.logic->VisibleSliders(), 2);
    third->SetVisible(true);  // removed: acts on nothing
    EXPECT_EQ(b.logic->VisibleSliders(), 2);
    EXPECT_EQ(sliders->Count(), 2);

    // The bar takes only its own sliders as active.
    Bar other;
    auto foreign = other.logic->Sliders()->Add(0, "x", "x");
    // A slider from another bar, and the rejected duplicate, are not in this collection, so the
    // active slider stays first.
    b.logic->SetActiveSlider(foreign);
    EXPECT_EQ(b.logic->ActiveSlider(), first);
    b.logic->SetActiveSlider(dup);
    EXPECT_EQ(b.logic->ActiveSlider(), first);
    b.logic->SetActiveSlider(second);
    EXPECT_EQ(b.logic->ActiveSlider(), second);
}

TEST(SliderModel, DefaultItemByItemPositionKeyAndEmpty) {
    Bar b;
    auto s = b.AddSlider("s", 0);
    auto k = s->SliderItems()->Add(0, "K", "Kay");
    struct Case {
        QVariant value;
        bool found;
    };
    // A default item can be chosen by 1-based position or by key without case; anything that finds
    // no item clears it to null.
    const Case cases[] = {{QVariant(1), true},  {QVariant(2), false},  {QVariant("k"), true},
                          {QVariant(0), false}, {QVariant(""), false}, {QVariant(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        s->SetDefaultItem(c.value);
        EXPECT_EQ(s->DefaultItem(), c.found ? k : nullptr);
    }
    auto removedLater = s->SliderItems()->Add(0, "", "Other");
    s->SetDefaultItem(removedLater);
    EXPECT_EQ(s->DefaultItem(), removedLater);

    // Items: duplicate keys are returned but not kept.
    auto dup = s->SliderItems()->Add(0, "k", "again");
    ASSERT_TRUE(dup);
    EXPECT_EQ(s->SliderItems()->Count(), 2);
}

// A row is the list's image height plus 38 for large icons or 18 for small: 32 + 38 = 70 and 16 +
// 18 = 34. The 38-pixel icon box is centred, (120 − 38) / 2 = 41, and the 32-pixel image sits 3
// inside it at 44.
TEST(SliderLayout, RowsForLargeAndSmallIconsOnA120PixelBar) {
    struct Case {
        long style;
        int row;
        Box item, icon, caption;
        QPoint image;
    };
    const int y = 18;  // under the first header
    const Case cases[] = {
        {zvLargeIcons,
         70,
         {3, y + 3, 114, y + 64},
         {41, y + 2, 79, y + 40},
         {3, y + 42, 114, y + 64},
         {44, y + 5}},
        {zvSmallIcons,
         34,
         {3, y + 3, 114, y + 28},
         {5, y + 2, 27, y + 24},
         {27, y + 3, 114, y + 28},
         {8, y + 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        Bar b;
        b.logic->SetStyle(c.style);
        auto s = b.AddSlider("s", 2);
        EXPECT_EQ(b.logic->ItemHeight(), c.row);
        auto first = s->SliderItems()->Item(1);
        EXPECT_EQ(first->ItemBox(), c.item);
        EXPECT_EQ(first->IconBox(), c.icon);
        EXPECT_EQ(first->CaptionBox(), c.caption);
        EXPECT_EQ(first->IconAt(), c.image);
        // The next item's row begins exactly one row height lower.
        EXPECT_EQ(s->SliderItems()->Item(2)->ItemBox().Top, c.item.Top + c.row);
    }
    // Without a list for the style, rows are 38 or 18 high.
    Bar none;
    // With no large list a row is 38; after SetStyle(2) the small list gives 16 + 18 = 34, and
    // with neither list it is 18.
    none.logic->SetIcons(nullptr);
    EXPECT_EQ(none.logic->ItemHeight(), 38);
    none.logic->SetStyle(2);
    EXPECT_EQ(none.logic->ItemHeight(), 16 + 18);
    none.logic->SetSmallIcons(nullptr);
    EXPECT_EQ(none.logic->ItemHeight(), 18);
}

TEST(SliderLayout, ScrollButtonsAndScrolling) {
    Bar b;
    auto first = b.AddSlider("one", 7);
    b.AddSlider("two", 1);
    // Item area: 400 − 2 × 18 = 364, five rows of 70.
    EXPECT_EQ(first->ItemAreaHeight(), 364);
    // The Up and Down buttons are 16-pixel squares at the right edge, inside the item area, and
    // the second header sits at the bottom, 382 to 400.
    EXPECT_EQ(b.logic->ScrollButton(true), (Box{102, 20, 118, 36}));
    EXPECT_EQ(b.logic->ScrollButton(false), (Box{102, 364, 118, 380}));
    EXPECT_EQ(b.logic->Sliders()->Item(2)->HeaderBox(), (Box{0, 382, 120, 400}));
    auto items = first->SliderItems();
    auto clipped = [&] {
        QString out;
        for (const auto& i : items->All()) out += i->Clipped() ? 'c' : '.';
        return out;
    };
    // Five rows of 70 (350) fit in 364, so items 6 and 7 are clipped; with nothing above the
    // window there is no Up button.
    EXPECT_EQ(clipped(), QString(".....cc"));
    EXPECT_FALSE(b.logic->ScrollButtonVisible(true));
    EXPECT_TRUE(b.logic->ScrollButtonVisible(false));

    // Each Down press moves the window by one item; item 2 then takes the first row at 18 + 3 =
    // 21.
    b.Press(110, 370);  // Down
    EXPECT_EQ(first->TopItem(), 2);
    EXPECT_EQ(clipped(), QString("c.....c"));
    EXPECT_TRUE(b.logic->ScrollButtonVisible(true));
    EXPECT_EQ(items->Item(2)->ItemBox().Top, 21);
    // The press lands on the Up button, which takes it before the item under it, so no click event
    // is raised.
    b.Press(110, 25);  // Up, which lies over item 2: scrolls, clicks nothing
    EXPECT_EQ(first->TopItem(), 1);
    EXPECT_TRUE(b.host.events.isEmpty());

    // A hidden item takes no row and is not counted in the window.
    items->Item(1)->SetVisible(false);
    EXPECT_EQ(items->Item(2)->ItemBox().Top, 21);
    EXPECT_EQ(clipped(), QString("......c"));
    items->Item(1)->SetVisible(true);

    // Scrolled down, then items removed: the window goes back to the top.
    b.Press(110, 370);
    b.Press(110, 370);
    EXPECT_EQ(first->TopItem(), 3);
    // Five items now fit, so TopItem goes back to 1, and with nothing left below the Down button
    // goes too.
    items->Remove(7);
    items->Remove(6);
    EXPECT_EQ(first->TopItem(), 1);
    EXPECT_EQ(clipped(), QString("....."));
    EXPECT_FALSE(b.logic->ScrollButtonVisible(false));  // exactly fills: no Down
}

TEST(SliderLayout, ItemAreaIsNeverNegative) {
    Bar b;
    // Thirty headers of 18 need 540 pixels, more than the 400 available, so the item area is
    // clamped to 0: every item is clipped and neither scroll button shows.
    for (int i = 0; i < 30; ++i) b.AddSlider(QString("s%1").arg(i), 2);
    auto first = b.logic->Sliders()->Item(1);
    EXPECT_EQ(first->ItemAreaHeight(), 0);
    EXPECT_TRUE(first->SliderItems()->Item(1)->Clipped());
    EXPECT_FALSE(b.logic->ScrollButtonVisible(true));
    EXPECT_FALSE(b.logic->ScrollButtonVisible(false));
}

TEST(SliderInteraction, PressesAndHover) {
    Bar b;
    auto one = b.AddSlider("one", 3);
    auto two = b.AddSlider("two", 2);
    two->SetDefaultItem(QVariant("two2"));
    auto item = [&](const SliderPtr& s, int i) { return s->SliderItems()->Item(i); };
    // A hot item's state is 1 while hovered and 2 just after a press.
    struct Step {
        char kind;  // M move, D press
        float x, y;
        const char* events;
        const char* hot;  // key of the hot item, "" for none
        int16_t state;    // of the hot item
    };
    // Rows of slider one: 21..82, 91..152, 161..222; its header 0..18; the
    // header of two at 382..400 once one is open, 18..36 once two is.
    const Step steps[] = {
        {'M', 50, 30, "", "one1", 1},
        {'M', 50, 40, "", "one1", 1},
        {'M', 50, 100, "", "one2", 1},
        {'M', 50, 86, "", "", 0},  // between rows
        {'D', 50, 170, "SliderItemClick one3", "one3", 2},
        {'M', 50, 171, "", "one3", 1},
        {'D', 50, 170, "SliderItemClick one3", "one3", 2},
        {'M', 50, 300, "", "", 0},
        {'D', 50, 390, "SliderClick two,SliderItemClick two2", "", 0},
        {'D', 50, 10, "SliderClick one", "", 0},
        {'D', 50, 18, "SliderClick one", "", 0},  // shared edge: the first header
    };
    // Steps run in order and share the bar's state; each step checks only the events it raised,
    // since the list is cleared before it.
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        b.host.events.clear();
        if (s.kind == 'M')
            b.Move(s.x, s.y);
        else
            b.Press(s.x, s.y);
        // Pressing a header raises SliderClick first, then SliderItemClick for that slider's
        // default item; a press on the bar clears the hot item.
        EXPECT_EQ(b.host.events.join(','), QString(s.events));
        auto hot = b.logic->HotItem();
        EXPECT_EQ(hot ? hot->Key() : QString(), QString(s.hot));
        if (hot) {
            EXPECT_EQ(hot->State(), s.state);
        }
    }
    // The last pressed item stays active in its slider, and the item it replaced goes back to
    // state 0.
    EXPECT_EQ(one->ActiveSliderItem(), item(one, 3));
    EXPECT_EQ(two->ActiveSliderItem(), nullptr);  // the default item is only announced
    EXPECT_EQ(item(one, 1)->State(), 0);

    // In a designer nothing reacts.
    b.host.userMode = false;
    b.host.events.clear();
    b.Press(50, 30);
    b.Move(50, 30);
    EXPECT_TRUE(b.host.events.isEmpty());
    EXPECT_FALSE(b.logic->HotItem());
}

TEST(SliderInteraction, HeaderPressRepaintsOnlyWhenTheActiveSliderChanges) {
    Bar b;
    b.AddSlider("one", 2);
    auto two = b.AddSlider("two", 2);
    b.host.updates = 0;
    // The header of the slider that is already active raises its event but asks for no repaint;
    // changing the active slider asks for exactly one.
    b.Press(5, 5);  // already active
    EXPECT_EQ(b.host.updates, 0);
    EXPECT_EQ(b.host.events, QStringList{"SliderClick one"});
    b.Press(5, 390);
    EXPECT_EQ(b.host.updates, 1);
    EXPECT_EQ(b.logic->ActiveSlider(), two);
}

TEST(SliderInteraction, AMissingIconLeavesAnEmptyCellAndIsReportedOnce) {
    Bar b;
    auto s = b.AddSlider("s", 0);
    auto items = s->SliderItems();
    items->Add(0, "i1", "One", "a");
    // The missing icon is reported once through the host; the item added with icon 2 refers to its
    // image by position.
    auto bad = items->Add(0, "i2", "Two", "nope");
    auto after = items->Add(0, "i3", "Three", 2);
    ASSERT_EQ(b.host.errors.size(), 1);
    EXPECT_EQ(b.host.errors[0], QString("42918 No Image 'nope' in imlLarge"));
    EXPECT_TRUE(bad->IconMissing());
    // Redrawing reports nothing new, since the missing icon was already reported.
    b.logic->Redraw();
    b.logic->Redraw();
    EXPECT_EQ(b.host.errors.size(), 1);
    // The items after it are laid out and answer presses.
    EXPECT_FALSE(after->Clipped());
    // The item with the missing icon still keeps its row, so this one is two rows of 70 down: 18 +
    // 3 + 140.
    EXPECT_EQ(after->ItemBox().Top, 18 + 3 + 140);
    b.Press(50, float(after->ItemBox().Top + 5));
    EXPECT_EQ(b.host.events, QStringList{"SliderItemClick i3"});

    // Setting a missing icon on the open slider tells the caller.
    try {
        // On the open slider a missing icon throws, but the name is kept anyway, as Icon() shows
        // next.
        after->SetIcon("zz");
        ADD_FAILURE() << "no error";
    } catch (const ControlError& e) {
        EXPECT_EQ(e.Number(), kErrNoImage);
        EXPECT_EQ(e.Description(), QString("No Image 'zz' in imlLarge"));
    }
    EXPECT_EQ(after->Icon(), QVariant("zz"));
    b.logic->Redraw();
    EXPECT_EQ(b.host.errors.size(), 1);  // already told
    // Icons of a slider that is not open are not looked at.
    auto closed = b.AddSlider("t", 0);
    // Sliders that are not open have their icons left unchecked, so no error is added.
    closed->SliderItems()->Add(0, "t1", "T", "gone")->SetIcon("still gone");
    EXPECT_EQ(b.host.errors.size(), 1);
}

TEST(SliderInteraction, RemovingOrHidingTheActiveSliderPassesTheRole) {
    Bar b;
    auto one = b.AddSlider("one", 2);
    auto two = b.AddSlider("two", 2);
    auto three = b.AddSlider("three", 2);
    two->SetVisible(false);
    // The hover makes item one1 hot, so the removal below must clear it.
    b.Move(50, 30);
    ASSERT_TRUE(b.logic->HotItem());
    // The active slider passes to the first visible one left, three, since two is hidden; the hot
    // item is cleared and the removed item's state goes back to 0.
    b.logic->Sliders()->Remove("one");
    EXPECT_EQ(b.logic->ActiveSlider(), three);  // the first visible one left
    EXPECT_FALSE(b.logic->HotItem());
    EXPECT_EQ(one->SliderItems()->Item(1)->State(), 0);

    two->SetVisible(true);
    three->SetVisible(false);
    EXPECT_EQ(b.logic->ActiveSlider(), two);
    // When no other slider is visible the role goes to the first other one, even if it is hidden;
    // with none left there is no active slider and presses hit nothing.
    two->SetVisible(false);  // no other visible slider: the first other one
    EXPECT_EQ(b.logic->ActiveSlider(), three);
    b.logic->Sliders()->Remove("two");
    b.logic->Sliders()->Remove("three");
    EXPECT_FALSE(b.logic->ActiveSlider());
    b.Press(50, 30);  // nothing left to hit
    EXPECT_TRUE(b.host.events.isEmpty());
}

TEST(SliderInteraction, HandlersThatRemoveWhatTheyWereToldAbout) {
    Bar b;
    auto one = b.AddSlider("one", 2);
    auto two = b.AddSlider("two", 2);
    two->SetDefaultItem(QVariant(1));
    // The handler removes the slider it is told about, yet the default item's click is still
    // raised after it, and the role falls back to one.
    b.host.onSliderClick = [&](const SliderPtr& s) { b.logic->Sliders()->Remove(s->Key()); };
    b.Press(5, 390);  // header of two
    EXPECT_EQ(b.host.events, (QStringList{"SliderClick two", "SliderItemClick two1"}));
    EXPECT_EQ(b.logic->Sliders()->Count(), 1);
    EXPECT_EQ(b.logic->ActiveSlider(), one);

    b.host.onSliderClick = nullptr;
    // The handler removes the item that was just clicked; the item left moves up into row 1 and is
    // found there by the next move.
    b.host.onItemClick = [&](const SliderItemPtr& i) {
        b.logic->Sliders()->Item(1)->SliderItems()->Remove(i->Key());
    };
    b.host.events.clear();
    b.logic->Redraw();
    b.Press(50, 30);
    EXPECT_EQ(b.host.events, QStringList{"SliderItemClick one1"});
    EXPECT_EQ(one->SliderItems()->Count(), 1);
    b.Move(50, 30);  // the remaining item moved up into the row
    EXPECT_EQ(b.logic->HotItem(), one->SliderItems()->Item(1));
}

TEST(SliderBarProperties, DefaultsAndPersistence) {
    Bar b;
    PropertyBag bag;
    b.logic->SetIcons(nullptr);
    b.logic->SetSmallIcons(nullptr);
    // With no image lists and every other value left at its default, nothing is written.
    b.logic->WriteProperties(bag, AmbientProperties{true, "sbMain", QFont()});
    EXPECT_TRUE(bag.Values().isEmpty());

    b.host.events.clear();
    // A negative height is not kept: it reads back as 18, and only one Changed event is raised.
    b.logic->SetSliderHeight(-1);
    EXPECT_EQ(b.logic->SliderHeight(), 18);
    EXPECT_EQ(b.host.events, QStringList{"Changed SliderHeight"});
    EXPECT_THROW(b.logic->SetBorderStyle(2), ControlError);

    b.logic->SetIcons(b.large.get());
    b.logic->SetStyle(0);
    PropertyBag saved;
    b.logic->WriteProperties(saved, AmbientProperties{true, "sbMain", QFont()});
    // The icon list is saved by name; Style 0 is written, so 0 differs from its default.
    EXPECT_EQ(saved.Values(), (QVariantMap{{"Icons", "imlLarge"}, {"Style", 0}}));

    // Loading keeps the name and finds the list at the first redraw.
    Bar loaded;
    // The list is not yet known by name when loading, so it stays unresolved until a redraw after
    // the list is registered; the 70-pixel rows confirm the large list is then in use.
    loaded.host.lists.clear();
    loaded.logic->ReadProperties(saved, AmbientProperties{true, "sbMain", QFont()});
    loaded.logic->SetStyle(1);
    EXPECT_EQ(loaded.logic->CurrentImageList(), nullptr);
    loaded.host.lists["imlLarge"] = loaded.large.get();
    loaded.logic->Redraw();
    EXPECT_EQ(loaded.logic->CurrentImageList(), loaded.large.get());
    EXPECT_EQ(loaded.logic->ItemHeight(), 70);
}

// ---- The widget and the property page --------------------------------------

struct Form : AppFirst {
    QWidget form;
    ZVSliderBar* bar;
    ZVImageList* b;
    ZVImageList* a;
    Form() {
        // The bar is 124 × 400 with a 2-pixel border, leaving a 120 × 396 surface; the plain
        // QWidget child is not an image list, and imlB is created before imlA.
        form.resize(300, 420);
        new QWidget(&form);  // a control of another kind
        b = MakeList(32, "imlB", &form);
        a = MakeList(32, "imlA", &form);
        bar = new ZVSliderBar(&form);
        bar->setObjectName("sbMain");
        bar->setGeometry(10, 10, 124, 400);
    }
};

TEST(ImageListsPage, ListsApplyNoneAndCancel) {
    Form f;
    auto* outside = MakeList(32, "imlOutside");  // on no form
    f.bar->SetIcons(outside);
    f.bar->SetSmallIcons(f.b);
    ImageListsPP page;
    page.SelectionChanged(f.bar);
    auto* normal = page.findChild<QComboBox*>("cboImageList");
    auto* small = page.findChild<QComboBox*>("cboImageListSmall");
    ASSERT_TRUE(normal && small);
    QStringList texts;
    for (int i = 0; i < normal->count(); ++i) texts << normal->itemText(i);
    EXPECT_EQ(texts, (QStringList{"<none>", "imlA", "imlB"}));
    EXPECT_EQ(normal->currentIndex(), 0);  // a list not on the form
    EXPECT_EQ(small->currentText(), QString("imlB"));
    EXPECT_EQ(f.bar->Icons(), outside);  // filling changed nothing
    // Filling the page leaves the bar unchanged and the page not marked as changed.
    EXPECT_FALSE(page.Changed());

    normal->setCurrentIndex(1);
    EXPECT_TRUE(page.Changed());
    small->setCurrentIndex(0);
    // Cancelling drops both choices; the bar keeps the lists it had.
    page.reject();  // cancel
    EXPECT_EQ(f.bar->Icons(), outside);
    EXPECT_EQ(f.bar->SmallIcons(), f.b);

    page.SelectionChanged(f.bar);
    normal->setCurrentIndex(1);
    small->setCurrentIndex(0);
    page.ApplyChanges();
    EXPECT_EQ(f.bar->Icons(), f.a);
    EXPECT_EQ(f.bar->SmallIcons(), nullptr);
    EXPECT_EQ(f.bar->IconsName(), QString("imlA"));
    delete outside;
}

TEST(ImageListsPage, AppliesTheListChosenByObject) {
    Form f;
    // A second list named "imlA", added later, follows the first in the combo box, so index 2
    // picks it.
    auto* twin = MakeList(16, "imlA", &f.form);  // same name as f.a, later on the form
    ImageListsPP page;
    page.SelectionChanged(f.bar);
    auto* normal = page.findChild<QComboBox*>("cboImageList");
    ASSERT_EQ(normal->count(), 4);
    EXPECT_EQ(normal->itemText(1), QString("imlA"));
    EXPECT_EQ(normal->itemText(2), QString("imlA"));
    normal->setCurrentIndex(2);
    // The form changes between filling and applying; the entry still means
    // the same list.
    delete f.b;
    page.ApplyChanges();
    EXPECT_EQ(f.bar->Icons(), twin);
}

TEST(SliderBarWidget, LooksRightAndAnswersTheMouse) {
    Form f;
    f.bar->SetIcons(f.a);
    auto sliders = f.bar->Sliders();
    auto mail = sliders->Add(0, "mail", "Mail");
    for (int i = 1; i <= 6; ++i)
        mail->SliderItems()->Add(0, QString("m%1").arg(i), QString("Inbox %1").arg(i), "a");
    sliders->Add(0, "notes", "Notes")->SliderItems()->Add(0, "n1", "Notes", "b");
    sliders->Add(0, "tasks", "Tasks");
    QStringList clicks;
    QObject::connect(f.bar, &ZVSliderBar::SliderItemClick,
                     [&](const SliderItemPtr& i) { clicks << i->Key(); });
    f.form.show();
    auto* surface = f.bar->findChild<QWidget*>("picBorder");
    ASSERT_TRUE(surface);

    // Grab coordinates include the 2-pixel border, so each surface point is offset by 2; item
    // one's image is at (44, 23), that is 18 + 5, and the item area shows the ButtonShadow colour.
    const QImage img = zvtest::Grab(*f.bar);
    const QPalette& pal = f.bar->palette();
    // Border 2, header 18 from the top, the first item's image at (44, 23).
    EXPECT_EQ(img.pixel(2 + 6, 2 + 1 + 3), ToQColor(kSysButtonFace, pal).rgb());
    EXPECT_EQ(img.pixel(2 + 44 + 5, 2 + 23 + 5), qRgb(0, 120, 0));
    EXPECT_EQ(img.pixel(2 + 10, 2 + 30), ToQColor(kSysButtonShadow, pal).rgb());
    // Four rows fit in 396 − 3 × 18: the Down button (102, 342)–(118, 358)
    // with its arrow, and no Up button.
    EXPECT_EQ(img.pixel(2 + 110, 2 + 347), pal.color(QPalette::ButtonText).rgb());
    EXPECT_EQ(img.pixel(2 + 104, 2 + 350), pal.color(QPalette::Button).rgb());
    EXPECT_EQ(img.pixel(2 + 110, 2 + 25), ToQColor(kSysButtonShadow, pal).rgb());
    // The last two headers at the bottom.
    EXPECT_EQ(img.pixel(2 + 6, 400 - 2 - 18 - 9), ToQColor(kSysButtonFace, pal).rgb());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2 + 50, 2 + 30), QPointF(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press goes to the inner "picBorder" surface and comes out as the widget's
    // SliderItemClick signal for m1.
    QApplication::sendEvent(surface, &press);
    EXPECT_EQ(clicks, QStringList{"m1"});
    // Disabling the bar disables the inner surface too.
    f.bar->SetEnabled(false);
    EXPECT_FALSE(surface->isEnabled());

    // In a designer: a strip with the instance's name over the back colour,
    // and presses do nothing.
    f.bar->SetEnabled(true);
    // In a designer only a top strip is drawn, over the back colour, with no headers at the
    // bottom, and a press adds no click.
    f.bar->SetUserMode(false);
    const QImage design = zvtest::Grab(*f.bar);
    EXPECT_EQ(design.pixel(2 + 6, 2 + 9), ToQColor(kSysButtonFace, pal).rgb());
    EXPECT_EQ(design.pixel(2 + 50, 2 + 30), ToQColor(kSysButtonShadow, pal).rgb());
    EXPECT_EQ(design.pixel(2 + 6, 400 - 2 - 9), ToQColor(kSysButtonShadow, pal).rgb());
    QApplication::sendEvent(surface, &press);
    EXPECT_EQ(clicks, QStringList{"m1"});

    // The image is saved into a temporary directory, which QTemporaryDir deletes when it goes out
    // of scope.
    QTemporaryDir dir;
    f.form.grab().save(QDir(dir.path()).filePath("sliderbar.png"));
}

}  // namespace

namespace {

// Header text takes the palette's ButtonText colour; the test checks that once an item caption has
// been drawn, header text is black instead.
TEST(SliderBarWidget, HeadersTakeTheSurfacesTextColourUntilAnItemCaptionTurnsItBlack) {
    Form f;
    auto* surface = f.bar->findChild<QWidget*>("picBorder");
    ASSERT_TRUE(surface);
    QPalette pal = f.bar->palette();
    pal.setColor(QPalette::ButtonText, QColor(200, 0, 0));
    f.bar->setPalette(pal);
    f.bar->SetIcons(f.a);
    auto sliders = f.bar->Sliders();
    auto one = sliders->Add(0, "one", "Mail");
    sliders->Add(0, "two", "Notes");
    f.form.show();
    // Colours in the text of a header strip (18 high, inside the border).
    const auto inks = [&](int top) {
        const QImage img = zvtest::Grab(*f.bar);
        QSet<QRgb> seen;
        for (int y = top + 3; y < top + 15; ++y)
            for (int x = 10; x < 110; ++x) seen.insert(img.pixel(x, y));
        return seen;
    };
    EXPECT_TRUE(inks(2).contains(qRgb(200, 0, 0)));
    EXPECT_FALSE(inks(2).contains(qRgb(0, 0, 0)));
    one->SliderItems()->Add(0, "m1", "Inbox", "a");
    // This grab draws the item's caption first, so the next grab shows the header's colour after
    // it.
    zvtest::Grab(*f.bar);  // draws the item's caption after the header
    EXPECT_TRUE(inks(2).contains(qRgb(0, 0, 0)));
    EXPECT_FALSE(inks(2).contains(qRgb(200, 0, 0)));
}

TEST(SliderModel, HeldObjectsDoNotKeepTheBarAliveAndStaySafeToUse) {
    SliderPtr slider;
    SliderItemPtr item;
    std::shared_ptr<Sliders> sliders;
    std::weak_ptr<SliderBarLogic> gone;
    {
        Bar b;
        slider = b.AddSlider("s", 2);
        item = slider->SliderItems()->Item(1);
        sliders = b.logic->Sliders();
        gone = b.logic;
    }
    // The kept objects hold no owning reference to the logic, so it is gone.
    EXPECT_TRUE(gone.expired());
    slider->SetVisible(false);
    slider->SetCaption("still here");
    // With the bar gone, calls on the kept objects must not reach the destroyed bar or host; the
    // collection still works, and counts the new slider t next to s.
    item->SetIcon("nope");  // no bar: nothing to draw, nothing to raise
    item->SetVisible(false);
    EXPECT_EQ(sliders->Add(0, "t", "T")->Caption(), QString("T"));
    EXPECT_EQ(sliders->Count(), 2);
    EXPECT_EQ(slider->SliderItems()->Count(), 2);
}

}  // namespace
