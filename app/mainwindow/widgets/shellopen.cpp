#include "app/mainwindow/widgets/shellopen.h"

#include <QDesktopServices>

#include "platform/core/programfolder.h"

namespace modShell {
namespace {
std::function<void(const QUrl&)>& Opener() {
    static std::function<void(const QUrl&)> opener;
    return opener;
}
}  // namespace

void OpenUrl(const QUrl& url) {
    if (Opener()) {
        Opener()(url);
        return;
    }
    // A failure of the default application is not reported, like the links of
    // every other window.
    QDesktopServices::openUrl(url);
}

void SetUrlOpener(std::function<void(const QUrl&)> opener) {
    Opener() = std::move(opener);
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
