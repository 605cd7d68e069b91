#pragma once
// Opening an address or a file with its default application, never through a
// shell command.
#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

class QObject;

namespace modShell {

// The desktop's opener: a program (xdg-open) that hands a file or an address
// to the application the desktop has for it, run without a shell with the
// address as its one argument.
//
// Whether the address was handed over shows in how the opener ends within a
// short grace period: xdg-open exits at once with 1 to 4 when it cannot
// (a bad call, the file missing, no tool or application for it, the tool
// failed) and with 0 once a desktop's own launcher has the file. Where it
// knows no desktop environment it runs the application itself in the
// foreground, and its exit status, much later, is that application's: an
// end after the grace period says nothing about the opening, so no failure
// is told then.
class DesktopOpener {
public:
    // xdg-open's own failure where it finds no application runs a few Perl
    // and shell look-ups first: 2.3 to 3.1 s on a busy machine. The grace
    // period leaves room for that; it delays no message, which comes as soon
    // as the opener fails.
    static constexpr int kGraceMs = 10000;
    // What opens the address when the opener cannot be started: Qt's own
    // search for a browser or launcher; false when it finds none.
    using Fallback = std::function<bool(const QUrl&)>;

    explicit DesktopOpener(QString program = QStringLiteral("xdg-open"), int graceMs = kGraceMs,
                           Fallback fallback = &QDesktopServices::openUrl);

    // Opens the address. `failed` is called once when it was not handed to
    // an application: the opener is missing or cannot start (and the
    // fallback does not open it either), or it ends in failure (an exit
    // status other than 0, or a signal) within the grace period. Returns the
    // watch over the opener, deleted once the opener has ended or could not
    // start; the opener is left running should the program end first.
    QObject* Open(const QUrl& url, std::function<void()> failed) const;

private:
    QString program_;
    int graceMs_;
    Fallback fallback_;
};

// Opens the address with the desktop's opener (xdg-open, its grace period,
// Qt's search where it is missing).
void OpenUrl(const QUrl& url, std::function<void()> failed);

// What the user is told when the desktop could not open the address: the
// file's path (or the address), so it can be opened by hand.
std::string NotOpenedText(const QUrl& url);

// The program's help beside the program ("help/index.html"), optionally at
// one of its sections.
QString HelpFile();
QUrl HelpUrl(const QString& section = {});

}  // namespace modShell
