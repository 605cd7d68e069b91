#pragma once
// Window placement kept in the registry: a window's position, size and
// maximised state are saved when it closes and restored when it opens.
#include <QRect>
#include <QWidget>
#include <string>

namespace modForms {

// The registry key of a window's placement: "SOFTWARE\Zorvik\Quillmark\Screen
// Settings\" followed by the window's objectName.
std::string PlacementKey(const QWidget& form);

// bRestore true: restores the placement saved for the window (the first time:
// the top left corner, as wide as the screen and 30 pixels less high). A
// placement that lies outside every present screen is moved onto the primary
// screen. bRestore false: saves it (a minimised window saves nothing, a
// maximised one only that it was). Errors are logged and shown.
void FormDisplay(QWidget& form, bool bRestore);

// The placement moved onto the primary screen's area when it touches no
// present screen, and moved down to its screen's top when its top edge (the
// title bar) lies on no screen; otherwise unchanged.
QRect KeepOnScreen(const QRect& placement);

}  // namespace modForms
