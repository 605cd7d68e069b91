#pragma once
// Writes the element rows of analysed pages, the line counts and the image
// sizes through statements prepared once per pass. Values are bound. Element
// rows are gathered across files and written many to a statement, in the
// order they were found; Flush (or the end of the writer) writes the rest.
#include <string>
#include <utility>
#include <vector>

#include "app/scanner/analysers/pageanalysers.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

// Rows of one table written many to a statement. A row the database refuses
// is logged under the procedure text it came with; the others are written.
class BatchedInsert {
public:
    static constexpr size_t kRows = 64;
    // `head` is "INSERT INTO [T] ([a], [b]) VALUES ", `row` the placeholder
    // group of one row such as "(?, ?, '')", with `columns` placeholders.
    BatchedInsert(db::Connection& cn, const std::string& head, const std::string& row, size_t columns);
    void Add(db::Params row, const std::string& owner) {
        for (auto& v : row) values_.push_back(std::move(v));
        Added(owner);
    }
    // The same with the row's values, in the columns' order, put straight
    // into the batch.
    template <typename... V>
    void AddRow(const std::string& owner, V&&... row) {
        (values_.emplace_back(std::forward<V>(row)), ...);
        Added(owner);
    }
    void Flush();

private:
    void Added(const std::string& owner) {
        // A page's rows share their owner: its text is kept once.
        if (ownerTexts_.empty() || ownerTexts_.back() != owner) ownerTexts_.push_back(owner);
        owners_.push_back(ownerTexts_.size() - 1);
        if (owners_.size() == kRows) Flush();
    }
    void WriteOneByOne(size_t from);
    db::Connection& cn_;
    db::Statement single_, batch_;
    size_t columns_;
    std::vector<db::Value> values_;
    std::vector<size_t> owners_;  // each row's owner, in ownerTexts_
    std::vector<std::string> ownerTexts_;
};

class ElementWriter {
public:
    explicit ElementWriter(db::Connection& cn);
    ~ElementWriter();  // flushes; failures are logged
    ElementWriter(const ElementWriter&) = delete;
    ElementWriter& operator=(const ElementWriter&) = delete;

    // Every row of one page, kind by kind in the analysers' order. A row the
    // database refuses is logged under its analyser's name and this path.
    void WritePage(long lSiteID, long lFileID, const std::string& sPath, const PageElements& el);

    void WriteIncludes(long lSiteID, long lFileID, const std::string& sPath,
                       const std::vector<IncludeElement>& v);
    void WriteProcedures(long lSiteID, long lFileID, const std::string& sPath,
                         const std::vector<ProcedureElement>& v);
    void WriteRedirects(long lSiteID, long lFileID, const std::string& sPath,
                        const std::vector<RedirectElement>& v);
    void WritePosts(long lSiteID, long lFileID, const std::string& sPath, const std::vector<PostElement>& v);
    void WriteHRefs(long lSiteID, long lFileID, const std::string& sPath, const std::vector<HRefElement>& v);
    // These two write at once and throw zv::Error when refused.
    void WriteNumberOfLines(long lFileID, long lLines);
    void WriteImageSize(long lFileID, long lWidth, long lHeight);

    // Writes every gathered row.
    void Flush();
    // The file type that element rows written from now on take as their
    // container's (AnalyzeContainerFileAs); Null, the default, leaves it to
    // the reference pass. That pass sets every row anyway and only rewrites
    // rows whose value differs, so a right guess here spares it the work.
    void SetContainerType(db::Value type);

private:
    // Procedures wait to be written many to a statement as well: a batch's
    // keys follow one another, so their parameters still get theirs.
    struct PendingProcedure {
        db::Params row;
        std::vector<std::string> params;
        std::string owner;
    };
    void FlushProcedures();
    // A page's line count waits likewise, for one statement per batch.
    struct PendingLines {
        long file;
        long lines;
        std::string owner;
    };
    void AddNumberOfLines(long file, long lines, const std::string& owner);
    void FlushNumberOfLines();

    db::Connection& cn_;
    db::Statement lines_, procedure_, image_, procedures_, manyLines_;
    BatchedInsert include_, param_, redirect_, post_, href_;
    std::vector<PendingProcedure> pendingProcedures_;
    std::vector<PendingLines> pendingLines_;
    db::Value container_;
};

}  // namespace modFileAnalysis
