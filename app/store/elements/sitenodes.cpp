#include "app/store/elements/sitenodes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <functional>

#include "app/store/elements/documentedrows.h"
#include "app/store/elements/elementcounts.h"
#include "app/store/elements/folderdepth.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/progress.h"
#include "app/store/projectfile/scanstate.h"
#include "app/store/siteroot.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"

namespace sitetree {

namespace {

// Key prefixes, by the table whose PKID follows them.
enum Prefix : std::uint32_t { kSite, kProc, kParam, kRedir, kPost, kHRef, kTable, kField, kPrefixCount };
constexpr std::string_view kPrefixText[kPrefixCount] = {"SITEID", "PROCID", "PARAMID", "REDIRID",
                                                        "POSTID", "HREFID", "TABLEID", "FIELDID"};

Prefix PrefixOf(NodeKind kind) {
    switch (kind) {
        case NodeKind::Site:
        case NodeKind::Folder:
        case NodeKind::File:
            return kSite;
        case NodeKind::Procedure:
            return kProc;
        case NodeKind::Parameter:
            return kParam;
        case NodeKind::Redirect:
            return kRedir;
        case NodeKind::Post:
            return kPost;
        case NodeKind::HRef:
            return kHRef;
        case NodeKind::Table:
            return kTable;
        case NodeKind::Field:
            return kField;
    }
    return kSite;
}

constexpr std::uint64_t MapKey(Prefix prefix, std::int64_t pkid) {
    return (std::uint64_t(prefix) << 32) | std::uint32_t(pkid);
}

// Every folder and file of the scan, folders before files, each by name,
// and those of a key no row can hold (left out, and counted), as the rule
// reads them (store::ReadScanFiles, with whether each row's SiteID is the
// scan's). Where a row lies comes from its chain of parents alone: the level
// a row records is not read, so a wrong one cannot hide it.
void ReadFiles(db::Connection& cn, long lSiteID, long long after,
               const std::function<void(const db::Recordset&)>& each) {
    store::ReadScanFiles(cn, "PKID, ParentID, IsFolder, FileName, FileExt, AnalyzeAsType", "[IsFolder], [FileName]",
                         lSiteID, after, each);
}

// The root's row, read by its key where the scan's read did not hold it.
constexpr const char* kRootSql =
    "SELECT PKID, ParentID, IsFolder, FileName, FileExt, AnalyzeAsType FROM [Filestructure] WHERE ([PKID]=?)";

// The element steps, in the order their nodes are added: the rows the rule
// of documented rows reads (DocumentedRows::ReadElements, in key order),
// with the texts of the nodes after its own four columns. A table's fields
// are shown by name.
struct Step {
    const char* procedure;
    RowKind rows;
    const char* moreColumns;
    NodeKind kind;
    Prefix parentPrefix;
};
const Step kSteps[] = {
    {"PopulateFileProcedures", RowKind::Procedures, ", [ProcedureType], [ProcedureName]", NodeKind::Procedure,
     kSite},
    {"PopulateProcedureParameters", RowKind::Parameters, ", [Parametername]", NodeKind::Parameter, kProc},
    {"PopulateRedirects", RowKind::Redirects, ", [RelationalURL]", NodeKind::Redirect, kSite},
    {"PopulatePosts", RowKind::Forms, ", [FormName]", NodeKind::Post, kSite},
    {"PopulateHRefs", RowKind::Links, ", [HRef]", NodeKind::HRef, kSite},
    {"PopulateTables", RowKind::Tables, ", [TableName]", NodeKind::Table, kSite},
    {"PopulateFields", RowKind::Fields, ", [FieldName]", NodeKind::Field, kTable},
};

// Whether a name comes before another as the project's text columns order
// them (COLLATE NOCASE: bytes, with the ASCII letters' case folded).
bool NoCaseLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
        return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
    });
}

// Includes have no node: the page beside the tree lists those the rule
// documents, so the tree reads them for the rule alone.
constexpr const char* kIncludesProcedure = "PopulateIncludes";

// Where the tree logs the rows of a kind it leaves out.
const char* ProcedureOf(RowKind kind) {
    for (const Step& step : kSteps)
        if (step.rows == kind) return step.procedure;
    return kind == RowKind::Includes ? kIncludesProcedure : "SetupSiteTree";
}

}  // namespace

