#pragma once
// Shared by the tests of the controls: the application object widgets
// need, and a stand-in for the desktop's URL handler.
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace zvtest {

// Creates the one QApplication of the test program on first use.
void EnsureApp();

// Registered for a URL scheme through QDesktopServices::setUrlHandler, so a
// click records the address instead of opening a browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    explicit UrlRecorder(QStringList schemes = {"http", "https", "mailto", "file"});
    ~UrlRecorder() override;
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }

private:
    QStringList schemes_;
};

// The widget as drawn, with the widget's pixels 1:1.
QImage Grab(QWidget& widget);

// Runs fn with the modal window once it is up, so the call that shows it
// modally can return; a missing one fails the test.
void WhenModal(std::function<void(QWidget*)> fn);

}  // namespace zvtest
