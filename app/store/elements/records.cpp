/*
 * The out-of-line SetItem bodies for the element records declared in records.h. Most copy their
 * arguments into the record's fields one to one. clsIncludeFile::SetItem is the exception: it gets
 * the included file's key as text and turns it into a number through KeyFromText, a local helper
 * that accepts only a whole 32-bit number. A text the helper refuses is logged, and the key keeps
 * its default, after every other field has been stored.
 */
#include "app/store/elements/records.h"

#include <charconv>
#include <climits>
#include <cstdint>

#include "app/store/errorlog.h"
#include "platform/core/error.h"

// Stores the arguments unchanged: no value is checked, so an empty name or a zero key is kept as
// given.
void clsProcParams::SetItem(long PKID, const std::string& Parametername, const std::string& Description) {
    pkid_ = PKID;
    parametername_ = Parametername;
    description_ = Description;
}

void clsProc::SetItem(long PKID, const std::string& ProcedureName, const std::string& ProcedureType,
                      const std::string& ShortDescription) {
    pkid_ = PKID;
    procedureName_ = ProcedureName;
    procedureType_ = ProcedureType;
    shortDescription_ = ShortDescription;
}

void clsRedir::SetItem(long PKID, long FileStructureID, const std::string& RelationalURL,
                       const std::string& Params, const std::string& ShortDescription,
                       const std::string& FullDescription) {
    pkid_ = PKID;
    fileStructureID_ = FileStructureID;
    relationalURL_ = RelationalURL;
    params_ = Params;
    shortDescription_ = ShortDescription;
    fullDescription_ = FullDescription;
}

void clsPost::SetItem(long PKID, long FileStructureID, const std::string& RelationalURL,
                      const std::string& Params, const std::string& FormName, const std::string& FormID,
                      const std::string& FormMethod, const std::string& ShortDescription,
                      const std::string& FullDescription) {
    pkid_ = PKID;
    fileStructureID_ = FileStructureID;
    relationalURL_ = RelationalURL;
    params_ = Params;
    formName_ = FormName;
    formID_ = FormID;
    formMethod_ = FormMethod;
    shortDescription_ = ShortDescription;
    fullDescription_ = FullDescription;
}

namespace {
// A whole number in the 32-bit range, blanks around it allowed.
long KeyFromText(const std::string& text) {
    // Only the space character is trimmed, so a tab or line break around the digits makes the text
    // a type mismatch. An empty or all-space text has no first digit and is refused at once.
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) throw zv::Error(zv::err::kTypeMismatch, "Type mismatch");
    const char* b = text.data() + first;
    const char* e = text.data() + last + 1;
    // One leading plus is skipped because from_chars accepts a minus sign but not a plus: "+7"
    // reads as 7.
    if (*b == '+') ++b;
    std::int64_t value = 0;
    // Parsing into 64 bits first lets a number just past the 32-bit range reach the range check
    // below; one past even 64 bits is caught here. Both end as Overflow.
    auto r = std::from_chars(b, e, value);
    if (r.ec == std::errc::result_out_of_range) throw zv::Error(zv::err::kOverflow, "Overflow");
    // The whole trimmed span must be used: "12abc" stops at 'a' and "1 2" at the inner space, each
    // a type mismatch, as is a lone "+".
    if (r.ec != std::errc() || r.ptr != e) throw zv::Error(zv::err::kTypeMismatch, "Type mismatch");
    // "3000000000" fits in 64 bits but exceeds INT32_MAX (2147483647), so it is an Overflow rather
    // than a truncated long. " -5 " passes as -5.
    if (value < INT32_MIN || value > INT32_MAX) throw zv::Error(zv::err::kOverflow, "Overflow");
    return static_cast<long>(value);
}
}  // namespace

void clsIncludeFile::SetItem(long PKID, long FileStructureID, const std::string& RelationalURL,
                             const std::string& IncludeFileID, const std::string& ShortDescription,
                             const std::string& IncludedFilename, const std::string& IncludedFileRelURL,
                             long AnalyzeTypeOfRelationalURL) {
    // The other fields are stored before the key is parsed, so a refused key still leaves the
    // row's other values in the record.
    pkid_ = PKID;
    fileStructureID_ = FileStructureID;
    relationalURL_ = RelationalURL;
    shortDescription_ = ShortDescription;
    includedFilename_ = IncludedFilename;
    includedFileRelURL_ = IncludedFileRelURL;
    analyzeTypeOfRelationalURL_ = AnalyzeTypeOfRelationalURL;
    // A key that is none costs that key only: the include reads as one the
    // scan could not resolve.
    try {
        // Assigned only on success. The record is fresh from its constructor, so a refused key
        // leaves the 0 its initialiser gave.
        includeFileID_ = KeyFromText(IncludeFileID);
    } catch (const std::exception& e) {
        // The log entry keeps the error's number and names the row's PKID and the raw text as it
        // came, blanks included.
        modMain::LogErrorOnly("clsIncludeFile", "SetItem", zv::ErrorNumber(e),
                              "FileIncludes row " + std::to_string(PKID) + ", the included file's key '" +
                                  IncludeFileID + "': " + zv::ErrorDescription(e) + "; it is read as empty.");
    }
}

void clsHref::SetItem(long sHREFPKID, long sHREFFileStructureID, const std::string& sHrefHREF,
                      const std::string& sHrefParams, long sHrefType, long sHrefProcedureID,
                      const std::string& sHREFShortDescription, const std::string& sHREFFullDescription) {
    pkid_ = sHREFPKID;
    fileStructureID_ = sHREFFileStructureID;
    href_ = sHrefHREF;
    params_ = sHrefParams;
    type_ = sHrefType;
    procedureID_ = sHrefProcedureID;
    shortDescription_ = sHREFShortDescription;
    fullDescription_ = sHREFFullDescription;
}

void clsTable::SetItem(long PKID, long FileStructureID, const std::string& TableName,
                       const std::string& ShortDescription, const std::string& FullDescription) {
    pkid_ = PKID;
    fileStructureID_ = FileStructureID;
    tableName_ = TableName;
    shortDescription_ = ShortDescription;
    fullDescription_ = FullDescription;
}

void clsField::SetItem(long PKID, long TableID, const std::string& FieldName, const std::string& FieldType,
                       const std::string& FieldSize, const std::string& ShortDescription,
                       const std::string& FullDescription) {
    pkid_ = PKID;
    tableID_ = TableID;
    fieldName_ = FieldName;
    fieldType_ = FieldType;
    fieldSize_ = FieldSize;
    shortDescription_ = ShortDescription;
    fullDescription_ = FullDescription;
}
