#pragma once
// The section of one folder or file of a scan, typed at the insertion point.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/store/folderidentity.h"
#include "app/store/sitepictures.h"
#include "platform/word/word.h"

namespace db {
class Connection;
}
namespace sitetree {
class DocumentedRows;
}

namespace worddoc {

// The columns of the FileStructure row a section is written for.
struct RowData {
    long PKID = 0;
    bool bIsFolder = false;
    std::string FileName, RelationalURL, FileExt, ShortDescription, Description;
    double FileSize = 0;
    // Its path from the site's root ("cms/lib/logout.asp"), as the document
    // places it: a folder's heading, a file's "Filename:" line.
    std::string Path;
};

class SectionWriter {
public:
    // sFooter: the project's footer, filtered once for the run
    // (modHTMLDocumentation::FilterFooter);
    // sSiteRealRoot: the site's resolved folder, the only one pictures are
    // read from (store::SitePictures), each once a run; rows: the rows the
    // run documents, the only elements its sections list and write.
    SectionWriter(db::Connection& cn, word::Document& doc, std::string sFooter, std::string sSiteRealRoot,
                  const sitetree::DocumentedRows& rows);

    // The section of the row by its file-type code (folders: any code): a
    // file of an unknown type (0) that holds documented elements is written
    // as a page, as the website shows it. A code other than 0 to 4 writes
    // nothing. What could not be read is noted for RowsNotRead: an element
    // (a line says so in place of its content), or a row of a list (left out
    // of it; its load logged it).
    void Write(const RowData& row, short iType);
    // Pictures that could not be embedded so far (a picture row's, one a
    // description shows), each logged with its reason.
    long MissingPictures() const { return nMissingPictures_; }

    // A line saying the element could not be read, after its heading.
    void Unreadable(const std::string& sHeading, int level, const std::string& sWhat);

    // The rows the sections met that could not be read from the project file
    // (a damaged page of it), by table, each once however many sections
    // lack it; no key: rows of a list after those read, of no known key,
    // counted as one.
    struct Unread {
        std::set<std::int64_t> keys;
        bool rest = false;
    };
    void NotRead(const std::string& sTable, std::optional<std::int64_t> lKey);
    const std::map<std::string, Unread>& RowsNotRead() const { return notRead_; }

private:
    void Heading(const std::string& text, int level);
    void Line(const std::string& text);
    void Label(const std::string& text);
    // A description through the filter, held by the element lKey of sTable
    // in its column sColumn: what its bounds cut, and the pictures it cannot
    // show, are logged under that element ("FileProcedures 12"), and the
    // pictures counted, the first time the run writes it.
    void Html(const std::string& html, const char* sTable, long lKey, const char* sColumn);
    void RowHtml(const std::string& html, long lKey, const char* sColumn);
    void Footer();
    void ItalicLine(const std::string& text);
    // A picture that cannot be embedded: counted, and logged with its
    // reason (none: logged already).
    void PictureMissing(const std::string& sWhy);
    // The same for a picture of the description being written (sPicture:
    // its file, or SitePictures::PictureOfAddress): only the first time the
    // run meets it in a description of that element.
    void DescriptionPictureMissing(const std::string& sPicture, const std::string& sWhy);
    // A picture a description shows: its key, the file of the site it
    // names by the site's rule (none: its alternative text or the missing
    // picture's mark stands in), and that file's bytes when it is a whole
    // picture. Each reason is logged once a description.
    std::string DescriptionPicture(const std::string& src);
    bool DescriptionPictureBytes(const std::string& sReal, std::string& bytes, picture::Header& header);
    // A file's heading (its name), its "Filename: " line (its path from the
    // site's root: two files of one name read apart) and "Filesize: " line.
    void FileHead(const std::string& sName, const std::string& sPath, const std::string& sSize);

    void Folder(const RowData& row);
    void GenericFile(const RowData& row);
    // Whether rows of a file's includes could not be read (its page's own
    // read meets and counts them).
    bool HasUnreadIncludes(long lKey);
    void Page(const RowData& row);
    void Procedure(long lKey);
    void Image(const RowData& row);
    void DatabaseFile(const RowData& row);

    db::Connection& cn_;
    const sitetree::DocumentedRows& rows_;
    word::Document& doc_;
    word::Selection& sel_;
    std::string sFooter_;
    std::string sWhat_;  // the row being written, for the log ("FileStructure 12")
    long nMissingPictures_ = 0;
    std::map<std::string, Unread> notRead_;
    store::SitePictures pictures_;
    store::DescriptionPictures shown_;  // of the description being written
    std::string sOwner_;                // the element that holds it
    bool tell_ = true;                  // its missing pictures are counted and logged
    store::ToldDescriptions told_;      // descriptions whose pictures the run has told of
    // A picture of this computer that is not embedded is missing (counted
    // and logged); one from the web is not fetched. Either way its
    // alternative text stands in; the missing one's mark when it has none.
    word::Selection::PictureSource source_{
        [this](const std::string& src) { return DescriptionPicture(src); },
        [this](const std::string& sReal, std::string& bytes, picture::Header& header) {
            return DescriptionPictureBytes(sReal, bytes, header);
        },
        [](const std::string& src) { return store::IsLocalAddress(src) ? store::kPictureMissing : ""; }};
};

}  // namespace worddoc
