// The default renderer: the element pages' own render in documentation mode.
#include "app/website/renderer.h"

#if __has_include("app/pages/render.h")
#include "app/pages/render.h"
#define ZV_HAVE_RENDER 1
#endif

namespace website {

namespace {

class ElementPageRenderer : public IPageRenderer {
public:
    bool RenderPage(db::Connection& cn, const PageRequest& r, std::string& sHtml, std::string& sError) override {
#ifdef ZV_HAVE_RENDER
        pages::RenderContext ctx;
        ctx.mode = pages::Mode::Documentation;
        ctx.sTemplatesDir = r.sTemplatesDir;
        ctx.sRootRelation = r.sRootRelation;
        ctx.sPageFolder = r.sPageFolder;
        ctx.sFooterHtml = r.sFooterHtml;
        ctx.lPageFolderLevel = r.lPageFolderLevel;
        pages::RenderResult res = pages::RenderNode(cn, r.sNodeKey, ctx);
        if (res.status != pages::RenderStatus::Ok) {
            sError = res.status == pages::RenderStatus::NotFound ? "No row for " + r.sNodeKey
                                                                 : "The page of " + r.sNodeKey + " could not be rendered.";
            return false;
        }
        sHtml = std::move(res.sHtml);
        return true;
#else
        (void)cn;
        (void)sHtml;
        sError = "The element pages cannot be rendered yet (" + r.sNodeKey + ").";
        return false;
#endif
    }
};

}  // namespace

std::unique_ptr<IPageRenderer> NewElementPageRenderer() { return std::make_unique<ElementPageRenderer>(); }

}  // namespace website
