#pragma once
// Drawing that several controls share: the platform's 3-D edges and scroll
// arrow buttons, the standard picture object, and the button's picture
// drawing (plain, with a transparent colour, and the embossed disabled look),
// all over QImage or QPainter so that no widget is needed.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QString>
#include <optional>

#include "controls/zvcomctl.h"

namespace zvcomctl {

// ---- Edges -----------------------------------------------------------------
// The platform's edge kinds: outer and inner, raised and sunken.
enum EdgeBits : int {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
};
// Draws the edge on all four sides of rect (right and bottom exclusive, as
// the platform's rectangles are). An outer edge takes the outermost ring, an
// inner edge the ring inside it, or the outermost ring when it is alone.
// A caption as it fits `width` pixels: whole, or cut after the last word that
// still fits, with an ellipsis; a first word too long for the room is cut
// inside it.
ZVCOMCTL_EXPORT QString FitCaption(const QString& caption, const QFontMetrics& metrics, int width);

ZVCOMCTL_EXPORT void DrawEdge(QPainter& p, const QRect& rect, int edge, const QPalette& palette);

// A scroll-bar arrow button (up or down) filling rect.
ZVCOMCTL_EXPORT void DrawScrollArrow(QPainter& p, const QRect& rect, bool up, const QPalette& palette);

// ---- The standard picture object ---------------------------------------------
enum PictureTypeConstants : int16_t {
    vbPicTypeNone = 0,
    vbPicTypeBitmap = 1,
    vbPicTypeMetafile = 2,
    vbPicTypeIcon = 3,
    vbPicTypeEMetafile = 4,
};

// A picture as host and control share it. An empty image stands for a picture
// without a handle. Metafiles are kept only so that they can be refused.
struct StdPicture {
    int16_t Type = vbPicTypeNone;
    QImage Image;
    bool HasHandle() const { return !Image.isNull(); }
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
};

// Reads a picture file: an icon (.ico, .cur) as an icon, a metafile (.wmf,
// .emf) as a metafile without an image, any other image Qt reads as a bitmap.
// nullopt for data that is no picture.
ZVCOMCTL_EXPORT std::optional<StdPicture> PictureFromData(const QByteArray& data, const QString& name);
ZVCOMCTL_EXPORT std::optional<StdPicture> LoadPicture(const QString& path);

// ---- Picture drawing -----------------------------------------------------------
inline constexpr long kErrInvalidPicture = 481;

// A colour as the button's mask colour uses it: the stored value read as RGB,
// system-colour values not translated.
ZVCOMCTL_EXPORT QRgb MaskRgb(OleColor color);

// Copies the bitmap's top-left width × height into dest at (left, top).
// ControlError 481 when the picture is not a bitmap; nothing is drawn then.
ZVCOMCTL_EXPORT void DrawBitmapToImage(QImage& dest, const StdPicture& picture, int left, int top, int width,
                                       int height);
// The same, with every pixel of the mask colour left as dest had it.
ZVCOMCTL_EXPORT void DrawTransparentBitmap(QImage& dest, const StdPicture& picture, int left, int top,
                                           int width, int height, QRgb mask);
// An icon at its own size, blended over dest.
ZVCOMCTL_EXPORT void DrawIconToImage(QImage& dest, const StdPicture& picture, int left, int top);

// The greyed look of a disabled picture: a cell of the back colour in which
// the picture shows only as an engraved outline (see Emboss). Icons and
// bitmaps with a transparent colour stand on white, whose pixels count as
// background; a plain bitmap's own top-left pixel is its background colour.
// Never fails.
ZVCOMCTL_EXPORT void DrawDisabledPicture(QImage& dest, const StdPicture& picture, int left, int top,
                                         int width, int height, QColor back, bool useMask, QRgb mask,
                                         const QPalette& palette);

// The emboss of a width × height source whose background pixels equal
// background (colours compared without alpha): a (width − 1) × (height − 1)
// cell of back, with highlight where a picture pixel's lower-right diagonal
// neighbour is background and shadow where a background pixel's lower-right
// neighbour belongs to the picture. A null image for a source of width or
// height below 2.
ZVCOMCTL_EXPORT QImage Emboss(const QImage& source, QRgb background, QColor back, QColor highlight,
                              QColor shadow);

}  // namespace zvcomctl

Q_DECLARE_METATYPE(zvcomctl::StdPicture)
