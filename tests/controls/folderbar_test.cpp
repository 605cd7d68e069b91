#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <map>

#include "controls/drawing.h"
#include "controls/widgets/zvfolderbar.h"
#include "tests/controls/controlstest.h"

using namespace zvcomctl;

namespace {

// Texts are 7 pixels a character in either font.
class FakeBarHost : public FolderBarHost {
public:
    QSize size{200, 23};
    QStringList events;
    std::map<QString, ZVImageList*> lists;

    QSize ClientSize() const override { return size; }
    int TextWidth(const QString& text, const QFont&) const override { return 7 * int(text.size()); }
    ZVImageList* FindImageList(const QString& name) const override {
        auto it = lists.find(name);
        return it == lists.end() ? nullptr : it->second;
    }
    void Repaint() override {}
    void RaiseClick() override { events << "Click"; }
    void RaiseMouseDown(short b, short, float, float) override { events << QString("Down %1").arg(b); }
    void RaiseMouseMove(short, short, float, float) override { events << "Move"; }
    void RaiseMouseUp(short b, short, float, float) override { events << QString("Up %1").arg(b); }
    void RaisePropertyChanged(const QString& name) override { events << "Changed " + name; }
};

struct Bar {
    FakeBarHost host;
    FolderBarLogic logic{host};
    Bar() {
        zvtest::EnsureApp();
        logic.InitProperties(AmbientProperties{true, "Folders", QFont()});  // 49 pixels wide
        host.events.clear();
    }
};

TEST(FolderBar, StatesAndEventOrder) {
    struct Step {
        char kind;  // M move, D press, U release
        short button;
        float x;
        int16_t state;
        const char* events;
    };
    // The button area reaches x = 49 + 23 = 72.
    const Step steps[] = {
        {'M', 0, 150, kBarNormal, "Move"},
        {'M', 0, 72, kBarHot, "Move"},
        {'D', 2, 40, kBarHot, "Down 2"},
        {'D', 1, 40, kBarPressed, "Down 1,Click"},
        {'U', 1, 40, kBarPressed, "Up 1"},
        {'M', 0, 150, kBarPressed, "Move"},
        {'D', 1, 40, kBarHot, "Down 1"},  // a press on a pressed bar releases it
        {'D', 1, 40, kBarPressed, "Down 1,Click"},
        {'D', 1, 73, kBarNormal, "Down 1"},  // just right of the area
        {'D', 1, 40, kBarNormal, "Down 1"},  // normal: a press alone does nothing
    };
    Bar b;
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        b.host.events.clear();
        if (s.kind == 'M')
            b.logic.MouseMove(s.button, 0, s.x, 10);
        else if (s.kind == 'D')
            b.logic.MouseDown(s.button, 0, s.x, 10);
        else
            b.logic.MouseUp(s.button, 0, s.x, 10);
        EXPECT_EQ(b.logic.State(), s.state);
        EXPECT_EQ(b.host.events.join(','), QString(s.events));
        EXPECT_EQ(b.logic.Value(), s.state == kBarPressed ? zvPressed : zvUnpressed);
    }
}

TEST(FolderBar, ValueAndHighLightOff) {
    Bar b;
    b.logic.SetValue(zvPressed);
    EXPECT_EQ(b.logic.State(), kBarPressed);
    b.logic.SetValue(7);
    EXPECT_EQ(b.logic.State(), kBarNormal);
    b.logic.SetValue(zvPressed);
    EXPECT_TRUE(b.host.events.isEmpty());  // Value raises nothing

    b.logic.SetHighLight(false);
    EXPECT_EQ(b.logic.State(), kBarNormal);
    b.logic.SetValue(zvPressed);
    EXPECT_EQ(b.logic.Value(), zvUnpressed);
    b.host.events.clear();
    b.logic.MouseMove(0, 0, 10, 10);
    b.logic.MouseDown(1, 0, 10, 10);
    b.logic.MouseUp(1, 0, 10, 10);
    EXPECT_EQ(b.host.events.join(','), QString("Move,Down 1,Up 1"));
    EXPECT_EQ(b.logic.State(), kBarNormal);
}

