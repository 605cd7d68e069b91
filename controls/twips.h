#pragma once
// Twips, the unit window layouts and stored properties are given in (15 to a
// pixel on both axes), and the placing of a window in the middle of the
// screen. Header only and Qt only: the controls and the program's own
// windows include it.
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace zvcomctl {

inline constexpr int kTwipsPerPixel = 15;

// A designed length in twips as whole pixels (the fraction dropped).
constexpr int TwipsToPixels(long twips) {
    return int(twips / kTwipsPerPixel);
}
constexpr long PixelsToTwips(long pixels) {
    return pixels * kTwipsPerPixel;
}

// A designed rectangle in twips as pixels.
constexpr QRect TwipsRect(long left, long top, long width, long height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

// Places a window in the middle of the primary screen: (screen - window) / 2
// on each axis, in whole pixels.
inline void CentreOnScreen(QWidget& w) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    w.move(area.left() + (area.width() - w.width()) / 2, area.top() + (area.height() - w.height()) / 2);
}

}  // namespace zvcomctl
