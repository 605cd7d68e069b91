#include "app/worddoc/sections.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/pages/modHTML.h"
#include "app/store/elements/documentedrows.h"
#include "app/store/elements/rowwalk.h"
#include "app/store/errorlog.h"
#include "app/store/folderidentity.h"
#include "app/store/modGenerel.h"
#include "app/store/modHTMLDocumentation.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace worddoc {

namespace {

// A list table: its header texts and, per item, how a row is filled.
struct Column {
    const char* header;
    bool bHtml;
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

SectionWriter::SectionWriter(db::Connection& cn, word::Document& doc, std::string sFooter,
                             std::string sSiteRealRoot, const sitetree::DocumentedRows& rows)
    : cn_(cn),
      rows_(rows),
      doc_(doc),
      sel_(doc.Selection()),
      sFooter_(std::move(sFooter)),
      pictures_(std::move(sSiteRealRoot), cn.Path()) {}

// --- the blocks every section is made of -----------------------------------------

void SectionWriter::Heading(const std::string& text, int level) {
    sel_.TypeText(text);
    sel_.Style = level == 1   ? word::wdStyleHeading1
                 : level == 2 ? word::wdStyleHeading2
                              : word::wdStyleHeading3;
    sel_.TypeParagraph();
}

void SectionWriter::Line(const std::string& text) {
    sel_.Font.Bold = false;
    sel_.TypeText(text);
    sel_.TypeParagraph();
}

void SectionWriter::Label(const std::string& text) {
    sel_.Font.Bold = true;
    sel_.TypeText(text);
    sel_.TypeParagraph();
    sel_.Font.Bold = false;
}

// A description from the project file: only what the editor stores. A
// picture of it that cannot be embedded is counted and logged under its
// owner the first time the run meets it there, however often the owner's
// descriptions name it (its short and its long one alike) and however many
// sections write them (an included file's description stands in every file
// that includes it, an element's in its file's list and its own section):
// one picture of one element is one missing picture of the run.
void SectionWriter::Html(const std::string& markup, const char* sTable, long lKey, const char* sColumn) {
    if (markup.empty()) return;
    shown_ = store::DescriptionPictures();
    sOwner_ = std::string(sTable) + " " + std::to_string(lKey);
    const std::string filtered = modHTMLDocumentation::FilterDescription(markup, sOwner_);
    tell_ = filtered.find("<img") == std::string::npos || told_.FirstTime(sOwner_ + " " + sColumn);
    sel_.InsertHtml(filtered, source_);
    if (shown_.Cut() > 0 && tell_)
        modMain::LogErrorOnly("modNewWord", "DocumentSite", zv::err::kPathFileAccessError,
                              sOwner_ + ": " + shown_.CutText());
}

void SectionWriter::PictureMissing(const std::string& sWhy) {
    if (!sWhy.empty())
        modMain::LogErrorOnly("modNewWord", "DocumentSite", zv::err::kPathFileAccessError, sWhy);
    ++nMissingPictures_;
}

void SectionWriter::DescriptionPictureMissing(const std::string& sPicture, const std::string& sWhy) {
    if (told_.FirstPicture(sOwner_, sPicture))
        PictureMissing(sWhy.empty() ? std::string() : sOwner_ + ": " + sWhy);
}

// Only a file of the site, by the rule the page view and the website take
// pictures by (a file: address too); a picture from the web is not fetched
// (its alternative text stands in, as in any reader without the network).
std::string SectionWriter::DescriptionPicture(const std::string& src) {
    if (!store::IsLocalAddress(src)) return {};
    std::string real, why;
    if (!pictures_.ResolveAddress(src, real, why)) {
        DescriptionPictureMissing(pictures_.PictureOfAddress(src), why);
        return {};
    }
    if (!shown_.Admit(real)) {
        DescriptionPictureMissing(real, {});  // told once for the description
        return {};
    }
    return real;
}

bool SectionWriter::DescriptionPictureBytes(const std::string& sReal, std::string& bytes,
                                            picture::Header& header) {
    std::string why;
    if (pictures_.Whole(sReal, why, &bytes, &header)) return true;
    DescriptionPictureMissing(sReal, why);
    return false;
}

void SectionWriter::RowHtml(const std::string& html, long lKey, const char* sColumn) {
    if (!html.empty())
        Html(html, "FileStructure", lKey, sColumn);
    else
        sel_.TypeText("");
}

// The footer is HTML as on the website, filtered and converted once for the
// run; its text is italic, with the formats it gives itself on top.
void SectionWriter::Footer() {
    if (sFooter_.empty()) return;
    sel_.Font.Italic = true;
    sel_.InsertRepeatedHtml(sFooter_);
    sel_.TypeParagraph();
    sel_.Font.Italic = false;
    sel_.TypeParagraph();
}

void SectionWriter::ItalicLine(const std::string& text) {
    sel_.Font.Bold = false;
    sel_.Font.Italic = true;
    sel_.TypeText(text);
    sel_.TypeParagraph();
    sel_.Font.Italic = false;
}

void SectionWriter::FileHead(const std::string& sName, const std::string& sPath, const std::string& sSize) {
    Heading(sName, 2);
    Line("Filename: " + sPath);
    Line("Filesize: " + sSize);
}

void SectionWriter::NotRead(const std::string& sTable, std::optional<std::int64_t> lKey) {
    Unread& u = notRead_[sTable];
    if (lKey)
        u.keys.insert(*lKey);
    else
        u.rest = true;
}

void SectionWriter::Unreadable(const std::string& sHeading, int level, const std::string& sWhat) {
    sel_.GoToEnd();
    if (!sHeading.empty()) Heading(sHeading, level);
    ItalicLine("(" + sWhat + " could not be read)");
}

namespace {

// A table of items below a header row: nothing for none. `fill` sets row
// i + 1 from item i.
template <class Record, class Fill>
void ListTable(word::Selection& sel, const std::vector<Record>& items,
               std::initializer_list<const char*> headers, Fill fill) {
    if (items.empty()) return;
    word::Table& table = sel.AddTable(static_cast<int>(items.size() + 1), static_cast<int>(headers.size()));
    int c = 1;
    for (const char* h : headers) {
        table.Cell(1, c).SetText(h);
        table.Cell(1, c).SetBold(true);
        ++c;
    }
    for (std::size_t i = 0; i < items.size(); ++i) fill(table, static_cast<int>(i + 2), *items[i]);
    sel.GoToEnd();
    sel.InsertBreak(word::wdLineBreak);
}

}  // namespace

// --- the sections --------------------------------------------------------------

void SectionWriter::Write(const RowData& row, short iType) {
    sWhat_ = "FileStructure " + std::to_string(row.PKID);
    if (row.bIsFolder) {
        Folder(row);
        return;
    }
    switch (iType) {
        case 0:
            // A file of no known type is a page where it holds what a page
            // lists, its includes too, as the website shows it.
            if (rows_.HoldsElements(row.PKID) || HasUnreadIncludes(row.PKID))
                Page(row);
            else
                GenericFile(row);
            return;
        case 1:
        case 2:
            Page(row);
            return;
        case 3:
            Image(row);
            return;
        case 4:
            DatabaseFile(row);
            return;
        default:
            return;
    }
}

void SectionWriter::Folder(const RowData& row) {
    sel_.TypeParagraph();
    // Its path: two folders of one name at two places read apart.
    Heading("Folder: " + row.Path, 1);
    Line("Folder: " + row.Path);
    Line("Foldersize: " + modGenerel::GetBytes(row.FileSize));
    Label("Description: ");
    RowHtml(row.ShortDescription, row.PKID, "ShortDescription");
    sel_.TypeParagraph();
    Label("Remarks: ");
    RowHtml(row.Description, row.PKID, "Description");
    sel_.TypeParagraph();
    Footer();
}

bool SectionWriter::HasUnreadIncludes(long lKey) {
    const std::vector<std::int64_t>& unread = rows_.NotRead(sitetree::RowKind::Includes);
    // Rows lost without their keys may be any file's.
    if (rows_.NotReadRest(sitetree::RowKind::Includes)) return true;
    if (unread.empty()) return false;
    try {
        // The keys from the index on the holder, apart from the table's own pages.
        static const std::string keys = store::RowWalk::Keys("FileIncludes", "[tblFileStructureID]=?");
        for (db::Recordset rs = cn_.OpenRecordset(keys, {static_cast<long long>(lKey)}); !rs.EOF_();
             rs.MoveNext())
            if (std::binary_search(unread.begin(), unread.end(), rs.Field(0).AsLong())) return true;
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

void SectionWriter::GenericFile(const RowData& row) {
    FileHead(row.FileName, row.Path, modGenerel::GetBytes(row.FileSize));
    sel_.TypeParagraph();
    Label("Description: ");
    RowHtml(row.ShortDescription, row.PKID, "ShortDescription");
    sel_.TypeParagraph();
    Label("Remarks: ");
    RowHtml(row.Description, row.PKID, "Description");
    sel_.TypeParagraph();
    Footer();
}

void SectionWriter::Page(const RowData& row) {
    modHTML::FileData f;
    if (!modHTML::ReadFilePage(cn_, row.PKID, f)) {
        NotRead(sitetree::TableOf(sitetree::RowKind::Files), row.PKID);
        Unreadable(row.FileName, 2, row.Path);
        return;
    }
    FileHead(f.FileName, row.Path, f.FileSize);
    sel_.TypeParagraph();
    Label("Description: ");
    Html(f.ShortDescription, "FileStructure", f.PKID, "ShortDescription");
    sel_.TypeParagraph();

    const auto procedures = sitetree::DocumentedItems(f.Procedures, &rows_, sitetree::RowKind::Procedures);
    ListTable(sel_, sitetree::DocumentedItems(f.IncludeFiles, &rows_, sitetree::RowKind::Includes),
              {"Included files:", "Description:"}, [&](word::Table& t, int r, const clsIncludeFile& item) {
                  t.Cell(r, 1).SetText(item.RelationalURL());
                  t.Cell(r, 2).Select();
                  Html(item.ShortDescription(), "FileStructure", item.IncludeFileID(), "ShortDescription");
              });
    ListTable(sel_, sitetree::DocumentedItems(f.Posts, &rows_, sitetree::RowKind::Forms),
              {"Submits to:", "When:"}, [&](word::Table& t, int r, const clsPost& item) {
                  t.Cell(r, 1).SetText(item.RelationalURL());
                  t.Cell(r, 2).Select();
                  Html(item.ShortDescription(), "FilePosts", item.PKID(), "ShortDescription");
              });
    ListTable(sel_, sitetree::DocumentedItems(f.HRefs, &rows_, sitetree::RowKind::Links),
              {"Reference to:", "When:"}, [&](word::Table& t, int r, const clsHref& item) {
                  t.Cell(r, 1).SetText(item.sHrefHREF());
                  t.Cell(r, 2).Select();
                  Html(item.sHREFShortDescription(), "FileHRefs", item.sHREFPKID(), "ShortDescription");
              });
    ListTable(sel_, sitetree::DocumentedItems(f.Redirects, &rows_, sitetree::RowKind::Redirects),
              {"Redirects to:", "Description:"}, [&](word::Table& t, int r, const clsRedir& item) {
                  t.Cell(r, 1).SetText(item.RelationalURL());
                  t.Cell(r, 2).Select();
                  Html(item.ShortDescription(), "FileRedirects", item.PKID(), "ShortDescription");
              });
    ListTable(sel_, procedures, {"Procedures:", "Description:"},
              [&](word::Table& t, int r, const clsProc& item) {
                  t.Cell(r, 1).SetText(item.ProcedureType() + " " + item.ProcedureName());
                  // A name read as empty has nothing to stand under in the index.
                  if (!item.ProcedureName().empty()) doc_.MarkIndexEntry(t.Cell(r, 1), item.ProcedureName());
                  t.Cell(r, 2).Select();
                  Html(item.ShortDescription(), "FileProcedures", item.PKID(), "ShortDescription");
              });

    Label("Remarks: ");
    Html(f.FullDescription, "FileStructure", f.PKID, "Description");
    sel_.TypeParagraph();

    // Rows of the lists that could not be read (a damaged page of the
    // project file): each left out and logged by its load.
    modHTML::ForEachList(f, [this](const char* table, const auto& list) {
        if (!list) return;
        for (const std::int64_t key : list->NotReadKeys()) NotRead(table, key);
        if (list->RestNotRead()) NotRead(table, std::nullopt);
    });
    for (const auto& proc : procedures) Procedure(proc->PKID());
}

void SectionWriter::Procedure(long lKey) {
    sWhat_ = "FileProcedures " + std::to_string(lKey);
    modHTML::ProcedureData p;
    if (!modHTML::ReadProcedure(cn_, lKey, p)) {
        NotRead(sitetree::TableOf(sitetree::RowKind::Procedures), lKey);
        Unreadable("", 3, "This procedure");
        return;
    }
    Heading(p.Type + " " + p.Name, 3);
    Line("Procedure: " + p.Name);
    Line("Type: " + p.Type);
    sel_.TypeParagraph();
    Label("Description");
    Html(p.ShortDescription, "FileProcedures", lKey, "ShortDescription");
    sel_.TypeParagraph();
    // The syntax names the parameters the section lists, and no other.
    const auto parameters = sitetree::DocumentedItems(p.Parameters, &rows_, sitetree::RowKind::Parameters);
    Label("Syntax");
    Html(modHTML::BuildProcedureSyntax(p.Name, parameters), "FileProcedures", lKey, "Syntax");
    sel_.TypeParagraph();
    sel_.TypeParagraph();
    ListTable(sel_, parameters, {"Part", "Description"},
              [&](word::Table& t, int r, const clsProcParams& item) {
                  t.Cell(r, 1).SetText(item.Parametername());
                  t.Cell(r, 2).Select();
                  Html(item.Description(), "FileProcedureParams", item.PKID(), "Description");
              });
    sel_.TypeParagraph();
    Label("Remarks: ");
    Html(p.FullDescription, "FileProcedures", lKey, "Description");
    sel_.TypeParagraph();
    sel_.TypeParagraph();
    Footer();
    if (!p.Parameters) return;
    for (const std::int64_t key : p.Parameters->NotReadKeys())
        NotRead(sitetree::TableOf(sitetree::RowKind::Parameters), key);
    if (p.Parameters->RestNotRead()) NotRead(sitetree::TableOf(sitetree::RowKind::Parameters), std::nullopt);
}

void SectionWriter::Image(const RowData& row) {
    modHTML::ImageData img;
    if (!modHTML::ReadImagePage(cn_, row.PKID, img)) {
        NotRead(sitetree::TableOf(sitetree::RowKind::Files), row.PKID);
        Unreadable(row.FileName, 2, row.Path);
        return;
    }
    FileHead(img.FileName, row.Path, img.FileSize);
    Line("Dimensions: " + std::to_string(img.PixelsX) + "*" + std::to_string(img.PixelsY) + " pixels");
    sel_.TypeParagraph();
    Label("Description");
    Html(img.ShortDescription, "FileStructure", img.PKID, "ShortDescription");
    // The picture stands in a paragraph of its own, not in the description's.
    sel_.TypeParagraph();
    // Only a whole picture of the site, as the page view shows it and the
    // website copies it: a crafted path never gets another file into the
    // document, and whatever cannot be embedded (gone, hidden, no regular
    // file, damaged, no picture a reader shows) gets the line that says so,
    // a line in the log with the reason and a count in the end text. The
    // bytes the check read are the ones embedded: each picture is read and
    // checked once a run, however often the document shows it.
    const std::string sName = row.RelationalURL + row.FileName;
    std::string real, why;
    bool embedded = false;
    if (pictures_.Resolve(img.FullURL, real, why)) {
        try {
            embedded = sel_.AddPicture(real, [&](std::string& bytes, picture::Header& header) {
                return pictures_.Whole(real, why, &bytes, &header);
            });
        } catch (const std::exception& e) {
            why = zv::ErrorDescription(e);
        }
    }
    if (!embedded) {
        PictureMissing(sName + ": " + why);
        ItalicLine(store::kPictureMissing);
    }
    sel_.TypeParagraph();
    sel_.TypeParagraph();
    Label("Remarks");
    Html(img.FullDescription, "FileStructure", img.PKID, "Description");
    sel_.TypeParagraph();
    Footer();
}

void SectionWriter::DatabaseFile(const RowData& row) {
    modHTML::DatabaseFileData d;
    if (!modHTML::ReadDatabaseFilePage(cn_, row.PKID, d)) {
        NotRead(sitetree::TableOf(sitetree::RowKind::Files), row.PKID);
        Unreadable(row.FileName, 2, row.Path);
        return;
    }
    FileHead(d.FileName, row.Path, d.FileSize);
    sel_.TypeParagraph();
    Label("Description: ");
    Html(d.ShortDescription, "FileStructure", d.PKID, "ShortDescription");
    sel_.TypeParagraph();
    const auto tables = sitetree::DocumentedItems(d.Tables, &rows_, sitetree::RowKind::Tables);
    ListTable(sel_, tables, {"Table:", "Description:"}, [&](word::Table& t, int r, const clsTable& item) {
        t.Cell(r, 1).SetText(item.TableName());
        t.Cell(r, 2).Select();
        Html(item.ShortDescription(), "Databasetables", item.PKID(), "ShortDescription");
    });
    Label("Remarks: ");
    Html(d.FullDescription, "FileStructure", d.PKID, "Description");
    sel_.TypeParagraph();

    // Each row a list could not read once by its table, however often met.
    auto notRead = [this](sitetree::RowKind kind, const auto& list) {
        if (!list) return;
        for (const std::int64_t key : list->NotReadKeys()) NotRead(sitetree::TableOf(kind), key);
        if (list->RestNotRead()) NotRead(sitetree::TableOf(kind), std::nullopt);
    };
    notRead(sitetree::RowKind::Tables, d.Tables);
    for (const auto& table : tables) {
        Heading("Table: " + table->TableName(), 3);
        Line("Tablename: " + table->TableName());
        sel_.Font.Bold = false;
        sel_.TypeParagraph();
        Label("Description: ");
        Html(table->ShortDescription(), "Databasetables", table->PKID(), "ShortDescription");
        sel_.TypeParagraph();
        modHTML::TableData td;
        if (modHTML::ReadTable(cn_, table->PKID(), td)) {
            ListTable(sel_, sitetree::DocumentedItems(td.Fields, &rows_, sitetree::RowKind::Fields),
                      {"Field:", "Type:", "Description:", "Remarks:"},
                      [&](word::Table& t, int r, const clsField& field) {
                          t.Cell(r, 1).SetText(field.FieldName());
                          const std::string type = Upper(field.FieldType()) == "TEXT"
                                                       ? field.FieldType() + " (" + field.FieldSize() + ")"
                                                       : field.FieldType();
                          t.Cell(r, 2).SetText(type);
                          t.Cell(r, 3).Select();
                          Html(field.ShortDescription(), "DatabaseFields", field.PKID(), "ShortDescription");
                          t.Cell(r, 4).Select();
                          Html(field.FullDescription(), "DatabaseFields", field.PKID(), "Description");
                      });
            notRead(sitetree::RowKind::Fields, td.Fields);
        } else {
            NotRead(sitetree::TableOf(sitetree::RowKind::Tables), table->PKID());
            Unreadable("", 3, "The fields of this table");
        }
        Label("Remarks: ");
        Html(table->FullDescription(), "Databasetables", table->PKID(), "Description");
        sel_.TypeParagraph();
    }
    Footer();
}

}  // namespace worddoc
