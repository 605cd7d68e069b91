#pragma once
// Opening an address or a file with its default application, never through a
// shell command.
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

namespace modShell {

// Opens the address with the desktop's application for it. `failed` is
// called when the desktop could not open it: at once, or later, when the
// desktop's opener ends in failure (no application for the file's type, an
// application that would not start).
void OpenUrl(const QUrl& url, std::function<void()> failed);

// What the user is told when the desktop could not open the address: the
// file's path (or the address), so it can be opened by hand.
std::string NotOpenedText(const QUrl& url);

// The program's help beside the program ("help/index.html"), optionally at
// one of its sections.
QString HelpFile();
QUrl HelpUrl(const QString& section = {});

}  // namespace modShell
