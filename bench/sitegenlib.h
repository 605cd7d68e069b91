#pragma once
// A synthetic web site for benchmarks and tests: folders of server pages
// (with includes, procedures, redirects, forms and links), HTML pages,
// include and script files, small images with real headers, a few other
// files and, when the fixtures are there, database files. It also lays out
// what a scan must leave alone (hidden entries, "_vti_cnf" folders) and
// counts every element row a scan should find.
#include <string>

namespace zvbench {

struct SiteCounts {
    long files = 0;    // recorded files
    long folders = 0;  // recorded folders below the root
    long pages = 0;    // files analysed as text (ASP, INC, JS, HTM, HTML)
    long images = 0;   // files whose size a scan reads (GIF, JPG, BMP)
    long databases = 0;
    long includes = 0, procedures = 0, params = 0, redirects = 0, posts = 0, hrefs = 0, scriptLinks = 0;
    long long bytes = 0;  // bytes of all recorded files
};

// Writes about nFiles recorded files below `folder` (created when missing).
// `fixtures` is the folder of the database fixtures, "" for none.
// `linksPerPage` gives every server and HTML page that many links (many of
// them alike within a page); below 0, each page gets a few at random.
// `nPictures` more files are whole GIF and JPEG pictures of many sizes
// (icons, thumbnails, photographs wider than a page's text), spread over the
// folders, each page showing one of its folder's; the other files are the
// same with or without them.
// Deterministic for the same arguments.
SiteCounts GenerateSite(long nFiles, const std::string& folder, const std::string& fixtures,
                        int linksPerPage = -1, long nPictures = 0);

// "name value" lines, one per count.
std::string FormatCounts(const SiteCounts& c);

}  // namespace zvbench