// Appends nodes, finds parents by key and, at the end, groups every node's
// children in the order they were added.
class SiteNodes::Builder {
public:
    explicit Builder(SiteNodes& out) : out_(out) {}

    std::uint16_t PictureIndex(const std::string& key) {
        for (std::size_t i = 0; i < out_.pictures_.size(); ++i)
            if (out_.pictures_[i] == key) return static_cast<std::uint16_t>(i);
        out_.pictures_.push_back(key);
        return static_cast<std::uint16_t>(out_.pictures_.size() - 1);
    }

    // Adds a node below the node (parentPrefix, parentPkid), or at the top
    // level when parentPrefix is kPrefixCount. False when the parent is not
    // in the tree (the node is not added).
    bool Add(NodeKind kind, std::int64_t pkid, std::int64_t extra, Prefix parentPrefix,
             std::int64_t parentPkid, std::string text, std::uint16_t picture) {
        // Keys are kept in 32 bits, as the project's keys are; a larger one
        // (a crafted file) would stand for another.
        if (!IsKey(pkid) || (parentPrefix != kPrefixCount && !IsKey(parentPkid))) return false;
        std::int32_t parent = kNoParent;
        if (parentPrefix != kPrefixCount) {
            const auto it = out_.byKey_.find(MapKey(parentPrefix, parentPkid));
            if (it == out_.byKey_.end()) return false;
            parent = it->second;
        }
        Node n;
        n.parent = parent;
        n.pkid = static_cast<std::int32_t>(pkid);
        n.extra = static_cast<std::int32_t>(extra);
        n.kind = kind;
        n.picture = picture;
        n.text = std::move(text);
        const auto index = static_cast<std::int32_t>(out_.nodes_.size());
        if (parent == kNoParent) {
            n.row = static_cast<std::int32_t>(out_.top_.size());
            out_.top_.push_back(index);
        } else {
            n.row = out_.nodes_[parent].childCount++;
        }
        out_.nodes_.push_back(std::move(n));
        out_.byKey_.emplace(MapKey(PrefixOf(kind), pkid), index);
        return true;
    }

    // The scan's root, at the top level, whatever its row's folder flag
    // says, known by the key the rows of its folder name (the pages find
    // its row by it, also where the row lost its own key).
    void AddRoot(std::int64_t key, std::string text, std::uint16_t picture) {
        Node n;
        n.pkid = static_cast<std::int32_t>(key);
        n.kind = NodeKind::Site;
        n.picture = picture;
        n.text = std::move(text);
        const auto index = static_cast<std::int32_t>(out_.nodes_.size());
        n.row = static_cast<std::int32_t>(out_.top_.size());
        out_.top_.push_back(index);
        out_.nodes_.push_back(std::move(n));
        out_.byKey_.emplace(MapKey(kSite, key), index);
    }

    // Children in the order they were added, each parent's in one run.
    void Finish() {
        std::int32_t next = 0;
        for (Node& n : out_.nodes_) {
            n.firstChild = next;
            next += n.childCount;
        }
        out_.children_.assign(static_cast<std::size_t>(next), 0);
        for (std::size_t i = 0; i < out_.nodes_.size(); ++i) {
            const Node& n = out_.nodes_[i];
            if (n.parent != kNoParent)
                out_.children_[static_cast<std::size_t>(out_.nodes_[n.parent].firstChild + n.row)] =
                    static_cast<std::int32_t>(i);
        }
    }

private:
    static bool IsKey(std::int64_t key) { return key >= 0 && key <= INT32_MAX; }
    SiteNodes& out_;
};

