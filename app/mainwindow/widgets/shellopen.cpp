#include "app/mainwindow/widgets/shellopen.h"

#include <QDesktopServices>
#include <QProcess>

#include "platform/core/programfolder.h"

namespace modShell {

void OpenUrl(const QUrl& url, std::function<void()> failed) {
    // xdg-open is the desktop's opener that QDesktopServices starts too; run
    // here, with the address as its one argument, its exit status tells
    // whether an application took the file. It may run as long as that
    // application does, so it is watched, not waited for, and left running
    // should the program end first.
    auto* opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, [opener, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) failed();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, [opener, url, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        // No xdg-open: Qt looks for a browser or launcher of its own.
        if (!QDesktopServices::openUrl(url)) failed();
        opener->deleteLater();
    });
    opener->start(QStringLiteral("xdg-open"), {QString::fromLatin1(url.toEncoded())});
}

std::string NotOpenedText(const QUrl& url) {
    if (url.isLocalFile())
        return "The desktop could not open this file:\n\n" + url.toLocalFile().toStdString() +
               "\n\nPlease open it by hand.";
    return "The desktop could not open this address:\n\n" + url.toString().toStdString() +
           "\n\nPlease open it by hand.";
}

QString HelpFile() {
    return QString::fromStdString(zv::ProgramFolder()) + QStringLiteral("help/index.html");
}

QUrl HelpUrl(const QString& section) {
    QUrl url = QUrl::fromLocalFile(HelpFile());
    if (!section.isEmpty()) url.setFragment(section);
    return url;
}

}  // namespace modShell
