#pragma once
// Small shared routines: byte counts and lists as text, lookups of one value of
// a scan, and the picture key of a file extension.
#include <locale>
#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace modGenerel {

// "1.50 KBytes" and so on; sizes up to 1024 as plain "N Bytes". The decimal
// separator is that of `loc`, by default the user's locale from the
// environment (LC_ALL, LC_NUMERIC, LANG).
std::string GetBytes(double dBytes);
std::string GetBytes(double dBytes, const std::locale& loc);

// Lookups on the caller's open connection, which stays open. Each logs a
// failure (a Null included) and then returns the empty text.
// The site's root folder as its scan recorded it: Sites.SiteFolder, or the
// scan's root FileStructure row's FullURL where only that names a folder
// that is there.
std::string GetSiteRootPath(db::Connection& cn, long lSiteID);
// Sites.DocumentationFolder; the empty text when the scan has no row, and
// callers stop there.
std::string GetDocumentationFolder(db::Connection& cn, long lSiteID);
// Sites.SiteIdentifier.
std::string GetProjectName(db::Connection& cn, long lSiteID);

// Items as a sentence lists them: "a", "a and b", "a, b and c".
std::string ListInWords(const std::vector<std::string>& items);

// The words every run and message uses for a write that found no room, by
// what stopped it (lNumber, as zv::IsDiskFullNumber knows it): "the disk
// that holds \"<path>\" is full"; for a file too large (EFBIG), "the
// file-size limit of this process (ulimit -f) stopped a write to
// \"<path>\"" when the process runs under one, else "the file system that
// holds \"<path>\" allows no larger file".
std::string NoRoomWords(const std::string& sPath, long lNumber);
// What the user can do about it, the start of a sentence: "Make room on
// the disk", "Raise the file-size limit", "Choose a folder on another file
// system".
std::string NoRoomRemedy(long lNumber);
// The same for any write that stops a run (zv::StopsWrites): beyond no
// room, "the folder \"<path>\" is read-only" and "an I/O error of the disk
// that holds \"<path>\" stopped a write"; its remedy "Make the folder
// writable", "Check the disk".
std::string StoppedWriteWords(const std::string& sPath, long lNumber);
std::string StoppedWriteRemedy(long lNumber);

// The tree picture key of an extension as stored (upper case, no dot):
// "UNKNOWN" for any other.
std::string ObtainImageRefFromExtention(const std::string& sExtension);

}  // namespace modGenerel
