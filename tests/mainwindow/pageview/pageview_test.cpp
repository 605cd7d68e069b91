// The page view: a click on an action link reaches the actions with its id,
// a click on a web address reaches the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/mainwindow/pageview/pageview.h"
#include "app/pages/pageactions.h"
#include "app/pages/render.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/db/db.h"
#include "tests/mainwindow/apptestenv.h"
#include "tests/pages/recordinghost.h"
#include "tests/support/testsupport.h"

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

// How long a page may take to come before the test gives up on it: a guard
// against a page that never comes, far beyond what a busy machine takes.
constexpr int kNeverCame = 600000;

// Turns the event loop until `done` holds; false when it never did.
template <class Done>
bool WaitUntil(Done done) {
    return QTest::qWaitFor(done, kNeverCame);
}

// Runs a script in a world of its own (the page's own scripts are off) and
// waits for its value; none when it never came.
QVariant RunScript(pages::PageView& view, const QString& script) {
    QVariant value;
    bool done = false;
    view.View()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        value = v;
        done = true;
    });
    WaitUntil([&] { return done; });
    return value;
}

// Waits until the view's contents have a size: the page is laid out.
bool LaidOut(pages::PageView& view) {
    return WaitUntil([&] { return view.View()->page()->contentsSize().height() > 0; });
}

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
    ASSERT_TRUE(loaded.wait(kNeverCame));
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
    ASSERT_TRUE(loaded.wait(kNeverCame));
    ASSERT_TRUE(ClickUntil(view, actions, QPoint(100, 100)));
    ASSERT_FALSE(host.calls.empty());
    for (const std::string& c : host.calls) EXPECT_EQ(c, "select PROCID7");
    QTest::qWait(300);
    EXPECT_EQ(view.View()->url(), QUrl("file:///tmp/"));
}

// The site's and a folder's page as the window shows them: the label
// 'Description', which the help pane tells the user to click, opens the
// editor of the page's description, as the "(Edit)" beside it does.
TEST(PageView, TheDescriptionLabelOfTheSiteAndFolderPagesOpensTheEditor) {
    App();
    zvtest::TempDir dir;
    db::Connection cn;
    cn.OpenFile(modDBFunctions::CreateProjectDatabase(dir.Path()));
    cn.Execute("INSERT INTO Sites (PKID, SiteIdentifier, LastScanned) VALUES (1, 'Shop', 20240305091500)");
    cn.Execute(
        "INSERT INTO FileStructure (PKID, SiteID, ParentID, IsFolder, FolderLevel, FileName, FileExt, "
        "RelationalURL, FullURL, FileSize, AnalyzeAsType) VALUES (1, 1, 0, -1, 0, 'Shop', '', '', '/site/', "
        "4096, 0), (2, 1, 1, -1, 1, 'inc', '', '', '/site/inc/', 100, 0)");
    pages::PageView view;
    view.resize(800, 600);
    view.show();
    QSignalSpy actions(&view, &pages::PageView::ActionRequested);
    QSignalSpy loaded(&view, &pages::PageView::PageLoaded);
    for (const char* key : {"SITEID1", "SITEID2"}) {
        SCOPED_TRACE(key);
        pages::RenderContext ctx;
        ctx.sTemplatesDir = ZV_TEMPLATES_DIR;
        ctx.lSiteID = 1;
        const pages::RenderResult page = pages::RenderNode(cn, key, ctx);
        ASSERT_EQ(page.status, pages::RenderStatus::Ok);
        loaded.clear();
        view.ShowPage(QString::fromStdString(page.sHtml), QUrl::fromLocalFile(ZV_TEMPLATES_DIR "/"));
        ASSERT_TRUE(loaded.wait(kNeverCame));
        ASSERT_TRUE(LaidOut(view));
        // The middle of the label's word, where the user points at it.
        const QVariantList at = RunScript(view,
                                          "(function() { var r = document.getElementById('FDLabel')"
                                          ".getBoundingClientRect(); return [r.left + r.width / 2, "
                                          "r.top + r.height / 2, document.getElementById('FDLabel')"
                                          ".textContent]; })()")
                                    .toList();
        ASSERT_EQ(at.size(), 3);
        EXPECT_EQ(at[2].toString(), "Description");
        actions.clear();
        ASSERT_TRUE(ClickUntil(view, actions, QPoint(at[0].toInt(), at[1].toInt())));
        zvtest::RecordingHost host;
        host.saves = false;
        for (const QList<QVariant>& a : actions) pages::ResolveAction(a.at(0).toString().toStdString(), host);
        ASSERT_FALSE(host.calls.empty());
        const std::string edit = std::string("edit ") + (key + 6) + " 1";  // the full description
        for (const std::string& c : host.calls) EXPECT_EQ(c, edit);
        QTest::qWait(300);
    }
}

