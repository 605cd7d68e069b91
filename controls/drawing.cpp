/*
 * Draws captions, platform 3-D edges, scroll arrows and pictures without needing a widget, and
 * turns picture file data into StdPicture. Edges are built from single-pixel rings, one per edge
 * bit, shrinking inward. The bitmap functions share Part, which crops the top-left area to ARGB32,
 * and Put, which blends the result into dest with a QPainter. A picture that is not a bitmap is
 * refused with ControlError 481. The disabled look places the picture on white with OnWhite and
 * then outlines it with Emboss.
 */
#include "controls/drawing.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace zvcomctl {

QString FitCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    // A caption that fits is returned untouched, so the search below runs only when something has
    // to be cut.
    if (metrics.horizontalAdvance(caption) <= width) return caption;
    const QString ellipsis(QChar(0x2026));
    // The ellipsis width is taken off first, so a head that fits room still fits width once the
    // ellipsis is added.
    const int room = width - metrics.horizontalAdvance(ellipsis);
    // Back from the end, the longest run of whole words that fits.
    for (qsizetype cut = caption.lastIndexOf(QLatin1Char(' ')); cut > 0;
         cut = caption.lastIndexOf(QLatin1Char(' '), cut - 1)) {
        // Each pass tries the text before one space, one word further back each time: "Open new
        // file" tries "Open new", then "Open". trimmed drops doubled spaces before the cut. The
        // loop ends at a space at index 0 or when no space is left.
        const QString head = caption.left(cut).trimmed();
        if (!head.isEmpty() && metrics.horizontalAdvance(head) <= room) return head + ellipsis;
    }
    // No head of whole words fits, so Qt cuts inside the text and a long first word is broken
    // mid-word.
    return metrics.elidedText(caption, Qt::ElideRight, width);
}


namespace {

// One ring of an edge: top and left lines first, then bottom and right,
// which own the corners they share.
void Ring(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
    // An empty rect draws nothing. In a 1-pixel-wide rect the right column, drawn last, covers
    // everything in bottomRight.
    if (w <= 0 || h <= 0) return;
    p.fillRect(l, t, w, 1, topLeft);
    p.fillRect(l, t, 1, h, topLeft);
    p.fillRect(l, t + h - 1, w, 1, bottomRight);
    p.fillRect(l + w - 1, t, 1, h, bottomRight);
}

}  // namespace

void DrawEdge(QPainter& p, const QRect& rect, int edge, const QPalette& pal) {
    QRect r = rect;
    const QColor light = pal.color(QPalette::Light);        // 3-D highlight
    const QColor midlight = pal.color(QPalette::Midlight);  // 3-D light
    const QColor dark = pal.color(QPalette::Dark);          // 3-D shadow
    const QColor shadow = pal.color(QPalette::Shadow);      // 3-D dark shadow
    // When both outer bits are set, raised wins because the else-if skips sunken. The inner pair
    // below works the same way.
    if (edge & BDR_RAISEDOUTER)
        Ring(p, r, midlight, shadow);
    else if (edge & BDR_SUNKENOUTER)
        Ring(p, r, dark, light);
    // Only an outer ring moves the inner one in. EDGE_RAISED on a 16×16 rect draws rings at 16×16
    // and 14×14, while BDR_RAISEDINNER alone draws at the outer 16×16.
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) r.adjust(1, 1, -1, -1);
    if (edge & BDR_RAISEDINNER)
        Ring(p, r, light, dark);
    else if (edge & BDR_SUNKENINNER)
        Ring(p, r, shadow, midlight);
}

void DrawScrollArrow(QPainter& p, const QRect& rect, bool up, const QPalette& pal) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    p.fillRect(rect, pal.color(QPalette::Button));
    DrawEdge(p, rect, EDGE_RAISED, pal);
    // A solid triangle, half the button wide, centred.
    const int w = std::max(3, (rect.width() / 2) | 1);
    const int h = (w + 1) / 2;
    const int cx = rect.left() + rect.width() / 2;
    const int cy = rect.top() + (rect.height() - h) / 2;
    for (int i = 0; i < h; ++i) {
        // Row i is 2·half+1 pixels wide. Up runs 1, 3, 5, 7, 9 from a tip at the top; down runs
        // the same rows in reverse.
        const int half = up ? i : h - 1 - i;
        p.fillRect(cx - half, cy + i, 2 * half + 1, 1, pal.color(QPalette::ButtonText));
    }
}

std::optional<StdPicture> PictureFromData(const QByteArray& data, const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Metafiles are recognised by name alone. The data is not decoded and the image stays null, so
    // HasHandle is false.
    if (suffix == QLatin1String("wmf")) return StdPicture{vbPicTypeMetafile, QImage()};
    if (suffix == QLatin1String("emf")) return StdPicture{vbPicTypeEMetafile, QImage()};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    // Data Qt cannot decode gives nullopt. Any decodable image is accepted whatever its suffix,
    // because the format comes from the bytes.
    if (image.isNull()) return std::nullopt;
    const QByteArray format = reader.format().toLower();
    // Either the decoded format or the file name makes an icon, so icon data under another name
    // and a .ico name both count.
    const bool icon = format == "ico" || format == "cur" || suffix == QLatin1String("ico") ||
                      suffix == QLatin1String("cur");
    return StdPicture{icon ? int16_t(vbPicTypeIcon) : int16_t(vbPicTypeBitmap),
                      image.convertToFormat(QImage::Format_ARGB32)};
}