namespace {

// What a damaged or crafted project costs, in words, once per read: each
// reason with the kinds of the rows it cost, in the words the Word run uses
// ("17 links could not be read from the project file"). `unplaced`: rows the
// tree could not add, without a way up.
void TellLeftOut(const DocumentedRows& rule, const RowsByKind& unplaced) {
    RowsByKind byWhy[kLeftOutWhyCount];
    long all = 0;
    for (int why = -1; why >= -kLeftOutWhyCount; --why) {
        RowsByKind& rows = byWhy[-why - 1];
        rows = rule.LeftOutByKind(why);
        if (why == kNoWay) rows += unplaced;
        all += rows.Total();
    }
    // Rows that could not be read, a reason of their own.
    const RowsByKind notRead = rule.NotReadByKind();
    all += notRead.Total();
    if (all == 0) return;
    auto why = [](int r, bool one) -> std::string {
        switch (r) {
            case kTooDeep:
                return std::string(one ? "it lies" : "they lie") + " deeper than " +
                       std::to_string(kMaxFolderDepth) +
                       " folders below the site's root, deeper than any folder on disk";
            case kNoParent:
                return one ? "it has no parent and is not the site's root folder"
                           : "they have no parent and are not the site's root folder";
            case kBadKey:
                return one ? "its key is one no row of the project can hold"
                           : "their keys are ones no row of the project can hold";
            case kNoFileType:
                return one ? "the file type it carries is empty" : "the file type they carry is empty";
            case kOtherScan:
                return one ? "it belongs to another scan than the row that holds it"
                           : "they belong to another scan than the rows that hold them";
            case kWrongHolder:
                return one ? "it is held by a folder, the site's root or a picture, which hold no such "
                             "element"
                           : "they are held by a folder, the site's root or a picture, which hold no such "
                             "element";
            case kBelowExcluded:
                return one ? "it belongs to a file of an excluded type"
                           : "they belong to files of an excluded type";
            case kHolderNotRead:
                return one ? "the row that holds it could not be read from the project file"
                           : "the rows that hold them could not be read from the project file";
            default:
                return one ? "its parent is missing from the project, or could not be read"
                           : "their parents are missing from the project, or could not be read";
        }
    };
    // What could not be read first: the rows left out because the rows that
    // hold them could not be read follow from it.
    std::vector<std::string> parts;
    if (notRead.Total() > 0) parts.push_back(notRead.InWords() + " could not be read from the project file");
    for (int r = -1; r >= -kLeftOutWhyCount; --r) {
        const RowsByKind& rows = byWhy[-r - 1];
        if (rows.Total() > 0) parts.push_back(rows.InWords() + " because " + why(r, rows.Total() == 1));
    }
    std::string text = (all == 1 ? std::string("1 row of the project is")
                                 : std::to_string(all) + " rows of the project are") +
                       " not shown in the tree: ";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "; " : "") + parts[i];
    zv::ShowMessage(text + ". Everything else is shown; " + modMain::SendToErrorLog("", " has the details") + ".",
                    zv::MsgIcon::Exclamation);
}

// A column's text as the empty rule reads it, without a value in between:
// every row of the scan passes here.
std::string TextAt(const db::Recordset& rs, int column) {
    return std::string(rs.TextAt(column));
}

// Where the scan's rows begin in each table: a project keeps every scan, the
// tree shows one, and reading only its rows keeps the open as fast after many
// rescans as after the first.
modScans::ScanRows RowsOf(db::Connection& cn, long lSiteID) {
    try {
        return modScans::ScanRows::Of(cn, lSiteID);
    } catch (const std::exception& e) {
        // A damaged page of the file is told once, by the folder walk that
        // meets it too (the window's one box), never in the engine's words.
        if (zv::ErrorNumber(e) == zv::err::kNotADatabase)
            modMain::LogErrorOnly("frmMain", "SetupSiteTree", zv::ErrorNumber(e), zv::ErrorDescription(e));
        else
            modMain::LogError("frmMain", "SetupSiteTree", e);
        return {};  // every row is read: slower, as right
    }
}

}  // namespace

