// The page view: a click on an action link reaches the actions with its id.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include "app/mainwindow/pageview/pageview.h"
#include "app/pages/pageactions.h"
#include "app/pages/render.h"
#include "tests/mainwindow/apptestenv.h"
#include "tests/pages/recordinghost.h"

namespace {

QApplication& App() {
    static int argc = 3;
    static char name[] = "zv-pageview-tests";
    static char a1[] = "--disable-gpu";
    static char a2[] = "--no-sandbox";
    static char* argv[] = {name, a1, a2, nullptr};
    return apptest::App([] {
        pages::PrepareWebEngine();
        return new QApplication(argc, argv);
    });
}

using zvtest::RecordingHost;

// A page whose whole top is one link, so a click at a fixed point hits it.
QString LinkPage(const QString& href) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">"
           "<a href=\"" +
           href +
           "\" style=\"display:block;width:600px;height:300px;background:#eef\">"
           "(Edit)</a><p>below</p></body></html>";
}

// Clicks at a point of the rendered page until a signal arrives (the first
// frames of a fresh view may not take input yet, so a busy machine may see
// more than one click arrive).
bool ClickUntil(pages::PageView& view, QSignalSpy& spy, QPoint at) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        QWidget* target = view.View()->focusProxy() ? view.View()->focusProxy() : view.View();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        if (spy.wait(1000)) return true;
    }
    return false;
}

TEST(PageView, ClickOnActionLinksReachesTheDispatcher) {
    App();
    pages::PageView view;
    view.resize(800, 600);
    view.show();
    RecordingHost host;
    host.saves = false;
    QObject::connect(&view, &pages::PageView::ActionRequested,
                     [&](const QString& id) { pages::ResolveAction(id.toStdString(), host); });
    QSignalSpy actions(&view, &pages::PageView::ActionRequested);
    QSignalSpy loaded(&view, &pages::PageView::PageLoaded);

    view.ShowPage(LinkPage("zvaction:SDPAGEID12"), QUrl("file:///tmp/"));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_EQ(view.CurrentHtml(), LinkPage("zvaction:SDPAGEID12"));
    ASSERT_TRUE(ClickUntil(view, actions, QPoint(100, 100)));
    EXPECT_EQ(actions.takeFirst().at(0).toString(), "SDPAGEID12");
    // A slow first frame may have taken a second click: each one edits the same.
    ASSERT_FALSE(host.calls.empty());
    for (const std::string& c : host.calls) EXPECT_EQ(c, "edit 12 0");

    // A jump selects its node; the page stays where it was.
    QTest::qWait(300);
    actions.clear();
    host.calls.clear();
    view.ShowPage(LinkPage("zvaction:FUNCTIONID7"), QUrl("file:///tmp/"));
    ASSERT_TRUE(loaded.wait(30000));
    ASSERT_TRUE(ClickUntil(view, actions, QPoint(100, 100)));
    ASSERT_FALSE(host.calls.empty());
    for (const std::string& c : host.calls) EXPECT_EQ(c, "select PROCID7");
    QTest::qWait(300);
    EXPECT_EQ(view.View()->url(), QUrl("file:///tmp/"));
}

TEST(PageView, ShowsARenderedPage) {
    App();
    pages::PageView view;
    view.resize(900, 600);
    view.show();
    pages::RenderContext ctx;
    ctx.sTemplatesDir = ZV_TEMPLATES_DIR;
    const pages::RenderResult page = pages::RenderNoProject(ctx);
    ASSERT_EQ(page.status, pages::RenderStatus::Ok);
    QSignalSpy loaded(&view, &pages::PageView::PageLoaded);
    // Twice: the second time shows what a click costs once the browser runs.
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer t;
        t.start();
        view.ShowPage(QString::fromStdString(page.sHtml), QUrl::fromLocalFile(ZV_TEMPLATES_DIR "/"));
        ASSERT_TRUE(loaded.wait(30000));
        RecordProperty(i ? "second_load_ms" : "first_load_ms", static_cast<int>(t.elapsed()));
        EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    }
    if (qEnvironmentVariableIsSet("ZV_PAGEVIEW_SHOT")) {
        QTest::qWait(500);
        view.grab().save(qEnvironmentVariable("ZV_PAGEVIEW_SHOT"));
    }
    QSignalSpy actions(&view, &pages::PageView::ActionRequested);
    view.View()->page()->setUrl(QUrl("zvaction:NOSITEIDCP"));
    ASSERT_TRUE(actions.wait(20000));
    EXPECT_EQ(actions.takeFirst().at(0).toString(), "NOSITEIDCP");
}

// A link target or a description word longer than the view (long query
// strings are common) wraps instead of making the whole page wider.
TEST(PageView, LongUnbrokenTextWrapsInsideTheView) {
    App();
    pages::PageView view;
    view.resize(700, 500);
    view.show();
    QFile file(ZV_TEMPLATES_DIR "/filetype1.htm");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(file.readAll());
    const QString longText =
        "http://example.com/" + QString("verylongsegment").repeated(30) + "?q=" + QString(80, 'x');
    const QString row = "<tr><td valign=\"Top\" width=\"49%\"><a href=\"zvaction:HREFID1\">" + longText +
                        "</a></td><td width=\"49%\"></td><td valign=\"Top\" width=\"1%\"></td></tr>";
    const QString list =
        "<table id=\"tblHRefs\" class=\"zvlist\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tbody>";
    ASSERT_TRUE(html.contains(list));
    html.replace(list, list + row);
    html.replace("<div id=\"FullDescription\" class=\"zvfull\"></div>",
                 "<div id=\"FullDescription\" class=\"zvfull\">" + QString(400, 'w') + "</div>");
    QSignalSpy loaded(&view, &pages::PageView::PageLoaded);
    view.ShowPage(html, QUrl::fromLocalFile(ZV_TEMPLATES_DIR "/"));
    ASSERT_TRUE(loaded.wait(30000));
    // The contents size follows the layout shortly after the load.
    QTest::qWait(800);
    const QSizeF contents = view.View()->page()->contentsSize();
    EXPECT_GT(contents.height(), 0);
    EXPECT_LE(contents.width(), view.View()->width());
}

TEST(PageView, ShowsAPageLargerThanADataAddressTakes) {
    App();
    pages::PageView view;
    view.resize(400, 300);
    QString html = "<!DOCTYPE html><html><head><title>big</title></head><body>";
    for (int i = 0; i < 60000; ++i) html += QString("<p>row %1 of a long list of links</p>").arg(i);
    html += "<p id=\"last\">end</p></body></html>";
    ASSERT_GT(html.toUtf8().size(), 2 * 1024 * 1024);
    QSignalSpy loaded(&view, &pages::PageView::PageLoaded);
    view.ShowPage(html, QUrl("file:///tmp/"));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_EQ(view.View()->title(), "big");
    EXPECT_EQ(view.CurrentHtml(), html);
}

TEST(PageView, NavigationToAnActionAddressNeverLeavesThePage) {
    App();
    pages::PageView view;
    view.resize(400, 300);
    QSignalSpy actions(&view, &pages::PageView::ActionRequested);
    view.View()->page()->setUrl(QUrl("zvaction:NOSITEIDOP"));
    ASSERT_TRUE(actions.wait(20000));
    EXPECT_EQ(actions.takeFirst().at(0).toString(), "NOSITEIDOP");
}

}  // namespace