// A web address clicked in a page (a description's link) is handed to the
// window once the click's own handling has returned; the page stays.
TEST(PageView, AClickedAddressIsHandedOnAndThePageStays) {
    App();
    pages::PageView view;
    view.resize(800, 600);
    view.show();
    QSignalSpy links(&view, &pages::PageView::LinkRequested);
    QSignalSpy loaded(&view, &pages::PageView::PageLoaded);
    const QUrl address(QStringLiteral("https://example.com/a%20page?q=1"));
    view.ShowPage(LinkPage(address.toString(QUrl::FullyEncoded)), QUrl("file:///tmp/"));
    ASSERT_TRUE(loaded.wait(kNeverCame));
    ASSERT_TRUE(ClickUntil(view, links, QPoint(100, 100)));
    for (const QList<QVariant>& link : links) EXPECT_EQ(link.at(0).toUrl(), address);
    QTest::qWait(300);
    EXPECT_EQ(view.View()->url(), QUrl("file:///tmp/"));
    EXPECT_EQ(view.CurrentHtml(), LinkPage(address.toString(QUrl::FullyEncoded)));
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
        ASSERT_TRUE(loaded.wait(kNeverCame));
        RecordProperty(i ? "second_load_ms" : "first_load_ms", static_cast<int>(t.elapsed()));
        EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    }
    if (qEnvironmentVariableIsSet("ZV_PAGEVIEW_SHOT")) {
        QTest::qWait(500);
        view.grab().save(qEnvironmentVariable("ZV_PAGEVIEW_SHOT"));
    }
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
    ASSERT_TRUE(loaded.wait(kNeverCame));
    // The contents size follows the layout after the load.
    ASSERT_TRUE(LaidOut(view));
    EXPECT_LE(view.View()->page()->contentsSize().width(), view.View()->width());
    EXPECT_EQ(RunScript(view, "document.documentElement.scrollWidth <= document.documentElement.clientWidth"),
              QVariant(true));
}

// A description of one word of 300 KB, written as a page writes it and
// shown in a narrow view: it wraps inside the view, and a copy of it holds
// its letters alone (the breaks the page gives it are no characters).
TEST(PageView, AWordOf300KbWrapsAndACopyOfItHoldsItsLettersAlone) {
    App();
    QString cyrillic;
    for (int i = 0; i < 150000; ++i) cyrillic += QChar(0x430 + (i * 7) % 32);
    for (const QString& word : {QString(300000, 'A'), cyrillic}) {
        SCOPED_TRACE(word.left(1).toStdString());
        pages::PageView view;
        view.resize(600, 500);
        view.show();
        pages::RenderContext ctx;
        ctx.sTemplatesDir = ZV_TEMPLATES_DIR;
        const pages::DescriptionHtml shown =
            pages::RenderDescription(word.toStdString(), "FileStructure 1", ctx);
        QFile file(ZV_TEMPLATES_DIR "/filetype1.htm");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString html = QString::fromUtf8(file.readAll());
        const QString holder = "<div id=\"ShortDescription\" class=\"zvshort\">";
        ASSERT_TRUE(html.contains(holder + "</div>"));
        html.replace(holder + "</div>", holder + QString::fromStdString(shown.sHtml) + "</div>");
        QSignalSpy loaded(&view, &pages::PageView::PageLoaded);
        view.ShowPage(html, QUrl::fromLocalFile(ZV_TEMPLATES_DIR "/"));
        ASSERT_TRUE(loaded.wait(kNeverCame));
        ASSERT_TRUE(LaidOut(view));
        EXPECT_EQ(
            RunScript(view, "document.documentElement.scrollWidth <= document.documentElement.clientWidth"),
            QVariant(true));
        // What Copy takes of the word selected on the page.
        RunScript(view, "getSelection().selectAllChildren(document.getElementById('ShortDescription')); 1");
        ASSERT_TRUE(WaitUntil([&] { return !view.View()->selectedText().isEmpty(); }));
        const QString copied = view.View()->selectedText();
        EXPECT_EQ(copied.size(), word.size());
        EXPECT_TRUE(copied == word) << "a copy of the word holds more than its letters";
    }
}

