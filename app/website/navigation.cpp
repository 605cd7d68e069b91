// The navigation of the generated site: the frame layout ("default.htm"),
// its header band, the start page of a site without root, the tree page,
// and one folder page per folder that the tree loads when the folder is
// expanded. The tree needs no access from one frame's document to another's
// (which browsers refuse between files): a folder's lines come as a small
// script file the tree page loads itself, and every name opens its page
// through a plain link into the content frame.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/pages/pagenames.h"
#include "app/pages/render.h"
#include "app/store/elements/documentedrows.h"
#include "app/store/elements/elementcounts.h"
#include "app/store/elements/folderdepth.h"
#include "app/store/elements/rowwalk.h"
#include "app/store/modGenerel.h"
#include "app/store/projectfile/schema.h"
#include "app/website/htmltext.h"
#include "app/website/runstate.h"
#include "app/website/sitefiles.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace website {

namespace {

constexpr const char* kHead = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
constexpr const char* kStyle =
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"zvQMRes/stylesheet.css\">\n";
// The header band of the navigation and start pages: white on the grey band.
constexpr const char* kBandStyle =
    " style=\"color: #ffffff; font-weight: bold; font-size: 14px; padding: 0 8px; white-space: nowrap\"";
constexpr const char* kSpace16 =
    "<img src=\"zvQMRes/space.gif\" align=\"absmiddle\" border=0 width=16 height=16>";
constexpr const char* kVLine =
    "<img src=\"zvQMRes/vline.gif\" align=\"absmiddle\" border=0 width=16 height=16>";
constexpr const char* kLoading = "&nbsp;&nbsp;Loading...<br>";

// The tree page's script: expanding and collapsing, loading a folder's
// lines, and the highlight of the name last opened.
constexpr const char* kTreeScript = R"(<style type="text/css">
table { font-size: inherit; }
img { vertical-align: middle; }
</style>
<script type="text/javascript">
var zvSel = null;
function zvEl(id) { return id ? document.getElementById(id) : null; }
function zvLoad(div, src) {
  var s = document.createElement("script");
  s.src = src;
  s.onload = function () { s.parentNode.removeChild(s); };
  s.onerror = function () {
    s.parentNode.removeChild(s);
    if (div.style.display == "") div.innerHTML = "&nbsp;&nbsp;(not available)<br>";
  };
  document.getElementsByTagName("head")[0].appendChild(s);
}
function zvToggle(a) {
  if (!a) return;
  var div = zvEl(a.getAttribute("data-div")), tn = zvEl(a.getAttribute("data-tn"));
  var img = zvEl(a.getAttribute("data-img")), type = a.getAttribute("data-type");
  var last = a.getAttribute("data-last") == "1";
  if (!div) return;
  if (div.style.display == "") {
    div.style.display = "none";
    if (tn) tn.src = last ? "zvQMRes/pluslast.gif" : "zvQMRes/plus.gif";
    if (type == "0" && img) img.src = "zvQMRes/closedfolder.gif";
    if (type != "2") div.innerHTML = "&nbsp;&nbsp;Loading...<br>";
  } else {
    div.style.display = "";
    if (tn) tn.src = last ? "zvQMRes/minuslast.gif" : "zvQMRes/minus.gif";
    if (type == "0" && img) img.src = "zvQMRes/folder.gif";
    if (type != "2") zvLoad(div, a.getAttribute("data-src"));
  }
}
function zvFill(id, html) {
  var div = zvEl(id);
  if (div && div.style.display == "") div.innerHTML = html;
}
function zvPick(a) {
  var span = a.getElementsByTagName("span")[0];
  if (zvSel) { zvSel.style.background = "#ffffff"; zvSel.style.color = "#0000ff"; }
  if (span) { span.style.background = "navy"; span.style.color = "#ffffff"; zvSel = span; }
}
document.addEventListener("click", function (e) {
  var a = e.target;
  while (a && a.nodeName != "A") a = a.parentNode;
  if (!a) return;
  if (a.className == "zvx") { e.preventDefault(); zvToggle(a); }
  else if (a.target == "HelpContent") zvPick(a);
});
</script>
)";

std::string Href(const std::string& relFolder, const std::string& page) {
    return HtmlAttr(pages::RelativePageHref("", relFolder, page));
}

