// Draws the program's own pictures: the 32 x 32 dialog pictures, the 16 x 16
// tree icons, the 21 x 20 toolbar pictures on their magenta background, the
// product pictures and the forty GIF pictures of the element pages and the
// generated documentation site (templates/pics/*.gif). The PNG files it writes are kept in the repository; run it
// again only to change the artwork:
//
//   g++ -std=c++20 -fPIC $(pkg-config --cflags Qt6Gui) drawpics.cpp
//       $(pkg-config --libs Qt6Gui) -o /tmp/drawpics
//   QT_QPA_PLATFORM=offscreen /tmp/drawpics templates/pics
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using Draw = std::function<void(QPainter&)>;

// The shared palette of the drawings; the helpers below draw on the 32 x 32 design grid and take
// these as their default colours.
const QColor kOutline(40, 40, 60);
const QColor kPaper(255, 255, 255);
const QColor kFolder(240, 196, 64);
const QColor kBlue(40, 90, 200);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 40, 40);
const QColor kPurple(120, 60, 170);
const QColor kOrange(230, 120, 20);
const QColor kTeal(20, 140, 150);

// All drawings use a 32 x 32 design grid; smaller pictures scale it.
void Page(QPainter& p, QRectF r = QRectF(6, 2, 20, 28), QColor fill = kPaper) {
    // The folded corner takes 30% of the width: the default page, 20 wide from x 6, ends its top
    // edge at x 20 and meets the right edge at y 8, and the grey ear is then drawn over that
    // corner.
    const double fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(fill);
    p.drawPath(path);
    QPainterPath ear;
    ear.moveTo(r.right() - fold, r.top());
    ear.lineTo(r.right() - fold, r.top() + fold);
    ear.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(215, 215, 225));
    p.drawPath(ear);
}

