/*
 * Turns what the file pass recorded for one scan into cross-references: folder sizes summed from
 * their contents, javascript links matched to procedures, include paths matched to files, new
 * extensions registered, and each element's analysis type copied down from its file. Every
 * statement is bound to the site and to rows.After(table), the key after which the scan's rows of
 * that table begin, so only rows with a larger PKID are read or written. CalculateReferences sizes
 * the progress bar from row counts, then runs the steps in order inside one transaction and
 * commits only when all of them succeed. Each step logs its own failure with the SQL it was
 * running and returns false. Temporary tables hold what is worked out row by row, so that each
 * final write is one statement.
 */
#include "app/scanner/references.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "app/scanner/analysers/textread.h"
#include "app/scanner/filepass.h"
#include "app/scanner/passprogress.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

namespace {

// Module name under which every failure in this file is logged.
constexpr const char* kModule = "modFileAnalysis";

// First column of the first row, or 0 when the query returns no row.
long long CountOf(db::Connection& cn, const std::string& sql, long lSiteID, long long after) {
    auto rs = cn.OpenRecordset(sql, {lSiteID, after});
    return rs.EOF_() ? 0 : rs.Field(0).LongOrZero();
}

// Strips spaces only, not tabs, from both ends; an empty or all-space string gives empty. Example:
// "  foo " has b=2 and last=4, so substr(2, 3) gives "foo".
std::string TrimBlanks(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

// Resolves an include path against the folder of the including page. On return sRelationalURL
// holds the target folder with a trailing slash, empty at the root, and sIncludeFile the bare file
// name; backslashes count as slashes. Example: folder "a/b/" and include "../c/x.inc" start from
// [a, b], ".." pops b and c is pushed, giving "a/c/" and "x.inc".
void ObtainNewRelationalURL(std::string& sRelationalURL, std::string& sIncludeFile) {
    std::string path = sIncludeFile;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::vector<std::string> folders;
    // A leading slash roots the include at the site, so the page's folder is not used.
    if (path.empty() || path.front() != '/') {
        std::string f = sRelationalURL;
        for (char& c : f)
            if (c == '\\') c = '/';
        std::size_t start = 0;
        // Empty parts from doubled or trailing slashes are not kept as folders.
        while (start < f.size()) {
            std::size_t slash = f.find('/', start);
            if (slash == std::string::npos) slash = f.size();
            if (slash > start) folders.push_back(f.substr(start, slash - start));
            start = slash + 1;
        }
    }
    // Every part but the last names a folder; the last is the file.
    std::string name;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            name = path.substr(start);
            break;
        }
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        // Empty and "." parts are skipped; ".." drops the last folder, and does nothing when no
        // folder is left.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!folders.empty()) folders.pop_back();
            continue;
        }
        folders.push_back(part);
    }
    // Each folder is followed by a slash, so a root target gives an empty folder string.
    std::string folder;
    for (const auto& f : folders) folder += f + "/";
    sRelationalURL = folder;
    sIncludeFile = name;
}

