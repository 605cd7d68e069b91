// The default renderer: the element pages' own render in documentation mode.
#include "app/website/renderer.h"

#include "app/pages/render.h"

namespace website {

namespace {

// Renders one element page by handing the request to pages::RenderNode in documentation mode, then
// moving the result into the caller's RenderedPage.
class ElementPageRenderer : public IPageRenderer {
public:
    bool RenderPage(db::Connection& cn, const PageRequest& r, RenderedPage& page,
                    std::string& sError) override {
        // The context copies the request's fields one by one, so a new field on the request
        // reaches rendering only once it is copied here.
        pages::RenderContext ctx;
        ctx.mode = pages::Mode::Documentation;
        ctx.sTemplatesDir = r.sTemplatesDir;
        ctx.sRootRelation = r.sRootRelation;
        ctx.sFooterHtml = r.sFooterHtml;
        ctx.lPageFolderLevel = r.lPageFolderLevel;
        ctx.lSiteID = r.lSiteID;
        ctx.sSiteRealRoot = r.sSiteRealRoot;
        ctx.pSitePictures = r.pSitePictures;
        ctx.pToldDescriptions = r.pToldDescriptions;
        ctx.pRows = r.pRows;
        ctx.copyBeside = r.copyBeside;
        pages::RenderResult res = pages::RenderNode(cn, r.sNodeKey, ctx);
        // On any status but Ok, page is left untouched and only sError is set: NotFound names the
        // missing row, and every other failure names the page.
        if (res.status != pages::RenderStatus::Ok) {
            sError = res.status == pages::RenderStatus::NotFound
                         ? "No row for " + r.sNodeKey
                         : "The page of " + r.sNodeKey + " could not be rendered.";
            return false;
        }
        page.sHtml = std::move(res.sHtml);
        page.nMissingPictures = res.nMissingPictures;
        page.rowsNotRead = std::move(res.rowsNotRead);
        // Each attachment becomes one copy entry, source path first, moved out of the result.
        for (pages::PageAttachment& a : res.attachments)
            page.copies.push_back({std::move(a.sSourcePath), std::move(a.sName)});
        return true;
    }
};

}  // namespace

std::unique_ptr<IPageRenderer> NewElementPageRenderer() {
    return std::make_unique<ElementPageRenderer>();
}

}  // namespace website