// The toggle link of a line: which division, connector and picture it
// changes, its kind (0 folder, 1 root, 2 lines written inline), whether the
// node is the last of its siblings, and the folder's script file.
std::string Toggle(const std::string& div, const std::string& tn, const std::string& img, int type, bool last,
                   const std::string& src, const std::string& id = {}) {
    std::string s = "<a href=\"#\" class=\"zvx\"";
    if (!id.empty()) s += " id=\"" + id + "\"";
    s += " data-div=\"" + div + "\" data-tn=\"" + tn + "\"";
    if (!img.empty()) s += " data-img=\"" + img + "\"";
    s += " data-type=\"" + std::to_string(type) + "\" data-last=\"" + (last ? "1" : "0") + "\"";
    if (!src.empty()) s += " data-src=\"" + src + "\"";
    return s + ">";
}

// A name that opens its page in the content frame.
std::string PageLink(const std::string& href, const std::string& picture, const std::string& imgId,
                     const std::string& spanId, const std::string& name) {
    std::string s = "<a href=\"" + href + "\" target=\"HelpContent\"><img src=\"zvQMRes/" + picture +
                    "\" align=\"absmiddle\" border=0";
    if (!imgId.empty()) s += " id=\"" + imgId + "\"";
    return s + ">&nbsp;<span id=\"" + spanId + "\">" + HtmlText(name) + "</span></a>";
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool IsEngineTable(const std::string& name) {
    return name.size() > 4 && Lower(name.substr(0, 4)) == "msys";
}

struct Item {
    long key = 0;
    std::string name;
    std::string extra;
};
using ItemMap = std::unordered_map<long, std::vector<Item>>;

// What a folder's lines could not read: rows on a damaged page of the
// project file, each left out of the lines.
struct NotRead {
    std::vector<pages::RowRef> rows;
    std::string why;
    long number = 0;
};

// The elements of one kind of every file of one folder, by file key, in key
// order: those the run documents (the rest have no page). `sql` gives them
// in key order, `keys` their keys beyond one from an index (the third
// parameter); a row on a damaged page is left out and noted.
ItemMap LoadItems(db::Connection& cn, const sitetree::DocumentedRows& documented, sitetree::RowKind kind,
                  long lSiteID, long lFolderID, const std::string& sql, const std::string& keys,
                  NotRead& notRead) {
    ItemMap out;
    const store::RowWalk::Queries queries{sql, keys, "SELECT * FROM (" + sql + ") WHERE ([PKID]=?)"};
    store::RowWalk rows(cn, queries, {lSiteID, lFolderID});
    while (rows.Next()) {
        const db::Recordset& rs = rows.Row();
        const long key = long(rs["PKID"].LongOrZero());
        if (documented.Documented(kind, key))
            out[long(rs["Owner"].LongOrZero())].push_back(
                {key, rs["Name"].TextOrEmpty(), rs["Extra"].TextOrEmpty()});
    }
    if (rows.NotRead() > 0 && notRead.rows.empty()) {
        notRead.why = rows.Why();
        notRead.number = rows.Number();
    }
    for (const std::int64_t key : rows.NotReadKeys()) notRead.rows.push_back({sitetree::TableOf(kind), key});
    if (rows.RestNotRead()) notRead.rows.push_back({sitetree::TableOf(kind), std::nullopt});
    return out;
}

const std::vector<Item>& ItemsOf(const ItemMap& m, long key) {
    static const std::vector<Item> none;
    auto it = m.find(key);
    return it == m.end() ? none : it->second;
}

struct FolderElements {
    ItemMap procs, redirs, links, forms, tables, fields;
    NotRead notRead;
};

FolderElements LoadFolderElements(db::Connection& cn, const sitetree::DocumentedRows& rows, long lSiteID,
                                  long lFolderID) {
    FolderElements fe;
    // From the folder's files to their elements, each through its key's
    // index, never over a whole element table. The files' keys from the index
    // on their parent's key alone, no page of the table read: a damaged page
    // there costs these lines nothing (an element of a row of another scan
    // is no documented one). The indexes are named, so that where a page of
    // one of them is the one damaged the walk reads around them
    // (store::RowWalk::WithoutIndexes).
    const std::string files =
        "(SELECT [PKID] FROM [FileStructure]" + store::IndexedBy("FileStructure") + " WHERE ([ParentID]=?2))";
    const std::string of = " WHERE (e.[tblFileStructureID] IN " + files + ")";
    auto load = [&](sitetree::RowKind kind, const char* name, const char* extra) {
        const char* table = sitetree::TableOf(kind);
        return LoadItems(cn, rows, kind, lSiteID, lFolderID,
                         std::string("SELECT e.[tblFileStructureID] AS [Owner], e.[PKID], e.[") + name +
                             "] AS [Name], " + extra + " AS [Extra] FROM [" + table + "] AS e" + of +
                             " AND (e.[AnalyzeContainerFileAs]<>-1) ORDER BY e.[PKID]",
                         std::string("SELECT e.[PKID] FROM [") + table + "] AS e" + store::IndexedBy(table) + of +
                             " AND (e.[PKID]>?) ORDER BY e.[PKID]",
                         fe.notRead);
    };
    fe.procs = load(sitetree::RowKind::Procedures, "ProcedureName", "e.[ProcedureType]");
    fe.redirs = load(sitetree::RowKind::Redirects, "RelationalURL", "''");
    fe.links = load(sitetree::RowKind::Links, "HRef", "''");
    fe.forms = load(sitetree::RowKind::Forms, "FormName", "''");
    fe.tables = load(sitetree::RowKind::Tables, "TableName", "''");
    for (auto& [owner, list] : fe.tables) {
        std::vector<Item> kept;
        for (Item& t : list)
            if (!IsEngineTable(t.name)) kept.push_back(std::move(t));
        list = std::move(kept);
    }
    const std::string ofTables =
        " WHERE (d.[tblDatabaseTablesID] IN (SELECT e.[PKID] FROM [Databasetables] AS e" +
        store::IndexedBy("Databasetables") + " WHERE e.[tblFileStructureID] IN " + files + "))";
    fe.fields = LoadItems(
        cn, rows, sitetree::RowKind::Fields, lSiteID, lFolderID,
        "SELECT d.[tblDatabaseTablesID] AS [Owner], d.[PKID], d.[FieldName] AS [Name], "
        "'' AS [Extra] FROM [DatabaseFields] AS d" +
            ofTables + " AND (d.[AnalyzeContainerFileAs]<>-1) ORDER BY d.[PKID]",
        "SELECT d.[PKID] FROM [DatabaseFields] AS d" + store::IndexedBy("DatabaseFields") + ofTables +
            " AND (d.[PKID]>?) ORDER BY d.[PKID]",
        fe.notRead);
    return fe;
}

// One row below a file.
std::string SubRow(const std::string& indent, bool last, const std::string& href, const std::string& picture,
                   const std::string& spanId, const std::string& text) {
    return "<tr><td nowrap>" + indent + "<img src=\"zvQMRes/" + (last ? "end.gif" : "noplusminus.gif") +
           "\" align=\"absmiddle\" border=0>" + PageLink(href, picture, {}, spanId, text) + "</td></tr>\n";
}

// A folder's lines name its indent and its output folder once, however many
// lines it has: each line stands for them by these marks, which the folder's
// script replaces. No name can hold one: names are written HTML-escaped.
constexpr const char* kIndentMark = "<zvP>";
constexpr const char* kFolderMark = "<zvR>";

// The inline lines of one file: its procedures, redirects, links, forms and
// tables (with their fields), each linking to its page in the folder marked
// by kFolderMark. Empty when the file has none.
std::string FileSubItems(const FolderElements& fe, long fileKey, const std::string& indent) {
    const auto& procs = ItemsOf(fe.procs, fileKey);
    const auto& redirs = ItemsOf(fe.redirs, fileKey);
    const auto& links = ItemsOf(fe.links, fileKey);
    const auto& forms = ItemsOf(fe.forms, fileKey);
    const auto& tables = ItemsOf(fe.tables, fileKey);
    const size_t total = procs.size() + redirs.size() + links.size() + forms.size() + tables.size();
    if (total == 0) return {};
    std::string out = "<table cellpadding=0 cellspacing=0>\n";
    size_t n = 0;
    for (const Item& p : procs) {
        const std::string key = std::to_string(p.key);
        out += SubRow(indent, ++n == total, kFolderMark + Href("", pages::ProcedurePageName(p.key, p.name)),
                      p.extra == "Function" ? "function.gif" : "sub.gif", "Proc" + key, p.name);
    }
    for (const Item& r : redirs)
        out += SubRow(indent, ++n == total, kFolderMark + Href("", pages::RedirectPageName(r.key)),
                      "redirect.gif", "Redir" + std::to_string(r.key), "Redirects to: " + r.name);
    for (const Item& l : links)
        out += SubRow(indent, ++n == total, kFolderMark + Href("", pages::LinkPageName(l.key)), "links.gif",
                      "Link" + std::to_string(l.key), "Link: " + l.name);
    for (const Item& f : forms)
        out += SubRow(indent, ++n == total, kFolderMark + Href("", pages::FormPageName(f.key)), "form.gif",
                      "Form" + std::to_string(f.key), "Form: " + f.name);
    for (const Item& t : tables) {
        const bool last = ++n == total;
        const std::string key = std::to_string(t.key);
        const std::string href = kFolderMark + Href("", pages::TablePageName(t.key, t.name));
        const auto& fields = ItemsOf(fe.fields, t.key);
        if (fields.empty()) {
            out += SubRow(indent, last, href, "tables.gif", "Table" + key, t.name);
            continue;
        }
        out += "<tr><td nowrap>" + indent + Toggle("dividTable" + key, "tntbl" + key, {}, 2, last, {}) +
               "<img src=\"zvQMRes/" + (last ? "pluslast.gif" : "plus.gif") +
               "\" align=\"absmiddle\" border=0 id=\"tntbl" + key + "\"></a>" +
               PageLink(href, "tables.gif", {}, "Table" + key, t.name) + "</td></tr>\n";
        out += "<tr><td><div id=\"dividTable" + key +
               "\" style=\"display: none\"><table cellpadding=0 cellspacing=0>\n";
        const std::string fieldIndent = indent + (last ? kSpace16 : kVLine);
        for (size_t i = 0; i < fields.size(); ++i)
            out += SubRow(fieldIndent, i + 1 == fields.size(),
                          kFolderMark + Href("", pages::FieldPageName(fields[i].key, fields[i].name)),
                          "field.gif", "Field" + std::to_string(fields[i].key), fields[i].name);
        out += "</table></div></td></tr>\n";
    }
    return out + "</table>\n";
}

// A row of a folder's lines.
struct Child {
    long key;
    std::string name, ext, rel;
    bool folder;
};

// A folder's rows one by one, where their one read fails on a damaged page
// of the project file (keys out of order, a row that reads as malformed):
// their keys from the index on the parent's key alone, then each row by its
// key, in the order of the lines (folders first, by name). A row that cannot
// be read so is left out of the lines and counted once, as the run counts
// every row it could not read.
std::vector<Child> ChildrenRowByRow(RunState& run, long folderKey, const std::exception& failed) {
    std::vector<std::pair<long long, Child>> rows;  // the folder flag as read, and the row
    std::vector<std::int64_t> keys;
    // From the index; where a page of the index is the one damaged, from
    // the scan's own rows.
    const struct {
        std::string sql;
        db::Params params;
    } ways[] = {
        {"SELECT [PKID] FROM [FileStructure]" + store::IndexedBy("FileStructure") + " WHERE ([ParentID]=?)",
         {static_cast<long long>(folderKey)}},
        {"SELECT [PKID] FROM [FileStructure] NOT INDEXED WHERE ([PKID]>=?+1) AND ([ParentID]=?)",
         {run.rows->Bounds().After("FileStructure"), static_cast<long long>(folderKey)}},
    };
    for (const auto& way : ways) {
        keys.clear();
        try {
            for (db::Recordset rs = run.cn.OpenRecordset(way.sql, way.params); !rs.EOF_(); rs.MoveNext())
                keys.push_back(rs.Field(0).AsLong());
            break;
        } catch (const std::exception& e) {
            if (&way == &ways[1] || zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
        }
    }
    for (const std::int64_t key : keys) {
        try {
            db::Recordset rs = run.cn.OpenRecordset(
                "SELECT [PKID], [FileName], [FileExt], [IsFolder], [RelationalURL], "
                "(IFNULL([AnalyzeAsType], 0)=-1) AS [Excluded] FROM [FileStructure] WHERE "
                "(([PKID]=?) AND ([SiteID]=?))",
                {static_cast<long long>(key), run.lSiteID});
            // A file of an excluded type has no line, as in the folder's one
            // read; it was read all the same.
            if (!rs.EOF_() && rs["Excluded"].LongOrZero() != 0) continue;
            if (rs.EOF_()) {
                // Its key finds it no more: a row of the scan only where
                // the run placed it.
                if (run.Depths().Of(key) >= 0)
                    run.NotRead("FileStructure", key, zv::ErrorDescription(failed), zv::ErrorNumber(failed));
                continue;
            }
            if (run.Depths().Of(key) < 0) continue;
            rows.push_back({rs["IsFolder"].LongOrZero(),
                            {long(key), rs["FileName"].TextOrEmpty(), rs["FileExt"].TextOrEmpty(),
                             rs["RelationalURL"].TextOrEmpty(), rs["IsFolder"].LongOrZero() != 0}});
        } catch (const std::exception& e) {
            if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
            run.NotRead("FileStructure", key, zv::ErrorDescription(e), zv::ErrorNumber(e));
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.name, a.second.key) < std::tie(b.first, b.second.name, b.second.key);
    });
    std::vector<Child> out;
    out.reserve(rows.size());
    for (auto& r : rows) out.push_back(std::move(r.second));
    return out;
}

struct FolderRow {
    long key = 0;
    long parent = 0;
    std::string name, rel;
};

// Roots first, then each depth in turn (by name within it), the depth taken
// from the chain of parents: a folder's lines then follow its parent's. A
// folder no chain leads to from a root (a missing parent, a loop) comes last.
void SortByDepth(std::vector<FolderRow>& folders) {
    std::unordered_map<long, size_t> indexOf;
    for (size_t i = 0; i < folders.size(); ++i) indexOf.emplace(folders[i].key, i);
    constexpr size_t kUnknown = SIZE_MAX, kNoWay = SIZE_MAX - 1;
    std::vector<size_t> depth(folders.size(), kUnknown);
    for (size_t i = 0; i < folders.size(); ++i) {
        std::vector<size_t> chain;  // up to a folder whose depth is known
        size_t at = i;
        size_t base = 0;
        while (true) {
            if (depth[at] != kUnknown) {
                base = depth[at];
                break;
            }
            if (folders[at].parent == 0) {
                depth[at] = base = 0;
                break;
            }
            const auto up = indexOf.find(folders[at].parent);
            if (up == indexOf.end() || chain.size() > folders.size()) {
                base = kNoWay;
                break;
            }
            chain.push_back(at);
            at = up->second;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (base != kNoWay) ++base;
            depth[*it] = base;
        }
    }
    std::vector<size_t> order(folders.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth[a] < depth[b]; });
    std::vector<FolderRow> sorted;
    sorted.reserve(folders.size());
    for (size_t i : order) sorted.push_back(std::move(folders[i]));
    folders = std::move(sorted);
}

}  // namespace