// Sets the FileSize of each folder row of the scan to the total of its direct children, from the
// deepest level, or iLevel when it is not negative, up to level 0.
bool CalculateFolderSizes(db::Connection& cn, long lSiteID, long iLevel, store::IProgress& progress,
                          const modScans::ScanRows& rows) {
    std::string sql;
    try {
        PassProgress bar(progress);
        const long long files = rows.After("FileStructure");
        long level = iLevel;
        // A negative level means start at the scan's deepest level; when the scan has no rows,
        // level 1 is used.
        if (level < 0) {
            sql =
                "SELECT Max(FolderLevel) AS MaxOfFolderLevel FROM [FileStructure] WHERE (SiteID=?) AND "
                "(PKID>?)";
            auto rs = cn.OpenRecordset(sql, {lSiteID, files});
            level = rs.EOF_() || rs.Field(0).IsNull() ? 1 : static_cast<long>(rs.Field(0).AsLong());
        }
        // A folder's total is the sum over the rows one level deeper that
        // name it as parent; going up level by level, every sub-folder has its
        // total before its parent is summed.
        cn.Execute(
            "CREATE TEMP TABLE IF NOT EXISTS zv_foldersums (ParentID INTEGER PRIMARY KEY, Total REAL)");
        // The temp table can outlive an earlier call on the same connection, so it is emptied
        // before use.
        cn.Execute("DELETE FROM temp.zv_foldersums");
        // "+" keeps the planner off the ParentID index, which would walk the
        // rows of every scan in the project instead of this scan's range.
        auto collect = cn.Prepare(sql =
                                      "INSERT INTO temp.zv_foldersums (ParentID, Total) SELECT [ParentID], "
                                      "Sum([FileSize]) FROM [FileStructure] "
                                      "WHERE ([SiteID]=?) AND ([FolderLevel]=?) AND ([PKID]>?) GROUP BY "
                                      "+[ParentID]");
        auto write = cn.Prepare(
            "UPDATE [FileStructure] SET [FileSize]=COALESCE((SELECT Total FROM temp.zv_foldersums "
            "WHERE ParentID=[FileStructure].[PKID]), 0) WHERE ([SiteID]=?) AND ([IsFolder]=-1) AND "
            "([FolderLevel]=?) AND ([PKID]>?)");
        auto clear = cn.Prepare("DELETE FROM temp.zv_foldersums");
        // Example: a file of 10 at level 2 inside folder F at level 1 inside G at level 0. The
        // pass for level 2 finds no level-3 rows, so level-2 folders get 0 through the COALESCE;
        // the pass for level 1 gives F 10; the pass for level 0 sums the level-1 rows, F's new 10
        // included, into G.
        for (; level >= 0; --level) {
            // sql holds a label here rather than SQL, so a failure in the loop logs the level it
            // was on.
            sql = "folder sums of level " + std::to_string(level);
            collect.Execute({lSiteID, level + 1, files});
            long done = write.Execute({lSiteID, level, files});
            // ParentID is the key, so the sums are cleared before the next level collects its own.
            clear.Execute();
            // Two units per folder written, matching twice the folder count in
            // CalculateReferences' total.
            bar.Step(2LL * done);
            bar.Yield();
        }
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "CalculateFolderSizes - SQL: " + sql, e);
        return false;
    }
}

