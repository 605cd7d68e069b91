#include "app/store/elements/sitenodes.h"

#include <cctype>
#include <charconv>
#include <exception>

#include "app/store/elements/elementcounts.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/progress.h"
#include "app/store/scanstate.h"
#include "platform/core/error.h"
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

constexpr const char* kLevelSql =
    "SELECT PKID, ParentID, IsFolder, FileName, FileExt, AnalyzeAsType FROM [Filestructure] "
    "WHERE ([FolderLevel]=?) AND ([SiteID]=?) AND ([PKID]>?) ORDER BY [IsFolder], [FileName]";

// The element steps, in the order their nodes are added.
struct Step {
    const char* procedure;
    const char* table;
    const char* sql;
    NodeKind kind;
    Prefix parentPrefix;
};
const Step kSteps[] = {
    {"PopulateFileProcedures", "FileProcedures",
     "SELECT PKID, tblFileStructureID, ProcedureType, ProcedureName FROM [fileprocedures] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([AnalyzeContainerFileAs]<>-1) ORDER BY [PKID]",
     NodeKind::Procedure, kSite},
    {"PopulateProcedureParameters", "FileProcedureParams",
     "SELECT PKID, tblFileProceduresID, Parametername FROM [FileProcedureParams] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([AnalyzeContainerFileAs]<>-1) ORDER BY [PKID]",
     NodeKind::Parameter, kProc},
    {"PopulateRedirects", "FileRedirects",
     "SELECT PKID, tblFileStructureID, RelationalURL FROM [fileRedirects] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([AnalyzeContainerFileAs]<>-1) ORDER BY [PKID]",
     NodeKind::Redirect, kSite},
    {"PopulatePosts", "FilePosts",
     "SELECT PKID, tblFileStructureID, FormName FROM [filePosts] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([AnalyzeContainerFileAs]<>-1) ORDER BY [PKID]",
     NodeKind::Post, kSite},
    {"PopulateHRefs", "FileHRefs",
     "SELECT PKID, tblFileStructureID, HRef FROM [fileHRefs] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([AnalyzeContainerFileAs]<>-1) ORDER BY [PKID]",
     NodeKind::HRef, kSite},
    {"PopulateTables", "DatabaseTables",
     "SELECT PKID, tblFileStructureID, TableName FROM [DatabaseTables] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([AnalyzeContainerFileAs]<>-1) ORDER BY [PKID]",
     NodeKind::Table, kSite},
    {"PopulateFields", "DatabaseFields",
     "SELECT PKID, tblDatabaseTablesID, FieldName FROM [DatabaseFields] "
     "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([AnalyzeContainerFileAs]<>-1) ORDER BY [FieldName], [PKID]",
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
    SiteNodes& out_;
};

namespace {

// Rows whose parent is missing are left out; the step says so once.
struct Skipped {
    long count = 0;
    std::string first;
    void Note(std::string_view prefix, std::int64_t pkid) {
        if (count++ == 0) first = std::string(prefix) + std::to_string(pkid);
    }
    void Report(const char* procedure, const char* table) const {
        if (count == 0) return;
        // A tree control reports a missing parent key as "Element not found".
        modMain::LogError("frmMain", procedure, zv::err::kElementNotFound,
                          std::to_string(count) + " row(s) of " + table +
                              " left out of the tree because their parent node is missing (first: " + first +
                              ").");
    }
};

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
    Builder b(out);
    const modScans::ScanRows rows = RowsOf(cn, lSiteID);

    // The folder walk: one query per level, folders before files, each by name.
    try {
        if (progress) {
            progress->SetProgressMax(double(store::GetNumberOfElementsInSite(cn, lSiteID, 2)) + 1);
            progress->SetProgressValue(0);
            progress->SetProgressDescription("Optimizing SiteStructure for display");
            progress->SetDescription(
                "Please wait while the SiteStructure is being optimized for displaying.");
            progress->Yield();
        }
        out.nodes_.reserve(1024);
        const std::uint16_t pictureSite = b.PictureIndex("SITE");
        const std::uint16_t pictureFolder = b.PictureIndex("FOLDER");
        std::unordered_map<std::string, std::uint16_t> extPictures;
        db::Statement level = cn.Prepare(kLevelSql);
        Skipped skipped;
        for (long lLevel = 0;; ++lLevel) {
            db::Recordset rs = level.Query({lLevel, lSiteID, rows.After("FileStructure")});
            if (rs.EOF_()) break;
            for (; !rs.EOF_(); rs.MoveNext()) {
                if (progress) {
                    progress->SetProgressValue(progress->ProgressValue() + 1);
                    progress->Yield();
                }
                const std::int64_t pkid = rs.Field(0).AsLong();
                const bool isFolder = rs.Field(2).AsBool();
                std::string name = TextOf(rs.Field(3));
                if (isFolder && lLevel == 0) {
                    b.Add(NodeKind::Site, pkid, 0, kPrefixCount, 0, std::move(name), pictureSite);
                    continue;
                }
                const std::int64_t parent = rs.Field(1).LongOrZero();
                bool added = false;
                if (isFolder) {
                    added = b.Add(NodeKind::Folder, pkid, 0, kSite, parent, std::move(name), pictureFolder);
                } else {
                    if (rs.Field(5).LongOrZero() == -1) continue;  // excluded file type
                    const std::string ext = TextOf(rs.Field(4));
                    auto it = extPictures.find(ext);
                    if (it == extPictures.end())
                        it = extPictures
                                 .emplace(ext, b.PictureIndex(modGenerel::ObtainImageRefFromExtention(ext)))
                                 .first;
                    added = b.Add(NodeKind::File, pkid, 0, kSite, parent, std::move(name), it->second);
                }
                if (!added) skipped.Note(kPrefixText[kSite], pkid);
            }
        }
        skipped.Report("SetupSiteTree", "FileStructure");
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
                std::string text;
                std::uint16_t picture = pictureOf[int(step.kind)];
                std::int64_t extra = 0;
                switch (step.kind) {
                    case NodeKind::Procedure: {
                        const std::string type = TextOf(rs.Field(2));
                        std::string upper = type;
                        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
                        picture = upper == "FUNCTION" ? pictureFunction : pictureSub;
                        text = type + " " + TextOf(rs.Field(3));
                        break;
                    }
                    case NodeKind::Parameter:
                        extra = parent;
                        text = TextOf(rs.Field(2));
                        break;
                    case NodeKind::Redirect:
                        text = "Redirects to: " + TextOf(rs.Field(2));
                        break;
                    case NodeKind::Post:
                        text = "Form: " + TextOf(rs.Field(2));
                        break;
                    case NodeKind::HRef:
                        text = "Link: " + TextOf(rs.Field(2));
                        break;
                    case NodeKind::Table:
                        text = "Table: " + TextOf(rs.Field(2));
                        break;
                    case NodeKind::Field:
                        text = "Field: " + TextOf(rs.Field(2));
                        break;
                    default:
                        break;
                }
                if (!b.Add(step.kind, pkid, extra, step.parentPrefix, parent, std::move(text), picture))
                    skipped.Note(kPrefixText[PrefixOf(step.kind)], pkid);
            }
            skipped.Report(step.procedure, step.table);
        } catch (const std::exception& e) {
            modMain::LogError("frmMain", step.procedure, e);
            parentStepFailed = true;
        }
    }
    b.Finish();
    out.levelWalkComplete_ = true;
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
    db::Statement level = cn.Prepare(kLevelSql);
    for (long lLevel = 0;; ++lLevel) {
        db::Recordset rs = level.Query({lLevel, lSiteID, bounds.After("FileStructure")});
        if (rs.EOF_()) break;
        for (; !rs.EOF_(); rs.MoveNext(), ++rows) {
            bytes += std::size_t(rs.Field(0).AsLong() + rs.Field(1).LongOrZero() + rs.Field(2).AsBool());
            bytes += rs.Field(3).TextOrEmpty().size() + rs.Field(4).TextOrEmpty().size();
            bytes += std::size_t(rs.Field(5).LongOrZero());
        }
    }
    for (const Step& step : kSteps)
        for (db::Recordset rs = cn.OpenRecordset(step.sql, {lSiteID, bounds.After(step.table)}); !rs.EOF_();
             rs.MoveNext(), ++rows)
            bytes += std::size_t(rs.Field(0).AsLong() + rs.Field(1).LongOrZero()) +
                     rs.Field(2).TextOrEmpty().size() +
                     (rs.FieldCount() > 3 ? rs.Field(3).TextOrEmpty().size() : 0);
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
