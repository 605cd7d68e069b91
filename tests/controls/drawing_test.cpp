#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include "controls/drawing.h"
#include "tests/controls/controlstest.h"

using namespace zvcomctl;

namespace {

const QRgb kMarker = qRgb(0, 200, 0);
const QRgb kBack = qRgb(10, 20, 30);
const QRgb kLight = qRgb(250, 250, 250);
const QRgb kDark = qRgb(90, 90, 90);

QPalette EmbossPalette() {
    QPalette p;
    p.setColor(QPalette::Light, QColor(kLight));
    p.setColor(QPalette::Dark, QColor(kDark));
    return p;
}

// A picture from rows of characters: '#' black, '.' white, 'm' magenta,
// ' ' fully transparent.
QImage FromRows(const std::vector<const char*>& rows) {
    QImage img(int(strlen(rows[0])), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const char c = rows[size_t(y)][x];
            img.setPixel(x, y,
                         c == '#'   ? qRgb(0, 0, 0)
                         : c == 'm' ? qRgb(255, 0, 255)
                         : c == ' ' ? qRgba(0, 0, 0, 0)
                                    : qRgb(255, 255, 255));
        }
    return img;
}

// The destination's pixels as letters: b back, H highlight, S shadow,
// x untouched marker, ? anything else.
QString Letters(const QImage& img) {
    QString out;
    for (int y = 0; y < img.height(); ++y) {
        if (y) out += '/';
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y) | 0xFF000000;
            out += p == kBack ? 'b' : p == kLight ? 'H' : p == kDark ? 'S' : p == kMarker ? 'x' : '?';
        }
    }
    return out;
}

TEST(ButtonDrawing, EmbossFollowsTheDiagonalNeighbourAndLeavesTheLastRowAndColumn) {
    struct Case {
        const char* name;
        int16_t type;
        bool useMask;
        std::vector<const char*> rows;
        const char* expected;
    };
    // A 2×2 block: shadow just outside its upper-left, highlight on its
    // lower-right inner edge. The 4×4 destination keeps its fourth row and
    // column.
    const char* block = "SSbx/SbHx/bHHx/xxxx";
    const Case cases[] = {
        {"icon on transparent", vbPicTypeIcon, false, {"    ", " ## ", " ## ", "    "}, block},
        {"bitmap with mask colour", vbPicTypeBitmap, true, {"mmmm", "m##m", "m##m", "mmmm"}, block},
        {"plain bitmap, corner is background",
         vbPicTypeBitmap,
         false,
         {"mmmm", "m##m", "m##m", "mmmm"},
         block},
        // The corner pixel belongs to the drawing, so black counts as
        // background and the roles turn round.
        {"plain bitmap, corner is drawing",
         vbPicTypeBitmap,
         false,
         {"#...", ".##.", ".##.", "...."},
         "bHbx/HbSx/bSSx/xxxx"},
        {"one pixel wide", vbPicTypeBitmap, false, {"#", "."}, "x/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage src = FromRows(c.rows);
        QImage dest(src.size(), QImage::Format_RGB32);
        dest.fill(kMarker);
        DrawDisabledPicture(dest, StdPicture{c.type, src}, 0, 0, src.width(), src.height(), QColor(kBack),
                            c.useMask, qRgb(255, 0, 255), EmbossPalette());
        EXPECT_EQ(Letters(dest), QString(c.expected));
    }
}

TEST(ButtonDrawing, MaskColourIsLeftTransparentAndOtherKindsAreRefused) {
    const QImage src = FromRows({"m#m", ".m."});
    QImage dest(5, 4, QImage::Format_RGB32);
    dest.fill(kMarker);
    DrawTransparentBitmap(dest, StdPicture{vbPicTypeBitmap, src}, 1, 1, 3, 2, MaskRgb(0xFF00FF));
    EXPECT_EQ(dest.pixel(1, 1), kMarker);
    EXPECT_EQ(dest.pixel(2, 1), qRgb(0, 0, 0));
    EXPECT_EQ(dest.pixel(1, 2), qRgb(255, 255, 255));
    EXPECT_EQ(dest.pixel(2, 2), kMarker);
    EXPECT_EQ(dest.pixel(0, 0), kMarker);  // outside the rectangle

    QImage plain(3, 2, QImage::Format_RGB32);
    plain.fill(kMarker);
    DrawBitmapToImage(plain, StdPicture{vbPicTypeBitmap, src}, 0, 0, 3, 2);
    EXPECT_EQ(plain.pixel(0, 0), qRgb(255, 0, 255));

    for (int16_t type : {vbPicTypeIcon, vbPicTypeMetafile}) {
        QImage untouched(3, 2, QImage::Format_RGB32);
        untouched.fill(kMarker);
        for (int op = 0; op < 2; ++op) {
            try {
                if (op == 0)
                    DrawBitmapToImage(untouched, StdPicture{type, src}, 0, 0, 3, 2);
                else
                    DrawTransparentBitmap(untouched, StdPicture{type, src}, 0, 0, 3, 2, 0);
                ADD_FAILURE() << "type " << type << " was drawn";
            } catch (const ControlError& e) {
                EXPECT_EQ(e.Number(), kErrInvalidPicture);
            }
        }
        EXPECT_EQ(untouched.pixel(1, 1), kMarker);
    }
}

TEST(ButtonDrawing, EdgesTakeTheirRings) {
    zvtest::EnsureApp();
    QPalette pal;
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Midlight, Qt::yellow);
    pal.setColor(QPalette::Dark, Qt::gray);
    pal.setColor(QPalette::Shadow, Qt::black);
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    {
        QPainter p(&img);
        DrawEdge(p, QRect(0, 0, 10, 10), BDR_SUNKENOUTER | BDR_RAISEDINNER, pal);
    }
    EXPECT_EQ(img.pixel(5, 0), QColor(Qt::gray).rgb());   // sunken outer: shadow above
    EXPECT_EQ(img.pixel(5, 9), QColor(Qt::white).rgb());  // highlight below
    EXPECT_EQ(img.pixel(5, 1), QColor(Qt::white).rgb());  // raised inner: highlight above
    EXPECT_EQ(img.pixel(8, 5), QColor(Qt::gray).rgb());   // and shadow at the right
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::blue).rgb());
}

}  // namespace
