#pragma once
// Window layouts are given in twips, at 15 per pixel.
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace modTwips {

constexpr int Px(int twips) { return twips / 15; }
constexpr QRect Rect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

// Places a window in the middle of the screen: (screen - window) / 2 on each
// axis, in whole units.
inline void CentreOnScreen(QWidget& w) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    w.move(area.left() + (area.width() - w.width()) / 2, area.top() + (area.height() - w.height()) / 2);
}

}  // namespace modTwips
