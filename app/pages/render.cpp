#include "app/pages/render.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "app/pages/modHTML.h"
#include "app/pages/pagenames.h"
#include "app/store/elements/documentedrows.h"
#include "app/store/elements/folderdepth.h"
#include "app/store/errorlog.h"
#include "app/store/folderidentity.h"
#include "app/store/modGenerel.h"
#include "app/store/modHTMLDocumentation.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/sitepictures.h"
#include "app/store/siteroot.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "platform/html/html.h"
#include "platform/html/sanitize.h"

namespace pages {

namespace {

constexpr const char* kNbsp = "\xC2\xA0";

// ---- Templates -------------------------------------------------------------

// Parsed once per path and thread; every page fills its own copy. A parsed
// document and its copies share libxml2's string dictionary, which is not
// safe to grow from two threads, so each thread keeps its own templates.
using TemplateCache = std::map<std::string, std::unique_ptr<const html::Document>>;
TemplateCache& Cache() {
    thread_local TemplateCache c;
    return c;
}

std::string TemplatesDir(const RenderContext& ctx) {
    std::string d = ctx.sTemplatesDir.empty() ? zv::ProgramFolder() + "templates" : ctx.sTemplatesDir;
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

std::unique_ptr<html::Document> LoadTemplate(const RenderContext& ctx, const std::string& name) {
    const std::string path = TemplatesDir(ctx) + name;
    TemplateCache& cache = Cache();
    auto it = cache.find(path);
    if (it == cache.end()) {
        std::unique_ptr<const html::Document> doc = html::Document::Load(path);
        if (!doc) return nullptr;
        it = cache.emplace(path, std::move(doc)).first;
    }
    return it->second->Clone();
}

std::string LongText(long v) {
    return std::to_string(v);
}

std::string FileNamePart(const std::string& src) {
    const size_t slash = src.find_last_of("/\\");
    return slash == std::string::npos ? src : src.substr(slash + 1);
}

// ---- The filler ------------------------------------------------------------

class Filler {
public:
    // `what` names the element in the log ("FileStructure 12").
    Filler(std::unique_ptr<html::Document> doc, const RenderContext& ctx, db::Connection* cn = nullptr,
           std::string what = {})
        : doc_(std::move(doc)),
          ctx_(ctx),
          doc_mode_(ctx.mode == Mode::Documentation),
          cn_(cn),
          what_(std::move(what)) {
        for (const html::Element& img : doc_->Images()) templatePictures_.push_back(img);
        if (doc_mode_)
            root_ =
                ctx.sRootRelation.empty() ? RootRelationForLevel(ctx.lPageFolderLevel) : ctx.sRootRelation;
    }

    bool Doc() const { return doc_mode_; }

    // The element by id; a missing one is reported and filled by nobody.
    html::Element Need(const char* id) {
        html::Element e = doc_->FindById(id);
        if (!e)
            modMain::LogError("frmMain", "DocumentComplete", zv::err::kObjectRequired,
                              std::string("Object required: the page has no element '") + id + "'");
        return e;
    }

    // Site text, shown as written.
    void Text(const char* id, const std::string& text) {
        if (html::Element e = Need(id)) e.SetText(text);
    }
    // Markup of our own.
    void Html(const char* id, const std::string& markup) {
        if (html::Element e = Need(id)) e.SetInnerHtml(markup);
    }
    // The page's element's short description, from the project file: only
    // what the editor stores.
    void Description(const char* id, const std::string& markup) {
        if (html::Element e = Need(id)) SetDescription(e, markup, what_, "ShortDescription");
    }
    // A description of the element `owner` ("FileProcedures 12"), held in
    // its column `column`: the page's own element's, or another's that the
    // page lists.
    void SetDescription(html::Element e, const std::string& markup, const std::string& owner,
                        const char* column) {
        // A word of any length costs the browser no more than ordinary text
        // (the website's pages unkerned, for the browsers they are read in).
        const std::string filtered = html::BreakLongWords(
            modHTMLDocumentation::FilterDescription(markup, owner), html::kWordBreakInterval, !doc_mode_);
        e.SetInnerHtml(filtered);
        // The filter writes its tags in lower case.
        if (filtered.find("<img") != std::string::npos) DescriptionPictures(e, owner, column);
    }

    // The pictures of a description: a file of the site (by a relative
    // address, one from the root or a file: address) is shown from its place
    // there (the page view) or copied beside the page (the website), by the
    // rule every output takes pictures by; no other file is read or shown,
    // and the picture's alternative text, or the missing picture's mark,
    // stands in its place. A missing picture is counted and logged once
    // for the element that holds it, however often its descriptions name
    // it (the short and the long one alike), and in a run however many
    // pages show them (an included file's on every page that includes it):
    // one picture of one element is one error. Pictures from the web and
    // inline ones keep their source.
    void DescriptionPictures(html::Element e, const std::string& owner, const char* column,
                             std::size_t skip = 0) {
        std::vector<html::Element> images = e.ElementsByTag("img");
        store::DescriptionPictures shown;
        const bool tell = !ctx_.pToldDescriptions || ctx_.pToldDescriptions->FirstTime(owner + " " + column);
        for (std::size_t i = skip; i < images.size(); ++i) {
            html::Element& img = images[i];
            const std::string src = img.Attribute("src");
            if (!store::IsLocalAddress(src)) continue;
            store::SitePictures& pictures = Pictures();
            std::string real, why, source;
            bool ok = pictures.ResolveAddress(src, real, why);
            if (ok && !shown.Admit(real)) {
                ok = false;
                why.clear();  // told once for the description, below
            }
            if (ok && pictures.Whole(real, why)) {
                source = "file://" + UrlEscapePath(real);
                if (doc_mode_) {
                    const std::string copy = DescriptionPictureName(real.substr(pictures.SiteRoot().size()));
                    source = UrlEscapePath(copy);
                    if (ctx_.copyBeside)
                        ok = ctx_.copyBeside(real, copy, why);
                    else if (attached_.insert(copy).second)
                        Attach(real, copy);
                }
            } else {
                ok = false;
            }
            if (ok) {
                img.SetAttribute("src", source);
                continue;
            }
            if (Told().FirstPicture(owner, real.empty() ? pictures.PictureOfAddress(src) : real))
                PictureMissing(why, owner);
            const std::string alt = img.Attribute("alt");
            img.ReplaceWithText(alt.empty() ? store::kPictureMissing : alt);
        }
        if (shown.Cut() > 0 && tell) LogPicture(shown.CutText(), owner);
    }
    // A picture the page cannot show: counted, and logged with the element
    // that holds it (the page's own by default) and the reason (none: logged
    // already).
    void PictureMissing(const std::string& why, const std::string& owner = {}) {
        if (!why.empty()) LogPicture(why, owner);
        ++missingPictures_;
    }
    void LogPicture(const std::string& why, const std::string& owner) {
        modMain::LogErrorOnly("frmMain", "DocumentComplete", zv::err::kPathFileAccessError,
                              (owner.empty() ? what_ : owner) + ": " + why);
    }
    long MissingPictures() const { return missingPictures_; }
    // The pictures told of: the run's, else this render's own.
    store::ToldDescriptions& Told() {
        if (ctx_.pToldDescriptions) return *ctx_.pToldDescriptions;
        if (!told_) told_ = std::make_unique<store::ToldDescriptions>();
        return *told_;
    }
    // The site's pictures: the run's, else this render's own.
    store::SitePictures& Pictures() {
        if (ctx_.pSitePictures) return *ctx_.pSitePictures;
        if (!pictures_)
            pictures_ = std::make_unique<store::SitePictures>(SiteRoot(), cn_ ? cn_->Path() : std::string());
        return *pictures_;
    }
    // The site's folder, resolved; read once, when a picture needs it.
    void SetSiteRoot(std::function<std::string()> read) { readSiteRoot_ = std::move(read); }
    const std::string& SiteRoot() {
        if (!siteRootRead_) {
            siteRootRead_ = true;
            siteRoot_ = !ctx_.sSiteRealRoot.empty() ? ctx_.sSiteRealRoot
                        : readSiteRoot_             ? readSiteRoot_()
                                                    : std::string();
        }
        return siteRoot_;
    }
    // "(Edit)" with Edit as the action link; normal mode only.
    void EditLink(const char* id, const std::string& action, long key) {
        if (doc_mode_) return;
        if (html::Element e = Need(id)) AppendEditLink(e, action + LongText(key));
    }
    // A label whose text opens the editor as "(Edit)" beside it does, as
    // the help pane says; normal mode only (the website has no editor, and
    // no help pane to promise one).
    void EditLabel(const char* id, const std::string& action, long key) {
        if (doc_mode_) return;
        if (html::Element e = Need(id)) {
            const std::string text = e.Text();
            e.SetText("");
            html::Element a = e.AppendElement("a");
            a.SetAttribute("href", ActionHref(action + LongText(key)));
            a.SetAttribute("class", "zvlabel");
            a.AppendText(text);
        }
    }
    static void AppendEditLink(html::Element e, const std::string& actionId) {
        e.SetText("(");
        html::Element a = e.AppendElement("a");
        a.SetAttribute("href", ActionHref(actionId));
        a.AppendText("Edit");
        e.AppendText(")");
    }
    // The full description; in documentation mode the footer follows it.
    void FullDescription(const std::string& description) {
        // The footer was filtered where it was made; its frame is ours.
        if (html::Element e = Need("FullDescription")) {
            SetDescription(e, description, what_, "Description");
            if (doc_mode_) {
                const std::size_t before = e.ElementsByTag("img").size();
                e.AppendHtml(ctx_.sFooterHtml);
                if (ctx_.sFooterHtml.find("<img") != std::string::npos)
                    DescriptionPictures(e, "The footer", "", before);
            }
        }
    }

    // A link in a list cell: a jump to a tree node in normal mode, the
    // element's page in documentation mode.
    void Link(html::Element cell, const std::string& actionId, const std::string& pageHref,
              const std::string& text) {
        html::Element a = cell.AppendElement("a");
        a.SetAttribute("href", doc_mode_ ? pageHref : ActionHref(actionId));
        // A link without text could be neither seen nor clicked (a form
        // without a name, an empty link target).
        a.AppendText(IsBlank(text) ? "(no name)" : text);
    }
    static bool IsBlank(const std::string& text) {
        return text.find_first_not_of(" \t\r\n") == std::string::npos;
    }

    // Header hidden; with items: shown, the count, and for each item its row
    // and a rule row.
    void ListBlock(const char* header, const char* count, const char* table, long n, int columns,
                   const std::function<void(html::Element row, long i)>& addItem) {
        html::Element h = Need(header);
        if (h) h.SetStyleDisplay("none");
        if (n <= 0) return;
        if (h) h.SetStyleDisplay("");
        Text(count, LongText(n));
        html::Element t = Need(table);
        if (!t) return;
        for (long i = 1; i <= n; ++i) {
            addItem(t.InsertRow(), i);
            RuleRow(t, columns);
        }
    }
    void RuleRow(html::Element table, int columns) {
        html::Element row = table.InsertRow();
        row.SetAttribute("height", "1");
        row.SetAttribute("bgcolor", "#F3F3F3");
        html::Element cell = row.InsertCell();
        cell.SetAttribute("colspan", LongText(columns));
        html::Element img = cell.AppendElement("img");
        img.SetAttribute("border", "0");
        img.SetAttribute("src", PictureSource("space.gif"));
        img.SetAttribute("width", "1");
        img.SetAttribute("height", "1");
    }
    // The standard item row: link, short description, an empty narrow cell.
    static html::Element Cell(html::Element row, const char* valign, const char* width) {
        html::Element c = row.InsertCell();
        if (valign) c.SetAttribute("valign", valign);
        if (width) c.SetAttribute("width", width);
        return c;
    }
    // The listed element (`table`, `key`), whose short description it shows.
    void ItemRow(html::Element row, const std::function<void(html::Element)>& fillLink,
                 const std::string& shortDescription, const char* table, long key) {
        fillLink(Cell(row, "Top", "49%"));
        ListedDescription(Cell(row, nullptr, "49%"), shortDescription, table, key, "ShortDescription");
        Cell(row, "Top", "1%");
    }
    // A listed element's description: its owner named only where there is one.
    void ListedDescription(html::Element e, const std::string& markup, const char* table, long key,
                           const char* column) {
        SetDescription(e, markup, markup.empty() ? std::string() : std::string(table) + " " + LongText(key),
                       column);
    }

    // Where a picture of the templates' picture folder is found from this page.
    std::string PictureSource(const std::string& fileName) const {
        if (doc_mode_) return root_ + "/" + UrlEscapePath(fileName);
        return "file://" + UrlEscapePath(TemplatesDir(ctx_) + "pics/" + fileName);
    }

    // Points the template's own pictures at the picture folder; pictures a
    // description brought along keep their source.
    void PicturePass() {
        std::unordered_set<const void*> present;
        for (const html::Element& img : doc_->Images()) present.insert(img.Node());
        for (html::Element& img : templatePictures_) {
            if (!present.count(img.Node())) continue;
            const std::string name = img.Attribute("name");
            if (name == "DONOTREPLACEPATH") continue;
            const std::string file = FileNamePart(img.Attribute("src"));
            if (doc_mode_ && name == "CorrectMyPath")
                img.SetAttribute("src", file);
            else
                img.SetAttribute("src", PictureSource(file));
        }
    }

    std::string Finish() {
        PicturePass();
        if (!doc_mode_) {
            // The style sheet from the templates' folder, whatever base the view uses.
            for (html::Element& link : doc_->ElementsByTag("link"))
                if (link.Attribute("rel") == "stylesheet")
                    link.SetAttribute(
                        "href",
                        "file://" + UrlEscapePath(TemplatesDir(ctx_) + FileNamePart(link.Attribute("href"))));
            return doc_->Serialize();
        }
        // The page file: a head of its own, the filled body, the end tag.
        std::string out =
            "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">" +
            std::string(kSitePagePolicy) +
            "<TITLE>Zorvik Quillmark</TITLE><link rel=\"stylesheet\" type=\"text/css\" href=\"" +
            modHTML::HTMLEncode(root_) + "/stylesheet.css\"></HEAD>\r\n";
        out += doc_->Body().OuterHtml();
        out += "\r\n</HTML>\r\n";
        return out;
    }

    html::Document& Document() { return *doc_; }
    const RenderContext& Ctx() const { return ctx_; }

    // Documentation mode: the address of a page that lies beside the page
    // of the row lTo, seen from the page of the row lFrom. Both folders come
    // from the tree; "" when either has none (the link is then left out).
    std::string HrefBetweenRows(long lFrom, long lTo, const std::string& pageName) {
        if (!cn_) return {};
        if (!folders_)
            folders_ = std::make_unique<OutputFolders>(*cn_, ctx_.pRows ? &ctx_.pRows->Files() : nullptr,
                                                       ctx_.pRows ? 0 : RootKey());
        std::string from, to, error;
        if (!folders_->PageFolderOfRow(lFrom, from, error) || !folders_->PageFolderOfRow(lTo, to, error)) {
            // A page out of the tree's reach was left out of the site, and
            // said so there.
            if (folders_->Why() == OutputFolders::Unplaced::None)
                modMain::LogError("frmMain", "DocumentComplete", zv::err::kFileNotFound, error);
            return {};
        }
        return RelativePageHref(from, to, pageName);
    }

    // The key of the scan's root, where every walk up to it ends; 0 when it
    // cannot be told (the walk then ends at any row without a parent).
    std::int64_t RootKey() const {
        try {
            if (ctx_.lSiteID != 0) return store::FindSiteRoot(*cn_, ctx_.lSiteID).key;
        } catch (const std::exception& e) {
            modMain::LogError("frmMain", "DocumentComplete", e);
        }
        return 0;
    }

    void Attach(const std::string& source, const std::string& name) { attachments_.push_back({source, name}); }
    std::vector<PageAttachment> TakeAttachments() { return std::move(attachments_); }

private:
    std::unique_ptr<html::Document> doc_;
    const RenderContext& ctx_;
    bool doc_mode_;
    db::Connection* cn_;
    std::string what_;
    std::unique_ptr<OutputFolders> folders_;
    std::vector<PageAttachment> attachments_;
    std::string root_;
    std::vector<html::Element> templatePictures_;
    long missingPictures_ = 0;
    std::function<std::string()> readSiteRoot_;
    std::string siteRoot_;
    bool siteRootRead_ = false;
    std::unique_ptr<store::SitePictures> pictures_;
    std::unique_ptr<store::ToldDescriptions> told_;
    std::set<std::string> attached_;
};

// ---- Pages -----------------------------------------------------------------

std::string FieldTypeText(const std::string& type, const std::string& size) {
    std::string upper = type;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "TEXT" ? type + " (" + size + ")" : type;
}

std::string WithParams(const std::string& address, const std::string& params) {
    return params.empty() ? address : address + "?" + params;
}

// The items of a list a page shows: in a run, those the run documents (the
// rest have no page, and are counted where the run leaves them out).
template <class Coll>
std::vector<typename Coll::Record> Shown(const Filler& f, const std::shared_ptr<Coll>& coll,
                                         sitetree::RowKind kind) {
    return sitetree::DocumentedItems(coll, f.Ctx().pRows, kind);
}

void FillFilePage(Filler& f, const modHTML::FileData& d) {
    f.Text("Filename", d.FileName);
    f.Text("Filename1", d.FileName);
    f.Text("FileSize", d.FileSize);
    f.Description("ShortDescription", d.ShortDescription);
    f.FullDescription(d.FullDescription);
    f.EditLink("SDPageID", "SDPAGEID", d.PKID);
    f.EditLink("FDPageID", "FDPAGEID", d.PKID);

    const auto procedures = Shown(f, d.Procedures, sitetree::RowKind::Procedures);
    const auto redirects = Shown(f, d.Redirects, sitetree::RowKind::Redirects);
    const auto forms = Shown(f, d.Posts, sitetree::RowKind::Forms);
    const auto links = Shown(f, d.HRefs, sitetree::RowKind::Links);
    const auto includes = Shown(f, d.IncludeFiles, sitetree::RowKind::Includes);
    f.ListBlock("tblProceduresHeader", "NoOfProcedures", "tblProcedures", long(procedures.size()), 3,
                [&](html::Element row, long i) {
                    const auto& p = procedures[std::size_t(i - 1)];
                    f.ItemRow(
                        row,
                        [&](html::Element cell) {
                            f.Link(cell, "FUNCTIONID" + LongText(p->PKID()),
                                   UrlEscapePath(ProcedurePageName(p->PKID(), p->ProcedureName())),
                                   p->ProcedureType() + kNbsp + p->ProcedureName());
                        },
                        p->ShortDescription(), "FileProcedures", p->PKID());
                });
    f.ListBlock("tblRedirectsHeader", "NoOfRedirects", "tblRedirects", long(redirects.size()), 3,
                [&](html::Element row, long i) {
                    const auto& r = redirects[std::size_t(i - 1)];
                    f.ItemRow(
                        row,
                        [&](html::Element cell) {
                            f.Link(cell, "REDIRECTID" + LongText(r->PKID()),
                                   UrlEscapePath(RedirectPageName(r->PKID())), r->RelationalURL());
                        },
                        r->ShortDescription(), "FileRedirects", r->PKID());
                });
    f.ListBlock("tblFormsHeader", "NoOfForms", "tblForms", long(forms.size()), 3,
                [&](html::Element row, long i) {
                    const auto& p = forms[std::size_t(i - 1)];
                    f.ItemRow(
                        row,
                        [&](html::Element cell) {
                            f.Link(cell, "POSTID" + LongText(p->PKID()),
                                   UrlEscapePath(FormPageName(p->PKID())), p->FormName());
                        },
                        p->ShortDescription(), "FilePosts", p->PKID());
                });
    f.ListBlock(
        "tblIncludesHeader", "NoOfIncludedFiles", "tblIncludes", long(includes.size()), 3,
        [&](html::Element row, long i) {
            const auto& inc = includes[std::size_t(i - 1)];
            std::string description = inc->ShortDescription();
            const bool resolved = inc->IncludeFileID() != 0;
            // Of an excluded type, as the include recorded it or as the
            // included file's own row says: it has no page.
            const sitetree::DocumentedRows* rows = f.Ctx().pRows;
            const bool excluded =
                resolved &&
                (inc->AnalyzeTypeOfRelationalURL() == -1 ||
                 (rows && rows->Files().HoldsOf(inc->IncludeFileID()) == sitetree::Holds::Excluded));
            if (excluded) description = "(This filetype is excluded in this project)";
            f.ItemRow(
                row,
                [&](html::Element cell) {
                    if (!resolved || excluded) {
                        cell.AppendText(inc->RelationalURL());
                        return;
                    }
                    // The included file's page, named from its own row, in
                    // its own folder of the tree.
                    std::string href;
                    if (f.Doc()) {
                        href = f.HrefBetweenRows(d.PKID, inc->IncludeFileID(),
                                                 FilePageName(inc->IncludeFileID(), inc->IncludedFilename()));
                        if (href.empty()) {
                            cell.AppendText(inc->RelationalURL());
                            return;
                        }
                    }
                    f.Link(cell, "INCLUDEID" + LongText(inc->IncludeFileID()), href, inc->RelationalURL());
                },
                excluded ? modHTML::HTMLEncode(description) : description, "FileStructure",
                inc->IncludeFileID());
        });
    f.ListBlock("tblHRefsHeader", "NoOfLinks", "tblHRefs", long(links.size()), 3,
                [&](html::Element row, long i) {
                    const auto& h = links[std::size_t(i - 1)];
                    f.ItemRow(
                        row,
                        [&](html::Element cell) {
                            f.Link(cell, "HREFID" + LongText(h->sHREFPKID()),
                                   UrlEscapePath(LinkPageName(h->sHREFPKID())), h->sHrefHREF());
                        },
                        h->sHREFShortDescription(), "FileHRefs", h->sHREFPKID());
                });
}

void FillImagePage(Filler& f, const modHTML::ImageData& d) {
    f.Text("Filename", d.FileName);
    f.Text("Filename1", d.FileName);
    f.Text("FileSize", d.FileSize);
    f.Description("ShortDescription", d.ShortDescription);
    f.EditLink("SDPageID", "SDPAGEID", d.PKID);
    f.EditLink("FDPageID", "FDPAGEID", d.PKID);
    f.FullDescription(d.FullDescription);
    if (html::Element e = f.Need("ThisImage")) {
        e.SetText("");
        // Only a whole picture of the site, as every output takes it: a
        // crafted row never shows another file of this computer, and a
        // damaged one is said to be missing, as the document says it.
        std::string real, why;
        if (!f.Pictures().Read(d.FullURL, real, why)) {
            f.PictureMissing(why);
            e.SetText(store::kPictureMissing);
        } else if (!f.Doc()) {
            html::Element img = e.AppendElement("img");
            img.SetAttribute("src", "file://" + UrlEscapePath(real));
            img.SetAttribute("border", "0");
            img.SetAttribute("name", "DONOTREPLACEPATH");
        } else {
            // A copy of the picture beside the page; the writer copies it
            // from inside the site only.
            const std::string copy = PictureCopyName(d.PKID, d.FileName);
            f.Attach(d.FullURL, copy);
            html::Element img = e.AppendElement("img");
            img.SetAttribute("src", UrlEscapePath(copy));
            img.SetAttribute("border", "0");
            img.SetAttribute("name", "CorrectMyPath");
        }
    }
    f.Text("Dimension", LongText(d.PixelsX) + "*" + LongText(d.PixelsY) + " pixels");
}

void FillFolderPage(Filler& f, const modHTML::FolderData& d, bool site) {
    f.Text("Foldername", d.Name);
    f.Text("Foldername1", d.Name);
    f.Text("FolderSize", d.Size);
    f.Description("ShortDescription", d.ShortDescription);
    f.FullDescription(d.FullDescription);
    if (site) f.Text("LastScanned", d.LastScanned);
    f.EditLink("SDPageID", "SDPAGEID", d.PKID);
    f.EditLink("FDPageID", "FDPAGEID", d.PKID);
    // The help pane of these pages sends the user to this label.
    f.EditLabel("FDLabel", "FDPAGEID", d.PKID);
}

void FillProcedurePage(Filler& f, const modHTML::ProcedureData& d) {
    f.Text("ProcedureName", d.Name);
    f.Text("ProcedureName1", d.Name);
    f.Text("Proceduretype", d.Type);
    f.Description("ShortDescription", d.ShortDescription);
    f.FullDescription(d.FullDescription);
    f.EditLink("SDProcID", "SDPROCID", d.PKID);
    f.EditLink("FDProcID", "FDPROCID", d.PKID);
    const auto parameters = Shown(f, d.Parameters, sitetree::RowKind::Parameters);
    // The parameters the page lists, and no other.
    f.Html("ProcedureSyntax", modHTML::BuildProcedureSyntax(d.Name, parameters));
    f.ListBlock("tblProcedureParamsHeader", "NoOfParameters", "tblProcedureParams", long(parameters.size()),
                3, [&](html::Element row, long i) {
                    const auto& p = parameters[std::size_t(i - 1)];
                    Filler::Cell(row, "Top", nullptr).AppendElement("i").AppendText(p->Parametername());
                    html::Element description = Filler::Cell(row, nullptr, nullptr);
                    f.ListedDescription(description, p->Description(), "FileProcedureParams", p->PKID(),
                                        "Description");
                    if (f.Doc()) {
                        description.SetAttribute("colspan", "2");
                    } else {
                        Filler::AppendEditLink(Filler::Cell(row, "Top", "1%"),
                                               "PARAMID" + LongText(p->PKID()));
                    }
                });
}

void FillRedirectPage(Filler& f, const modHTML::RedirectData& d) {
    f.Text("RedirTo", d.RelationalURL);
    f.Text("RedirTo1", d.RelationalURL);
    f.Text("RedirSyntax", WithParams(d.RelationalURL, d.Params));
    f.Description("ShortDescription", d.ShortDescription);
    f.FullDescription(d.FullDescription);
    f.EditLink("SDRedirID", "SDREDIRID", d.PKID);
    f.EditLink("FDRedirID", "FDREDIRID", d.PKID);
}

void FillFormPage(Filler& f, const modHTML::PostData& d) {
    f.Text("Formname", d.FormName);
    f.Text("Formname1", d.FormName);
    f.Text("FormID", d.FormID);
    f.Text("FormMethod", d.FormMethod);
    f.Text("Syntax", WithParams(d.RelationalURL, d.Params));
    f.Description("ShortDescription", d.ShortDescription);
    f.FullDescription(d.FullDescription);
    f.EditLink("SDFORMID", "SDFORMID", d.PKID);
    f.EditLink("FDFORMID", "FDFORMID", d.PKID);
}

void FillLinkPage(Filler& f, const modHTML::HrefData& d) {
    f.Text("Linkname", d.HREF);
    f.Text("Linkname1", d.HREF);
    f.Text("LinksTo", d.Type == 0 ? "URL" : "Javascript Function");
    f.Description("ShortDescription", d.ShortDescription);
    f.Text("Syntax", WithParams(d.HREF, d.Params));
    f.FullDescription(d.FullDescription);
    f.EditLink("SDHREFID", "SDHREFID", d.PKID);
    f.EditLink("FDHREFID", "FDHREFID", d.PKID);
}

void FillDatabasePage(Filler& f, const modHTML::DatabaseFileData& d) {
    f.Text("Filename", d.FileName);
    f.Text("Filename1", d.FileName);
    f.Text("FileSize", d.FileSize);
    f.Description("ShortDescription", d.ShortDescription);
    f.FullDescription(d.FullDescription);
    f.EditLink("SDPAGEID", "SDPAGEID", d.PKID);
    f.EditLink("FDPAGEID", "FDPAGEID", d.PKID);
    const auto tables = Shown(f, d.Tables, sitetree::RowKind::Tables);
    f.ListBlock("tblTablesHeader", "NoOfTables", "tblTables", long(tables.size()), 3,
                [&](html::Element row, long i) {
                    const auto& t = tables[std::size_t(i - 1)];
                    f.ItemRow(
                        row,
                        [&](html::Element cell) {
                            f.Link(cell, "TABLEID" + LongText(t->PKID()),
                                   UrlEscapePath(TablePageName(t->PKID(), t->TableName())), t->TableName());
                        },
                        t->ShortDescription(), "Databasetables", t->PKID());
                });
}

void FillTablePage(Filler& f, const modHTML::TableData& d) {
    f.Text("Tablename", d.Name);
    f.Text("Tablename1", d.Name);
    f.Description("ShortDescription", d.ShortDescription);
    f.FullDescription(d.FullDescription);
    f.EditLink("SDTABLEID", "SDTABLEID", d.PKID);
    f.EditLink("FDTABLEID", "FDTABLEID", d.PKID);
    const auto fields = Shown(f, d.Fields, sitetree::RowKind::Fields);
    f.ListBlock(
        "tblFieldsHeader", "NoOfFields", "tblFields", long(fields.size()), 4, [&](html::Element row, long i) {
            const auto& fl = fields[std::size_t(i - 1)];
            f.Link(Filler::Cell(row, "Top", "25%"), "FIELDID" + LongText(fl->PKID()),
                   UrlEscapePath(FieldPageName(fl->PKID(), fl->FieldName())), fl->FieldName());
            Filler::Cell(row, "Top", "20%").AppendText(FieldTypeText(fl->FieldType(), fl->FieldSize()));
            f.ListedDescription(Filler::Cell(row, nullptr, "53%"), fl->ShortDescription(), "DatabaseFields",
                                fl->PKID(), "ShortDescription");
            Filler::Cell(row, "Top", "1%");
        });
}

void FillFieldPage(Filler& f, const modHTML::FieldData& d) {
    f.Text("Fieldname", d.Name);
    f.Text("Fieldname1", d.Name);
    f.Text("Fieldtype", FieldTypeText(d.Type, d.Size));
    f.Description("ShortDescription", d.ShortDescription);
    f.FullDescription(d.FullDescription);
    f.EditLink("SDFIELDID", "SDFIELDID", d.PKID);
    f.EditLink("FDFIELDID", "FDFIELDID", d.PKID);
}

// ---- Dispatch --------------------------------------------------------------

// The help pane of each kind of page.
struct PageKind {
    const char* helpText;
    const char* picture;
    const char* templ;
    const char* procedure;  // the page procedure errors are reported under
};

const PageKind kSite{
    "Here you can see the description of the Website. If you wish to alter the description you can click on "
    "the label: 'Description'.",
    "SITE", "filetypesite.htm", "SetupFileOrFolder"};
const PageKind kFolder{
    "Here you can see the description of the Folder. If you wish to alter the description you can click on "
    "the label: 'Description'.",
    "FOLDER", "filetypefolder.htm", "SetupFileOrFolder"};
const PageKind kExcluded{
    "This filetype is excluded from the documentation project. If you wish to alter the description of this "
    "excluded file, you can click on the label: '(Edit)'.",
    "ASP", "filetype1.htm", "SetupFileOrFolder"};
const PageKind kUnknown{
    "This is a filetype that is not known by Quillmark. If you wish to alter the description of this unknown "
    "file, you can click on the label: '(Edit)'.",
    "ASP", "filetype1.htm", "SetupFileOrFolder"};
const PageKind kServerPage{
    "Here you can see the description of this file. If you wish to alter the description you can click on "
    "the label: '(Edit)'.",
    "INFO", "filetype1.htm", "SetupFileOrFolder"};
const PageKind kHtmlPage{kServerPage.helpText, "HTML", "filetype2.htm", "SetupFileOrFolder"};
const PageKind kImage{
    "Here you can see the description of this image. If you wish to alter the description you can click on "
    "the label: '(Edit)'.",
    "IMAGE", "filetype3.htm", "SetupFileOrFolder"};
const PageKind kDatabase{
    "Here you can see the description of this database. If you wish to alter the description you can click "
    "on the label: '(Edit)'.",
    "MDB", "filemdb.htm", "SetupFileOrFolder"};
const PageKind kProcedure{
    "Here you can see a description of your procedure. If you wish to alter the description of this "
    "procedure, you can click on the label: '(Edit)'.",
    "FUNCTION", "fileprocedure.htm", "SetupProcedure"};
const PageKind kRedirect{
    "Here you can see a description of this redirect. If you wish to alter the description of this redirect, "
    "you can click on the label: '(Edit)'.",
    "REDIRECT", "fileredirect.htm", "SetupRedirects"};
const PageKind kForm{
    "Here you can see a description of the form. If you wish to alter the description of this form, you can "
    "click on the label: '(Edit)'.",
    "FORM", "fileform.htm", "SetupPosts"};
const PageKind kLink{
    "Here you can see a description of this link. If you wish to alter the description of this link, you can "
    "click on the label: '(Edit)'.",
    "LINK", "filehref.htm", "SetupHREFs"};
const PageKind kTable{
    "Here you can see a description of this table. If you wish to alter the description of this table, you "
    "can click on the label: '(Edit)'.",
    "TABLE", "filetable.htm", "SetupTables"};
const PageKind kField{
    "Here you can see a description of this field. If you wish to alter the description of this field, you "
    "can click on the label: '(Edit)'.",
    "FIELD", "filefields.htm", "SetupFields"};

// Rows of a page's lists that could not be read.
template <class C>
void NotRead(std::vector<RowRef>& out, const char* table, const std::shared_ptr<C>& c) {
    if (!c) return;
    for (const std::int64_t key : c->NotReadKeys()) out.push_back({table, key});
    if (c->RestNotRead()) out.push_back({table, std::nullopt});
}
std::vector<RowRef> RowsNotRead(const modHTML::FileData& d) {
    std::vector<RowRef> out;
    modHTML::ForEachList(d, [&out](const char* table, const auto& list) { NotRead(out, table, list); });
    return out;
}
std::vector<RowRef> RowsNotRead(const modHTML::DatabaseFileData& d) {
    std::vector<RowRef> out;
    NotRead(out, "Databasetables", d.Tables);
    return out;
}
std::vector<RowRef> RowsNotRead(const modHTML::ProcedureData& d) {
    std::vector<RowRef> out;
    NotRead(out, "FileProcedureParams", d.Parameters);
    return out;
}
std::vector<RowRef> RowsNotRead(const modHTML::TableData& d) {
    std::vector<RowRef> out;
    NotRead(out, "DatabaseFields", d.Fields);
    return out;
}
template <class Data>
std::vector<RowRef> RowsNotRead(const Data&) {
    return {};
}

// Whether a row exists: tells a missing row from a failed read.
bool RowExists(db::Connection& cn, const char* table, long key) {
    try {
        return !cn.OpenRecordset(std::string("SELECT [PKID] FROM [") + table + "] WHERE ([PKID]=?)", {key})
                    .EOF_();
    } catch (const std::exception&) {
        return true;  // the read failed: not a missing row
    }
}

template <class Data, class Read, class Fill>
RenderResult RenderElement(db::Connection& cn, long key, const RenderContext& ctx, const PageKind& kind,
                           const char* table, Read read, Fill fill) {
    RenderResult r;
    r.sHelpText = kind.helpText;
    r.sHelpPicture = kind.picture;
    r.sTemplate = kind.templ;
    Data d;
    if (!read(d)) {
        r.status = RowExists(cn, table, key) ? RenderStatus::Failed : RenderStatus::NotFound;
        return r;
    }
    std::unique_ptr<html::Document> doc = LoadTemplate(ctx, kind.templ);
    if (!doc) {
        modMain::LogError("frmMain", kind.procedure, zv::err::kFileNotFound,
                          "File not found: the page template '" + TemplatesDir(ctx) + kind.templ + "'");
        return r;
    }
    Filler f(std::move(doc), ctx, &cn, std::string(table) + " " + LongText(key));
    f.SetSiteRoot([&cn, &ctx, table, key] {
        long site = ctx.lSiteID;
        try {
            if (site == 0) {
                db::Recordset rs = cn.OpenRecordset(
                    std::string("SELECT [SiteID] FROM [") + table + "] WHERE ([PKID]=?)", {key});
                if (!rs.EOF_()) site = static_cast<long>(rs["SiteID"].LongOrZero());
            }
        } catch (const std::exception& e) {
            modMain::LogErrorOnly("frmMain", "DocumentComplete", zv::err::kPathFileAccessError, e.what());
        }
        return store::ResolvedFolder(modGenerel::GetSiteRootPath(cn, site));
    });
    fill(f, d);
    r.sHtml = f.Finish();
    r.attachments = f.TakeAttachments();
    r.nMissingPictures = f.MissingPictures();
    r.rowsNotRead = RowsNotRead(d);
    r.status = RenderStatus::Ok;
    // The page view tells what its page lacks; the website counts it.
    if (ctx.mode == Mode::Normal && !r.rowsNotRead.empty()) {
        const std::size_t n = r.rowsNotRead.size();
        zv::ShowMessage(
            (n == 1
                 ? std::string("1 row of this page could not be read from the project file and is")
                 : std::to_string(n) + " rows of this page could not be read from the project file and are") +
                " not shown; " + modMain::SendToErrorLog("", " tells why") + ".",
            zv::MsgIcon::Exclamation);
    }
    return r;
}

// One element kind's page as a plain function, for the table of node kinds.
constexpr char kProcTable[] = "FileProcedures";
constexpr char kRedirTable[] = "FileRedirects";
constexpr char kPostTable[] = "FilePosts";
constexpr char kHrefTable[] = "FileHRefs";
constexpr char kTableTable[] = "Databasetables";
constexpr char kFieldTable[] = "DatabaseFields";

template <class Data, bool (*Read)(db::Connection&, long, Data&), void (*Fill)(Filler&, const Data&),
          const PageKind& Kind, const char* Table>
RenderResult Page(db::Connection& cn, long key, const RenderContext& ctx) {
    return RenderElement<Data>(
        cn, key, ctx, Kind, Table, [&](Data& d) { return Read(cn, key, d); }, Fill);
}

RenderResult RenderFileOrFolder(db::Connection& cn, long nodeKey, const RenderContext& ctx) {
    RenderResult r;
    const PageKind* kind = nullptr;
    store::SiteRoot root;
    long site = ctx.lSiteID;
    long key = nodeKey;
    try {
        // The root is known by the key the rows of its folder name; its row
        // may have lost that key. A run knows it once for all its pages (in
        // a damaged project it is found by reading the whole scan).
        if (site != 0) {
            root = ctx.pRows ? ctx.pRows->Files().Root() : store::FindSiteRoot(cn, site);
            if (root.Found() && key == root.key) key = long(root.row);
        }
        db::Recordset rs = cn.OpenRecordset(
            "SELECT [PKID], [IsFolder], [ParentID], [AnalyzeAsType], [SiteID] FROM [FileStructure] WHERE "
            "([PKID]=?)",
            {key});
        if (rs.EOF_()) {
            r.status = RenderStatus::NotFound;
            return r;
        }
        if (site == 0) {
            site = static_cast<long>(rs["SiteID"].LongOrZero());
            root = store::FindSiteRoot(cn, site);
        }
        // The scan's root is its site's page whatever its row's flag says.
        if (root.Found() && root.row == key) {
            kind = &kSite;
        } else if (rs["IsFolder"].LongOrZero() != 0) {
            kind = &kFolder;
        } else {
            // The file's own type, as every output reads it: the page shows
            // what the row holds.
            switch (sitetree::FileTypeOf(rs["AnalyzeAsType"])) {
                case -1:
                    kind = &kExcluded;
                    break;
                case 1:
                    kind = &kServerPage;
                    break;
                case 2:
                    kind = &kHtmlPage;
                    break;
                case 3:
                    kind = &kImage;
                    break;
                case 4:
                    kind = &kDatabase;
                    break;
                default:
                    kind = &kUnknown;
                    break;
            }
        }
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "SetupFileOrFolder", e);
        return r;
    }
    if (kind == &kSite || kind == &kFolder) {
        const bool isSite = kind == &kSite;
        return RenderElement<modHTML::FolderData>(
            cn, key, ctx, *kind, "FileStructure",
            [&](modHTML::FolderData& d) { return modHTML::ReadFolderPage(cn, key, site, d, &root); },
            [&](Filler& f, const modHTML::FolderData& d) { FillFolderPage(f, d, isSite); });
    }
    if (kind == &kImage)
        return RenderElement<modHTML::ImageData>(
            cn, key, ctx, *kind, "FileStructure",
            [&](modHTML::ImageData& d) { return modHTML::ReadImagePage(cn, key, d); }, FillImagePage);
    if (kind == &kDatabase)
        return RenderElement<modHTML::DatabaseFileData>(
            cn, key, ctx, *kind, "FileStructure",
            [&](modHTML::DatabaseFileData& d) { return modHTML::ReadDatabaseFilePage(cn, key, d); },
            FillDatabasePage);
    return RenderElement<modHTML::FileData>(
        cn, key, ctx, *kind, "FileStructure",
        [&](modHTML::FileData& d) { return modHTML::ReadFilePage(cn, key, d); }, FillFilePage);
}

}  // namespace

std::string ActionHref(std::string_view sActionId) {
    return std::string(kActionScheme) + ":" + std::string(sActionId);
}

std::string ActionIdOf(std::string_view sHref) {
    const std::string prefix = std::string(kActionScheme) + ":";
    if (sHref.size() < prefix.size()) return {};
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(sHref[i])) != prefix[i]) return {};
    return std::string(sHref.substr(prefix.size()));
}

