#pragma once
// The names of the generated documentation pages and the links between them.
// Every page writer and every page link uses these, so a link always names
// the file its page was written to, and no name from the site can lead a
// file out of its folder.
#include <string>
#include <string_view>

namespace pages {

// A name part cleaned for a file name: "/", "\\", NUL and control characters
// become "_"; a part of dots only (".", "..") becomes underscores; never
// empty ("_" instead); cut to 150 bytes at a character boundary.
std::string CleanNamePart(std::string_view name);

// "zv" + key + "_" + stem + ".htm" for a file or folder row (stem = FileName
// up to its last ".", the whole name when it has none; an empty stem gives
// "zv<key>_.htm").
std::string FilePageName(long lKey, std::string_view sFileName);
std::string SiteEntryPageName(long lKey);                         // "zv<key>_siteentry.htm"
std::string ProcedurePageName(long lKey, std::string_view name);  // "zvproc<key>_<name>.htm"
std::string RedirectPageName(long lKey);                          // "zvredir<key>.htm"
std::string FormPageName(long lKey);                              // "zvform<key>.htm"
std::string LinkPageName(long lKey);                              // "zvlink<key>.htm"
std::string TablePageName(long lKey, std::string_view name);      // "zvtable<key>_<name>.htm"
std::string FieldPageName(long lKey, std::string_view name);      // "zvfield<key>_<name>.htm"
std::string FolderIndexPageName();                                // "zvfolderindex.htm"

// A relative folder ("" or "a/b/", "\\" read as "/") cleaned part by part
// with CleanNamePart, ending in "/" unless empty.
std::string CleanRelFolder(std::string_view relFolder);

// Escapes a relative address for an href: every byte outside the unreserved
// set and "/" is percent-encoded.
std::string UrlEscapePath(std::string_view path);

// A row key as the tree and the page links write it: decimal digits only,
// fitting a signed 32-bit number. False for anything else.
bool ParseRowKey(std::string_view s, long& key);

// A page link's href from a page in folder `fromRelFolder` to a page in
// `toRelFolder` (both RelationalURL-style: "" or "a/b/"), URL-escaped.
std::string RelativePageHref(std::string_view fromRelFolder, std::string_view toRelFolder,
                             std::string_view pageName);

}  // namespace pages
