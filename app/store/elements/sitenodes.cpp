#include "app/store/elements/sitenodes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>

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

// Every folder and file of the scan, folders before files, each by name.
// Where a row lies comes from its chain of parents alone: the level a row
// records is not read, so a wrong one cannot hide it.
constexpr const char* kFilesSql =
    "SELECT PKID, ParentID, IsFolder, FileName, FileExt, AnalyzeAsType FROM [Filestructure] "
    "WHERE ([SiteID]=?) AND ([PKID]>?) ORDER BY [IsFolder], [FileName]";

// The root's row, read by its key where the scan's read did not hold it.
constexpr const char* kRootSql =
    "SELECT PKID, ParentID, IsFolder, FileName, FileExt, AnalyzeAsType FROM [Filestructure] WHERE ([PKID]=?)";

// The element steps, in the order their nodes are added. The third column
// tells a row whose file type is empty: it is left out, as an excluded
// file's are, but counted and named.
struct Step {
    const char* procedure;
    const char* table;
    const char* sql;
    NodeKind kind;
    Prefix parentPrefix;
};
const Step kSteps[] = {
    {"PopulateFileProcedures", "FileProcedures",
     "SELECT PKID, tblFileStructureID, [AnalyzeContainerFileAs] IS NULL, ProcedureType, ProcedureName FROM "
     "[fileprocedures] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND (IFNULL([AnalyzeContainerFileAs], 0)<>-1) ORDER BY [PKID]",
     NodeKind::Procedure, kSite},
    {"PopulateProcedureParameters", "FileProcedureParams",
     "SELECT PKID, tblFileProceduresID, [AnalyzeContainerFileAs] IS NULL, Parametername FROM "
     "[FileProcedureParams] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND (IFNULL([AnalyzeContainerFileAs], 0)<>-1) ORDER BY [PKID]",
     NodeKind::Parameter, kProc},
    {"PopulateRedirects", "FileRedirects",
     "SELECT PKID, tblFileStructureID, [AnalyzeContainerFileAs] IS NULL, RelationalURL FROM [fileRedirects] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND (IFNULL([AnalyzeContainerFileAs], 0)<>-1) ORDER BY [PKID]",
     NodeKind::Redirect, kSite},
    {"PopulatePosts", "FilePosts",
     "SELECT PKID, tblFileStructureID, [AnalyzeContainerFileAs] IS NULL, FormName FROM [filePosts] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND (IFNULL([AnalyzeContainerFileAs], 0)<>-1) ORDER BY [PKID]",
     NodeKind::Post, kSite},
    {"PopulateHRefs", "FileHRefs",
     "SELECT PKID, tblFileStructureID, [AnalyzeContainerFileAs] IS NULL, HRef FROM [fileHRefs] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND (IFNULL([AnalyzeContainerFileAs], 0)<>-1) ORDER BY [PKID]",
     NodeKind::HRef, kSite},
    {"PopulateTables", "DatabaseTables",
     "SELECT PKID, tblFileStructureID, [AnalyzeContainerFileAs] IS NULL, TableName FROM [DatabaseTables] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND (IFNULL([AnalyzeContainerFileAs], 0)<>-1) ORDER BY [PKID]",
     NodeKind::Table, kSite},
    {"PopulateFields", "DatabaseFields",
     "SELECT PKID, tblDatabaseTablesID, [AnalyzeContainerFileAs] IS NULL, FieldName FROM [DatabaseFields] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND (IFNULL([AnalyzeContainerFileAs], 0)<>-1) ORDER BY [FieldName], "
     "[PKID]",
     NodeKind::Field, kTable},
};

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

// Why a row is not in the tree. A row whose parent was left out is left out
// for its parent's reason.
enum Reason { kParentMissing, kDeep, kNoFileType, kParentless, kReasonCount };