void Lines(QPainter& p, QRectF r, int n, QColor c = QColor(150, 150, 170)) {
    p.setPen(QPen(c, 1.6));
    for (int i = 0; i < n; ++i) {
        // Spreads n lines evenly from top to bottom, so {10, 8, 10, 6} with 3 lines gives y 8, 11
        // and 14; max keeps a single line from dividing by zero and puts it at the top.
        const double y = r.top() + i * r.height() / std::max(1, n - 1);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

void Badge(QPainter& p, const QString& text, QColor c, QRectF r = QRectF(2, 15, 28, 12)) {
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawRoundedRect(r, 2.5, 2.5);
    QFont f("DejaVu Sans");
    f.setBold(true);
    // Texts longer than three characters get the smaller 7-pixel font, so ".ext" fits where "ASP"
    // uses 9 pixels.
    f.setPixelSize(text.size() > 3 ? 7 : 9);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

void Glyph(QPainter& p, const QString& text, QColor c, QRectF r = QRectF(3, 3, 26, 26), int px = 14) {
    p.setPen(QPen(c.darker(150), 1.2));
    // The gradient runs from a lighter shade at the top edge to the plain colour at the bottom.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(130));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(px);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

void FolderShape(QPainter& p, QRectF r = QRectF(2, 7, 28, 20), QColor c = kFolder) {
    p.setPen(QPen(kOutline, 1.2));
    // The darker back with its tab is drawn first; the front rectangle, 4 units lower, then covers
    // all of it except the tab and a strip along the top.
    p.setBrush(c.darker(115));
    QPainterPath tab;
    tab.moveTo(r.left(), r.top() + 3);
    tab.lineTo(r.left() + 2, r.top() - 2);
    tab.lineTo(r.left() + 10, r.top() - 2);
    tab.lineTo(r.left() + 12, r.top() + 1);
    tab.lineTo(r.right(), r.top() + 1);
    tab.lineTo(r.right(), r.bottom());
    tab.lineTo(r.left(), r.bottom());
    tab.closeSubpath();
    p.drawPath(tab);
    p.setBrush(c);
    p.drawRect(QRectF(r.left(), r.top() + 4, r.width(), r.height() - 4));
}

void Globe(QPainter& p, QRectF r = QRectF(3, 3, 26, 26)) {
    // The gradient centre sits 4 units up and left of the middle, so the highlight falls on the
    // upper left.
    QRadialGradient g(r.center() - QPointF(4, 4), r.width() / 1.5);
    g.setColorAt(0, QColor(150, 200, 255));
    g.setColorAt(1, kBlue);
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(g);
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 240, 255), 1));
    // The narrow ellipse, half the globe's width, and the vertical line form the meridians, and
    // the horizontal line forms the equator.
    p.drawEllipse(QRectF(r.center().x() - r.width() / 4, r.top(), r.width() / 2, r.height()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.setPen(QPen(kGreen, 3));
    // drawArc angles are in sixteenths of a degree: this arc starts at 30 degrees and sweeps 120.
    p.drawArc(r.adjusted(5, 6, -9, -8), 30 * 16, 120 * 16);
}

void Cylinder(QPainter& p, QRectF r = QRectF(6, 3, 20, 26), QColor c = QColor(110, 130, 170)) {
    // The end ellipses are 22% of the height tall; the default 26-unit cylinder gets e of about
    // 5.7.
    const double e = r.height() * 0.22;
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(c);
    QPainterPath body;
    body.moveTo(r.left(), r.top() + e / 2);
    body.lineTo(r.left(), r.bottom() - e / 2);
    // QPainterPath::arcTo takes whole degrees, unlike drawArc: starting at 180 and sweeping 180
    // traces the lower half of the bottom ellipse.
    body.arcTo(QRectF(r.left(), r.bottom() - e, r.width(), e), 180, 180);
    body.lineTo(r.right(), r.top() + e / 2);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(c.lighter(140));
    // The lighter top ellipse is drawn after the body so it covers the body's flat upper edge.
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
    p.setBrush(Qt::NoBrush);
    // Two lower half-ellipses, at one third and two thirds of the height, mark the bands.
    p.drawArc(QRectF(r.left(), r.top() + r.height() / 3, r.width(), e), 180 * 16, 180 * 16);
    p.drawArc(QRectF(r.left(), r.top() + 2 * r.height() / 3 - e / 2, r.width(), e), 180 * 16, 180 * 16);
}

void Grid(QPainter& p, QRectF r, int cols, int rows, int highlightCol = -1) {
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
    // Columns and rows divide the rectangle evenly, and the first row is filled as the header.
    const double cw = r.width() / cols, rh = r.height() / rows;
    p.setBrush(QColor(120, 150, 210));
    p.drawRect(QRectF(r.left(), r.top(), r.width(), rh));
    // The default highlightCol of -1 fills no column; otherwise that column is filled below the
    // header.
    if (highlightCol >= 0) {
        p.setBrush(QColor(255, 220, 90));
        p.drawRect(QRectF(r.left() + highlightCol * cw, r.top() + rh, cw, r.height() - rh));
    }
    // The dividing lines come after the fills so they stay visible over the header and the
    // highlight.
    p.setPen(QPen(kOutline, 0.8));
    for (int i = 1; i < cols; ++i)
        p.drawLine(QPointF(r.left() + i * cw, r.top()), QPointF(r.left() + i * cw, r.bottom()));
    for (int i = 1; i < rows; ++i)
        p.drawLine(QPointF(r.left(), r.top() + i * rh), QPointF(r.right(), r.top() + i * rh));
}

void Star(QPainter& p, QPointF c, double r, QColor fill = QColor(255, 210, 0)) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, starting straight up at -pi/2, alternate between the full
        // radius and 45% of it.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = (i % 2) ? r * 0.45 : r;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(170, 120, 0), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

void Magnifier(QPainter& p, QPointF c, double r) {
    p.setPen(QPen(QColor(90, 60, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
    // The handle runs along the diagonal from 0.7 r to 1.7 r and is drawn before the lens, so the
    // lens covers its inner end.
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.7, r * 1.7));
    p.setPen(QPen(kOutline, 1.8));
    p.setBrush(QColor(200, 230, 255, 200));
    p.drawEllipse(c, r, r);
}

void Check(QPainter& p, QRectF r = QRectF(4, 5, 24, 22), QColor c = kGreen) {
    QPainterPath path;
    path.moveTo(r.left(), r.top() + r.height() * 0.55);
    path.lineTo(r.left() + r.width() * 0.38, r.bottom());
    path.lineTo(r.right(), r.top());
    p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Arrow(QPainter& p, QPointF from, QPointF to, QColor c, double w = 3) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // With h = 2.4 w, the tip lies 0.6 h beyond the line's end and the back corners lie 2.4
    // radians to either side of the direction; a 3-wide arrow gets h 7.2 and a tip 4.32 past to.
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double h = w * 2.4;
    QPolygonF head;
    head << to + QPointF(std::cos(a) * h * 0.6, std::sin(a) * h * 0.6)
         << to + QPointF(std::cos(a + 2.4) * h, std::sin(a + 2.4) * h)
         << to + QPointF(std::cos(a - 2.4) * h, std::sin(a - 2.4) * h);
    // The head is filled without an outline, so it covers the round cap of the line beneath it.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
}

void ChainLink(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(90, 100, 120), 4));
    p.save();
    p.translate(16, 16);
    // Both links are drawn in a frame turned 45 degrees about the picture's centre, and save and
    // restore return the painter to the design grid.
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-14, -5, 16, 10), 5, 5);
    p.setPen(QPen(kBlue, 4));
    // The blue link overlaps the grey one by 4 units and is drawn over it.
    p.drawRoundedRect(QRectF(-2, -5, 16, 10), 5, 5);
    p.restore();
}

void FormShape(QPainter& p) {
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(QColor(235, 235, 240));
    p.drawRect(QRectF(3, 4, 26, 24));
    p.setBrush(kPaper);
    p.drawRect(QRectF(7, 8, 18, 4));
    p.drawRect(QRectF(7, 14, 18, 4));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(15, 21, 10, 4), 1, 1);
}

void TreeDiagram(QPainter& p) {
    // The connecting lines come first so the boxes drawn afterwards cover their ends.
    p.setPen(QPen(kOutline, 1.5));
    p.drawLine(QPointF(8, 9), QPointF(8, 25));
    p.drawLine(QPointF(8, 16), QPointF(15, 16));
    p.drawLine(QPointF(8, 25), QPointF(15, 25));
    p.drawLine(QPointF(18, 16), QPointF(18, 21));
    p.setBrush(kFolder);
    p.drawRect(QRectF(3, 3, 10, 7));
    p.setBrush(kPaper);
    p.drawRect(QRectF(15, 13, 9, 6));
    p.drawRect(QRectF(15, 22, 9, 6));
    p.setBrush(QColor(180, 220, 255));
    p.drawRect(QRectF(21, 19, 8, 5));
}

