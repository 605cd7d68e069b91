// zvquill: starts the main window. With ZV_QUIT_AFTER_STARTUP set the program
// ends as soon as start-up is done (exit code 0), and its messages go to
// standard error instead of message boxes, so scripts can check that it starts.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "app/mainwindow/frmMain.h"
#include "app/mainwindow/pageview/pageview.h"
#include "app/mainwindow/startup.h"
#include "platform/core/messages.h"
#include "platform/core/systemerror.h"

int main(int argc, char** argv) {
    // A write beyond a file-size limit then fails and is told as a full disk
    // is, instead of ending the program without a word.
    zv::IgnoreFileSizeSignal();
    pages::PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(zv::kProgramTitle));
    modStartup::SetApplicationIcon();
    const bool quitAfterStartup = qEnvironmentVariableIsSet("ZV_QUIT_AFTER_STARTUP");
    if (!quitAfterStartup) modStartup::InstallWindowSinks();

    // The whole argument text is the project to open, as it was given.
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    frmMain window;
    if (!window.Form_Load(args.join(QLatin1Char(' ')))) return 1;  // the database engine cannot work
    window.show();
    if (quitAfterStartup) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