// The tree's reason for a row the one rule of placing leaves out.
Reason ReasonOf(int why) {
    return why == sitetree::kTooDeep ? kDeep : why == sitetree::kNoParent ? kParentless : kParentMissing;
}

// The rows one step leaves out, by reason; the step logs each reason once,
// and the read tells the user once how many it left out in all.
struct Skipped {
    long count[kReasonCount] = {};
    std::string first[kReasonCount];
    void Note(Reason why, std::string_view prefix, std::int64_t pkid) {
        if (count[why]++ == 0) first[why] = std::string(prefix) + std::to_string(pkid);
    }
    void Report(const char* procedure, const char* table, long (&total)[kReasonCount]) const {
        // In the words the website and the document use for the same rows.
        static const std::string kWhy[kReasonCount] = {
            std::string("they ") + LeftOutWhyText(sitetree::kNoWay),
            std::string("they ") + LeftOutWhyText(sitetree::kTooDeep), "their AnalyzeContainerFileAs is empty",
            std::string("they ") + LeftOutWhyText(sitetree::kNoParent)};
        // A tree control reports a missing parent key as "Element not found";
        // an empty value is a Null used where a number belongs.
        static const long kNumber[kReasonCount] = {zv::err::kElementNotFound, zv::err::kElementNotFound,
                                                   zv::err::kInvalidUseOfNull, zv::err::kElementNotFound};
        for (int r = 0; r < kReasonCount; ++r) {
            if (count[r] == 0) continue;
            total[r] += count[r];
            modMain::LogErrorOnly("frmMain", procedure, kNumber[r],
                                  std::to_string(count[r]) + " row(s) of " + table +
                                      " left out of the tree because " + kWhy[r] + " (first: " + first[r] +
                                      ").");
        }
    }
};

// What a damaged or crafted project costs, in words, once per read.
void TellLeftOut(const long (&total)[kReasonCount]) {
    long all = 0;
    int reasons = 0;
    for (long n : total) {
        all += n;
        reasons += n > 0;
    }
    if (all == 0) return;
    auto why = [](int r, bool one) -> std::string {
        switch (r) {
            case kParentMissing:
                return one ? "its parent is missing from the project, or could not be read"
                           : "their parents are missing from the project, or could not be read";
            case kDeep:
                return std::string(one ? "it lies" : "they lie") + " deeper than " +
                       std::to_string(kMaxFolderDepth) +
                       " folders below the site's root, deeper than any folder on disk";
            case kParentless:
                return one ? "it has no parent and is not the site's root folder"
                           : "they have no parent and are not the site's root folder";
            default:
                return one ? "the file type it carries is empty" : "the file type they carry is empty";
        }
    };
    std::string text = (all == 1 ? std::string("1 row of the project is")
                                 : std::to_string(all) + " rows of the project are") +
                       " not shown in the tree: ";
    std::string sep;
    for (int r = 0; r < kReasonCount; ++r) {
        if (total[r] == 0) continue;
        text += sep + (reasons > 1 ? std::to_string(total[r]) + " because " : std::string()) +
                why(r, total[r] == 1);
        sep = "; ";
    }
    zv::ShowMessage(text + ". Everything else is shown; " + modMain::ErrorLogNamed() + " has the details.",
                    zv::MsgIcon::Exclamation);
}

std::string TextOf(const db::Value& v) {
    return v.TextOrEmpty();
}

// Where the scan's rows begin in each table: a project keeps every scan, the
// tree shows one, and reading only its rows keeps the open as fast after many
// rescans as after the first.
modScans::ScanRows RowsOf(db::Connection& cn, long lSiteID) {
    try {
        return modScans::ScanRows::Of(cn, lSiteID);
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "SetupSiteTree", e);
        return {};  // every row is read: slower, as right
    }
}

}  // namespace

