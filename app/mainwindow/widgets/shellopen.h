#pragma once
// Opening an address or a file with its default application, never through a
// shell command.
#include <QString>
#include <QUrl>

namespace modShell {

// Opens the address through QDesktopServices.
void OpenUrl(const QUrl& url);

// The program's help beside the program ("help/index.html"), optionally at
// one of its sections.
QString HelpFile();
QUrl HelpUrl(const QString& section = {});

}  // namespace modShell
