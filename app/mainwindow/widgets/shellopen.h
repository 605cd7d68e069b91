#pragma once
// Opening an address or a file with its default application, never through a
// shell command. Tests replace the opener to see what would be opened.
#include <QString>
#include <QUrl>
#include <functional>

namespace modShell {

// Opens the address through QDesktopServices (or the replaced opener).
void OpenUrl(const QUrl& url);
// Replaces the opener; an empty one restores QDesktopServices.
void SetUrlOpener(std::function<void(const QUrl&)> opener);

// The program's help beside the program ("help/index.html"), optionally at
// one of its sections.
QString HelpFile();
QUrl HelpUrl(const QString& section = {});

}  // namespace modShell