// Matches each "javascript:" link of the scan to a procedure by name. A procedure in the link's
// own file becomes the link's HRefProcedureID; otherwise every procedure of that name gets a
// relation row and the link gets -1. Links whose name matches no procedure are left unchanged.
bool UpdateProcedureRelations(db::Connection& cn, long lSiteID, store::IProgress& progress,
                              const modScans::ScanRows& rows) {
    std::string sql;
    try {
        PassProgress bar(progress);
        // The scan's procedures by name (compared as SQLite's NOCASE does:
        // ASCII letters only), in key order, held in memory: a lookup per
        // link costs no statement.
        struct Proc {
            long long id;
            long long fileId;
            // Kept apart from fileId, because LongOrZero turns a null file into 0; a procedure
            // without a file never counts as the link's own.
            bool hasFile;
        };
        std::unordered_map<std::string, std::vector<Proc>> byName;
        {
            auto rs = cn.OpenRecordset(
                sql =
                    "SELECT [PKID], [tblFileStructureID], [ProcedureName] FROM [FileProcedures] "
                    "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([ProcedureName] IS NOT NULL) ORDER BY [PKID]",
                {lSiteID, rows.After("FileProcedures")});
            // Keys are upper-cased names, and each name's procedures are appended in PKID order,
            // so find_if below picks the lowest-keyed one of the link's file.
            for (; !rs.EOF_(); rs.MoveNext())
                byName[UpperAscii(rs.Field(2).AsText())].push_back(
                    {rs.Field(0).AsLong(), rs.Field(1).LongOrZero(), !rs.Field(1).IsNull()});
        }
        // Each link's procedure is kept aside while the links are read, and
        // written to them in one statement at the end.
        cn.Execute("DROP TABLE IF EXISTS temp.zv_linkprocs");
        // LinkID as primary key lets the final UPDATE find each link's procedure by key.
        cn.Execute("CREATE TEMP TABLE zv_linkprocs (LinkID INTEGER PRIMARY KEY, ProcID INTEGER)");
        auto setProc = cn.Prepare("INSERT INTO temp.zv_linkprocs (LinkID, ProcID) VALUES (?, ?)");
        auto relate = cn.Prepare(
            "INSERT INTO [FileHRefProcedureRelations] ([SiteID], [tblFileHRefsID], [tblFileProceduresID]) "
            "VALUES (?, ?, ?)");

        auto links = cn.OpenRecordset(
            sql =
                "SELECT FileHRefs.PKID, FileHRefs.HRef, FileStructure.PKID FROM FileHRefs INNER JOIN "
                "FileStructure "
                "ON FileHRefs.tblFileStructureID = FileStructure.PKID "
                "WHERE (FileHRefs.SiteID=?) AND (FileHRefs.PKID>?) AND (FileHRefs.HRefType=1) ORDER BY "
                "FileHRefs.PKID",
            {lSiteID, rows.After("FileHRefs")});
        for (; !links.EOF_(); links.MoveNext()) {
            const long long linkId = links.Field(0).AsLong();
            const std::string href = links.Field(1).AsText();
            const long long fileId = links.Field(2).LongOrZero();
            // The marker is found in any case and anywhere in the href; the name starts 11
            // characters later, just past the colon.
            auto p = UpperAscii(href).find("JAVASCRIPT:");
            if (p != std::string::npos) {
                std::string name = href.substr(p + 11);
                // Everything from the first parenthesis on is dropped: "javascript: Show(1)" gives
                // " Show" before trimming.
                if (auto paren = name.find('('); paren != std::string::npos) name.erase(paren);
                // Frames call their parent's procedures through "parent.".
                for (auto q = name.find("parent."); q != std::string::npos; q = name.find("parent.", q))
                    name.erase(q, 7);
                name = TrimBlanks(name);  // blanks around the name do not count
                // Labels the log entry with the link, as in the folder loop.
                sql = "procedure lookup for link " + std::to_string(linkId);
                auto found = byName.find(UpperAscii(name));
                // Example: "javascript:parent.Show()" in file 7 gives "Show". With procedures Show
                // in files 3 and 7, the one in 7 is set; with Show only in file 3, one relation
                // row is added and the link gets -1.
                if (found != byName.end()) {
                    const std::vector<Proc>& procs = found->second;
                    auto own = std::find_if(procs.begin(), procs.end(), [&](const Proc& pr) {
                        return pr.hasFile && pr.fileId == fileId;
                    });
                    if (own != procs.end()) {
                        setProc.Execute({linkId, own->id});
                    } else {
                        for (const Proc& pr : procs) relate.Execute({lSiteID, linkId, pr.id});
                        setProc.Execute({linkId, -1});
                    }
                }
            }
            // Each link of HRefType 1 is one unit, matched or not, as counted in
            // CalculateReferences.
            bar.Step();
        }
        // The cursor over FileHRefs is closed before the statement that rewrites FileHRefs.
        links.Close();
        // Driven by the links kept aside, so the links of other scans cost nothing.
        cn.Execute(
            sql =
                "UPDATE [FileHRefs] SET [HRefProcedureID]=(SELECT z.ProcID FROM temp.zv_linkprocs z "
                "WHERE z.LinkID=[FileHRefs].[PKID]) WHERE [PKID] IN (SELECT LinkID FROM temp.zv_linkprocs)");
        // A failure before this point leaves the table in place; the DROP at the start of the next
        // call clears it.
        cn.Execute("DROP TABLE IF EXISTS temp.zv_linkprocs");
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateProcedureRelations - SQL: " + sql, e);
        return false;
    }
}