std::string RootRelationForLevel(long lFolderLevel) {
    // No path holds more levels than this; a larger stored level is no tree's.
    constexpr long kDeepest = 2048;
    std::string s;
    for (long i = 2; i <= std::min(lFolderLevel, kDeepest); ++i) s += "../";
    return s + "zvQMRes";
}

RenderResult RenderNode(db::Connection& cn, const std::string& sNodeKey, const RenderContext& ctx) {
    using Render = RenderResult (*)(db::Connection&, long, const RenderContext&);
    // The kinds of tree node, by the prefix of their key.
    static const std::pair<const char*, Render> kRoutes[] = {
        {"SITEID", RenderFileOrFolder},
        {"PROCID",
         Page<modHTML::ProcedureData, modHTML::ReadProcedure, FillProcedurePage, kProcedure, kProcTable>},
        {"PARAMID",
         Page<modHTML::ProcedureData, modHTML::ReadProcedure, FillProcedurePage, kProcedure, kProcTable>},
        {"REDIRID",
         Page<modHTML::RedirectData, modHTML::ReadRedirect, FillRedirectPage, kRedirect, kRedirTable>},
        {"POSTID", Page<modHTML::PostData, modHTML::ReadPost, FillFormPage, kForm, kPostTable>},
        {"HREFID", Page<modHTML::HrefData, modHTML::ReadHREF, FillLinkPage, kLink, kHrefTable>},
        {"TABLEID", Page<modHTML::TableData, modHTML::ReadTable, FillTablePage, kTable, kTableTable>},
        {"FIELDID", Page<modHTML::FieldData, modHTML::ReadField, FillFieldPage, kField, kFieldTable>},
    };
    RenderResult notFound;
    notFound.status = RenderStatus::NotFound;
    for (const auto& [prefix, render] : kRoutes) {
        const std::string_view p = prefix;
        if (sNodeKey.compare(0, p.size(), p) != 0) continue;
        // A parameter shows its procedure's page: the key after the "-".
        size_t from = p.size();
        if (p == "PARAMID") {
            from = sNodeKey.find('-');
            if (from == std::string::npos) return notFound;
            ++from;
        }
        long key = 0;
        if (!ParseRowKey(std::string_view(sNodeKey).substr(from), key)) return notFound;
        return render(cn, key, ctx);
    }
    return notFound;
}