TEST(FolderBar, CaptionRoom) {
    Bar b;
    ZVImageList list;
    list.setObjectName("imlBar");
    list.SetImageWidth(20);
    list.Add(QImage(4, 4, QImage::Format_RGB32), "k");
    b.host.lists["imlBar"] = &list;
    const QString longCaption(40, 'x');  // 280 pixels
    b.logic.SetCaption(longCaption);
    EXPECT_EQ(b.logic.CaptionWidth(), 200 - 5 - 16);
    b.logic.SetHighLight(false);
    EXPECT_EQ(b.logic.CaptionWidth(), 200 - 5);
    b.logic.SetIcons(&list);
    EXPECT_EQ(b.logic.CaptionWidth(), 200 - 5);  // no image chosen yet
    b.logic.SetImage("k");
    EXPECT_EQ(b.logic.CaptionWidth(), 200 - 5 - 24);
    b.logic.SetIconCaption("abc");
    EXPECT_EQ(b.logic.CaptionWidth(), 200 - 5 - 24 - 28);
    b.logic.SetImage("");
    EXPECT_EQ(b.logic.CaptionWidth(), 200 - 5 - 28);
    b.logic.SetCaption("ab");
    EXPECT_EQ(b.logic.CaptionWidth(), 14);
}

TEST(FolderBar, ImageListsByObjectAndByName) {
    Bar b;
    ZVImageList list;
    list.setObjectName("imlA");
    QObject other;
    b.logic.SetIcons(&list);
    EXPECT_EQ(b.logic.Icons(), &list);
    EXPECT_EQ(b.logic.IconsName(), QString("imlA"));
    b.logic.SetIcons(&other);  // not an image list: ignored
    EXPECT_EQ(b.logic.Icons(), &list);
    b.logic.SetIcons(nullptr);  // none: ignored as well
    EXPECT_EQ(b.logic.Icons(), &list);
    EXPECT_EQ(b.logic.IconsName(), QString("imlA"));

    // A loaded bar holds only the name and finds the list when first asked.
    Bar loaded;
    PropertyBag bag;
    bag.WriteString("Icons", "imlA", "");
    loaded.logic.ReadProperties(bag, AmbientProperties{true, "Folders", QFont()});
    EXPECT_EQ(loaded.logic.Icons(), nullptr);
    loaded.host.lists["imlA"] = &list;
    EXPECT_EQ(loaded.logic.Icons(), &list);
    PropertyBag out;
    loaded.logic.WriteProperties(out, AmbientProperties{true, "Folders", QFont()});
    EXPECT_EQ(out.Values(), (QVariantMap{{"Icons", "imlA"}}));
}

TEST(FolderBar, ALongCaptionIsCutAfterItsLastWholeWordThatFits) {
    zvtest::EnsureApp();
    const QFontMetrics m(FolderBarCaptionFont());
    const QString e(QChar(0x2026));
    const auto width = [&](const QString& t) { return m.horizontalAdvance(t); };
    struct Case {
        QString caption;
        int width;
        QString shown;
    } cases[] = {
        {"Site files", width("Site files"), "Site files"},                        // fits: whole
        {"Site files and folders", width("Site files" + e), "Site files" + e},    // after a word
        {"Site files and folders", width("Site files" + e) - 1, "Site" + e},      // one word less
        {"Site files and folders", width("Site fi" + e) + 1, "Site" + e},         // never inside a word
    };
    for (const Case& c : cases) EXPECT_EQ(FitCaption(c.caption, m, c.width), c.shown) << c.width;
    // One word longer than the room: cut inside it, as no boundary exists.
    const QString word = "Documentationfolder";
    const QString cut = FitCaption(word, m, width(word) / 2);
    EXPECT_TRUE(cut.endsWith(e));
    EXPECT_TRUE(word.startsWith(cut.chopped(1)));
    EXPECT_LE(width(cut), width(word) / 2);
}