// Sets each include row's IncludeFileID to the scan's file it names, resolved by
// ObtainNewRelationalURL against the including page's folder. When several files match, Min(PKID)
// picks the lowest key; when none does, the value is 0.
bool UpdateIncludeFileRelations(db::Connection& cn, long lSiteID, store::IProgress& progress,
                                const modScans::ScanRows& rows) {
    std::string sql;
    try {
        PassProgress bar(progress);
        // Where each include points, worked out in memory one row at a time
        // and kept aside; then one statement looks every target up.
        cn.Execute("DROP TABLE IF EXISTS temp.zv_includes");
        cn.Execute("CREATE TEMP TABLE zv_includes (IncludeID INTEGER PRIMARY KEY, Folder TEXT, Name TEXT)");
        cn.Execute("DROP TABLE IF EXISTS temp.zv_files");
        // NOCASE makes folder and name match whatever their case, and a null RelationalURL is
        // stored as '' so that root files match the empty folder a root include resolves to.
        cn.Execute(
            "CREATE TEMP TABLE zv_files (Folder TEXT COLLATE NOCASE, Name TEXT COLLATE NOCASE, PKID "
            "INTEGER)");
        cn.Execute(sql =
                       "INSERT INTO temp.zv_files SELECT COALESCE([RelationalURL], ''), [FileName], [PKID] "
                       "FROM [FileStructure] WHERE ([SiteID]=?) AND ([PKID]>?) AND ([IsFolder]=0)",
                   {lSiteID, rows.After("FileStructure")});
        // The index covers the join columns and PKID, so each include's Min(PKID) lookup is
        // answered from the index.
        cn.Execute("CREATE INDEX temp.zv_files_place ON zv_files (Folder, Name, PKID)");

        auto keep = cn.Prepare("INSERT INTO temp.zv_includes (IncludeID, Folder, Name) VALUES (?, ?, ?)");
        sql =
            "SELECT FileIncludes.PKID as IncludePKID, FileStructure.RelationalURL AS FileStructureURL, "
            "FileIncludes.RelationalURL AS FileIncludeURL FROM FileIncludes INNER JOIN FileStructure "
            "ON FileIncludes.tblFileStructureID = FileStructure.PKID WHERE (FileIncludes.SiteID=?) AND "
            "(FileIncludes.PKID>?)";
        auto rs = cn.OpenRecordset(sql, {lSiteID, rows.After("FileIncludes")});
        for (; !rs.EOF_(); rs.MoveNext()) {
            std::string folder = rs.Field("filestructureurl").AsText();
            std::string name = rs.Field("fileincludeurl").AsText();
            ObtainNewRelationalURL(folder, name);
            // Each include read is one progress unit.
            keep.Execute({rs.Field("IncludePKID").AsLong(), folder, name});
            bar.Step();
        }
        rs.Close();
        // Driven by the includes kept aside, as above.
        cn.Execute(sql =
                       "UPDATE [FileIncludes] SET [IncludeFileID]=COALESCE((SELECT Min(f.PKID) FROM "
                       "temp.zv_includes i "
                       "INNER JOIN temp.zv_files f ON f.Folder=i.Folder AND f.Name=i.Name "
                       "WHERE i.IncludeID=[FileIncludes].[PKID]), 0) "
                       "WHERE [PKID] IN (SELECT IncludeID FROM temp.zv_includes)");
        cn.Execute("DROP TABLE IF EXISTS temp.zv_includes");
        cn.Execute("DROP TABLE IF EXISTS temp.zv_files");
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateIncludeFileRelations - SQL: " + sql, e);
        return false;
    }
}

