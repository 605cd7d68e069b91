/*
 * Tests the ZVPanel widget mostly by grabbing its image: edges for each Style, caption placement
 * for each alignment, clipping, and starting values taken from the ambient properties. It also
 * checks saving to and loading from a PropertyBag without storing defaults, change notifications
 * and errors from setters, and drawing of child widgets. Sys turns a possibly system OleColor into
 * the RGB the panel's own palette gives, so expected pixels match what the panel paints.
 * CaptionPanel builds a 300 × 30 white panel with a black caption. CaptionColumns finds the first
 * and last columns inside the edge that hold a non-white pixel.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/widgets/zvpanel.h"
#include "tests/controls/controlstest.h"

using namespace zvcomctl;

namespace {

constexpr OleColor kWhite = 0xFFFFFF;
constexpr OleColor kBlack = 0x000000;

// Resolves the colour through this widget's palette, so system colours compare equal to the
// panel's painted pixels.
QRgb Sys(OleColor c, const QWidget& w) {
    return ToQColor(c, w.palette()).rgb();
}

// raised selects the expected colours: light on top and left and dark on bottom and right, or the
// reverse.
struct EdgeCase {
    int32_t style;
    int height;
    bool raised;
};

TEST(Panel, EdgesOnTheGrabbedImage) {
    zvtest::EnsureApp();
    // Style 5 is not a known style and is expected to draw like the inset edge. Height 2 checks a
    // panel that is only its two edge lines.
    const EdgeCase cases[] = {
        {zvcomctl::zvRaised, 40, true}, {zvcomctl::zvInset, 40, false}, {5, 40, false},
        {zvcomctl::zvInset, 2, false},  {zvcomctl::zvRaised, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " height " << c.height);
        ZVPanel panel;
        panel.SetCaption("");
        panel.SetBackColor(kSysAppWorkspace);
        panel.SetStyle(c.style);
        panel.resize(60, c.height);
        const QImage img = zvtest::Grab(panel);
        const QRgb light = Sys(kSys3DHighlight, panel);
        const QRgb dark = Sys(kSysButtonShadow, panel);
        ASSERT_NE(light, dark);
        const QRgb top = c.raised ? light : dark;
        const QRgb bottom = c.raised ? dark : light;
        EXPECT_EQ(img.pixel(30, 0), top);
        EXPECT_EQ(img.pixel(30, c.height - 1), bottom);
        // Only panels taller than 2 have a middle row, where the left and right edges and the
        // inside colour can be checked.
        if (c.height > 2) {
            EXPECT_EQ(img.pixel(0, c.height / 2), top);
            EXPECT_EQ(img.pixel(59, c.height / 2), bottom);
            EXPECT_EQ(img.pixel(30, c.height / 2), Sys(kSysAppWorkspace, panel));
        }
    }
}

// Columns (x) that hold caption pixels, i.e. pixels that are not the white
// background inside the edge.
std::pair<int, int> CaptionColumns(const QImage& img) {
    // Both stay -1 when no column holds a non-white pixel. The outermost row and column are
    // skipped because the edge lines are never white.
    int first = -1, last = -1;
    for (int x = 1; x < img.width() - 1; ++x)
        for (int y = 1; y < img.height() - 1; ++y)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Returns a new panel with no parent. The caller owns it, so the tests wrap it in unique_ptr.
ZVPanel* CaptionPanel(const QString& caption, long alignment) {
    auto* panel = new ZVPanel;
    panel->SetBackColor(kWhite);
    panel->SetForeColor(kBlack);
    panel->SetCaption(caption);
    panel->SetAlignment(alignment);
    panel->resize(300, 30);
    return panel;
}

TEST(Panel, CaptionFollowsAlignmentAndKeepsItOnUnknownValues) {
    zvtest::EnsureApp();
    std::unique_ptr<ZVPanel> left(CaptionPanel("Header", vbLeftJustify));
    std::unique_ptr<ZVPanel> right(CaptionPanel("Header", vbRightJustify));
    std::unique_ptr<ZVPanel> centre(CaptionPanel("Header", vbCenter));
    const auto l = CaptionColumns(zvtest::Grab(*left));
    const auto r = CaptionColumns(zvtest::Grab(*right));
    const auto c = CaptionColumns(zvtest::Grab(*centre));
    ASSERT_GE(l.first, 0);
    // Left aligned starts within 10 pixels of the left edge and ends before the middle. Right
    // aligned ends past x = 288, and centred stays between 60 and 240.
    EXPECT_LT(l.first, 10);
    EXPECT_LT(l.second, 150);
    EXPECT_GT(r.first, 150);
    EXPECT_GT(r.second, 288);
    EXPECT_GT(c.first, 60);
    EXPECT_LT(c.second, 240);
    // The caption's pixels are in the caption colour.
    EXPECT_LT(qGray(zvtest::Grab(*left).pixel(l.first, 15)), 255);

    // 7 is stored, but the caption stays where it was.
    left->SetAlignment(7);
    // The unknown 7 is read back, and the caption's columns stay exactly those of the left-aligned
    // image.
    EXPECT_EQ(left->Alignment(), 7);
    EXPECT_EQ(CaptionColumns(zvtest::Grab(*left)), l);
    // 40000 is refused with ControlError instead of being stored.
    EXPECT_THROW(left->SetAlignment(40000), ControlError);
}

TEST(Panel, CaptionIsClippedAndEmptyCaptionDrawsNothing) {
    zvtest::EnsureApp();
    std::unique_ptr<ZVPanel> empty(CaptionPanel("", vbCenter));
    // With no caption, every pixel inside the edge stays white, so no column is found.
    EXPECT_EQ(CaptionColumns(zvtest::Grab(*empty)).first, -1);

    // A separator two pixels high has no room for its caption: it looks the
    // same with and without one.
    std::unique_ptr<ZVPanel> sep(CaptionPanel("Separator", vbCenter));
    std::unique_ptr<ZVPanel> bare(CaptionPanel("", vbCenter));
    sep->resize(300, 2);
    bare->resize(300, 2);
    // With the panel only 2 pixels high, the whole grabbed image equals that of a panel without a
    // caption.
    EXPECT_EQ(zvtest::Grab(*sep), zvtest::Grab(*bare));

    // A long caption is cut at the text rectangle: the edge keeps its colour.
    std::unique_ptr<ZVPanel> longCap(CaptionPanel(QString(200, QChar('W')), vbLeftJustify));
    // 200 'W's are far wider than 80 pixels. Every row of the right column must still be the
    // shadow colour, so the caption never covers the edge.
    longCap->resize(80, 30);
    const QImage img = zvtest::Grab(*longCap);
    for (int y = 0; y < 30; ++y) {
        EXPECT_EQ(img.pixel(79, y), Sys(kSysButtonShadow, *longCap)) << y;
        // The bottom line owns the lower left corner.
        if (y < 29) {
            // The left column is checked on every row except the last, which belongs to the bottom
            // line.
            EXPECT_EQ(img.pixel(0, y), Sys(kSys3DHighlight, *longCap)) << y;
        }
    }
    // Line breaks do not make a second line: the caption stays within one line
    // height around the middle.
    std::unique_ptr<ZVPanel> twoLines(CaptionPanel("One\nTwo", vbLeftJustify));
    twoLines->resize(300, 120);
    const QImage tl = zvtest::Grab(*twoLines);
    int topRow = -1, bottomRow = -1;
    for (int y = 1; y < 119; ++y)
        for (int x = 1; x < 299; ++x)
            if (tl.pixel(x, y) != qRgb(255, 255, 255)) {
                if (topRow < 0) topRow = y;
                bottomRow = y;
                break;
            }
    ASSERT_GE(topRow, 0);
    // Top and bottom rows with caption pixels lie less than one line height plus one apart, so the
    // "\n" did not start a second line.
    EXPECT_LT(bottomRow - topRow, QFontMetrics(twoLines->Font()).height() + 1);
}

TEST(Panel, NewInstanceShowsItsNameCentredWithRaisedEdge) {
    zvtest::EnsureApp();
    ZVPanel panel;
    AmbientProperties ambient;
    ambient.DisplayName = "ZVPanel1";
    ambient.Font = QFont("DejaVu Sans", 11);
    // InitProperties gives a new panel its caption from DisplayName, centred alignment, a raised
    // edge, button text and face colours, and the ambient font.
    panel.InitProperties(ambient);
    EXPECT_EQ(panel.Caption(), "ZVPanel1");
    EXPECT_EQ(panel.Alignment(), vbCenter);
    EXPECT_EQ(panel.Style(), zvcomctl::zvRaised);
    EXPECT_EQ(panel.ForeColor(), kSysButtonText);
    EXPECT_EQ(panel.BackColor(), kSysButtonFace);
    EXPECT_EQ(panel.Font().family(), "DejaVu Sans");
}

TEST(Panel, PropertiesSurviveTheBagAndDefaultsAreNotStored) {
    zvtest::EnsureApp();
    AmbientProperties ambient;
    ambient.DisplayName = "ZVPanel2";
    ambient.Font = QFont("DejaVu Sans", 9);

    ZVPanel fresh;
    fresh.InitProperties(ambient);
    PropertyBag empty;
    // Right after InitProperties everything is at its default, so nothing is written.
    fresh.WriteProperties(empty, ambient);
    EXPECT_TRUE(empty.Values().isEmpty()) << empty.Values().keys().join(",").toStdString();

    ZVPanel panel;
    panel.InitProperties(ambient);
    panel.SetStyle(zvcomctl::zvInset);
    panel.SetBackColor(kSysAppWorkspace);
    panel.SetCaption("");
    panel.SetAlignment(vbLeftJustify);
    panel.SetForeColor(0x00FFFFFF);
    QFont bold("DejaVu Serif", 14);
    bold.setBold(true);
    panel.SetFont(bold);
    panel.SetMousePointer(11);
    PropertyBag bag;
    panel.WriteProperties(bag, ambient);
    // SetCaption("") differs from the instance's name, so it counts as a change and is stored.
    // MouseIcon was never set and is left out.
    EXPECT_EQ(bag.Values().size(), 7);  // all but MouseIcon

    ZVPanel loaded;
    loaded.ReadProperties(bag, ambient);
    EXPECT_EQ(loaded.Style(), zvcomctl::zvInset);
    EXPECT_EQ(loaded.BackColor(), kSysAppWorkspace);
    EXPECT_EQ(loaded.Caption(), "");
    EXPECT_EQ(loaded.Alignment(), vbLeftJustify);
    EXPECT_EQ(loaded.ForeColor(), 0x00FFFFFFu);
    EXPECT_EQ(loaded.Font().family(), "DejaVu Serif");
    EXPECT_TRUE(loaded.Font().bold());
    EXPECT_EQ(loaded.MousePointer(), 11);

    // A caption equal to the instance's name is not stored and follows the
    // name the instance has when it is loaded.
    ZVPanel named;
    named.InitProperties(ambient);
    PropertyBag nameBag;
    // The caption still equals the name, so the bag holds no Caption entry. The reloaded panel
    // takes the name it has at load time.
    named.WriteProperties(nameBag, ambient);
    AmbientProperties renamed = ambient;
    renamed.DisplayName = "ZVPanel9";
    ZVPanel reloaded;
    reloaded.ReadProperties(nameBag, renamed);
    EXPECT_EQ(reloaded.Caption(), "ZVPanel9");
}

TEST(Panel, SettersReportTheirPropertyAndRefuseBadPointers) {
    zvtest::EnsureApp();
    ZVPanel panel;
    QStringList changed;
    QObject::connect(&panel, &ZVPanel::PropertyChanged, [&](const QString& n) { changed << n; });
    panel.SetCaption("x");
    panel.SetStyle(zvcomctl::zvInset);
    panel.SetForeColor(kBlack);
    panel.SetBackColor(kWhite);
    // Each setter reports its own property name, in the order the setters were called.
    EXPECT_EQ(changed, QStringList({"Caption", "Style", "ForeColor", "BackColor"}));

    try {
        // Too large for the property's range, so it fails with kErrOverflow.
        panel.SetMousePointer(70000);
        FAIL() << "no error";
    } catch (const ControlError& e) {
        EXPECT_EQ(e.Number(), kErrOverflow);
    }
    try {
        // Within range but not an allowed pointer, so it fails with kErrInvalidPropertyValue.
        // After both failures MousePointer is still 0.
        panel.SetMousePointer(50);
        FAIL() << "no error";
    } catch (const ControlError& e) {
        EXPECT_EQ(e.Number(), kErrInvalidPropertyValue);
    }
    EXPECT_EQ(panel.MousePointer(), 0);
}

TEST(Panel, HoldsChildWidgets) {
    zvtest::EnsureApp();
    ZVPanel panel;
    panel.SetBackColor(kWhite);
    panel.resize(100, 40);
    QWidget child(&panel);
    child.setAutoFillBackground(true);
    QPalette pal = child.palette();
    pal.setColor(QPalette::Window, Qt::red);
    child.setPalette(pal);
    child.setGeometry(10, 10, 20, 20);
    const QImage img = zvtest::Grab(panel);
    // The red child is drawn over the panel. Outside the child the panel's white background
    // remains.
    EXPECT_EQ(img.pixel(15, 15), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(50, 20), qRgb(255, 255, 255));
}

}  // namespace
