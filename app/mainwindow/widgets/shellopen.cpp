#include "app/mainwindow/widgets/shellopen.h"

#include <QElapsedTimer>
#include <QProcess>
#include <utility>

#include "platform/core/programfolder.h"

namespace modShell {

DesktopOpener::DesktopOpener(QString program, int graceMs, Fallback fallback)
    : program_(std::move(program)), graceMs_(graceMs), fallback_(std::move(fallback)) {}

QObject* DesktopOpener::Open(const QUrl& url, std::function<void()> failed) const {
    // Watched, not waited for: the opener may run as long as the
    // application it started.
    auto* opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer since;
    since.start();
    QObject::connect(opener, &QProcess::finished,
                     [opener, failed, since, grace = graceMs_](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && since.elapsed() < grace)
                             failed();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred,
                     [opener, url, failed, fallback = fallback_](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         if (!fallback || !fallback(url)) failed();
                         opener->deleteLater();
                     });
    opener->start(program_, {QString::fromLatin1(url.toEncoded())});
    return opener;
}

void OpenUrl(const QUrl& url, std::function<void()> failed) {
    DesktopOpener().Open(url, std::move(failed));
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