SiteNodes SiteNodes::Read(db::Connection& cn, long lSiteID, store::IProgress* progress) {
    SiteNodes out;
    store::SiteRoot root;
    long leftOut[kReasonCount] = {};
    Builder b(out);
    const modScans::ScanRows rows = RowsOf(cn, lSiteID);
    // Nodes left out, by key, with their reason: what hangs below them is
    // left out for the same one.
    std::unordered_map<std::uint64_t, Reason> leftOutNodes;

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
        std::vector<std::pair<std::int64_t, std::int64_t>> keys;  // key, parent
        std::vector<bool> excluded;
        files.reserve(1024);
        root = store::FindSiteRoot(cn, lSiteID);
        std::int64_t rootIndex = -1;
        auto readRow = [&](db::Recordset& rs) {
            keys.emplace_back(rs.Field(0).AsLong(), store::ParentKey(rs.Field(1)));
            files.push_back({rs.Field(2).LongOrZero() != 0, TextOf(rs.Field(3)), TextOf(rs.Field(4))});
            excluded.push_back(IsExcludedFile(rs.Field(2), rs.Field(5)));
            if (root.Found() && keys.back().first == root.row) rootIndex = std::int64_t(keys.size() - 1);
        };
        for (db::Recordset rs = cn.OpenRecordset(kFilesSql, {lSiteID, rows.After("FileStructure")});
             !rs.EOF_(); rs.MoveNext()) {
            if (progress) {
                progress->SetProgressValue(progress->ProgressValue() + 1);
                progress->Yield();
            }
            readRow(rs);
        }
        // A root row whose SiteID or key was damaged is not among the scan's
        // rows read: it is read by its key.
        if (root.Found() && rootIndex < 0)
            for (db::Recordset rs = cn.OpenRecordset(kRootSql, {root.row}); !rs.EOF_(); rs.MoveNext()) readRow(rs);
        const PlacedRows placed(keys, rootIndex, root.key, excluded);

        out.nodes_.reserve(files.size());
        const std::uint16_t pictureSite = b.PictureIndex("SITE");
        const std::uint16_t pictureFolder = b.PictureIndex("FOLDER");
        std::unordered_map<std::string, std::uint16_t> extPictures;
        Skipped skipped;
        auto leaveOut = [&](std::uint32_t i, Reason why) {
            if (excluded[i]) return;  // an excluded file type: not shown, and not missing
            skipped.Note(why, kPrefixText[kSite], keys[i].first);
            leftOutNodes.emplace(MapKey(kSite, keys[i].first), why);
        };
        // From the root down, each row after its parent, each folder's rows
        // in the order read (folders first, by name).
        for (const std::uint32_t i : placed.Order()) {
            FileRow& f = files[i];
            const std::int64_t pkid = keys[i].first;
            if (std::int64_t(i) == rootIndex) {
                b.AddRoot(root.key, std::move(f.name), pictureSite);
                continue;
            }
            if (placed.Depth(i) == sitetree::kTooDeep) {
                leaveOut(i, kDeep);
                continue;
            }
            bool added = true;
            if (f.folder) {
                added = b.Add(NodeKind::Folder, pkid, 0, kSite, keys[i].second, std::move(f.name), pictureFolder);
            } else if (!excluded[i]) {
                auto it = extPictures.find(f.ext);
                if (it == extPictures.end())
                    it = extPictures
                             .emplace(f.ext, b.PictureIndex(modGenerel::ObtainImageRefFromExtention(f.ext)))
                             .first;
                added = b.Add(NodeKind::File, pkid, 0, kSite, keys[i].second, std::move(f.name), it->second);
            }
            // Below a row the tree could not show (an excluded file, a key
            // beyond the tree's): no way up to the root in the tree.
            if (!added) leaveOut(i, kParentMissing);
        }
        // What no chain of parents reaches from the root: a missing parent, a
        // loop of parents, a second row without a parent.
        for (std::uint32_t i = 0; i < files.size(); ++i)
            if (placed.Depth(i) < 0 && placed.Depth(i) != sitetree::kTooDeep) leaveOut(i, ReasonOf(placed.Depth(i)));
        skipped.Report("SetupSiteTree", "FileStructure", leftOut);
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "SetupSiteTree", e);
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
        try {
            Skipped skipped;
            for (db::Recordset rs = cn.OpenRecordset(step.sql, {lSiteID, rows.After(step.table)}); !rs.EOF_();
                 rs.MoveNext()) {
                const std::int64_t pkid = rs.Field(0).AsLong();
                const std::int64_t parent = rs.Field(1).LongOrZero();
                const Prefix own = PrefixOf(step.kind);
                // A row of an empty file type: left out, counted and named.
                if (rs.Field(2).LongOrZero() != 0) {
                    skipped.Note(kNoFileType, kPrefixText[own], pkid);
                    leftOutNodes.emplace(MapKey(own, pkid), kNoFileType);
                    continue;
                }
                std::string text;
                std::uint16_t picture = pictureOf[int(step.kind)];
                std::int64_t extra = 0;
                switch (step.kind) {
                    case NodeKind::Procedure: {
                        const std::string type = TextOf(rs.Field(3));
                        std::string upper = type;
                        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
                        picture = upper == "FUNCTION" ? pictureFunction : pictureSub;
                        text = type + " " + TextOf(rs.Field(4));
                        break;
                    }
                    case NodeKind::Parameter:
                        extra = parent;
                        text = TextOf(rs.Field(3));
                        break;
                    case NodeKind::Redirect:
                        text = "Redirects to: " + TextOf(rs.Field(3));
                        break;
                    case NodeKind::Post:
                        text = "Form: " + TextOf(rs.Field(3));
                        break;
                    case NodeKind::HRef:
                        text = "Link: " + TextOf(rs.Field(3));
                        break;
                    case NodeKind::Table:
                        text = "Table: " + TextOf(rs.Field(3));
                        break;
                    case NodeKind::Field:
                        text = "Field: " + TextOf(rs.Field(3));
                        break;
                    default:
                        break;
                }
                if (!b.Add(step.kind, pkid, extra, step.parentPrefix, parent, std::move(text), picture)) {
                    // Left out for its parent's reason when its parent was.
                    const auto it = leftOutNodes.find(MapKey(step.parentPrefix, parent));
                    const Reason why = it == leftOutNodes.end() ? kParentMissing : it->second;
                    skipped.Note(why, kPrefixText[own], pkid);
                    leftOutNodes.emplace(MapKey(own, pkid), why);
                }
            }
            skipped.Report(step.procedure, step.table, leftOut);
        } catch (const std::exception& e) {
            modMain::LogError("frmMain", step.procedure, e);
            parentStepFailed = true;
        }
    }
    b.Finish();
    out.levelWalkComplete_ = true;
    // Without a root nothing is shown, and the window says so in its place.
    if (root.Found()) TellLeftOut(leftOut);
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
    for (db::Recordset rs = cn.OpenRecordset(kFilesSql, {lSiteID, bounds.After("FileStructure")}); !rs.EOF_();
         rs.MoveNext(), ++rows) {
        bytes += std::size_t(rs.Field(0).AsLong() + rs.Field(1).LongOrZero() + rs.Field(2).LongOrZero());
        bytes += rs.Field(3).TextOrEmpty().size() + rs.Field(4).TextOrEmpty().size();
        bytes += std::size_t(rs.Field(5).LongOrZero());
    }
    for (const Step& step : kSteps)
        for (db::Recordset rs = cn.OpenRecordset(step.sql, {lSiteID, bounds.After(step.table)}); !rs.EOF_();
             rs.MoveNext(), ++rows)
            bytes += std::size_t(rs.Field(0).AsLong() + rs.Field(1).LongOrZero() + rs.Field(2).LongOrZero()) +
                     rs.Field(3).TextOrEmpty().size() +
                     (rs.FieldCount() > 4 ? rs.Field(4).TextOrEmpty().size() : 0);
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
