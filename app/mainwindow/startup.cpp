/*
 * Connects the core's message hook and the engine-missing hook to the program's own windows. Gives
 * every window the program's icon in three sizes of one picture, from which Qt takes the size each
 * place needs.
 */
#include "app/mainwindow/startup.h"

#include <QApplication>
#include <QIcon>

#include "app/mainwindow/dialogs/frmJetNotInstalled.h"
#include "app/mainwindow/widgets/messagebox.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/core/messages.h"

namespace modStartup {

void InstallWindowSinks() {
    zv::SetMessageSink([](const zv::Message& m) { return modMessageBox::Show(m); });
    modDBFunctions::SetEngineMissingWindow([] { frmJetNotInstalled::Launch(); });
}

void SetApplicationIcon() {
    QIcon icon;
    for (const char* name :
         {":/pics/app/quillmark16.png", ":/pics/app/quillmark32.png", ":/pics/app/quillmark.png"})
        icon.addFile(QString::fromLatin1(name));
    QApplication::setWindowIcon(icon);
}

}  // namespace modStartup