// Adds a FileExt row with type 0 for each non-empty extension of the scan that the site has no row
// for yet, then goes on to UpdateFileStructureExtensionTypes; if the insert fails, that step is
// not run.
bool UpdateFileExtentions(db::Connection& cn, long lSiteID, const modScans::ScanRows& rows) {
    std::string sql;
    try {
        sql =
            "INSERT INTO [FileExt] ([SiteID], [FileExt], [AnalyzeAsType]) "
            "SELECT DISTINCT ?, fs.[FileExt], 0 FROM [FileStructure] fs WHERE (fs.[SiteID]=?) AND "
            "(fs.[PKID]>?) "
            "AND (COALESCE(fs.[FileExt], '')<>'') AND NOT EXISTS (SELECT 1 FROM [FileExt] e "
            "WHERE (e.[SiteID]=?) AND (e.[FileExt]=fs.[FileExt])) ORDER BY fs.[FileExt]";
        // The site is bound three times: as the new rows' SiteID, in the scan filter, and in the
        // existence check.
        cn.Execute(sql, {lSiteID, lSiteID, rows.After("FileStructure"), lSiteID});
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateFileExtentions SQL: " + sql, e);
        return false;
    }
    return UpdateFileStructureExtensionTypes(cn, lSiteID, rows);
}