RenderResult RenderNoProject(const RenderContext& ctx) {
    RenderResult r;
    r.sTemplate = "filenosite.htm";
    std::unique_ptr<html::Document> doc = LoadTemplate(ctx, r.sTemplate);
    if (!doc) {
        modMain::LogError("frmMain", "DocumentComplete", zv::err::kFileNotFound,
                          "File not found: the page template '" + TemplatesDir(ctx) + r.sTemplate + "'");
        return r;
    }
    Filler f(std::move(doc), ctx);
    auto action = [&](const char* id, const char* text) {
        if (html::Element e = f.Need(id)) {
            e.SetText("");
            html::Element a = e.AppendElement("a");
            a.SetAttribute("href", ActionHref(id));
            a.AppendText(text);
        }
    };
    action("NOSITEIDCP", "Create New Project");
    action("NOSITEIDOP", "Open Existing Project");
    r.sHtml = f.Finish();
    r.status = RenderStatus::Ok;
    return r;
}

DescriptionHtml RenderDescription(const std::string& sMarkup, const std::string& sWhat,
                                  const RenderContext& ctx) {
    DescriptionHtml r;
    std::unique_ptr<html::Document> doc =
        html::Document::Parse("<html><body><div id=\"Description\"></div></body></html>");
    if (!doc) return r;
    Filler f(std::move(doc), ctx, nullptr, sWhat);
    html::Element e = f.Need("Description");
    f.SetDescription(e, sMarkup, sWhat, "Description");
    r.sHtml = e.InnerHtml();
    r.nMissingPictures = f.MissingPictures();
    return r;
}

}  // namespace pages