void Picture(QPainter& p, QRectF r = QRectF(3, 5, 26, 22)) {
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(QColor(170, 215, 250));
    p.drawRect(r);
    p.setBrush(QColor(255, 220, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(r.right() - 7, r.top() + 6), 3, 3);
    QPolygonF hill;
    hill << QPointF(r.left() + 1, r.bottom()) << QPointF(r.left() + 9, r.top() + 9)
         << QPointF(r.left() + 15, r.bottom() - 5) << QPointF(r.left() + 19, r.bottom() - 9)
         << QPointF(r.right(), r.bottom());
    p.setBrush(kGreen);
    p.drawPolygon(hill);
}

void Cross(QPainter& p, QPointF c, double r) {
    p.setPen(QPen(kRed, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(r, -r), c + QPointF(-r, r));
}

void RescanArrows(QPainter& p, QRectF r, QColor c) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::FlatCap));
    // Two 150-degree arcs, starting at 30 and at 210, leave two 30-degree gaps where the
    // arrowheads sit.
    p.drawArc(r, 30 * 16, 150 * 16);
    p.drawArc(r, 210 * 16, 150 * 16);
    const double rx = r.width() / 2, ry = r.height() / 2;
    auto at = [&](double deg) {
        const double a = deg * M_PI / 180;
        // Turns an angle in degrees into a point on the ellipse; y is subtracted because screen y
        // grows downward while Qt's angles turn counter-clockwise.
        return QPointF(r.center().x() + rx * std::cos(a), r.center().y() - ry * std::sin(a));
    };
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygonF h1;
    const QPointF a1 = at(30);
    // Each head is a small triangle at the start of its arc, pointing down at 30 degrees and up at
    // 210.
    h1 << a1 + QPointF(-4, -2) << a1 + QPointF(4, -2) << a1 + QPointF(0, 4);
    p.drawPolygon(h1);
    QPolygonF h2;
    const QPointF a2 = at(210);
    h2 << a2 + QPointF(-4, 2) << a2 + QPointF(4, 2) << a2 + QPointF(0, -4);
    p.drawPolygon(h2);
}

// ---- the catalogues ------------------------------------------------------

std::map<QString, Draw> Icons() {
    // main lower-cases each key into an icon file name, and a std::map keyed by QString is walked
    // in key order.
    std::map<QString, Draw> m;
    m["ASP"] = [](QPainter& p) {
        Page(p);
        Lines(p, {10, 8, 10, 6}, 3);
        Badge(p, "ASP", kBlue);
    };
    m["FOLDER"] = [](QPainter& p) { FolderShape(p); };
    m["INFO"] = [](QPainter& p) {
        p.setPen(QPen(kBlue.darker(130), 1.2));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        QFont f("DejaVu Serif");
        f.setBold(true);
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, "i");
    };
    m["SITE"] = [](QPainter& p) { Globe(p); };
    m["FUNCTION"] = [](QPainter& p) { Glyph(p, "f()", kPurple); };
    m["PROPERTY"] = [](QPainter& p) { Glyph(p, "P", kTeal, QRectF(3, 3, 26, 26), 18); };
    m["FIELD"] = [](QPainter& p) { Grid(p, QRectF(3, 5, 26, 22), 3, 4, 1); };
    m["SUB"] = [](QPainter& p) { Glyph(p, "S()", kOrange); };
    m["REDIRECT"] = [](QPainter& p) {
        Page(p, QRectF(2, 2, 15, 20));
        Page(p, QRectF(15, 10, 15, 20));
        Arrow(p, QPointF(7, 26), QPointF(13, 26), kRed, 2.5);
    };
    m["HTML"] = [](QPainter& p) {
        Page(p);
        Lines(p, {10, 8, 10, 6}, 3);
        Badge(p, "<>", kOrange);
    };
    m["IMAGE"] = [](QPainter& p) { Picture(p); };
    m["FORM"] = [](QPainter& p) { FormShape(p); };
    m["LINK"] = [](QPainter& p) { ChainLink(p); };
    m["MDB"] = [](QPainter& p) { Cylinder(p); };
    m["NEWDATABASE"] = [](QPainter& p) {
        Cylinder(p, QRectF(4, 6, 20, 24));
        Star(p, {24, 8}, 7);
    };
    m["SITESTRUCTURE"] = [](QPainter& p) { TreeDiagram(p); };
    m["ANALYZING"] = [](QPainter& p) {
        Page(p);
        Lines(p, {10, 8, 10, 16}, 5);
        Magnifier(p, {15, 15}, 7);
    };
    m["SCANNING"] = [](QPainter& p) {
        FolderShape(p);
        Magnifier(p, {14, 16}, 7);
    };
    m["FINISHED"] = [](QPainter& p) { Check(p); };
    m["NEWDOCPROJ"] = [](QPainter& p) {
        Page(p, QRectF(4, 4, 20, 26));
        Lines(p, {8, 12, 12, 12}, 4);
        Star(p, {24, 8}, 7);
    };
    m["WRITEINDEX"] = [](QPainter& p) {
        Page(p);
        QFont f("DejaVu Sans");
        f.setBold(true);
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(QRectF(6, 8, 20, 10), Qt::AlignCenter, "A-Z");
        Lines(p, {10, 20, 12, 6}, 3);
    };
    m["FILETYPE"] = [](QPainter& p) {
        Page(p);
        Badge(p, ".ext", kGreen, QRectF(2, 12, 28, 11));
    };
    m["TABLE"] = [](QPainter& p) { Grid(p, QRectF(3, 5, 26, 22), 3, 4); };
    return m;
}

