#pragma once
// A small site with one of every kind of element, scanned into a project:
// the fixture of the website tests and of the browser test.
#include <string>

#include "app/store/project.h"

namespace webtest {

// Writes the site into `root` (ending with "/"): server pages with
// procedures, a redirect, links and a form, an include, names without a dot,
// with a dot in a folder's name and with characters that
// mean something in HTML and URLs, a picture, an SQLite database file with
// two tables, an empty folder, a folder of excluded files only and files of
// an excluded type.
void WriteSite(const std::string& root);

// Scans the site into a new project in `doc` (ending with "/"), then marks
// the excluded type ".tmp" and the file "skip.asp" excluded, as a user would
// in the file types. Returns the project at its scan; no project (site id 0)
// on failure.
store::Project ScanSite(const std::string& root, const std::string& doc);

}  // namespace webtest
