#pragma once
// A small site with one of every kind of element, scanned into a project:
// the fixture of the website tests and of the browser test.
#include <string>

#include "app/store/projectfile/project.h"

namespace webtest {

// Writes the site into `root` (ending with "/"): server pages with
// procedures, a redirect, links and a form, an include, names without a dot,
// with a dot in a folder's name and with characters that
// mean something in HTML and URLs, a picture, an SQLite database file with
// three tables, an empty folder, a folder of excluded files only, files of
// an excluded type, long names, names in Windows-1252 bytes and folder names
// that clean alike.
void WriteSite(const std::string& root);

// The long names of the fixture: a procedure, a table, a field and a file of
// 300 characters. The site holds shorter ones (no file system holds such a
// file name, and the scan keeps 255 characters); the rows get these after
// the scan, as a project file may carry them.
std::string LongProcedureName();
std::string LongTableName();
std::string LongFieldName();
std::string LongFileName();
// Two folder names of 161 bytes with a common start of 160, and two that
// clean to the same output name ("a\nb", "a_b"); each holds one file.
std::string LongFolderName(int which);  // 1 or 2

// Adds a folder and a page named in Windows-1252 bytes ("Ümlaut/Bühne.asp",
// with a procedure) and a page of that code page that links to it, as a site
// copied from Windows holds them, and a page whose name holds a right-to-left
// override ("rtl" U+202E "gpj.asp", which would read "rtlpsa.jpg").
void WriteOddNames(const std::string& root);

// Scans the site into a new project in `doc` (ending with "/"), then marks
// the excluded type ".tmp" and the file "skip.asp" excluded, as a user would
// in the file types. Returns the project at its scan; no project (site id 0)
// on failure.
store::Project ScanSite(const std::string& root, const std::string& doc);
// Rescans the site into `project`, which moves to its new scan, and does to
// that scan what ScanSite does to its first. False on failure.
bool RescanSite(const std::string& root, const std::string& doc, store::Project& project);

}  // namespace webtest