std::map<QString, Draw> TreeIcons() {
    auto icons = Icons();
    std::map<QString, Draw> m;
    // Copies these entries from the full set. ASP and HTML are replaced further down, which works
    // only because those assignments come after this loop.
    for (const char* k : {"FOLDER", "ASP", "HTML", "IMAGE", "SITE", "FUNCTION", "PROPERTY", "REDIRECT", "SUB",
                          "LINK", "FORM", "MDB", "TABLE", "FIELD"})
        m[k] = icons[k];
    auto pageBadge = [](const QString& t, QColor c) {
        // The text and colour are captured by value, so each returned drawing stays valid after
        // pageBadge returns.
        return [t, c](QPainter& p) {
            Page(p, QRectF(4, 1, 24, 30));
            // The badge spans the full 32-unit width and is 16 tall, larger than in Icons, so the
            // text stays readable at 16 x 16.
            Badge(p, t, c, QRectF(0, 13, 32, 16));
        };
    };
    m["UNKNOWN"] = [](QPainter& p) {
        Page(p, QRectF(4, 1, 24, 30));
        QFont f("DejaVu Sans");
        f.setBold(true);
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(QColor(120, 120, 140));
        p.drawText(QRectF(4, 4, 24, 26), Qt::AlignCenter, "?");
    };
    m["CSS"] = pageBadge("CSS", kTeal);
    m["VJP"] = pageBadge("VJ", kPurple);
    m["ASA"] = pageBadge("ASA", kBlue.darker(130));
    m["JS"] = pageBadge("JS", QColor(200, 170, 0));
    m["VIP"] = pageBadge("VI", kRed);
    m["SLN"] = pageBadge("SLN", kGreen);
    // Tree icons are small: draw them with bolder badges than the 32 x 32 set.
    m["ASP"] = pageBadge("ASP", kBlue);
    m["HTML"] = pageBadge("<>", kOrange);
    return m;
}

// Coloured toolbar drawings; the grey ("BW") twins are made from them.
std::map<QString, Draw> ToolbarColour() {
    std::map<QString, Draw> m;
    // Makes a drawing of one letter in a 17-pixel serif font, centred in the 21 x 20 toolbar cell.
    auto letter = [](const QString& t, bool bold, bool italic, bool underline, QColor c) {
        return [=](QPainter& p) {
            QFont f("DejaVu Serif");
            f.setBold(bold);
            f.setItalic(italic);
            f.setUnderline(underline);
            f.setPixelSize(17);
            p.setFont(f);
            p.setPen(c);
            p.drawText(QRectF(0, 0, 21, 20), Qt::AlignCenter, t);
        };
    };
    auto textLines = [](int align, bool numbers, bool bullets, int indent) {
        return [=](QPainter& p) {
            for (int i = 0; i < 5; ++i) {
                const double y = 3 + i * 3.5;
                double w = (i % 2) ? 11 : 15;
                double x = 3;
                // align 1 centres the line (an 11-wide line starts at x 5), align 2 ends every
                // line at x 18, and 0 keeps x 3.
                if (align == 1) x = (21 - w) / 2;
                if (align == 2) x = 18 - w;
                // Numbers and bullets override the alignment with a column from x 8, 10 wide,
                // which leaves room on the left.
                if (numbers || bullets) {
                    x = 8;
                    w = 10;
                }
                // Any non-zero indent moves the three middle lines to x 10, whatever was chosen
                // above.
                if (indent != 0 && (i == 1 || i == 2 || i == 3)) {
                    x = 10;
                    w = 8;
                }
                p.setPen(QPen(QColor(30, 30, 50), 1.5));
                p.drawLine(QPointF(x, y), QPointF(x + w, y));
                if (bullets) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(kBlue);
                    p.drawEllipse(QPointF(4, y), 1.4, 1.4);
                }
            }
            if (numbers) {
                QFont f("DejaVu Sans");
                f.setPixelSize(6);
                f.setBold(true);
                p.setFont(f);
                p.setPen(kBlue);
                for (int i = 0; i < 3; ++i)
                    p.drawText(QRectF(1, 1 + i * 6.2, 6, 6), Qt::AlignCenter, QString::number(i + 1));
            }
            // A positive indent draws an arrow pointing right and a negative one an arrow pointing
            // left; zero draws none.
            if (indent > 0) Arrow(p, QPointF(2, 10), QPointF(7, 10), kBlue, 1.6);
            if (indent < 0) Arrow(p, QPointF(8, 10), QPointF(3, 10), kBlue, 1.6);
        };
    };
    m["SAVECOL256"] = [](QPainter& p) {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(2.5, 2.5, 16, 15));
        p.setBrush(kPaper);
        p.drawRect(QRectF(5.5, 2.5, 10, 6));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(5.5, 11.5, 10, 6));
    };
    m["BOLD"] = letter("B", true, false, false, QColor(20, 20, 20));
    m["ITALIC"] = letter("I", false, true, false, QColor(20, 20, 20));
    m["UNDERLINE"] = letter("U", false, false, true, QColor(20, 20, 20));
    m["COLOR"] = [letter](QPainter& p) {
        QFont f("DejaVu Serif");
        f.setBold(true);
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(QColor(20, 20, 20));
        p.drawText(QRectF(0, -2, 21, 17), Qt::AlignCenter, "A");
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRect(QRectF(3, 15, 15, 3.5));
    };
    m["NUMBERS"] = textLines(0, true, false, 0);
    m["BULLETS"] = textLines(0, false, true, 0);
    m["OUTDENT"] = textLines(0, false, false, -1);
    m["INDENT"] = textLines(0, false, false, 1);
    m["LEFTJUSTIFY"] = textLines(0, false, false, 0);
    m["CENTER"] = textLines(1, false, false, 0);
    m["RIGHTJUSTIFY"] = textLines(2, false, false, 0);
    m["NEWCOL"] = [](QPainter& p) {
        Page(p, QRectF(4, 2, 13, 16));
        Star(p, QPointF(15, 5), 4.5);
    };
    m["OPENCOL16"] = [](QPainter& p) {
        FolderShape(p, QRectF(2, 5, 16, 12));
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kFolder.lighter(120));
        QPolygonF lid;
        lid << QPointF(5, 10) << QPointF(20, 10) << QPointF(17, 17) << QPointF(2, 17);
        p.drawPolygon(lid);
    };
    m["CREATEWEBSITE"] = [](QPainter& p) {
        Page(p, QRectF(2, 2, 12, 16));
        Globe(p, QRectF(9, 7, 11, 11));
    };
    m["WORD"] = [](QPainter& p) {
        Page(p, QRectF(5, 2, 13, 16));
        Glyph(p, "W", kBlue, QRectF(1, 6, 11, 11), 9);
    };
    m["RESCAN"] = [](QPainter& p) { RescanArrows(p, QRectF(4, 4, 13, 12), kGreen); };
    return m;
}

