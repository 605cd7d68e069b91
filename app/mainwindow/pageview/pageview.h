#pragma once
// The page view: element pages shown in Qt WebEngine (Chromium), so the
// screen shows what visitors' browsers show, with JavaScript off and local
// files readable. A click on an action link ("zvaction:SDPAGEID12") does not
// navigate: the view emits ActionRequested with the id once its own click
// handling has returned, so a modal editor opened by the action cannot run
// inside the browser's event. Only the user's click on a link of the page
// itself acts: a frame, a picture, a refresh or a redirect aimed at an
// action address is refused.
#include <memory>

#include <QString>
#include <QTemporaryFile>
#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebEnginePage;

namespace pages {

// Call once in main() before the QApplication is made: registers the action
// address scheme and, only when the program runs as root (where Chromium
// refuses its sandbox), turns Chromium's sandbox off.
void PrepareWebEngine();

class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // Shows a page; relative addresses in it resolve against `base` (the
    // templates folder, "file:///.../templates/").
    void ShowPage(const QString& html, const QUrl& base);
    // The markup last shown.
    QString CurrentHtml() const;
    QWebEngineView* View() const { return view_; }

signals:
    // An action link was clicked (queued after the click's own handling).
    void ActionRequested(const QString& id);
    // A web or mail address in a description was clicked (queued alike);
    // the page stays.
    void LinkRequested(const QUrl& url);
    // The view finished a load: ok for the page given to ShowPage, false when
    // a load failed or a click was kept from leaving the page.
    void PageLoaded(bool ok);

private:
    static constexpr int kLargePage = 1536 * 1024;
    QWebEngineView* view_ = nullptr;
    QString html_;
    std::unique_ptr<QTemporaryFile> bigPage_;  // the file of a page too large for setHtml
};

namespace detail {
// The view's page object: turns a clicked link to an action address into
// ActionRequested (queued) and keeps every other click from navigating away;
// a clicked web or mail address becomes LinkRequested. Navigation the page
// starts on its own (frames, refreshes, redirects) is refused.
QWebEnginePage* NewActionPage(QObject* parent, PageView* view);
}  // namespace detail

}  // namespace pages
