#include "app/mainwindow/pageview/pageview.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "app/pages/render.h"
#include "platform/core/sanitizers.h"
#include "platform/db/db.h"

#if ZV_ADDRESS_SANITIZER
// The sanitizer build only: Qt WebEngine, as it tears a page down, frees an
// object of its own with the size of another type, inside the system
// library. AddressSanitizer's check of that (new-delete-type-mismatch) is
// off in every program that shows pages; all its other checks stay on.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif

namespace pages {

namespace {

QString ActionScheme() {
    return QString::fromLatin1(kActionScheme.data(), static_cast<int>(kActionScheme.size()));
}

// Action addresses never load; with a handler the browser treats the scheme
// as its own and asks the page before it would navigate there.
class ActionSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
};

class ActionPage : public QWebEnginePage {
public:
    ActionPage(QObject* parent, PageView* view) : QWebEnginePage(parent), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // Only the user's click on a link of the page itself acts or leaves
        // the page: a frame, a refresh, a redirect or a form of a crafted
        // page never does.
        const bool clicked = type == NavigationTypeLinkClicked && isMainFrame;
        if (url.scheme().compare(ActionScheme(), Qt::CaseInsensitive) == 0) {
            if (!clicked) return false;
            const QString id = QString::fromStdString(ActionIdOf(url.toString().toStdString()));
            // After the browser's own handling of the click has returned; a
            // click that comes in while the window waits for the project
            // file is dropped, as every other click then is.
            if (view_)
                QMetaObject::invokeMethod(
                    view_,
                    [v = view_, id] {
                        if (!db::InBusyWait()) emit v->ActionRequested(id);
                    },
                    Qt::QueuedConnection);
            return false;
        }
        if (type == NavigationTypeLinkClicked) {
            // A link in a description: the page stays, the address goes to
            // the window, whose opener hands it to the user's own browser
            // and says so when it cannot.
            const QString scheme = url.scheme().toLower();
            if (clicked && view_ && (scheme == "http" || scheme == "https" || scheme == "mailto"))
                QMetaObject::invokeMethod(
                    view_,
                    [v = view_, url] {
                        if (!db::InBusyWait()) emit v->LinkRequested(url);
                    },
                    Qt::QueuedConnection);
            return false;
        }
        // The pages the program shows itself load; nothing a page starts
        // on its own does.
        if (!isMainFrame || type == NavigationTypeRedirect || type == NavigationTypeFormSubmitted)
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    PageView* view_;
};

}  // namespace

void PrepareWebEngine() {
    // Chromium will not start as root with its sandbox on; everyone else keeps it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!QWebEngineUrlScheme::schemeByName(ActionScheme().toLatin1()).name().isEmpty()) return;
    QWebEngineUrlScheme scheme(ActionScheme().toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace detail {
QWebEnginePage* NewActionPage(QObject* parent, PageView* view) {
    return new ActionPage(parent, view);
}
}  // namespace detail

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setObjectName("PageView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    view_->setObjectName("WebBrowser1");
    view_->setPage(detail::NewActionPage(view_, this));
    QWebEngineProfile* profile = view_->page()->profile();
    if (!profile->urlSchemeHandler(ActionScheme().toLatin1()))
        profile->installUrlSchemeHandler(ActionScheme().toLatin1(), new ActionSchemeHandler(profile));
    QWebEngineSettings* s = view_->page()->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(view_);
    connect(view_, &QWebEngineView::loadFinished, this, &PageView::PageLoaded);
}

PageView::~PageView() = default;

void PageView::ShowPage(const QString& html, const QUrl& base) {
    html_ = html;
    const QByteArray bytes = html.toUtf8();
    // setHtml carries the page in a data address, which Chromium refuses
    // beyond 2 MB: a larger page (a file with thousands of links) goes
    // through a file of its own. Our pages address their pictures and
    // style sheet absolutely, so the file's folder does not matter.
    if (bytes.size() < kLargePage) {
        bigPage_.reset();
        view_->setHtml(html, base);
        return;
    }
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/zvquill-page-XXXXXX.htm");
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
        view_->setHtml(html.left(kLargePage / 4), base);  // better a cut page than none
        return;
    }
    const QUrl url = QUrl::fromLocalFile(file->fileName());
    bigPage_ = std::move(file);
    view_->load(url);
}

QString PageView::CurrentHtml() const {
    return html_;
}

}  // namespace pages
