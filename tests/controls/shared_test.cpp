/*
 * Checks helpers shared by the controls: the caption that falls back to the object name,
 * conversion between OLE colours and Qt colours through a palette, scale-unit conversion and
 * half-even rounding, mouse-pointer checking and cursor choice, and how PropertyBag skips defaults
 * and reads values from other writers. Most tests run a table of cases in a loop and name each
 * case with SCOPED_TRACE, so a failure shows which entry broke.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>

#include "controls/propertybag.h"
#include "controls/widgets/zvfolderbar.h"
#include "controls/widgets/zvlabel.h"
#include "controls/widgets/zvpanel.h"
#include "controls/zvcomctl.h"
#include "tests/controls/controlstest.h"

using namespace zvcomctl;

namespace {

// The controls with a caption: a new one shows its name, which a form gives
// it after making it, until a caption is set or read, even an empty one.
TEST(Shared, ANewControlShowsItsNameUntilACaptionIsSet) {
    // Called before any widget is made below.
    zvtest::EnsureApp();
    // Type-erased access to one control type, so a single loop can run the same checks on each
    // class.
    struct Control {
        std::function<QWidget*()> make;
        std::function<QString(QWidget*)> caption;
        std::function<void(QWidget*, const QString&)> setCaption;
        std::function<void(QWidget*)> read;  // from a saved form's empty bag
    };
    // The typed null pointer carries only its type; W is the widget class, and each stored
    // function casts the QWidget back to W before calling it.
    auto control = [](auto* tag) {
        using W = std::remove_pointer_t<decltype(tag)>;
        return Control{[] { return new W; }, [](QWidget* w) { return static_cast<W*>(w)->Caption(); },
                       [](QWidget* w, const QString& c) { static_cast<W*>(w)->SetCaption(c); },
                       [](QWidget* w) { static_cast<W*>(w)->ReadProperties(PropertyBag()); }};
    };
    // One entry per captioned class: ZVPanel, ZVLabel and ZVFolderBar.
    const Control controls[] = {control((ZVPanel*)nullptr), control((ZVLabel*)nullptr),
                                control((ZVFolderBar*)nullptr)};
    for (const Control& c : controls) {
        // No parent, so the unique_ptr deletes each widget at the end of its pass.
        std::unique_ptr<QWidget> w(c.make());
        SCOPED_TRACE(w->metaObject()->className());
        // A new widget has no object name yet, so the fallback caption is empty.
        EXPECT_EQ(c.caption(w.get()), "");
        w->setObjectName("first");
        EXPECT_EQ(c.caption(w.get()), "first");
        w->setObjectName("second");
        EXPECT_EQ(c.caption(w.get()), "second");
        // Once a caption is set, later renames no longer change it, as the "third" name below
        // shows.
        c.setCaption(w.get(), "Set");
        w->setObjectName("third");
        EXPECT_EQ(c.caption(w.get()), "Set");

        // An empty caption set before the name is kept, as one read from a
        // saved form is.
        std::unique_ptr<QWidget> empty(c.make());
        c.setCaption(empty.get(), "");
        empty->setObjectName("named");
        EXPECT_EQ(c.caption(empty.get()), "");
        std::unique_ptr<QWidget> read(c.make());
        // Reading properties counts as setting the caption: an empty bag leaves it empty, and a
        // name given afterwards does not show.
        c.read(read.get());
        read->setObjectName("named");
        EXPECT_EQ(c.caption(read.get()), "");
    }
}

TEST(Shared, OleColoursAndSystemColours) {
    zvtest::EnsureApp();
    // Every role gets a distinct colour, so each system colour below shows which role it was taken
    // from.
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::ButtonText, QColor(4, 5, 6));
    pal.setColor(QPalette::Highlight, QColor(7, 8, 9));
    pal.setColor(QPalette::Base, QColor(10, 11, 12));
    pal.setColor(QPalette::Text, QColor(13, 14, 15));
    pal.setColor(QPalette::Dark, QColor(16, 17, 18));
    pal.setColor(QPalette::Light, QColor(19, 20, 21));
    struct Case {
        OleColor ole;
        QColor expected;
    };
    // An OLE colour is laid out as 0x00BBGGRR, so 0x00123456 gives red 0x56, green 0x34 and blue
    // 0x12; system colours come from the palette, with both kSysButtonShadow and kSysAppWorkspace
    // taken from Dark.
    const Case cases[] = {
        {0x000000FF, QColor(255, 0, 0)},  // 0x00BBGGRR
        {0x00FF0000, QColor(0, 0, 255)},        {0x00123456, QColor(0x56, 0x34, 0x12)},
        {kSysButtonFace, QColor(1, 2, 3)},      {kSysButtonText, QColor(4, 5, 6)},
        {kSysHighlight, QColor(7, 8, 9)},       {kSysWindowBackground, QColor(10, 11, 12)},
        {kSysWindowText, QColor(13, 14, 15)},   {kSysButtonShadow, QColor(16, 17, 18)},
        {kSysAppWorkspace, QColor(16, 17, 18)}, {kSys3DHighlight, QColor(19, 20, 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ole);
        // Only rgb() is compared, so alpha plays no part.
        EXPECT_EQ(ToQColor(c.ole, pal).rgb(), c.expected.rgb());
    }
    // The inverse packs the channels back into the same order.
    EXPECT_EQ(FromQColor(QColor(0x56, 0x34, 0x12)), 0x00123456u);
}

TEST(Shared, ScaleConversionsAndRounding) {
    // 15 twips make a pixel (2 pixels give 30), 72 points make an inch, and a character is 120
    // twips wide and 240 high.
    EXPECT_EQ(*ConvertScale(15, vbTwips, vbPixels, Axis::Horizontal), 1.0);
    EXPECT_EQ(*ConvertScale(2, vbPixels, vbTwips, Axis::Vertical), 30.0);
    EXPECT_EQ(*ConvertScale(1, vbInches, vbPoints, Axis::Horizontal), 72.0);
    EXPECT_EQ(*ConvertScale(1, vbCharacters, vbTwips, Axis::Horizontal), 120.0);
    EXPECT_EQ(*ConvertScale(1, vbCharacters, vbTwips, Axis::Vertical), 240.0);
    // A user scale has no fixed size, so converting from it gives no value; from user to user the
    // number comes back unchanged.
    EXPECT_FALSE(ConvertScale(1, vbUser, vbTwips, Axis::Horizontal).has_value());
    EXPECT_EQ(*ConvertScale(7, vbUser, vbUser, Axis::Horizontal), 7.0);
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0 rather than -1;
    // -1.6 is not a tie and gives -2.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
    EXPECT_EQ(RoundHalfEven(-1.6), -2);
}

TEST(Shared, MousePointersAndSixteenBitValues) {
    zvtest::EnsureApp();
    // A valid value is returned as it is; 0 and 99 are accepted, while 16, 98, -1 and 100 are
    // rejected below.
    EXPECT_EQ(CheckMousePointer(99), 99);
    EXPECT_EQ(CheckMousePointer(0), 0);
    for (long bad : {16L, 98L, -1L, 100L}) {
        try {
            CheckMousePointer(bad);
            ADD_FAILURE() << bad;
        } catch (const ControlError& e) {
            EXPECT_EQ(e.Number(), kErrInvalidPropertyValue) << bad;
        }
    }
    try {
        // 32768 does not fit a signed 16-bit value (largest 32767), so it fails with kErrOverflow
        // instead of kErrInvalidPropertyValue.
        CheckMousePointer(32768);
        ADD_FAILURE();
    } catch (const ControlError& e) {
        EXPECT_EQ(e.Number(), kErrOverflow);
    }
    // Pointer 0 gives no cursor, 11 gives the wait cursor, and 99 uses the custom cursor passed
    // in.
    EXPECT_FALSE(CursorFor(0, std::nullopt).has_value());
    EXPECT_EQ(CursorFor(11, std::nullopt)->shape(), Qt::WaitCursor);
    EXPECT_EQ(CursorFor(99, QCursor(Qt::CrossCursor))->shape(), Qt::CrossCursor);
}

TEST(Shared, PropertyBagDefaultsAndDamagedValues) {
    PropertyBag bag;
    // A value equal to its default is not written, so BackColor is absent; Offset 15 differs from
    // its default 1 and is stored.
    bag.WriteColor("BackColor", kSysButtonFace, kSysButtonFace);
    bag.WriteLong("Offset", 15, 1);
    // The empty caption differs from the default "ZVPanel1", so it is stored and read back as
    // empty.
    bag.WriteString("Caption", "", "ZVPanel1");
    EXPECT_FALSE(bag.Contains("BackColor"));
    EXPECT_EQ(bag.ReadLong("Offset", 1), 15);
    EXPECT_EQ(bag.ReadString("Caption", "ZVPanel1"), "");  // empty is a value, not a default
    EXPECT_EQ(bag.ReadString("Missing", "dflt"), "dflt");

    // A bag filled by another writer: colours as signed 32-bit numbers or text,
    // and values of the wrong kind, which give the default.
    PropertyBag foreign(QVariantMap{{"BackColor", int(-2147483633)},
                                    {"ForeColor", QString("255")},
                                    {"HoverForeColor", QString("blue")},
                                    {"Offset", QString("x")},
                                    {"Font", QString("Arial")},
                                    {"HoverBackColor", qlonglong(1) << 40}});
    // A negative signed number reads back as the system colour kSysButtonFace, and the text "255"
    // is parsed as 255.
    EXPECT_EQ(foreign.ReadColor("BackColor", 0), kSysButtonFace);
    EXPECT_EQ(foreign.ReadColor("ForeColor", 0), 255u);
    // Text that is not a number, a number too wide for 32 bits, non-numeric text for a long, and a
    // bare string for a font all give the default passed in.
    EXPECT_EQ(foreign.ReadColor("HoverForeColor", kSysHighlight), kSysHighlight);
    EXPECT_EQ(foreign.ReadColor("HoverBackColor", kSysButtonFace), kSysButtonFace);
    EXPECT_EQ(foreign.ReadLong("Offset", 1), 1);
    const QFont def("DejaVu Sans", 8);
    EXPECT_EQ(foreign.ReadFont("Font", def), def);
}

}  // namespace
