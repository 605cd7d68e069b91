#include "tests/controls/controlstest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace zvtest {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "controls_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

UrlRecorder::UrlRecorder(QStringList schemes) : schemes_(std::move(schemes)) {
    for (const QString& s : schemes_) QDesktopServices::setUrlHandler(s, this, "Open");
}

UrlRecorder::~UrlRecorder() {
    for (const QString& s : schemes_) QDesktopServices::unsetUrlHandler(s);
}

void WhenModal(std::function<void(QWidget*)> fn) {
    QTimer::singleShot(0, [fn] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        fn(modal);
    });
}

QImage Grab(QWidget& widget) {
    QPixmap pixmap = widget.grab();
    pixmap.setDevicePixelRatio(1.0);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace zvtest
