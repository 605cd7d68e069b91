#pragma once
// Writes the element rows of analysed pages, the line counts and the image
// sizes through statements prepared once per pass. Values are bound.
#include "app/scanner/pageanalysers.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

class ElementWriter {
public:
    explicit ElementWriter(db::Connection& cn);

    // Every row of one page, kind by kind in the analysers' order. A kind
    // whose statement fails is logged under its analyser's name and given
    // up for this file; the other kinds are still written.
    void WritePage(long lSiteID, long lFileID, const std::string& sPath, const PageElements& el);

    // Each throws zv::Error when the database refuses the row.
    void WriteIncludes(long lSiteID, long lFileID, const std::vector<IncludeElement>& v);
    void WriteNumberOfLines(long lFileID, long lLines);
    void WriteProcedures(long lSiteID, long lFileID, const std::vector<ProcedureElement>& v);
    void WriteRedirects(long lSiteID, long lFileID, const std::vector<RedirectElement>& v);
    void WritePosts(long lSiteID, long lFileID, const std::vector<PostElement>& v);
    void WriteHRefs(long lSiteID, long lFileID, const std::vector<HRefElement>& v);
    void WriteImageSize(long lFileID, long lWidth, long lHeight);

private:
    db::Connection& cn_;
    db::Statement include_, lines_, procedure_, param_, redirect_, post_, href_, image_;
};

}  // namespace modFileAnalysis