TEST(FolderBar, FindsTheFirstListOfTheNameOnItsForm) {
    zvtest::EnsureApp();
    QWidget form;
    auto* label = new QWidget(&form);
    label->setObjectName("iml");
    auto* first = new ZVImageList(&form);
    first->setObjectName("imlIcons");
    auto* second = new ZVImageList(&form);
    second->setObjectName("imlIcons");
    auto* bar = new ZVFolderBar(&form);
    EXPECT_EQ(FindImageList(bar, "imlIcons"), first);
    EXPECT_EQ(FindImageList(bar, "IMLICONS"), nullptr);  // names compare exactly
    EXPECT_EQ(FindImageList(bar, "iml"), nullptr);       // not an image list
    EXPECT_EQ(FindImageList(bar, ""), nullptr);
}

// Columns that hold caption-coloured pixels.
std::vector<int> TextColumns(const QImage& img, QRgb text, int from, int to) {
    std::vector<int> out;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) == text) {
                out.push_back(x);
                break;
            }
    return out;
}

TEST(FolderBarWidget, IconEllipsisArrowAndEdgesOnTheGrabbedImage) {
    zvtest::EnsureApp();
    QWidget form;
    form.resize(320, 60);
    auto* list = new ZVImageList(&form);
    list->setObjectName("imlBar");
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(qRgb(220, 0, 0));
    list->Add(red, "red");
    auto* bar = new ZVFolderBar(&form);
    bar->setObjectName("fbMain");
    bar->setGeometry(0, 0, 300, 23);
    bar->SetCaption(QString("A very long caption that will never fit into its room at all, surely"));
    bar->SetIcons(list);
    bar->SetImage("red");
    form.show();

    const QRgb back = ToQColor(kSysButtonShadow, bar->palette()).rgb();
    const QRgb text = ToQColor(kSysWindowBackground, bar->palette()).rgb();
    QImage img = zvtest::Grab(*bar);
    // The icon: right edge 2 pixels inside, centred: x 282..297, y 3..18.
    EXPECT_EQ(img.pixel(282, 3), qRgb(220, 0, 0));
    EXPECT_EQ(img.pixel(297, 18), qRgb(220, 0, 0));
    EXPECT_EQ(img.pixel(281, 10), back);
    EXPECT_EQ(img.pixel(298, 10), back);
    EXPECT_EQ(img.pixel(282, 2), back);
    // The caption is cut to its room (300 − 5 − 20 − 16 = 259) and the arrow
    // follows it: its first run at x = 259 + 7 .. 259 + 11, 10 above the bottom.
    const int cw = 259;
    const auto cols = TextColumns(img, text, 0, 300);
    ASSERT_FALSE(cols.empty());
    EXPECT_GE(cols.front(), 5);
    for (int x = 5 + cw; x < cw + 7; ++x) EXPECT_EQ(img.pixel(x, 13), back) << x;
    for (int x = cw + 7; x < cw + 12; ++x) EXPECT_EQ(img.pixel(x, 23 - 10), text) << x;
    EXPECT_EQ(img.pixel(cw + 9, 23 - 8), text);
    EXPECT_EQ(img.pixel(cw + 8, 23 - 8), back);
    EXPECT_EQ(img.pixel(0, 0), back);  // normal: no edge

    bar->SetValue(zvPressed);
    img = zvtest::Grab(*bar);
    // The sunken edge: its light lines below and at the right of the button
    // area (the shadow lines above and left are the back colour itself).
    const QRgb light = bar->palette().color(QPalette::Light).rgb();
    EXPECT_EQ(img.pixel(5, 22), light);
    EXPECT_EQ(img.pixel(cw + 18, 5), light);
    EXPECT_EQ(img.pixel(cw + 19, 5), back);

    // An empty caption: the arrow right after the left margin, gone with
    // HighLight off.
    bar->SetCaption("");
    img = zvtest::Grab(*bar);
    EXPECT_EQ(img.pixel(9, 23 - 8), text);
    bar->SetHighLight(false);
    img = zvtest::Grab(*bar);
    EXPECT_EQ(img.pixel(0, 0), back);
    EXPECT_EQ(img.pixel(9, 23 - 8), back);

    QTemporaryDir dir;
    form.grab().save(QDir(dir.path()).filePath("folderbar.png"));
}

}  // namespace
