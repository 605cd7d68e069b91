/*
 * Maps each edit type to its table and editor texts, and reads and writes an element's short and
 * full descriptions by primary key. DescriptionKindOf folds the fifteen types into eight kinds.
 * LoadDescription and SaveDescriptions both go through KindOrThrow, so an unknown type, or a short
 * text for a table without that column, throws zv::Error before any SQL runs. SaveDescriptions
 * works inside a transaction that commits only after exactly one row matched, and SaveFailedText
 * turns what it threw into the message the editor shows.
 */
#include "app/pages/descriptions.h"

#include "app/store/modGenerel.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace pages {

namespace {

// String-literal concatenation: `what` must itself be a literal, so each help text becomes one
// constant string.
#define ZV_HELP(what)                                              \
    "Here you can enter the description and remarks of this " what \
    ". Press 'Save' on the "                                       \
    "toolbar when you are done."

// By kind: types 0/1, 2/3, 4, 5/6, 7/8, 9/10, 11/12, 13/14.
const DescriptionKind kKinds[] = {
    {"FileStructure", true, "Description of File.", ZV_HELP("file or folder")},
    {"FileProcedures", true, "Description of Procedure.", ZV_HELP("procedure")},
    {"FileProcedureParams", false, "Description of Parameter.", ZV_HELP("parameter")},
    {"FileRedirects", true, "Description of Redirect.", ZV_HELP("redirect")},
    {"FilePosts", true, "Description of Form.", ZV_HELP("form")},
    {"FileHRefs", true, "Description of Link.", ZV_HELP("link")},
    {"Databasetables", true, "Description of Table.", ZV_HELP("table")},
    {"DatabaseFields", true, "Description of Field.", ZV_HELP("field")},
};
#undef ZV_HELP

// The checked form of DescriptionKindOf: a type outside 0 to 14 throws kInvalidProcedureCall
// instead of returning null.
const DescriptionKind& KindOrThrow(long lType) {
    const DescriptionKind* kind = DescriptionKindOf(lType);
    if (!kind) throw zv::Error(zv::err::kInvalidProcedureCall, "This type is not supported yet!");
    return *kind;
}

}  // namespace

// Types come in pairs except 4. Types 0/1 and 2/3 index kKinds[0] and [1] by lType / 2. Type 4 is
// the parameter kind alone at [2]. From 5 on, (lType - 5) / 2 + 3 pairs them again, so 5/6 give
// [3] and 13/14 give (13 - 5) / 2 + 3 = 7, the last entry.
const DescriptionKind* DescriptionKindOf(long lType) {
    if (lType < 0 || lType > 14) return nullptr;
    if (lType == 4) return &kKinds[2];
    if (lType < 4) return &kKinds[lType / 2];
    return &kKinds[(lType - 5) / 2 + 3];
}

std::string LoadDescription(db::Connection& cn, long lType, long lPKID, DescriptionColumn column) {
    const DescriptionKind& kind = KindOrThrow(lType);
    if (column == DescriptionColumn::Short && !kind.bHasShortDescription)
        throw zv::Error(zv::err::kInvalidProcedureCall,
                        std::string("The table ") + kind.sTable + " has no short description.");
    // Only these two fixed names reach the SQL text. The table name comes from kKinds and the key
    // is bound, and the alias gives one field name for either column.
    const char* sColumn = column == DescriptionColumn::Short ? "[ShortDescription]" : "[Description]";
    db::Recordset rs = cn.OpenRecordset(
        std::string("SELECT ") + sColumn + " AS sOutHTML FROM [" + kind.sTable + "] WHERE [PKID]=?", {lPKID});
    if (rs.EOF_()) return {};
    return rs.Field("sOutHTML").TextOrEmpty();
}

std::string DescriptionForStorage(const std::string& sBody) {
    return sBody == "<P>&nbsp;</P>" ? std::string() : sBody;
}

void SaveDescriptions(db::Connection& cn, long lType, long lPKID, const DescriptionUpdate& texts) {
    const DescriptionKind& kind = KindOrThrow(lType);
    if (texts.sShort && !kind.bHasShortDescription)
        throw zv::Error(zv::err::kInvalidProcedureCall,
                        std::string("The table ") + kind.sTable + " has no short description.");
    // Built so the placeholders and params line up: with both texts given, sSet is
    // "[ShortDescription]=?, [Description]=?" and params holds short, full, then lPKID for the
    // WHERE.
    std::string sSet;
    db::Params params;
    if (texts.sShort) {
        sSet += "[ShortDescription]=?";
        params.emplace_back(DescriptionForStorage(*texts.sShort));
    }
    if (texts.sFull) {
        if (!sSet.empty()) sSet += ", ";
        sSet += "[Description]=?";
        params.emplace_back(DescriptionForStorage(*texts.sFull));
    }
    params.emplace_back(lPKID);
    long nRows = 0;
    // Undone unless it changed exactly the one row.
    db::Transaction trans(cn);
    // With no text to write, the same key check is made by counting rows, so a save of nothing
    // still reports a vanished element; params then holds only lPKID.
    if (sSet.empty()) {
        db::Recordset rs = cn.OpenRecordset(
            std::string("SELECT Count(*) AS n FROM [") + kind.sTable + "] WHERE [PKID]=?", params);
        nRows = rs.EOF_() ? 0 : long(rs.Field("n").LongOrZero());
    } else {
        nRows =
            cn.Execute(std::string("UPDATE [") + kind.sTable + "] SET " + sSet + " WHERE [PKID]=?", params);
    }
    // Zero and anything above one get different words. The throw skips the Commit below.
    if (nRows != 1)
        throw zv::Error(zv::err::kNoCurrentRecord,
                        nRows == 0 ? "The description could not be saved: its element is no longer "
                                     "in the project."
                                   : "The description could not be saved: its key is not unique.");
    trans.Commit();
}

std::string SaveFailedText(const std::exception& e, const std::string& sProjectFile) {
    static const std::string kSaying = "The description could not be saved";
    static const std::string kKept = " Your text is still in the editor.";
    // Refused writes take their cause and remedy from modGenerel and skip the generic wording
    // below.
    const long number = zv::ErrorNumber(e);
    if (zv::IsRefusedWrite(number))
        return kSaying + ": " + modGenerel::RefusedWriteWords(sProjectFile, number) + "." + kKept + " " +
               modGenerel::RefusedWriteRemedy(number) + " and save it again.";
    std::string why = zv::ErrorDescription(e);
    // The save's own refusals say it in full already.
    if (why.rfind(kSaying, 0) != 0) why = kSaying + ": " + why;
    // Makes sure one closing period stands before kKept is appended, e.g. "X" becomes "X." while
    // "X." stays as it is.
    if (!why.empty() && why.back() != '.') why += '.';
    // Another program writing the project: the text is saved once it has.
    if (number == zv::err::kFileInUse)
        return why + kKept + " Close the program that writes it, then save it again.";
    return why + kKept;
}

}  // namespace pages