// Copies analysis types down a chain: extension to file, file to its links, includes, posts,
// procedures, redirects and tables, then procedure to parameters, link to procedure relations and
// table to fields, all in one transaction.
bool UpdateFileStructureExtensionTypes(db::Connection& cn, long lSiteID, const modScans::ScanRows& rows) {
    // The order matters: each statement reads what an earlier one wrote. A
    // row that holds its value already is left alone: rewriting it would
    // change nothing but cost the most of this pass. ?2 bounds the rows of
    // the table each statement writes.
    struct Step {
        const char* table;
        const char* sql;
    };
    // Example of the order: the first statement sets a file's type before the FileHRefs statement
    // copies it, and FileProcedures is written before FileProcedureParams reads it.
    static const Step kStatements[] = {
        // Each file takes its extension's type (the first row of an
        // extension decides, as in the file pass), 0 without one; one
        // statement, so a row is written once and only when it changes.
        {"FileStructure",
         "UPDATE FileStructure SET AnalyzeAsType=t.Type FROM (SELECT f.PKID AS ID, CASE WHEN EXISTS "
         "(SELECT 1 FROM FileExt e WHERE (e.SiteID=f.SiteID) AND (e.FileExt=f.FileExt)) THEN "
         "(SELECT e.AnalyzeAsType FROM FileExt e WHERE (e.SiteID=f.SiteID) AND (e.FileExt=f.FileExt) ORDER "
         "BY "
         "e.PKID LIMIT 1) ELSE 0 END AS Type, f.AnalyzeAsType AS Now FROM FileStructure f WHERE "
         "(f.SiteID=?1) AND "
         "(f.PKID>?2)) AS t WHERE (FileStructure.PKID=t.ID) AND (t.Now IS NOT t.Type)"},
        {"FileHRefs",
         "UPDATE FileHRefs SET AnalyzeContainerFileAs=FileStructure.AnalyzeAsType FROM FileStructure "
         "WHERE (FileHRefs.SiteID=?1) AND (FileHRefs.PKID>?2) AND "
         "(FileHRefs.tblFileStructureID=FileStructure.PKID)"
         " AND (FileHRefs.AnalyzeContainerFileAs IS NOT FileStructure.AnalyzeAsType)"},
        {"FileIncludes",
         "UPDATE FileIncludes SET AnalyzeContainerFileAs=FileStructure.AnalyzeAsType FROM FileStructure "
         "WHERE (FileIncludes.SiteID=?1) AND (FileIncludes.PKID>?2) AND "
         "(FileIncludes.tblFileStructureID=FileStructure.PKID)"
         " AND (FileIncludes.AnalyzeContainerFileAs IS NOT FileStructure.AnalyzeAsType)"},
        {"FileIncludes",
         "UPDATE FileIncludes SET AnalyzeRelationalFileAs=-1 WHERE (SiteID=?1) AND (PKID>?2)"},
        // An include not found names 0, no row: looking that key up would
        // read the table's first page, another scan's.
        {"FileIncludes",
         "UPDATE FileIncludes SET AnalyzeRelationalFileAs=FileStructure.AnalyzeAsType FROM FileStructure "
         "WHERE (FileIncludes.SiteID=?1) AND (FileIncludes.PKID>?2) AND (FileIncludes.IncludeFileID>0) AND "
         "(FileIncludes.IncludeFileID=FileStructure.PKID)"},
        {"FilePosts",
         "UPDATE FilePosts SET AnalyzeContainerFileAs=FileStructure.AnalyzeAsType FROM FileStructure "
         "WHERE (FilePosts.SiteID=?1) AND (FilePosts.PKID>?2) AND "
         "(FilePosts.tblFileStructureID=FileStructure.PKID)"
         " AND (FilePosts.AnalyzeContainerFileAs IS NOT FileStructure.AnalyzeAsType)"},
        {"FileProcedures",
         "UPDATE FileProcedures SET AnalyzeContainerFileAs=FileStructure.AnalyzeAsType FROM FileStructure "
         "WHERE (FileProcedures.SiteID=?1) AND (FileProcedures.PKID>?2) AND "
         "(FileProcedures.tblFileStructureID=FileStructure.PKID)"
         " AND (FileProcedures.AnalyzeContainerFileAs IS NOT FileStructure.AnalyzeAsType)"},
        {"FileProcedureParams",
         "UPDATE FileProcedureParams SET AnalyzeContainerFileAs=FileProcedures.AnalyzeContainerFileAs FROM "
         "FileProcedures "
         "WHERE (FileProcedureParams.SiteID=?1) AND (FileProcedureParams.PKID>?2) AND "
         "(FileProcedureParams.tblFileProceduresID=FileProcedures.PKID)"
         " AND (FileProcedureParams.AnalyzeContainerFileAs IS NOT FileProcedures.AnalyzeContainerFileAs)"},
        {"FileHRefProcedureRelations",
         "UPDATE FileHRefProcedureRelations SET AnalyzeContainerFileAs=FileHRefs.AnalyzeContainerFileAs FROM "
         "FileHRefs "
         "WHERE (FileHRefProcedureRelations.SiteID=?1) AND (FileHRefProcedureRelations.PKID>?2) AND "
         "(FileHRefProcedureRelations.tblFileHRefsID=FileHRefs.PKID)"
         " AND (FileHRefProcedureRelations.AnalyzeContainerFileAs IS NOT FileHRefs.AnalyzeContainerFileAs)"},
        {"FileRedirects",
         "UPDATE FileRedirects SET AnalyzeContainerFileAs=FileStructure.AnalyzeAsType FROM FileStructure "
         "WHERE (FileRedirects.SiteID=?1) AND (FileRedirects.PKID>?2) AND "
         "(FileRedirects.tblFileStructureID=FileStructure.PKID)"
         " AND (FileRedirects.AnalyzeContainerFileAs IS NOT FileStructure.AnalyzeAsType)"},
        {"Databasetables",
         "UPDATE Databasetables SET AnalyzeContainerFileAs=FileStructure.AnalyzeAsType FROM FileStructure "
         "WHERE (Databasetables.SiteID=?1) AND (Databasetables.PKID>?2) AND "
         "(Databasetables.tblFileStructureID=FileStructure.PKID)"
         " AND (Databasetables.AnalyzeContainerFileAs IS NOT FileStructure.AnalyzeAsType)"},
        {"DatabaseFields",
         "UPDATE DatabaseFields SET AnalyzeContainerFileAs=Databasetables.AnalyzeContainerFileAs FROM "
         "Databasetables "
         "WHERE (DatabaseFields.SiteID=?1) AND (DatabaseFields.PKID>?2) AND "
         "(DatabaseFields.tblDatabaseTablesID=Databasetables.PKID)"
         " AND (DatabaseFields.AnalyzeContainerFileAs IS NOT Databasetables.AnalyzeContainerFileAs)"},
    };
    std::string sql;
    try {
        // A failing statement throws, so the transaction is not committed and sql still holds that
        // statement for the log.
        db::Transaction tr(cn);
        for (const Step& step : kStatements) {
            sql = step.sql;
            // ?1 is the site and ?2 the key after which the scan's rows of this statement's own
            // table begin.
            cn.Execute(sql, {lSiteID, rows.After(step.table)});
        }
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateFileStructureExtensionTypes SQL: " + sql, e);
        return false;
    }
}

