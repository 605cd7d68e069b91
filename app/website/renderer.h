#pragma once
// What the website run asks of the element pages: one page, rendered in
// documentation mode, as the text of its file. The run writes the file. The
// default is the element pages' own render; tests pass their own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/render.h"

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

namespace website {

struct PageRequest {
    std::string sNodeKey;       // "SITEID12", "PROCID7", ...
    std::string sTemplatesDir;  // the page templates' folder
    std::string sRootRelation;  // from the page's folder to the picture folder ("zvQMRes", "../zvQMRes")
    std::string sFooterHtml;    // the project's footer, inserted as written
    long lPageFolderLevel = 1;  // folder level of the page's folder (1 at the top), from the tree
    long lSiteID = 0;           // the scan being documented
    std::string sSiteRealRoot;  // the site's folder, resolved: pictures come only from below it
    store::SitePictures* pSitePictures = nullptr;          // the run's, each picture read once a run
    store::ToldDescriptions* pToldDescriptions = nullptr;  // the run's: each missing picture told once
    const sitetree::DocumentedRows* pRows = nullptr;       // the rows the run documents: none listed or
                                                           // linked to that it leaves out
    // Puts a picture of the site (sSource) beside the page as sName, once a
    // run; false with the reason, for every page that asks, when it is not
    // there.
    std::function<bool(const std::string& sSource, const std::string& sName, std::string& sWhy)> copyBeside;
};

// A file the page needs beside it: the run copies it from the site.
struct PageCopy {
    std::string sSourcePath;  // where the site holds it
    std::string sName;        // its name beside the page
};

struct RenderedPage {
    std::string sHtml;  // the page file's text (UTF-8)
    std::vector<PageCopy> copies;
    long nMissingPictures = 0;               // pictures the page could not show (the render logged why)
    std::vector<pages::RowRef> rowsNotRead;  // rows of its lists that could not be read (logged)
};

class IPageRenderer {
public:
    virtual ~IPageRenderer() = default;
    // The page file's text and the files it needs beside it. false with a
    // reason when there is no page (no row, a template or loader failure).
    // Called from several threads at once, each with its own connection.
    virtual bool RenderPage(db::Connection& cn, const PageRequest& request, RenderedPage& page,
                            std::string& sError) = 0;
};

// The element pages' render in documentation mode.
std::unique_ptr<IPageRenderer> NewElementPageRenderer();

}  // namespace website
