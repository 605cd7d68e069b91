// Window placement in the registry. Values are stored in twips (15 per
// pixel), as they always were, so placements survive a change of program.
#include "app/mainwindow/widgets/modForms.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <exception>

#include "app/store/errorlog.h"
#include "controls/twips.h"
#include "platform/core/error.h"
#include "systools/zvregistry.h"

namespace modForms {

namespace {

using zvcomctl::PixelsToTwips;
using zvcomctl::TwipsToPixels;

QRect PrimaryArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

int ReadTwips(ZVRegistry& reg, const std::string& key, const char* name, int defaultPixels) {
    const ZVVariant v =
        reg.GetSetting(HKEY_LOCAL_MACHINE, key, name, ZVVariant(PixelsToTwips(defaultPixels)));
    std::int32_t twips = 0;
    if (!v.ToInt32(twips)) return defaultPixels;
    return TwipsToPixels(twips);
}

}  // namespace

std::string PlacementKey(const QWidget& form) {
    // The name is one key segment: a "\" in it would open a sub key.
    std::string name = form.objectName().toStdString();
    std::replace(name.begin(), name.end(), '\\', '_');
    return "SOFTWARE\\Zorvik\\Quillmark\\Screen Settings\\" + name;
}

QRect KeepOnScreen(const QRect& placement) {
    // The screen that shows most of the window.
    const QScreen* best = nullptr;
    long bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(placement);
        const long area = common.isEmpty() ? 0 : static_cast<long>(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best) {
        // A top edge on no screen hides the title bar, and with it the only
        // handle to move the window: it comes down to its screen's top.
        const QRect topEdge(placement.left(), placement.top(), placement.width(), 1);
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen->geometry().intersects(topEdge)) return placement;
        QRect moved = placement;
        moved.moveTop(best->geometry().top());
        return moved;
    }
    const QRect area = PrimaryArea();
    const int w = std::min(placement.width(), area.width());
    const int h = std::min(placement.height(), area.height());
    return QRect(area.left(), area.top(), std::max(w, 1), std::max(h, 1));
}

void FormDisplay(QWidget& form, bool bRestore) {
    try {
        const std::string key = PlacementKey(form);
        ZVRegistry reg;
        if (bRestore) {
            const ZVVariant maxi = reg.GetSetting(HKEY_LOCAL_MACHINE, key, "Maximized", ZVVariant(""));
            std::string sMax;
            maxi.ToText(sMax);
            const QRect screen = PrimaryArea();
            if (sMax.empty()) {
                // move() places the frame, so the title bar is on the screen;
                // setGeometry() would put the client area there and the title
                // bar above it.
                const QRect r =
                    KeepOnScreen(QRect(screen.left(), screen.top(), screen.width(), screen.height() - 30));
                form.move(r.topLeft());
                form.resize(r.size());
            } else if (sMax == "Yes") {
                form.setWindowState(form.windowState() | Qt::WindowMaximized);
            } else {
                const int left = ReadTwips(reg, key, "Left", 0);
                const int top = ReadTwips(reg, key, "Top", 0);
                const int height = ReadTwips(reg, key, "Height", screen.height());
                const int width = ReadTwips(reg, key, "Width", screen.width());
                const QRect r = KeepOnScreen(QRect(left, top, std::max(width, 1), std::max(height, 1)));
                form.move(r.topLeft());
                form.resize(r.size());
            }
            return;
        }
        if (form.windowState() & Qt::WindowMinimized) return;
        if (form.windowState() & Qt::WindowMaximized) {
            reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Maximized", ZVVariant("Yes"), zvString);
            return;
        }
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Maximized", ZVVariant("No"), zvString);
        const QPoint pos = form.pos();
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Left", ZVVariant(PixelsToTwips(pos.x())), zvLong);
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Top", ZVVariant(PixelsToTwips(pos.y())), zvLong);
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Height", ZVVariant(PixelsToTwips(form.height())), zvLong);
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Width", ZVVariant(PixelsToTwips(form.width())), zvLong);
    } catch (const std::exception& e) {
        // A placement that cannot be read or saved costs the placement only;
        // the settings store tells the user its own problems in words.
        modMain::LogErrorOnly("modForms", "FormDisplay", zv::ErrorNumber(e), zv::ErrorDescription(e));
    }
}

}  // namespace modForms
