#pragma once
// Element pages: a tree node's key becomes its filled page. Loads the
// element's record, fills a copy of its template by element ids and
// serialises it. The same call serves the page view (normal mode) and the
// generated documentation site (documentation mode), chosen by the context
// alone; nothing is kept between calls but the parsed templates.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Connection;
}
namespace sitetree {
class DocumentedRows;
}
namespace store {
class SitePictures;
class ToldDescriptions;
}  // namespace store

namespace pages {

enum class Mode { Normal, Documentation };

struct RenderContext {
    Mode mode = Mode::Normal;
    std::string sTemplatesDir;  // folder of the page templates; "" = programfolder + "templates"
    // Documentation mode only:
    std::string sRootRelation;  // from the page's folder to the site's picture folder, e.g.
                                // "zvQMRes", "../../zvQMRes"; "" = from lPageFolderLevel
    std::string sFooterHtml;    // GetFooterText(true) of the project (already filtered), inserted
                                // after the full description
    long lPageFolderLevel = 1;  // FolderLevel of the row whose folder the page lies in
    // The project's scan on show: its file types decide a file's page and the
    // site root shows its last scan time. 0: the row's own scan.
    long lSiteID = 0;
    // The site's folder, resolved (store::ResolvedFolder), the only one
    // pictures are taken from; "" = the scan's own, read from the project.
    std::string sSiteRealRoot;
    // The site's pictures, each read once for every page that shares them
    // (a website run shares one among its pages); none: each render reads
    // each of its pictures once.
    store::SitePictures* pSitePictures = nullptr;
    // Documentation mode: puts a picture of the site (sSource, resolved)
    // beside the page as sName, or tells why it is not there (now or since
    // an earlier page); the picture's alternative text then stands in its
    // place. None: the picture is one of the result's attachments.
    std::function<bool(const std::string& sSource, const std::string& sName, std::string& sWhy)> copyBeside;
    // Documentation mode: the descriptions whose pictures the run has told
    // of (store::ToldDescriptions), so a description shown on many pages
    // counts and logs each picture it cannot show once. None: each render
    // counts its own.
    store::ToldDescriptions* pToldDescriptions = nullptr;
    // The rows documented (sitetree::DocumentedRows): a run's, or the
    // tree's beside the page view. What they leave out is in no list of a
    // page, and no link of the website leads to its page. None: each row is
    // placed by its chain of parents, and a page lists every element its row
    // holds.
    const sitetree::DocumentedRows* pRows = nullptr;
};

enum class RenderStatus { Ok, NotFound, Failed };

// A file a documentation page needs beside it (the image page's picture):
// the writer copies it, from inside the site only, next to the page.
struct PageAttachment {
    std::string sSourcePath;  // the file on the site, as the row stores it
    std::string sName;        // its name beside the page
};

// A row of the project: its table (a name of our own, never freed) and key;
// no key for the rows after those a list read where not even their keys
// could be read (how many is not known: they count as one).
struct RowRef {
    const char* table;
    std::optional<std::int64_t> key;
};

struct RenderResult {
    RenderStatus status = RenderStatus::Failed;
    std::string sHtml;         // the whole page, UTF-8 (normal mode: the filled template;
                               // documentation mode: the page file's text); empty unless Ok
    std::string sHelpText;     // the help pane's text for this page (normal mode)
    std::string sHelpPicture;  // the help pane's picture key ("SITE", "FOLDER", "ASP", ...)
    std::string sTemplate;     // template file name used, e.g. "filetype1.htm"
    std::vector<PageAttachment> attachments;  // documentation mode: files to copy beside the page
    // Pictures the page could not show (a picture row's, a description's):
    // each logged with its reason; the page says "(Picture is missing)" or
    // shows the picture's alternative text in its place.
    long nMissingPictures = 0;
    // Rows of the page's lists that could not be read (a damaged page of the
    // project file), each left out of its list and logged: the page view
    // says so in a box, the website counts each row once among its errors.
    std::vector<RowRef> rowsNotRead;
};

// Node keys as the tree writes them: "SITEID12", "PROCID7", "PARAMID5-7",
// "REDIRID3", "POSTID4", "HREFID9", "TABLEID2", "FIELDID8".
RenderResult RenderNode(db::Connection& cn, const std::string& sNodeKey, const RenderContext& ctx);
// The no-project page (filenosite.htm) with its two actions.
RenderResult RenderNoProject(const RenderContext& ctx);

// A description for a page written beside the element pages (the site's
// contents page), as the element pages write one: through the filter, its
// long words broken, its pictures by the site's rule (documentation mode:
// copied by ctx.copyBeside, beside a page at ctx's folder level). sWhat
// names it in the log ("Sites 1").
struct DescriptionHtml {
    std::string sHtml;
    long nMissingPictures = 0;  // pictures it could not show, each logged
};
DescriptionHtml RenderDescription(const std::string& sMarkup, const std::string& sWhat,
                                  const RenderContext& ctx);

// Page links carry their action id in an address of this scheme
// ("zvaction:SDPAGEID12"); the page view hands such a click to the actions.
inline constexpr std::string_view kActionScheme = "zvaction";
std::string ActionHref(std::string_view sActionId);
// The action id of such an address; "" for any other address.
std::string ActionIdOf(std::string_view sHref);

// The head line of every generated page that shows descriptions, a second
// wall behind their filter: scripts only from the site's own files, no
// plug-ins, frames, forms or base address; pictures from anywhere, styles
// from the site and the pages' own style attributes.
inline constexpr std::string_view kSitePagePolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; script-src 'self'; "
    "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'; img-src * data:; "
    "style-src 'self' 'unsafe-inline'\">";

// "../" for each level above 1, then "zvQMRes": the picture folder seen from
// a page of a row of that folder level (a level beyond any real tree counts
// as the deepest one a path can hold).
std::string RootRelationForLevel(long lFolderLevel);

}  // namespace pages