bool Save(const QImage& img, const QString& path) {
    if (!img.save(path, "PNG")) {
        // The failure is reported and returned so main can carry on with the other pictures.
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage Render(const Draw& d, QSize size, double scale) {
    // The picture starts fully transparent, so only what the drawing paints becomes visible.
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The scale maps the 32-unit design grid onto the picture: 0.5 for 16 x 16, 1.0 for 32 x 32
    // and 2.0 for 64 x 64. The toolbar pictures use 1.0 and draw in their own 21 x 20 coordinates.
    p.scale(scale, scale);
    d(p);
    return img;
}

QImage Grey(QImage img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // qGray weighs green most, and the +30 lightens the result, capped at 255: kBlue (40,
            // 90, 200) has grey 90 and becomes 120. Alpha is kept, so the twin has the same edges.
            const int g = std::min(255, qGray(c.rgb()) + 30);
            img.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
        }
    return img;
}

// Toolbar pictures have hard edges on magenta: a pixel is either the drawing
// or the transparent colour, never a blend of the two.
QImage OnMagenta(const QImage& img) {
    QImage out(img.size(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            // Pixels under alpha 110 of 255 become the magenta background, and the rest become
            // solid.
            if (c.alpha() < 110) {
                out.setPixelColor(x, y, QColor(255, 0, 255));
            } else {
                // Blend with white so edge pixels stay light, never pink.
                const double a = c.alphaF();
                // Example: red 200 at alpha 0.5 gives 200 * 0.5 + 127.5 = 227.5, which is
                // truncated to 227.
                c = QColor(int(c.red() * a + 255 * (1 - a)), int(c.green() * a + 255 * (1 - a)),
                           int(c.blue() * a + 255 * (1 - a)));
                // A drawn pixel that is exactly magenta is nudged to (254, 0, 254) so it is not
                // taken for the background.
                if (c == QColor(255, 0, 255)) c = QColor(254, 0, 254);
                out.setPixelColor(x, y, c);
            }
        }
    return out;
}

// ---- GIF pictures of the pages ---------------------------------------------

// Writes a GIF89a with one transparent colour. Semi-transparent edge pixels
// are blended onto the page's white so they never show a dark fringe; the
// palette holds the 255 most frequent colours, others take the nearest one.
// The image data is LZW with a clear code before the table grows, so every
// code stays 9 bits wide: simple, valid, and small enough for these sizes.
bool SaveGif(const QImage& src, const QString& path) {
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    std::vector<int> pix(size_t(w) * h);  // -1 transparent, else 0xRRGGBB
    std::map<int, int> freq;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c = img.pixelColor(x, y);
            int v = -1;
            // Pixels with alpha 100 or more are blended onto white with rounding; the rest become
            // transparent and are not counted.
            if (c.alpha() >= 100) {
                const double a = c.alphaF();
                // Example: red 200 at alpha 0.5 gives 227.5, and the added 0.5 rounds it to 228.
                const int r = int(c.red() * a + 255 * (1 - a) + 0.5);
                const int g = int(c.green() * a + 255 * (1 - a) + 0.5);
                const int b = int(c.blue() * a + 255 * (1 - a) + 0.5);
                v = (r << 16) | (g << 8) | b;
                ++freq[v];
            }
            pix[size_t(y) * w + x] = v;
        }
    std::vector<std::pair<int, int>> byCount;
    for (auto [c, n] : freq) byCount.push_back({n, c});
    // The most frequent colours come first, and after the transparent entry the palette takes at
    // most 255 of them.
    std::sort(byCount.begin(), byCount.end(), [](auto a, auto b) { return a.first > b.first; });
    std::vector<int> palette;  // index 0 is the transparent colour
    palette.push_back(0xFFFFFF);
    for (size_t i = 0; i < byCount.size() && palette.size() < 256; ++i) palette.push_back(byCount[i].second);
    std::map<int, int> index;
    // Finds a colour's palette index by least squared RGB distance and caches each answer in
    // index; the search starts at 1, so an opaque pixel never lands on the transparent entry 0.
    auto nearest = [&](int c) {
        auto it = index.find(c);
        if (it != index.end()) return it->second;
        int best = 1, bestD = 1 << 30;
        for (size_t i = 1; i < palette.size(); ++i) {
            const int dr = ((c >> 16) & 255) - ((palette[i] >> 16) & 255);
            const int dg = ((c >> 8) & 255) - ((palette[i] >> 8) & 255);
            const int db = (c & 255) - (palette[i] & 255);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = int(i);
            }
        }
        index[c] = best;
        return best;
    };
    QByteArray out("GIF89a");
    // Writes a 16-bit value low byte first, the order GIF uses for its numbers.
    auto u16 = [&](int v) {
        out.append(char(v & 255));
        out.append(char((v >> 8) & 255));
    };
    u16(w);
    u16(h);
    out.append(char(0xF7));  // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        // Unused palette entries are filled with black so the table always holds 256 colours.
        const int c = i < int(palette.size()) ? palette[size_t(i)] : 0;
        out.append(char((c >> 16) & 255));
        out.append(char((c >> 8) & 255));
        out.append(char(c & 255));
    }
    out.append("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);  // transparent index 0
    // The image descriptor: placed at 0, 0, full size, with no local colour table and no
    // interlacing.
    out.append(char(0x2C));
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    out.append(char(0));
    // With a minimum code size of 8, code 256 is the clear code and 257 the end code, and codes
    // start 9 bits wide.
    out.append(char(8));  // minimum code size
    QByteArray data;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int code) {
        // Codes are packed least significant bit first, 9 bits each, and each byte is moved out as
        // soon as it is complete.
        acc |= uint32_t(code) << bits;
        bits += 9;
        while (bits >= 8) {
            data.append(char(acc & 255));
            acc >>= 8;
            bits -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (int v : pix) {
        // The decoder adds a table entry for each code after the first one following a clear, so
        // 254 codes fill entries 258 to 510. Clearing then keeps the next free code at 511, below
        // the 512 at which the width would grow to 10 bits.
        if (sinceClear == 254) {
            put(256);
            sinceClear = 0;
        }
        // Each pixel goes out as its own single-pixel code, and transparent pixels as index 0.
        put(v < 0 ? 0 : nearest(v));
        ++sinceClear;
    }
    put(257);
    // Flushes the last partial byte, whose unused high bits are zero.
    if (bits > 0) data.append(char(acc & 255));
    // The data goes out in sub-blocks of at most 255 bytes, each preceded by its length; a
    // zero-length block then ends the data, and 0x3B ends the file.
    for (int i = 0; i < data.size(); i += 255) {
        const int n = std::min<int>(255, int(data.size()) - i);
        out.append(char(n));
        out.append(data.mid(i, n));
    }
    out.append(char(0));
    out.append(char(0x3B));
    QFile f(path);
    // A short write is treated like a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Tree lines of the generated site's navigation tree: 16 x 16 cells.
void TreeLine(QPainter& p, bool up, bool down, bool right) {
    // Segments run from the centre at 16, 16 to the top, bottom or right edge of the 32-unit grid;
    // at scale 0.5 they reach the edges of the 16 x 16 cell, so neighbouring pictures join.
    p.setPen(QPen(QColor(150, 150, 165), 2, Qt::DotLine));
    if (up) p.drawLine(QPointF(16, 0), QPointF(16, 16));
    if (down) p.drawLine(QPointF(16, 16), QPointF(16, 32));
    if (right) p.drawLine(QPointF(16, 16), QPointF(32, 16));
}

void PlusMinusBox(QPainter& p, bool plus) {
    p.setPen(QPen(QColor(110, 110, 130), 1.6));
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 9, 14, 14));
    p.setPen(QPen(kOutline, 2.2));
    p.drawLine(QPointF(12, 16), QPointF(20, 16));
    // The horizontal bar is always drawn, and the vertical bar turns the minus into a plus.
    if (plus) p.drawLine(QPointF(16, 12), QPointF(16, 20));
}

