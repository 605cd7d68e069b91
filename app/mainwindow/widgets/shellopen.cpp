#include "app/mainwindow/widgets/shellopen.h"

#include <QDesktopServices>

#include "platform/core/programfolder.h"

namespace modShell {
void OpenUrl(const QUrl& url) {
    // A failure of the default application is not reported, like the links of
    // every other window.
    QDesktopServices::openUrl(url);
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
