#include "controls/zvcomctl.h"

#include <QGuiApplication>

namespace zvcomctl {

namespace {

// Windows system colour indexes, mapped to the palette role
// that plays the same part on this desktop.
QColor SystemColor(uint32_t index, const QPalette& p) {
    switch (index) {
        case 0x00:
            return p.color(QPalette::Mid);  // scroll bar
        case 0x01:
            return p.color(QPalette::Window);  // desktop
        case 0x02:
            return p.color(QPalette::Highlight);  // active caption
        case 0x03:
            return p.color(QPalette::Mid);  // inactive caption
        case 0x04:
            return p.color(QPalette::Window);  // menu
        case 0x05:
            return p.color(QPalette::Base);  // window background
        case 0x06:
            return p.color(QPalette::Shadow);  // window frame
        case 0x07:
            return p.color(QPalette::WindowText);  // menu text
        case 0x08:
            return p.color(QPalette::Text);  // window text
        case 0x09:
            return p.color(QPalette::HighlightedText);  // caption text
        case 0x0A:
            return p.color(QPalette::Window);  // active border
        case 0x0B:
            return p.color(QPalette::Window);  // inactive border
        case 0x0C:
            return p.color(QPalette::Dark);  // application workspace
        case 0x0D:
            return p.color(QPalette::Highlight);  // highlight
        case 0x0E:
            return p.color(QPalette::HighlightedText);  // highlight text
        case 0x0F:
            return p.color(QPalette::Button);  // button face
        case 0x10:
            return p.color(QPalette::Dark);  // button shadow
        case 0x11:
            return p.color(QPalette::Disabled, QPalette::WindowText);  // grey text
        case 0x12:
            return p.color(QPalette::ButtonText);  // button text
        case 0x13:
            return p.color(QPalette::Disabled, QPalette::WindowText);  // inactive caption text
        case 0x14:
            return p.color(QPalette::Light);  // 3-D highlight
        case 0x15:
            return p.color(QPalette::Shadow);  // 3-D dark shadow
        case 0x16:
            return p.color(QPalette::Midlight);  // 3-D light
        case 0x17:
            return p.color(QPalette::ToolTipText);  // info text
        case 0x18:
            return p.color(QPalette::ToolTipBase);  // info background
        case 0x1A:
            return p.color(QPalette::Link);  // hot-tracked item
        default:
            return QColor(Qt::black);
    }
}

}  // namespace

QColor ToQColor(OleColor color, const QPalette& palette) {
    if (IsSystemColor(color)) return SystemColor(color & 0xFFu, palette);
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QColor ToQColor(OleColor color) {
    return ToQColor(color, QGuiApplication::palette());
}

OleColor FromQColor(const QColor& color) {
    const QColor c = color.toRgb();
    return OleColor(c.red()) | (OleColor(c.green()) << 8) | (OleColor(c.blue()) << 16);
}

OleColor DesignedColor(const QColor& edited, OleColor current, const QPalette& palette) {
    return ToQColor(current, palette) == edited ? current : FromQColor(edited);
}

}  // namespace zvcomctl