void Book(QPainter& p, bool open) {
    p.setPen(QPen(kOutline, 1.2));
    // The closed book is a cover with page edges on the right and one title line, and it returns
    // early; the open book is two curved pages meeting at x 16.
    if (!open) {
        p.setBrush(QColor(60, 100, 190));
        p.drawRoundedRect(QRectF(6, 3, 20, 26), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(22, 5, 4, 22));
        p.setPen(QPen(QColor(220, 230, 255), 1.4));
        p.drawLine(QPointF(10, 10), QPointF(19, 10));
        return;
    }
    p.setBrush(kPaper);
    QPainterPath left, right;
    left.moveTo(16, 8);
    left.cubicTo(12, 5, 6, 5, 2, 7);
    left.lineTo(2, 27);
    left.cubicTo(6, 25, 12, 25, 16, 28);
    left.closeSubpath();
    right.moveTo(16, 8);
    right.cubicTo(20, 5, 26, 5, 30, 7);
    right.lineTo(30, 27);
    right.cubicTo(26, 25, 20, 25, 16, 28);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    Lines(p, {5, 12, 8, 10}, 4);
    Lines(p, {19, 12, 8, 10}, 4);
}

void Triangle(QPainter& p, bool down) {
    QPolygonF t;
    // Points down for expanded and right for collapsed.
    if (down)
        t << QPointF(8, 11) << QPointF(24, 11) << QPointF(16, 22);
    else
        t << QPointF(11, 8) << QPointF(22, 16) << QPointF(11, 24);
    p.setPen(QPen(kBlue.darker(130), 1));
    p.setBrush(kBlue);
    p.drawPolygon(t);
}