bool WriteIndexPageForDocumentation(RunState& run, std::string& sStartPage) {
    const char* proc = "WriteIndexPageForDocumentation";
    run.NewStep();
    try {
        std::string site, description;
        {
            db::Recordset rs = run.cn.OpenRecordset(
                "SELECT [SiteIdentifier], [Description] FROM [Sites] WHERE ([PKID]=?)", {run.lSiteID});
            if (!rs.EOF_()) {
                site = rs["SiteIdentifier"].TextOrEmpty();
                description = rs["Description"].TextOrEmpty();
            }
        }
        {
            // As the element pages write a description: its pictures by the
            // site's rule, copied beside this page of the top folder.
            pages::RenderContext ctx;
            ctx.mode = pages::Mode::Documentation;
            ctx.sRootRelation = kResourceFolder;
            ctx.lSiteID = run.lSiteID;
            ctx.sSiteRealRoot = run.sSiteRealRoot;
            ctx.pSitePictures = run.pictures.get();
            ctx.pToldDescriptions = run.toldDescriptions.get();
            ctx.copyBeside = [&run](const std::string& sSource, const std::string& sName, std::string& sWhy) {
                return run.CopyOnce(sName, sSource, sWhy);
            };
            const pages::DescriptionHtml shown =
                pages::RenderDescription(description, "Sites " + std::to_string(run.lSiteID), ctx);
            description = shown.sHtml;
            run.nErrors += static_cast<int>(shown.nMissingPictures);
        }
        const std::string S = HtmlText(site);
        // The scan's root: its pages and folder script lie at the top. It is
        // a folder whatever its row's flag says. 0: no root to show.
        long rootKey = 0;
        std::string rootName;
        if (const store::SiteRoot& root = run.Depths().Root(); root.Found()) {
            db::Recordset rs =
                run.cn.OpenRecordset("SELECT [FileName] FROM [FileStructure] WHERE ([PKID]=?)", {root.row});
            if (!rs.EOF_()) {
                rootKey = long(root.key);
                rootName = rs["FileName"].TextOrEmpty();
            }
        }
        std::string error;
        auto write = [&](const char* name, const std::string& text) {
            if (run.Stopped()) return false;  // a write no later one gets past
            if (!WriteSiteFile(run.sHtmlRoot, name, text, error)) {
                run.PageFailed(proc, error);
                return false;
            }
            return true;
        };

        write("treeheader.htm",
              std::string("<HTML>\n<HEAD>\n") + kHead + "<TITLE>" + S + " - Documentation</TITLE>\n" +
                  kStyle +
                  "</HEAD>\n<BODY topmargin=0 leftmargin=0 rightmargin=0>\n"
                  "<table border=0 width=\"100%\" height=\"100%\" cellpadding=0 cellspacing=0>\n<tr>\n"
                  "<td class=\"PageHeader\" valign=\"middle\" width=\"100%\" bgcolor=\"#808080\"" +
                  kBandStyle + ">" + S + "</td>\n</tr>\n</table>\n</body>\n</HTML>\n");

        const std::string start =
            rootKey == 0 ? std::string("contents.htm") : Href("", pages::SiteEntryPageName(rootKey));
        // Written by the run as its last file (WriteStartPage).
        sStartPage = std::string("<HTML>\n<HEAD>\n") + kHead + "<TITLE>" + S +
                     " - Documentation</TITLE>\n</HEAD>\n"
                     "<frameset cols=\"30%,*\"  frameborder=yes framespacing=2 bordercolor=#c0c0c0>\n"
                     "  <frameset rows=\"31px,*\" frameborder=0 framespacing=0 scrolling=no "
                     "style=\"border-right: 2 inset #ffffff\">\n"
                     "    <frame src=\"treeheader.htm\" id=\"TreeHeader\" name=\"TreeHeader\"  border=0 "
                     "scrolling=no>\n"
                     "    <frame src=\"tree.htm\" id=\"TreeMenu\" name=\"TreeMenu\" border=0>\n"
                     "  </frameset>\n"
                     "  <frame src=\"" +
                     start +
                     "\" id=\"HelpContent\" name=\"HelpContent\" border=0 scrolling=yes>\n"
                     "</frameset>\n</HTML>\n";

        write(
            "contents.htm",
            std::string("<HTML>\n<HEAD>\n") + kHead + std::string(pages::kSitePagePolicy) + "\n<TITLE>" + S +
                " - Documentation</TITLE>\n" + kStyle +
                "</HEAD>\n<BODY topmargin=\"0\" leftmargin=\"0\">\n"
                "<table border=\"0\" width=\"100%\" cellpadding=\"4\" cellspacing=\"0\">\n<tr>\n"
                "<td class=\"PageHeader\" valign=\"middle\" width=\"100%\" bgcolor=\"#808080\"" +
                kBandStyle +
                ">Home</td>\n"
                "</tr>\n</table>\n"
                "<table border=\"0\" cellpadding=\"2\" cellspacing=\"0\">\n<tr valign=\"center\">\n"
                "<td valign=\"middle\" nowrap>&nbsp;&nbsp;&nbsp;&nbsp;<img border=\"0\" "
                "src=\"zvQMRes/search.gif\" width=\"16\" height=\"16\"></td>\n"
                "<td valign=\"middle\" nowrap width=\"55\"><font color=\"#0000FF\">Search</font></td>\n"
                "<td valign=\"middle\" nowrap>&nbsp;&nbsp;&nbsp;&nbsp;<img border=\"0\" "
                "src=\"zvQMRes/index.gif\" width=\"16\" height=\"16\"></td>\n"
                "<td valign=\"middle\" nowrap width=\"55\"><font color=\"#0000FF\">Index</font></td>\n"
                "</tr>\n</table>\n"
                "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">\n<tr>\n"
                "<td height=\"1\" bgcolor=\"silver\"><img border=\"0\" src=\"zvQMRes/space.gif\" width=\"1\" "
                "height=\"1\"></td>\n</tr>\n<tr>\n<td>&nbsp;</td>\n</tr>\n</table>\n"
                "<table border=\"0\" width=\"100%\" cellpadding=\"6\" cellspacing=\"0\">\n<tr>\n"
                "<td width=\"100%\">\n<dl>\n<dt>Description\n<dd>\n<p>" +
                description +
                "</p>\n<dt>&nbsp;\n<p>Elements</p>\n<dd>\n</dl>\n</td>\n</tr>\n</table>\n</body>\n</HTML>\n");

        std::string tree = std::string("<HTML>\n<HEAD>\n") + kHead + "<TITLE>" + S + "</TITLE>\n" + kStyle +
                           kTreeScript +
                           "</HEAD>\n<BODY topmargin=\"0\" leftmargin=\"0\" style=\"margin: 6px 4px\">\n";
        std::string startCall;
        if (rootKey != 0) {
            const std::string n = std::to_string(rootKey);
            tree += "<div style=\"white-space: nowrap\">" +
                    Toggle("divid" + n, "tn" + n, {}, 1, true, Href("", pages::FolderScriptName()),
                           "zvroot" + n) +
                    "<img src=\"zvQMRes/minuslast.gif\" align=\"absmiddle\" id=\"tn" + n +
                    "\" border=0></a>" + "<a href=\"" + Href("", pages::SiteEntryPageName(rootKey)) +
                    "\" target=\"HelpContent\"><img src=\"zvQMRes/site.gif\" align=\"absmiddle\" id=\"img" +
                    n + "\" border=0 height=16 width=16>&nbsp;<span id=\"File" + n + "\">" +
                    HtmlText(rootName) + "</span></a>\n<div id=\"divid" + n + "\" style=\"display: none\">" +
                    kLoading + "</div>\n</div>\n";
            startCall = "zvToggle(document.getElementById(\"zvroot" + n + "\"));";
        }
        tree += "<script type=\"text/javascript\">\n  " + startCall + "\n</script>\n</body>\n</HTML>\n";
        write("tree.htm", tree);
        return true;
    } catch (const std::exception& e) {
        run.StepFailed(proc, e);
        return false;
    }
}