// Opens the project's database on a connection of its own and updates the project's site.
bool UpdateFileStructureExtensionTypes(const store::Project& project) {
    try {
        db::Connection cn;
        project.Open(cn);
        return UpdateFileStructureExtensionTypes(cn, project.SiteID());
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateFileStructureExtensionTypes", e);
        return false;
    }
}

// Runs the whole reference pass for a scan on an open connection; returns false if any step fails.
bool CalculateReferences(db::Connection& cn, long lSiteID, store::IProgress& progress,
                         const modScans::ScanRows& rows) {
    try {
        // Units: two per folder for the folder sums, one per include, one per link of HRefType 1.
        // Example: 5 folders, 3 includes and 4 links give 17.
        const long long units =
            2 * CountOf(cn,
                        "SELECT Count(PKID) FROM [FileStructure] WHERE ([SiteID]=?) AND ([PKID]>?) AND "
                        "([IsFolder]=-1)",
                        lSiteID, rows.After("FileStructure")) +
            CountOf(cn, "SELECT Count(PKID) FROM [FileIncludes] WHERE ([SiteID]=?) AND ([PKID]>?)", lSiteID,
                    rows.After("FileIncludes")) +
            CountOf(
                cn,
                "SELECT Count(PKID) FROM [FileHRefs] WHERE ([SiteID]=?) AND ([PKID]>?) AND ([HRefType]=1)",
                lSiteID, rows.After("FileHRefs"));
        progress.SetProgressMax(store::CappedProgressMax(units));
        progress.SetProgressValue(0);
        progress.SetProgressDescription("Resolving References.");
        progress.SetDescription(
            "Please wait while references to included files and links are being resolved.");
        progress.SetProgressDescriptionVisible(true);
        progress.SetProgressVisible(true);
        progress.Yield();

        db::Transaction tr(cn);
        // Each step runs only if the ones before it succeeded. The include step comes before the
        // extension step because an include's AnalyzeRelationalFileAs is read through the
        // IncludeFileID it sets.
        bool ok = CalculateFolderSizes(cn, lSiteID, -1, progress, rows) &&
                  UpdateProcedureRelations(cn, lSiteID, progress, rows) &&
                  UpdateIncludeFileRelations(cn, lSiteID, progress, rows) &&
                  UpdateFileExtentions(cn, lSiteID, rows);
        if (!ok) return false;  // the guard rolls the pass back
        tr.Commit();

        progress.SetProgressDescription("References Resolved.");
        // The bar is shown full at the end, whatever the steps counted.
        progress.SetProgressValue(progress.ProgressMax());
        progress.Yield();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "CalculateReferences", e);
        return false;
    }
}

// Opens a connection of its own from the project; a failure to open it is logged here and gives
// false.
bool CalculateReferences(const store::Project& project, long lSiteID, store::IProgress& progress,
                         const modScans::ScanRows& rows) {
    try {
        db::Connection cn;
        project.Open(cn);
        return CalculateReferences(cn, lSiteID, progress, rows);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "CalculateReferences", e);
        return false;
    }
}

}  // namespace modFileAnalysis