SiteNodes SiteNodes::Read(db::Connection& cn, long lSiteID, store::IProgress* progress) {
    SiteNodes out;
    store::SiteRoot root;
    Builder b(out);
    const modScans::ScanRows rows = RowsOf(cn, lSiteID);
    // Which rows the tree shows, by the rule the website and the document
    // follow: the files once read, the elements as each step reads them.
    DocumentedRows rule;
    // Rows the rule places that the tree could not add (none, while the rule
    // and the tree agree): left out as rows without a way up.
    long unplaced = 0;
    std::int64_t firstUnplaced = 0;
    RowsByKind unplacedByKind;
    auto unplace = [&](std::int64_t key, RowKind kind, bool folder = false) {
        if (unplaced++ == 0) firstUnplaced = key;
        ++unplacedByKind.of[int(kind)];
        unplacedByKind.folders += folder;
    };

    // The folder walk: every row of the scan read at once, then placed from
    // the roots down, each folder's children in the order read, to the
    // deepest level a path can reach.
    try {
        if (progress) {
            progress->SetProgressMax(double(store::GetNumberOfElementsInSite(cn, lSiteID, 2)) + 1);
            progress->SetProgressValue(0);
            progress->SetProgressDescription("Optimizing SiteStructure for display");
            progress->SetDescription(
                "Please wait while the SiteStructure is being optimized for displaying.");
            progress->Yield();
        }
        struct FileRow {
            bool folder;
            std::string name, ext;
        };
        std::vector<FileRow> files;
        std::vector<FolderDepths::Row> keys;
        files.reserve(1024);
        root = store::FindSiteRoot(cn, lSiteID);
        std::int64_t rootIndex = -1;
        auto readRow = [&](const db::Recordset& rs, bool ofScan) {
            keys.push_back({rs.Field(0).AsLong(), store::ParentKey(rs.Field(1)),
                            FileHolds(rs.Field(2), rs.Field(5)), !ofScan});
            const bool isRoot = root.Found() && keys.back().key == root.row;
            if (isRoot) rootIndex = std::int64_t(keys.size() - 1);
            // A row of another scan is never shown: its name is not kept.
            if (ofScan || isRoot)
                files.push_back({rs.Field(2).LongOrZero() != 0, TextAt(rs, 3), TextAt(rs, 4)});
            else
                files.push_back({false, {}, {}});
        };
        ReadFiles(cn, lSiteID, rows.After("FileStructure"), [&](const db::Recordset& rs) {
            if (progress) {
                progress->SetProgressValue(progress->ProgressValue() + 1);
                progress->Yield();
            }
            readRow(rs, rs.Field(6).LongOrZero() != 0);
        });
        // A root row whose key was damaged may lie outside the scan's keys:
        // it is read by its key.
        if (root.Found() && rootIndex < 0)
            for (db::Recordset rs = cn.OpenRecordset(kRootSql, {root.row}); !rs.EOF_(); rs.MoveNext())
                readRow(rs, true);
        rule = DocumentedRows(FolderDepths(keys, rootIndex, root), lSiteID);
        const PlacedRows& placed = rule.Files().Placed();

        out.nodes_.reserve(files.size());
        const std::uint16_t pictureSite = b.PictureIndex("SITE");
        const std::uint16_t pictureFolder = b.PictureIndex("FOLDER");
        std::unordered_map<std::string, std::uint16_t> extPictures;
        // From the root down, each row after its parent, each folder's rows
        // in the order read (folders first, by name). The rows the rule
        // leaves out (too deep among them) are counted by it.
        for (const std::uint32_t i : placed.Order()) {
            FileRow& f = files[i];
            const std::int64_t pkid = keys[i].key;
            if (std::int64_t(i) == rootIndex) {
                b.AddRoot(root.key, std::move(f.name), pictureSite);
                continue;
            }
            if (placed.Depth(i) < 0 || keys[i].holds == Holds::Excluded) continue;
            bool added = true;
            if (f.folder) {
                added =
                    b.Add(NodeKind::Folder, pkid, 0, kSite, keys[i].parent, std::move(f.name), pictureFolder);
            } else {
                auto it = extPictures.find(f.ext);
                if (it == extPictures.end())
                    it = extPictures
                             .emplace(f.ext, b.PictureIndex(modGenerel::ObtainImageRefFromExtention(f.ext)))
                             .first;
                added = b.Add(NodeKind::File, pkid, 0, kSite, keys[i].parent, std::move(f.name), it->second);
            }
            if (!added) unplace(pkid, RowKind::Files, f.folder);
        }
    } catch (const std::exception& e) {
        // A damaged page of the scan's folders and files: the window says so
        // in one box of its own, naming the file.
        if (zv::ErrorNumber(e) == zv::err::kNotADatabase) {
            modMain::LogErrorOnly("frmMain", "SetupSiteTree", zv::ErrorNumber(e), zv::ErrorDescription(e));
            out.damage_ = zv::ErrorDescription(e);
        } else {
            modMain::LogError("frmMain", "SetupSiteTree", e);
        }
        b.Finish();
        return out;
    }
    // The elements, kind by kind, so parameters and fields find their parents.
    const std::uint16_t pictureFunction = b.PictureIndex("FUNCTION");
    const std::uint16_t pictureSub = b.PictureIndex("SUB");
    const std::uint16_t pictureOf[] = {0,
                                       0,
                                       0,
                                       0,
                                       b.PictureIndex("PROPERTY"),
                                       b.PictureIndex("REDIRECT"),
                                       b.PictureIndex("FORM"),
                                       b.PictureIndex("LINK"),
                                       b.PictureIndex("TABLE"),
                                       b.PictureIndex("FIELD")};
    bool parentStepFailed = false;
    for (const Step& step : kSteps) {
        // Parameters follow their procedures, fields their tables: a failed
        // parent step leaves its children out.
        if ((step.kind == NodeKind::Parameter || step.kind == NodeKind::Field) && parentStepFailed) {
            parentStepFailed = false;
            continue;
        }
        parentStepFailed = false;
        // A table's fields by name (in key order where names are the same):
        // added once all are read.
        struct Later {
            std::int64_t pkid, parent;
            std::string name, text;
            std::uint16_t picture;
        };
        std::vector<Later> byName;
        try {
            rule.ReadElements(
                cn, step.rows, rows.After(TableOf(step.rows)), step.moreColumns,
                [&](const db::Recordset& rs, const DocumentedRows::Judged& row) {
                    if (row.verdict != DocumentedRows::kDocumented) return;
                    const std::int64_t pkid = row.key;
                    const std::int64_t parent = row.holder;
                    std::string text;
                    std::uint16_t picture = pictureOf[int(step.kind)];
                    std::int64_t extra = 0;
                    switch (step.kind) {
                        case NodeKind::Procedure: {
                            const std::string type = TextAt(rs, 4);
                            std::string upper = type;
                            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
                            picture = upper == "FUNCTION" ? pictureFunction : pictureSub;
                            text = type + " " + TextAt(rs, 5);
                            break;
                        }
                        case NodeKind::Parameter:
                            extra = parent;
                            text = TextAt(rs, 4);
                            break;
                        case NodeKind::Redirect:
                            text = "Redirects to: " + TextAt(rs, 4);
                            break;
                        case NodeKind::Post:
                            text = "Form: " + TextAt(rs, 4);
                            break;
                        case NodeKind::HRef:
                            text = "Link: " + TextAt(rs, 4);
                            break;
                        case NodeKind::Table:
                            text = "Table: " + TextAt(rs, 4);
                            break;
                        case NodeKind::Field: {
                            std::string name = TextAt(rs, 4);
                            text = "Field: " + name;
                            byName.push_back({pkid, parent, std::move(name), std::move(text), picture});
                            return;
                        }
                        default:
                            break;
                    }
                    if (!b.Add(step.kind, pkid, extra, step.parentPrefix, parent, std::move(text), picture))
                        unplace(pkid, step.rows);
                });
        } catch (const std::exception& e) {
            modMain::LogError("frmMain", step.procedure, e);
            parentStepFailed = true;
        }
        std::stable_sort(byName.begin(), byName.end(),
                         [](const Later& a, const Later& b) { return NoCaseLess(a.name, b.name); });
        for (Later& l : byName)
            if (!b.Add(step.kind, l.pkid, 0, step.parentPrefix, l.parent, std::move(l.text), l.picture))
                unplace(l.pkid, step.rows);
    }
    try {
        rule.ReadElements(cn, RowKind::Includes, rows.After(TableOf(RowKind::Includes)), {},
                          [](const db::Recordset&, const DocumentedRows::Judged&) {});
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", kIncludesProcedure, e);
    }
    b.Finish();
    out.levelWalkComplete_ = true;
    out.rows_ = std::make_shared<const DocumentedRows>(std::move(rule));
    const DocumentedRows& documented = *out.rows_;
    // Each kind and reason once in the log, in the words the website and the
    // document use for the same rows.
    documented.LogLeftOut("frmMain", ProcedureOf, "tree");
    documented.LogNotRead("frmMain", ProcedureOf, "tree");
    if (unplaced > 0)
        modMain::LogErrorOnly("frmMain", "SetupSiteTree", zv::err::kElementNotFound,
                              std::to_string(unplaced) + " row(s) left out of the tree because they " +
                                  LeftOutWhyText(kNoWay) + " (first: " + std::to_string(firstUnplaced) +
                                  ").");
    // Without a root nothing is shown, and the window says so in its place.
    if (root.Found()) TellLeftOut(documented, unplacedByKind);
    if (progress) {
        progress->SetProgressValue(progress->ProgressMax());
        progress->SetProgressDescription("Finished.");
        progress->Yield();
    }
    return out;
}

