#pragma once
// The two texts of a project element as the description editor reads and
// writes them: for each edit type the table, the columns and the editor's
// caption and help text; loading one text; saving both with one statement.
#include <exception>
#include <optional>
#include <string>

namespace db {
class Connection;
}

namespace pages {

// An edit type (0 to 14): which table the element's row lies in and what the
// editor shows for it. The two types of one kind (short and full description
// link) open the same texts.
struct DescriptionKind {
    const char* sTable;         // "FileStructure", "FileProcedures", ...
    bool bHasShortDescription;  // false for parameters: only [Description]
    const char* sCaption;       // "Description of File."
    const char* sHelpText;      // the help line under the panes
};

// nullptr for a type outside 0 to 14.
const DescriptionKind* DescriptionKindOf(long lType);

enum class DescriptionColumn { Short, Full };  // [ShortDescription], [Description]

// One text of the row keyed lPKID, "" when it is Null or the row is missing.
// Throws zv::Error when the type has no such column or the read fails.
std::string LoadDescription(db::Connection& cn, long lType, long lPKID, DescriptionColumn column);

// The stored form of a pane's body: a body that is exactly "<P>&nbsp;</P>"
// is an empty description; any other text is kept as it stands.
std::string DescriptionForStorage(const std::string& sBody);

// The texts to write; a text left out keeps what is stored.
struct DescriptionUpdate {
    std::optional<std::string> sShort;
    std::optional<std::string> sFull;
};

// Writes the given texts, as bound parameters, with one UPDATE keyed by
// lPKID. It must change exactly one row: a row that is gone (or a key that
// matches several) throws zv::Error, and so does every failure of the
// statement. With nothing to write it only checks that the row is there.
void SaveDescriptions(db::Connection& cn, long lType, long lPKID, const DescriptionUpdate& texts);

// What the editor tells when SaveDescriptions failed with `e` on the project
// file `sProjectFile`, in words: what failed and why (a write the disk
// refused named by its cause, with what to do about it), and that the text
// is still in the editor.
std::string SaveFailedText(const std::exception& e, const std::string& sProjectFile);

}  // namespace pages