void WriteFolderPages(RunState& run) {
    const char* proc = "WriteFolderPage";
    try {
        BeginPageStep(run, 1, kRowIndex, "WRITEINDEX",
                      "Please wait while index and navigation files are being created.");
        // The root first, a folder whatever its flag says, known by the key
        // the rows of its folder name (its row may have lost it); then
        // every other folder.
        const store::SiteRoot& root = run.Depths().Root();
        std::vector<FolderRow> folders;
        {
            if (root.Found()) {
                db::Recordset rs = run.cn.OpenRecordset(
                    "SELECT [RelationalURL], [FileName] FROM [FileStructure] WHERE ([PKID]=?)", {root.row});
                if (!rs.EOF_())
                    folders.push_back(
                        {long(root.key), 0, rs["FileName"].TextOrEmpty(), rs["RelationalURL"].TextOrEmpty()});
            }
            db::Recordset rs = run.cn.OpenRecordset(
                "SELECT [PKID], [ParentID], [RelationalURL], [FileName] FROM [FileStructure] "
                "WHERE (([PKID]>=?+1) AND ([SiteID]=?) AND ([IsFolder]=-1) AND ([ParentID] IS NOT NULL)) ORDER BY "
                "[FileName], [PKID]",
                {run.rows->Bounds().After("FileStructure"), run.lSiteID});
            for (; !rs.EOF_(); rs.MoveNext()) {
                const long key = long(rs["PKID"].LongOrZero());
                if (root.Found() && (key == root.row || key == root.key)) continue;
                folders.push_back({key, long(store::ParentKey(rs["ParentID"])), rs["FileName"].TextOrEmpty(),
                                   rs["RelationalURL"].TextOrEmpty()});
            }
        }
        SortByDepth(folders);
        // A folder's indent: its parent's, then a line while siblings follow
        // it in its parent's list, else a space.
        std::unordered_map<long, std::string> treePath;
        db::Statement children = run.cn.Prepare(
            "SELECT [PKID], [FileName], [FileExt], [IsFolder], [RelationalURL] FROM [FileStructure] "
            "WHERE (([SiteID]=?) AND ([ParentID]=?) AND (IFNULL([AnalyzeAsType], 0)<>-1)) ORDER BY [IsFolder], "
            "[FileName], [PKID]");
        db::Statement hasChildren = run.cn.Prepare(
            "SELECT [PKID] FROM [FileStructure] WHERE (([SiteID]=?) AND ([ParentID]=?) AND "
            "(IFNULL([AnalyzeAsType], 0)<>-1)) LIMIT 1");
        for (const FolderRow& folder : folders) {
            if (run.Stopped()) break;
            run.progress.SetProgressDescription("Creating files for: " + folder.rel + folder.name);
            store::StepProgress(run.progress);
            run.progress.Yield();
            try {
                // The folder's own output folder: its children's pages and
                // its script lie there.
                // One too deep or out of the tree's reach has no output
                // folder, and no lines: the rows inside it were left out (and
                // counted) with their pages.
                std::string own, error;
                if (!run.folders->FolderOf(folder.key, own, error)) {
                    if (run.folders->Why() == pages::OutputFolders::Unplaced::None)
                        run.PageFailed(proc, folder.rel + folder.name + ": " + error);
                    continue;
                }
                std::string P;
                if (folder.parent == 0) {
                    P = kSpace16;
                } else if (auto it = treePath.find(folder.key); it != treePath.end()) {
                    // Each indent is used once: kept only until then.
                    P = std::move(it->second);
                    treePath.erase(it);
                } else {
                    // Not reached from its parent's lines: as deep as it
                    // lies in the tree.
                    for (size_t i = 0; i <= pages::UpFromFolder(own).size() / 3; ++i) P += kSpace16;
                }
                std::vector<Child> list;
                try {
                    // A row the run left out has no page to link to.
                    db::Recordset rs = children.Query({run.lSiteID, folder.key});
                    for (; !rs.EOF_(); rs.MoveNext())
                        if (run.Depths().Of(rs["PKID"].LongOrZero()) >= 0)
                            list.push_back({long(rs["PKID"].LongOrZero()), rs["FileName"].TextOrEmpty(),
                                            rs["FileExt"].TextOrEmpty(), rs["RelationalURL"].TextOrEmpty(),
                                            rs["IsFolder"].LongOrZero() != 0});
                } catch (const std::exception& e) {
                    if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
                    list = ChildrenRowByRow(run, folder.key, e);
                }
                const FolderElements fe = LoadFolderElements(run.cn, *run.rows, run.lSiteID, folder.key);
                // Lines of elements on a damaged page of the project file:
                // left out, counted and named.
                for (const pages::RowRef& r : fe.notRead.rows)
                    run.NotRead(r.table, r.key, fe.notRead.why, fe.notRead.number);
                std::string lines;
                for (size_t i = 0; i < list.size(); ++i) {
                    const Child& c = list[i];
                    const bool last = i + 1 == list.size();
                    const std::string n = std::to_string(c.key);
                    const std::string page = kFolderMark + Href("", pages::FilePageName(c.key, c.name));
                    lines += std::string("<table cellpadding=0 cellspacing=0><tr><td nowrap>") + kIndentMark;
                    if (c.folder) {
                        // A folder too deep for an output folder of its own
                        // shows as one without children.
                        std::string childOwn, childError;
                        bool any = run.folders->FolderOf(c.key, childOwn, childError);
                        if (any) {
                            treePath[c.key] = P + (last ? kSpace16 : kVLine);
                            try {
                                db::Recordset rs = hasChildren.Query({run.lSiteID, c.key});
                                any = !rs.EOF_();
                            } catch (const std::exception& e) {
                                // A damaged page among its rows: its own
                                // lines count what they cannot read.
                                if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
                            }
                        }
                        if (any) {
                            lines += Toggle("divid" + n, "tn" + n, "img" + n, 0, last,
                                            kFolderMark + Href(pages::FolderOutputName(c.key, c.name) + "/",
                                                               pages::FolderScriptName())) +
                                     "<img src=\"zvQMRes/" + (last ? "pluslast.gif" : "plus.gif") +
                                     "\" align=\"absmiddle\" id=\"tn" + n + "\" border=0></a>" +
                                     PageLink(page, "closedfolder.gif", "img" + n, "File" + n, c.name) +
                                     "\n<div id=\"divid" + n + "\" style=\"display: none\">" + kLoading +
                                     "</div>\n";
                        } else {
                            lines += std::string("<img src=\"zvQMRes/") +
                                     (last ? "minuslast.gif" : "minus.gif") +
                                     "\" align=\"absmiddle\" id=\"tn" + n + "\" border=0>" +
                                     PageLink(page, "folder.gif", "img" + n, "File" + n, c.name) + "\n";
                        }
                    } else {
                        const std::string picture =
                            Lower(modGenerel::ObtainImageRefFromExtention(c.ext)) + ".gif";
                        const std::string sub =
                            FileSubItems(fe, c.key, kIndentMark + std::string(last ? kSpace16 : kVLine));
                        if (!sub.empty()) {
                            lines += Toggle("divid" + n, "tn" + n, {}, 2, last, {}) + "<img src=\"zvQMRes/" +
                                     (last ? "pluslast.gif" : "plus.gif") +
                                     "\" align=\"absmiddle\" border=0 id=\"tn" + n + "\"></a>" +
                                     PageLink(page, picture, "img" + n, "File" + n, c.name) +
                                     "\n<div id=\"divid" + n + "\" style=\"display: none\">\n" + sub +
                                     "</div>\n";
                        } else {
                            lines += std::string("<img src=\"zvQMRes/") +
                                     (last ? "end.gif" : "noplusminus.gif") +
                                     "\" align=\"absmiddle\" border=0>" +
                                     PageLink(page, picture, "img" + n, "File" + n, c.name) + "\n";
                        }
                    }
                    lines += "</td></tr></table>\n";
                }
                const std::string divId = "divid" + std::to_string(folder.key);
                if (!WriteSiteFile(run.sHtmlRoot, own + pages::FolderScriptName(),
                                   "zvFill(\"" + divId + "\", \"" + JsString(lines) + "\".split(\"" +
                                       JsString(kIndentMark) + "\").join(\"" + JsString(P) + "\").split(\"" +
                                       JsString(kFolderMark) + "\").join(\"" +
                                       JsString(HtmlAttr(pages::UrlEscapePath(own))) + "\"));\n",
                                   error))
                    run.PageFailed(proc, error);
            } catch (const std::exception& e) {
                run.PageFailed(proc, folder.rel + folder.name + ": " + zv::ErrorDescription(e));
            }
        }
        run.progress.SetProgressValue(run.progress.ProgressMax());
    } catch (const std::exception& e) {
        run.StepFailed(proc, e);
    }
}

}  // namespace website