// The forty pictures, by file name, on the 32 x 32 design grid.
std::vector<std::pair<QString, Draw>> PagePictures() {
    auto icons = Icons();
    auto tree = TreeIcons();
    // Draws the same badge page as TreeIcons' helper, for pictures that have no tree icon, such as
    // gif.gif.
    auto pageBadge = [](const QString& t, QColor c) {
        return Draw([t, c](QPainter& p) {
            Page(p, QRectF(4, 1, 24, 30));
            Badge(p, t, c, QRectF(0, 13, 32, 16));
        });
    };
    std::vector<std::pair<QString, Draw>> v;
    v.push_back({"search.gif", [](QPainter& p) { Magnifier(p, {13, 13}, 8); }});
    v.push_back({"index.gif", [](QPainter& p) {
                     Page(p, QRectF(5, 2, 22, 28));
                     QFont f("DejaVu Sans");
                     f.setBold(true);
                     f.setPixelSize(10);
                     p.setFont(f);
                     p.setPen(kBlue);
                     p.drawText(QRectF(5, 6, 20, 12), Qt::AlignCenter, "A-Z");
                     Lines(p, {9, 21, 13, 5}, 3);
                 }});
    // An empty Draw: main replaces it with a drawing that paints nothing, so the 1 x 1 spacer
    // stays fully transparent.
    v.push_back({"space.gif", Draw()});
    v.push_back({"includes.gif", [](QPainter& p) {
                     Page(p, QRectF(2, 2, 18, 24));
                     Page(p, QRectF(12, 7, 18, 24), QColor(230, 240, 255));
                     Arrow(p, QPointF(5, 28), QPointF(11, 22), kGreen, 2.5);
                 }});
    // Entries taken from Icons and TreeIcons reuse those drawings; each key looked up here exists
    // in its map, so operator[] adds no empty entry.
    v.push_back({"redirect.gif", icons["REDIRECT"]});
    v.push_back({"procedure.gif", icons["FUNCTION"]});
    v.push_back({"closedbook.gif", [](QPainter& p) { Book(p, false); }});
    v.push_back({"openbook.gif", [](QPainter& p) { Book(p, true); }});
    v.push_back({"folder.gif", [](QPainter& p) {
                     FolderShape(p);
                     p.setPen(QPen(kOutline, 1.2));
                     p.setBrush(kFolder.lighter(115));
                     QPolygonF flap;
                     flap << QPointF(6, 14) << QPointF(31, 14) << QPointF(27, 27) << QPointF(2, 27);
                     p.drawPolygon(flap);
                 }});
    v.push_back({"closedfolder.gif", icons["FOLDER"]});
    v.push_back({"asp.gif", tree["ASP"]});
    v.push_back({"htm.gif", tree["HTML"]});
    v.push_back({"gif.gif", pageBadge("GIF", kGreen)});
    v.push_back({"unknown.gif", tree["UNKNOWN"]});
    v.push_back({"site.gif", icons["SITE"]});
    v.push_back({"css.gif", tree["CSS"]});
    v.push_back({"links.gif", icons["LINK"]});
    v.push_back({"form.gif", icons["FORM"]});
    v.push_back({"vjp.gif", tree["VJP"]});
    v.push_back({"vip.gif", tree["VIP"]});
    v.push_back({"asa.gif", tree["ASA"]});
    v.push_back({"image.gif", icons["IMAGE"]});
    v.push_back({"js.gif", tree["JS"]});
    v.push_back({"html.gif", tree["HTML"]});
    v.push_back({"sln.gif", tree["SLN"]});
    v.push_back({"mdb.gif", icons["MDB"]});
    v.push_back({"function.gif", icons["FUNCTION"]});
    v.push_back({"sub.gif", icons["SUB"]});
    v.push_back({"tables.gif", icons["TABLE"]});
    v.push_back({"field.gif", icons["FIELD"]});
    v.push_back({"print.gif", [](QPainter& p) {
                     p.setPen(QPen(kOutline, 1.2));
                     p.setBrush(kPaper);
                     p.drawRect(QRectF(9, 3, 14, 10));
                     p.setBrush(QColor(190, 190, 200));
                     p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
                     p.setBrush(kPaper);
                     p.drawRect(QRectF(8, 20, 16, 9));
                     Lines(p, {11, 23, 10, 4}, 2);
                     p.setBrush(kGreen);
                     p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
                 }});
    v.push_back({"plus.gif", [](QPainter& p) {
                     TreeLine(p, true, true, true);
                     PlusMinusBox(p, true);
                 }});
    v.push_back({"end.gif", [](QPainter& p) { TreeLine(p, true, false, true); }});
    v.push_back({"minus.gif", [](QPainter& p) {
                     TreeLine(p, true, true, true);
                     PlusMinusBox(p, false);
                 }});
    v.push_back({"noplusminus.gif", [](QPainter& p) { TreeLine(p, true, true, true); }});
    v.push_back({"vline.gif", [](QPainter& p) { TreeLine(p, true, true, false); }});
    v.push_back({"pluslast.gif", [](QPainter& p) {
                     TreeLine(p, true, false, true);
                     PlusMinusBox(p, true);
                 }});
    v.push_back({"minuslast.gif", [](QPainter& p) {
                     TreeLine(p, true, false, true);
                     PlusMinusBox(p, false);
                 }});
    v.push_back({"expanded.gif", [](QPainter& p) { Triangle(p, true); }});
    v.push_back({"collapsed.gif", [](QPainter& p) { Triangle(p, false); }});
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    // The QGuiApplication has to exist before fonts are used, and with QT_QPA_PLATFORM=offscreen
    // it needs no display.
    QGuiApplication app(argc, argv);
    // The output root is the first argument, or else the current directory.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(root + "/icons");
    QDir().mkpath(root + "/tree");
    QDir().mkpath(root + "/toolbar");
    QDir().mkpath(root + "/app");
    // Each Save result is folded into ok, so one failure does not stop the rest but still makes
    // the exit status 1.
    bool ok = true;
    for (const auto& [key, d] : Icons())
        ok &= Save(Render(d, {32, 32}, 1.0), root + "/icons/" + key.toLower() + ".png");
    for (const auto& [key, d] : TreeIcons())
        ok &= Save(Render(d, {16, 16}, 0.5), root + "/tree/" + key.toLower() + ".png");
    for (const auto& [name, d] : ToolbarColour()) {
        const QImage colour = Render(d, {21, 20}, 1.0);
        // Toolbar names keep their case and get the 2120- prefix, as in 2120-BOLD.png.
        ok &= Save(OnMagenta(colour), root + "/toolbar/2120-" + name + ".png");
        // The grey twin of each drawing that has one.
        QString bw;
        // SAVECOL256 and NEWCOL swap COL for BW. OPENCOL16, CREATEWEBSITE, WORD and RESCAN get no
        // grey twin, and every other name adds BW, as in BOLDBW.
        if (name == "SAVECOL256")
            bw = "SAVEBW256";
        else if (name == "NEWCOL")
            bw = "NEWBW";
        else if (name != "OPENCOL16" && name != "CREATEWEBSITE" && name != "WORD" && name != "RESCAN")
            bw = name + "BW";
        // The grey twin is made from the transparent render before OnMagenta, so its edges are
        // thresholded the same way as the colour picture's.
        if (!bw.isEmpty()) ok &= Save(OnMagenta(Grey(colour)), root + "/toolbar/2120-" + bw + ".png");
    }
    // The product picture of the about box and the window icon.
    const Draw quill = [](QPainter& p) {
        Page(p, QRectF(3, 5, 22, 26));
        Lines(p, {7, 14, 12, 12}, 4);
        QPainterPath feather;
        feather.moveTo(29, 1);
        feather.cubicTo(20, 4, 14, 14, 12, 26);
        feather.cubicTo(18, 18, 26, 12, 29, 1);
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(90, 120, 200));
        p.drawPath(feather);
        p.setPen(QPen(kOutline, 1.4));
        p.drawLine(QPointF(12, 26), QPointF(10, 30));
    };
    // One drawing is rendered at three sizes by scaling the design grid: 2.0, 1.0 and 0.5.
    ok &= Save(Render(quill, {64, 64}, 2.0), root + "/app/quillmark.png");
    ok &= Save(Render(quill, {32, 32}, 1.0), root + "/app/quillmark32.png");
    ok &= Save(Render(quill, {16, 16}, 0.5), root + "/app/quillmark16.png");
    const Draw engine = [](QPainter& p) {
        Cylinder(p, QRectF(3, 3, 20, 26));
        Cross(p, {23, 22}, 5);
    };
    ok &= Save(Render(engine, {32, 32}, 1.0), root + "/app/enginemissing.png");
    // The pages' pictures: 16 x 16, the spacer 1 x 1.
    for (const auto& [name, d] : PagePictures()) {
        // space.gif is 1 x 1, and each other page picture is 16 x 16 at half scale.
        const QSize size = name == "space.gif" ? QSize(1, 1) : QSize(16, 16);
        // An empty Draw is replaced by one that paints nothing, since calling an empty
        // std::function throws.
        ok &= SaveGif(Render(d ? d : Draw([](QPainter&) {}), size, 0.5), root + "/" + name);
    }
    return ok ? 0 : 1;
}
