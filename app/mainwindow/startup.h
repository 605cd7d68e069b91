#pragma once
// What the program sets up before its main window loads: the window icon,
// the message boxes and the engine-missing window.
namespace modStartup {

// Messages of the core become QMessageBoxes and a missing database engine
// shows frmJetNotInstalled. Tests leave these unset (they record messages).
void InstallWindowSinks();
// The program's own picture as the icon of every window.
void SetApplicationIcon();

}  // namespace modStartup