// A parameter row of a procedure page: the name wraps inside the view, the
// "(Edit)" of the narrow last column stays on one line.
TEST(PageView, TheEditColumnKeepsItsWordWholeBesideALongName) {
    App();
    pages::PageView view;
    view.resize(520, 400);
    view.show();
    QFile file(ZV_TEMPLATES_DIR "/fileprocedure.htm");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(file.readAll());
    const QString list = "<table id=\"tblProcedureParams\" class=\"zvlist\" width=\"100%\" cellspacing=\"0\" "
                         "cellpadding=\"0\"><tbody>";
    ASSERT_TRUE(html.contains(list));
    const QString row = "<tr><td valign=\"Top\"><i>" + QString("sParameterName").repeated(20) +
                        "</i></td><td>The customer's number</td><td valign=\"Top\" width=\"1%\">(<a "
                        "href=\"zvaction:PARAMID1\">Edit</a>)</td></tr>";
    html.replace(list, list + row);
    QSignalSpy loaded(&view, &pages::PageView::PageLoaded);
    view.ShowPage(html, QUrl::fromLocalFile(ZV_TEMPLATES_DIR "/"));
    ASSERT_TRUE(loaded.wait(kNeverCame));
    ASSERT_TRUE(LaidOut(view));
    const QVariant lines = RunScript(
        view,
        "(function() { var c = document.querySelector('#tblProcedureParams td[width=\"1%\"]');"
        " var r = document.createRange(); r.selectNodeContents(c);"
        " return r.getBoundingClientRect().height / parseFloat(getComputedStyle(c).lineHeight); })()");
    EXPECT_GT(lines.toDouble(), 0.5);
    EXPECT_LT(lines.toDouble(), 1.5) << "the edit cell takes " << lines.toDouble() << " lines";
    EXPECT_LE(view.View()->page()->contentsSize().width(), view.View()->width());
    if (qEnvironmentVariableIsSet("ZV_PAGEVIEW_SHOT")) view.grab().save(qEnvironmentVariable("ZV_PAGEVIEW_SHOT"));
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
    ASSERT_TRUE(loaded.wait(kNeverCame));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    // The title comes from the page's process, as the load's end does.
    EXPECT_TRUE(WaitUntil([&] { return view.View()->title() == "big"; }))
        << view.View()->title().toStdString();
    EXPECT_EQ(view.CurrentHtml(), html);
}

// A crafted page acts on its own in the ways a page can without script: a
// frame, a picture and a refresh aimed at actions, and a refresh to a page
// that refreshes back. None of it sends an action or leaves the page;
// the user's click on a link still does.
TEST(PageView, ActionsNeedAClickOnALinkOfThePageItself) {
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString back =
        "<html><head><meta http-equiv=\"refresh\" content=\"0;url=a.htm\">"
        "<title>b</title></head><body>b</body></html>";
    QFile b(dir.filePath("b.htm"));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(back.toUtf8());
    b.close();

    pages::PageView view;
    view.resize(800, 600);
    view.show();
    QSignalSpy actions(&view, &pages::PageView::ActionRequested);
    QSignalSpy loaded(&view, &pages::PageView::PageLoaded);
    const QString crafted =
        "<html><head><title>crafted</title>"
        "<meta http-equiv=\"refresh\" content=\"0;url=zvaction:NOSITEIDOP\"></head>"
        "<body style=\"margin:0\"><a href=\"zvaction:FDPAGEID5\" "
        "style=\"display:block;width:600px;height:300px;background:#eef\">(Edit)</a>"
        "<iframe src=\"zvaction:SDPAGEID1\"></iframe><img src=\"zvaction:PROCID2\"></body></html>";
    view.ShowPage(crafted, QUrl::fromLocalFile(dir.path() + "/"));
    ASSERT_TRUE(loaded.wait(kNeverCame));
    QTest::qWait(2000);  // past the refresh's moment
    EXPECT_TRUE(actions.isEmpty()) << actions.first().at(0).toString().toStdString();
    EXPECT_EQ(view.View()->title().toStdString(), "crafted");

    // A click on the link is the one thing that acts.
    ASSERT_TRUE(ClickUntil(view, actions, QPoint(100, 100)));
    for (const QList<QVariant>& a : actions) EXPECT_EQ(a.at(0).toString().toStdString(), "FDPAGEID5");

    // An address set from outside the page is no click either.
    QTest::qWait(300);
    actions.clear();
    view.View()->page()->setUrl(QUrl("zvaction:NOSITEIDOP"));
    QTest::qWait(1500);
    EXPECT_TRUE(actions.isEmpty());

    // Two pages refreshing to each other: the first stays, no loop.
    const QString first =
        "<html><head><meta http-equiv=\"refresh\" content=\"0;url=b.htm\">"
        "<title>a</title></head><body>a</body></html>";
    loaded.clear();
    view.ShowPage(first, QUrl::fromLocalFile(dir.path() + "/"));
    ASSERT_TRUE(loaded.wait(kNeverCame));
    QTest::qWait(2000);
    EXPECT_EQ(view.View()->title().toStdString(), "a");
    EXPECT_LE(loaded.size(), 2);
}

}  // namespace