SiteNodes::RowsRead SiteNodes::ReadRows(db::Connection& cn, long lSiteID) {
    long rows = 0;
    std::size_t bytes = 0;
    const modScans::ScanRows bounds = RowsOf(cn, lSiteID);
    ReadFiles(cn, lSiteID, bounds.After("FileStructure"), [&](const db::Recordset& rs) {
        ++rows;
        bytes += std::size_t(rs.Field(0).AsLong() + rs.Field(1).LongOrZero() + rs.Field(2).LongOrZero());
        bytes += rs.Field(3).TextOrEmpty().size() + rs.Field(4).TextOrEmpty().size();
        bytes += std::size_t(rs.Field(5).LongOrZero());
    });
    std::vector<std::pair<RowKind, const char*>> kinds;
    for (const Step& step : kSteps) kinds.emplace_back(step.rows, step.moreColumns);
    kinds.emplace_back(RowKind::Includes, "");
    for (const auto& [kind, moreColumns] : kinds) {
        const std::string select = DocumentedRows::ElementSelect(kind, moreColumns);
        auto read = [&](const std::string& sql, const db::Params& params) {
            try {
                for (db::Recordset rs = cn.OpenRecordset(sql, params); !rs.EOF_(); rs.MoveNext(), ++rows) {
                    bytes += std::size_t(rs.Field(0).AsLong() + rs.Field(1).LongOrZero() +
                                         rs.Field(2).LongOrZero() + rs.Field(3).LongOrZero());
                    for (int i = 4; i < rs.FieldCount(); ++i) bytes += rs.Field(i).TextOrEmpty().size();
                }
            } catch (const std::exception& e) {
                // A damaged page of the table: the rows before it are what
                // this measure reads of it (the tree reads on past it).
                if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
            }
        };
        read(select + " WHERE ([PKID]<1) ORDER BY [PKID]", {});
        read(select + " WHERE ([PKID]>=?+1) ORDER BY [PKID]", {bounds.After(TableOf(kind))});
    }
    return {rows, bytes};
}

