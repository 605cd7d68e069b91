#include "app/scanner/elementwriter.h"

#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace modFileAnalysis {

namespace {
constexpr const char* kModule = "modFileAnalysis";

std::string Repeat(const std::string& row, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? ", " : "") + row;
    return out;
}

}  // namespace

BatchedInsert::BatchedInsert(db::Connection& cn, const std::string& head, const std::string& row,
                             size_t columns)
    : cn_(cn),
      single_(cn.Prepare(head + row)),
      batch_(cn.Prepare(head + Repeat(row, kRows))),
      columns_(columns) {
    values_.reserve(columns * kRows);
    owners_.reserve(kRows);
}

void BatchedInsert::Flush() {
    if (owners_.empty()) return;
    if (owners_.size() == kRows) {
        try {
            batch_.Execute(values_);
        } catch (const std::exception& e) {
            if (db::WritingStopped(cn_, e)) throw;
            WriteOneByOne(0);  // find the row it refused
        }
    } else {
        WriteOneByOne(0);
    }
    values_.clear();
    owners_.clear();
    ownerTexts_.clear();
}

void BatchedInsert::WriteOneByOne(size_t from) {
    for (size_t r = from; r < owners_.size(); ++r) {
        db::Params row(values_.begin() + static_cast<std::ptrdiff_t>(r * columns_),
                       values_.begin() + static_cast<std::ptrdiff_t>((r + 1) * columns_));
        try {
            single_.Execute(row);
        } catch (const std::exception& e) {
            if (db::WritingStopped(cn_, e)) throw;
            modMain::LogError(kModule, ownerTexts_[owners_[r]], e);
        }
    }
}

ElementWriter::ElementWriter(db::Connection& cn)
    : cn_(cn),
      lines_(cn.Prepare("UPDATE [FileStructure] SET [NumberOfLines]=? WHERE ([PKID]=?)")),
      procedure_(cn.Prepare("INSERT INTO [FileProcedures] ([SiteID], [tblFileStructureID], [ProcedureName], "
                            "[ProcedureType], [AnalyzeContainerFileAs], [ProcedureLanguage], [Description]) "
                            "VALUES (?, ?, ?, ?, ?, 'Unknown', '')")),
      image_(cn.Prepare("UPDATE [FileStructure] SET [ImagePixelsX]=?, [ImagePixelsY]=? WHERE ([PKID]=?)")),
      procedures_(cn.Prepare(
          "INSERT INTO [FileProcedures] ([SiteID], [tblFileStructureID], [ProcedureName], "
          "[ProcedureType], [AnalyzeContainerFileAs], [ProcedureLanguage], [Description]) VALUES " +
          Repeat("(?, ?, ?, ?, ?, 'Unknown', '')", BatchedInsert::kRows))),
      manyLines_(cn.Prepare("UPDATE [FileStructure] SET [NumberOfLines]=v.column2 FROM (VALUES " +
                            Repeat("(?, ?)", BatchedInsert::kRows) +
                            ") AS v WHERE ([FileStructure].[PKID]=v.column1)")),
      include_(cn,
               "INSERT INTO [FileIncludes] ([SiteID], [tblFileStructureID], [RelationalURL], "
               "[AnalyzeContainerFileAs]) VALUES ",
               "(?, ?, ?, ?)", 4),
      param_(cn,
             "INSERT INTO [FileProcedureParams] ([SiteID], [tblFileProceduresID], [ParameterName], "
             "[AnalyzeContainerFileAs], [Description]) VALUES ",
             "(?, ?, ?, ?, '')", 4),
      redirect_(cn,
                "INSERT INTO [FileRedirects] ([SiteID], [tblFileStructureID], [RedirectParams], "
                "[RelationalURL], [AnalyzeContainerFileAs]) VALUES ",
                "(?, ?, ?, ?, ?)", 5),
      post_(cn,
            "INSERT INTO [FilePosts] ([SiteID], [tblFileStructureID], [RelationalURL], [PostParams], "
            "[FormName], [FormID], [FormMethod], [AnalyzeContainerFileAs]) VALUES ",
            "(?, ?, ?, ?, ?, ?, ?, ?)", 8),
      href_(cn,
            "INSERT INTO [FileHRefs] ([SiteID], [tblFileStructureID], [HRef], [HRefParams], [HRefType], "
            "[AnalyzeContainerFileAs], [HRefProcedureID]) VALUES ",
            "(?, ?, ?, ?, ?, ?, 0)", 6) {}

void ElementWriter::SetContainerType(db::Value type) {
    container_ = std::move(type);
}

ElementWriter::~ElementWriter() {
    try {
        Flush();
    } catch (const std::exception& e) {
        // A transaction ended before was told where it ended.
        if (!cn_.TransactionEnded() || zv::IsRefusedWrite(zv::ErrorNumber(e)))
            modMain::LogError(kModule, "ElementWriter", e);
    }
}

void ElementWriter::Flush() {
    FlushNumberOfLines();
    FlushProcedures();
    include_.Flush();
    param_.Flush();
    redirect_.Flush();
    post_.Flush();
    href_.Flush();
}

void ElementWriter::WriteIncludes(long site, long file, const std::string& path,
                                  const std::vector<IncludeElement>& v) {
    const std::string owner = "CheckForIncludeFiles (" + path + ")";
    for (const auto& e : v) include_.AddRow(owner, site, file, e.path, container_);
}

