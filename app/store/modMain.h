#pragma once
// The open project's state as the program's globals: a mirror of the
// store::Project the main window owns, written only where the window takes a
// project. The program reads the project object, never these two.
#include <string>

namespace modMain {

// The project database path (empty at start).
extern std::string sDatabasePath;
// The key of the scan on show.
extern long lCurrentSiteID;

}  // namespace modMain