int SiteNodes::ChildCount(int parent) const {
    if (parent == kNoParent) return static_cast<int>(top_.size());
    return nodes_[parent].childCount;
}

int SiteNodes::Child(int parent, int row) const {
    if (parent == kNoParent) return top_[row];
    return children_[static_cast<std::size_t>(nodes_[parent].firstChild + row)];
}

std::string SiteNodes::Key(int node) const {
    const Node& n = nodes_[node];
    std::string key(kPrefixText[PrefixOf(n.kind)]);
    key += std::to_string(n.pkid);
    if (n.kind == NodeKind::Parameter) key += "-" + std::to_string(n.extra);
    return key;
}

int SiteNodes::Find(std::string_view key) const {
    for (std::uint32_t p = 0; p < kPrefixCount; ++p) {
        const std::string_view prefix = kPrefixText[p];
        if (key.substr(0, prefix.size()) != prefix) continue;
        std::int64_t pkid = 0;
        const char* first = key.data() + prefix.size();
        const auto [ptr, ec] = std::from_chars(first, key.data() + key.size(), pkid);
        if (ec != std::errc() || ptr == first) return -1;
        const auto it = byKey_.find(MapKey(Prefix(p), pkid));
        if (it == byKey_.end()) return -1;
        // The whole key must match: no leading zeros, the right procedure.
        return Key(it->second) == key ? it->second : -1;
    }
    return -1;
}

}  // namespace sitetree