void ElementWriter::WriteNumberOfLines(long file, long lines) {
    lines_.Execute({static_cast<double>(lines), file});
}

void ElementWriter::WriteProcedures(long site, long file, const std::string& path,
                                    const std::vector<ProcedureElement>& v) {
    const std::string owner = "CheckForProcedures (" + path + ")";
    for (const auto& p : v) {
        pendingProcedures_.push_back(
            {{site, file, p.name, p.isFunction ? "Function" : "Sub", container_}, p.params, owner});
        if (pendingProcedures_.size() == BatchedInsert::kRows) FlushProcedures();
    }
}

void ElementWriter::FlushProcedures() {
    if (pendingProcedures_.empty()) return;
    std::vector<long> ids(pendingProcedures_.size(), 0);  // 0: refused
    bool written = false;
    if (pendingProcedures_.size() == BatchedInsert::kRows) {
        db::Params values;
        values.reserve(5 * BatchedInsert::kRows);
        for (const auto& p : pendingProcedures_) values.insert(values.end(), p.row.begin(), p.row.end());
        try {
            procedures_.Execute(values);
            // The rows of one statement take keys one after another.
            const long last = static_cast<long>(cn_.LastInsertId());
            for (size_t i = 0; i < ids.size(); ++i) ids[i] = last - static_cast<long>(ids.size() - 1 - i);
            written = true;
        } catch (const std::exception& e) {
            if (db::WritingStopped(cn_, e)) throw;
            // one by one below, to find the row it refused
        }
    }
    if (!written) {
        for (size_t i = 0; i < pendingProcedures_.size(); ++i) {
            try {
                procedure_.Execute(pendingProcedures_[i].row);
                ids[i] = static_cast<long>(cn_.LastInsertId());
            } catch (const std::exception& e) {
                if (db::WritingStopped(cn_, e)) throw;
                modMain::LogError(kModule, pendingProcedures_[i].owner, e);
            }
        }
    }
    for (size_t i = 0; i < pendingProcedures_.size(); ++i) {
        if (ids[i] == 0) continue;  // a refused procedure takes its parameters with it
        const PendingProcedure& p = pendingProcedures_[i];
        const long site = static_cast<long>(p.row[0].AsLong());
        for (const auto& param : p.params) param_.AddRow(p.owner, site, ids[i], param, p.row[4]);
    }
    pendingProcedures_.clear();
}

void ElementWriter::AddNumberOfLines(long file, long lines, const std::string& owner) {
    for (const auto& l : pendingLines_)
        if (l.file == file) {
            FlushNumberOfLines();  // one row twice in a statement would be ambiguous
            break;
        }
    pendingLines_.push_back({file, lines, owner});
    if (pendingLines_.size() == BatchedInsert::kRows) FlushNumberOfLines();
}

void ElementWriter::FlushNumberOfLines() {
    if (pendingLines_.empty()) return;
    bool written = false;
    if (pendingLines_.size() == BatchedInsert::kRows) {
        db::Params values;
        values.reserve(2 * BatchedInsert::kRows);
        for (const auto& l : pendingLines_) {
            values.emplace_back(l.file);
            values.emplace_back(static_cast<double>(l.lines));
        }
        try {
            manyLines_.Execute(values);
            written = true;
        } catch (const std::exception& e) {
            if (db::WritingStopped(cn_, e)) throw;
            // one by one below, to find the row it refused
        }
    }
    if (!written) {
        for (const auto& l : pendingLines_) {
            try {
                WriteNumberOfLines(l.file, l.lines);
            } catch (const std::exception& e) {
                if (db::WritingStopped(cn_, e)) throw;
                modMain::LogError(kModule, l.owner, e);
            }
        }
    }
    pendingLines_.clear();
}

void ElementWriter::WriteRedirects(long site, long file, const std::string& path,
                                   const std::vector<RedirectElement>& v) {
    const std::string owner = "CheckForRedirects (" + path + ")";
    for (const auto& r : v) redirect_.AddRow(owner, site, file, r.params, r.target, container_);
}

void ElementWriter::WritePosts(long site, long file, const std::string& path,
                               const std::vector<PostElement>& v) {
    const std::string owner = "CheckForPosts (" + path + ")";
    for (const auto& p : v)
        post_.AddRow(owner, site, file, p.action, p.params, p.name, p.id, p.method, container_);
}

void ElementWriter::WriteHRefs(long site, long file, const std::string& path,
                               const std::vector<HRefElement>& v) {
    const std::string owner = "CheckForHRefs (" + path + ")";
    for (const auto& h : v) href_.AddRow(owner, site, file, h.href, h.params, h.type, container_);
}

void ElementWriter::WriteImageSize(long file, long w, long h) {
    image_.Execute({w, h, file});
}

void ElementWriter::WritePage(long site, long file, const std::string& path, const PageElements& el) {
    WriteIncludes(site, file, path, el.includes);
    AddNumberOfLines(file, el.numberOfLines, "CheckForIncludeFiles (" + path + ")");
    WriteProcedures(site, file, path, el.procedures);
    WriteRedirects(site, file, path, el.redirects);
    WritePosts(site, file, path, el.posts);
    WriteHRefs(site, file, path, el.hrefs);
}

}  // namespace modFileAnalysis
