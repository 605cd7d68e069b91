#pragma once
// What the main-window and project-dialog tests share: a program folder with
// the template database, a registry of their own, a message recorder, a
// small site scanned into a project, and a way to act on a modal dialog once
// it shows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/mainwindow/pageview/pageview.h"
#include "app/mainwindow/progress/frmScanningProgress.h"
#include "app/mainwindow/sitetreemodel.h"
#include "app/scanner/scanrun.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/db/db.h"
#include "systools/zvregistry.h"
#include "tests/mainwindow/dialogtestenv.h"

namespace wintest {

// The project tree's model, found as a user finds the tree: by its name.
inline SiteTreeModel* TreeModelOf(const QWidget& window) {
    auto* view = window.findChild<QTreeView*>("trvSites");
    return view ? dynamic_cast<SiteTreeModel*>(view->model()) : nullptr;
}

// The page view's engine is prepared before the tests' application exists.
inline const bool kWebEngineReady = [] {
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    pages::PrepareWebEngine();
    return true;
}();

inline const std::string kBaseKey = "SOFTWARE\\Zorvik\\Quillmark\\";

// A small site: folders before files ("zeta" before "alpha.asp"), a function
// with two parameters, a link, a form, a redirect, a picture, a text file and
// a database file with one table of two fields.
inline void WriteSite(const zvtest::TempDir& site) {
    site.Write("alpha.asp",
               "<%\r\nFunction Greet(sName, sTitle)\r\nGreet = sTitle & sName\r\nEnd Function\r\n"
               "Sub Hello()\r\nResponse.Redirect \"zeta/page.asp\"\r\nEnd Sub\r\n%>\r\n"
               "<a href=\"default.htm\">Home</a>\r\n"
               "<form name=\"frmLogin\" action=\"zeta/page.asp\" method=\"post\"></form>\r\n");
    site.Write("default.htm",
               "<html><body><a href=\"alpha.asp\">Alpha</a><img src=\"logo.gif\"></body></html>\r\n");
    site.Write("zeta/page.asp", "<!--#include file=\"../alpha.asp\"-->\r\n<% Response.Write \"x\" %>\r\n");
    site.Write("logo.gif", "GIF89a\x02\x00\x03\x00\x00\x00\x00;");
    site.Write("notes.txt", "plain text\r\n");
    sqlite3* dbh = nullptr;
    sqlite3_open((site.Path() + "data.mdb").c_str(), &dbh);
    sqlite3_exec(dbh, "CREATE TABLE Customers (zname TEXT, aid INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(dbh);
}

// Everything a window test needs around it; restores the shared state after.
class WindowTest : public ::testing::Test {
protected:
    dialogtest::ProgramFolderWithClips folder;
    zvtest::TempDir registry, docs, site;
    zvtest::MessageRecorder messages;
    // The project MakeProject made in `docs`, at its newest scan (a rescan
    // run on it moves it on).
    store::Project made;

    void SetUp() override {
        ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);
        ProgressDialogBase::SetDefaultPictureProvider([](const QString&) {
            QPixmap pm(32, 32);
            pm.fill(Qt::darkBlue);
            return pm;
        });
        WriteSite(site);
        // The page templates of the source tree, for the page view.
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(fs::path(ZV_SOURCE_DIR) / "templates"))
            if (entry.path().extension() == ".htm" || entry.path().extension() == ".css")
                fs::copy_file(entry.path(),
                              fs::path(folder.dir.Path()) / "templates" / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        ProgressDialogBase::SetDefaultPictureProvider(nullptr);
        ::unsetenv("ZV_REGISTRY_DIR");
    }

    // Scans the site into a new project in `doc` (registry recorded);
    // returns the project file.
    std::string MakeProject(const std::string& name = "Fixture Site", const zvtest::TempDir* doc = nullptr) {
        store::NullProgress progress;
        std::string sDocs = (doc ? doc : &docs)->Path();
        std::string sRoot = site.Path();
        store::Project project;
        EXPECT_TRUE(modScanRun::CreateProject(progress, project, name, sDocs, sRoot, {}));
        if (!doc) made = project;
        return sDocs + modDBFunctions::kProjectFileName;
    }

    static std::string Registry(const std::string& key, const std::string& value) {
        std::string out;
        ZVRegistry().GetSetting(HKEY_LOCAL_MACHINE, key, value, ZVVariant("")).ToText(out);
        return out;
    }

    // A value and a statement on the project file MakeProject made.
    long long Scalar(const std::string& sql, const db::Params& params = {}) const {
        db::Connection cn;
        made.Open(cn);
        auto rs = cn.OpenRecordset(sql, params);
        return rs.EOF_() ? -1 : rs.Field(0).LongOrZero();
    }
    void Execute(const std::string& sql, const db::Params& params = {}) const {
        db::Connection cn;
        made.Open(cn);
        cn.Execute(sql, params);
    }
};

// Calls `action` once with the first modal dialog of type T that shows (and
// only once); ends it after `ms` should the test fail to.
template <class T>
void OnModal(std::function<void(T&)> action, int ms = 30000) {
    auto* poll = new QTimer(qApp);
    auto done = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, action, done] {
        if (*done) return;
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        T* typed = dynamic_cast<T*>(dlg);
        if (!typed || !typed->isVisible()) return;
        *done = true;
        poll->stop();
        poll->deleteLater();
        action(*typed);
    });
    poll->start(20);
    QTimer::singleShot(ms, qApp, [poll, done] {
        if (*done) return;
        *done = true;
        poll->stop();
        poll->deleteLater();
        ADD_FAILURE() << "the expected dialog did not show";
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
    });
}

// Waits for the scan dialog's run to end, then closes it with OK or with the
// close box; `atEnd`, given, sees the ended dialog just before it closes.
inline void FinishScanDialog(bool withOK, std::function<void(frmScanningProgress&)> atEnd = {}) {
    OnModal<frmScanningProgress>([withOK, atEnd](frmScanningProgress& dlg) {
        auto* poll = new QTimer(&dlg);
        QObject::connect(poll, &QTimer::timeout, &dlg, [&dlg, poll, withOK, atEnd] {
            QPushButton* ok = dlg.findChild<QPushButton*>("cmdFunc");
            if (dlg.StillWorking() || !ok || !ok->isEnabled()) return;
            poll->stop();
            if (atEnd) atEnd(dlg);
            if (withOK)
                ok->click();
            else
                dlg.reject();
        });
        poll->start(20);
    });
}

}  // namespace wintest