std::optional<StdPicture> LoadPicture(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives nullopt, the same as undecodable data.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return PictureFromData(file.readAll(), path);
}

QRgb MaskRgb(OleColor c) {
    // The low byte is red, the next green and the third blue; bits above 24 are dropped. For
    // example, 0x0000FF becomes pure red.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

void RequireBitmap(const StdPicture& picture) {
    if (picture.Type != vbPicTypeBitmap)
        throw ControlError(kErrInvalidPicture, QStringLiteral("Invalid picture"));
}

QImage Part(const StdPicture& picture, int width, int height) {
    return picture.Image.copy(0, 0, width, height).convertToFormat(QImage::Format_ARGB32);
}

// The part with every mask-colour pixel made transparent.
QImage WithoutMask(const StdPicture& picture, int width, int height, QRgb mask) {
    QImage img = Part(picture, width, height);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Alpha is ignored on both sides. A matching pixel becomes 0, fully transparent, so Put
        // leaves dest as it was there.
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (mask & 0xFFFFFF)) line[x] = 0;
    }
    return img;
}

void Put(QImage& dest, const QImage& img, int left, int top) {
    QPainter p(&dest);
    // drawImage blends by the source alpha, which is what lets transparent pixels show dest
    // through.
    p.drawImage(left, top, img);
}

// The picture on a white width × height cell.
QImage OnWhite(const QImage& img, int width, int height) {
    QImage cell(width, height, QImage::Format_RGB32);
    cell.fill(Qt::white);
    QPainter p(&cell);
    // Transparent pixels come out white, and a picture larger than the cell is clipped to it.
    p.drawImage(0, 0, img);
    return cell;
}

}  // namespace

void DrawBitmapToImage(QImage& dest, const StdPicture& picture, int left, int top, int width, int height) {
    // The type is checked before the size, so a non-bitmap throws even for an empty area.
    RequireBitmap(picture);
    if (width <= 0 || height <= 0 || !picture.HasHandle()) return;
    Put(dest, Part(picture, width, height), left, top);
}

void DrawTransparentBitmap(QImage& dest, const StdPicture& picture, int left, int top, int width, int height,
                           QRgb mask) {
    RequireBitmap(picture);
    if (width <= 0 || height <= 0 || !picture.HasHandle()) return;
    Put(dest, WithoutMask(picture, width, height, mask), left, top);
}

void DrawIconToImage(QImage& dest, const StdPicture& picture, int left, int top) {
    // Neither type nor size is checked: the whole image is blended over dest at its own size.
    if (!picture.HasHandle()) return;
    Put(dest, picture.Image, left, top);
}

QImage Emboss(const QImage& source, QRgb background, QColor back, QColor highlight, QColor shadow) {
    const int w = source.width(), h = source.height();
    // Below 2 the cell would be empty, since each pixel is compared with its diagonal neighbour
    // one row and one column further on.
    if (w < 2 || h < 2) return QImage();
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    auto bg = [&](int x, int y) { return (src.pixel(x, y) & 0xFFFFFF) == (background & 0xFFFFFF); };
    QImage cell(w - 1, h - 1, QImage::Format_RGB32);
    cell.fill(back);
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < w - 1; ++x) {
            // For a 3×3 source whose only picture pixel is the centre, the 2×2 cell gets shadow at
            // (0,0), highlight at (1,1) and back elsewhere.
            const bool here = bg(x, y), next = bg(x + 1, y + 1);
            if (!here && next)
                cell.setPixel(x, y, highlight.rgb());
            else if (here && !next)
                cell.setPixel(x, y, shadow.rgb());
        }
    return cell;
}

void DrawDisabledPicture(QImage& dest, const StdPicture& picture, int left, int top, int width, int height,
                         QColor back, bool useMask, QRgb mask, const QPalette& palette) {
    // A picture without a handle, such as a metafile, draws nothing. No type is refused here, so
    // nothing in this path throws.
    if (!picture.HasHandle() || width < 2 || height < 2) return;
    QImage cell;
    QRgb background = qRgb(255, 255, 255);
    if (picture.Type == vbPicTypeIcon) {
        // Icons are placed whole on white and clipped to the cell, so their transparent pixels and
        // their white pixels both count as background.
        cell = OnWhite(picture.Image, width, height);
    } else if (useMask) {
        cell = OnWhite(WithoutMask(picture, width, height, mask), width, height);
    } else {
        cell = OnWhite(Part(picture, width, height), width, height);
        // The top-left pixel is read after the bitmap is placed on white, so a transparent
        // top-left pixel makes white the background.
        background = cell.pixel(0, 0);
    }
    const QImage out =
        Emboss(cell, background, back, palette.color(QPalette::Light), palette.color(QPalette::Dark));
    // The embossed result is one pixel narrower and shorter than width × height and starts at
    // left, top.
    Put(dest, out, left, top);
}

}  // namespace zvcomctl
