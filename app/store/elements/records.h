#pragma once
// The element records the pages and both documentation writers read: one row
// of an element table each, read-only. Only the loader of the matching
// collection fills a record (SetItem); readers share it with the collection,
// so it stays valid after the collection is reloaded or gone.
#include <string>

struct RecordTestAccess;  // tests fill records directly

class clsProcParams;
class clsProc;
class clsRedir;
class clsPost;
class clsIncludeFile;
class clsHref;
class clsTable;
class clsField;
class clsParameters;
class clsProcedures;
class clsRedirects;
class clsPosts;
class clsIncludeFiles;
class clsHRefs;
class clsTables;
class clsFields;

// A parameter of a procedure (FileProcedureParams).
class clsProcParams {
public:
    long PKID() const { return lPKID; }
    std::string Parametername() const { return sParametername; }
    std::string Description() const { return sDescription; }

private:
    friend class clsParameters;
    friend struct ::RecordTestAccess;
    void SetItem(long PKID, const std::string& Parametername, const std::string& Description);
    long lPKID = 0;
    std::string sParametername, sDescription;
};

// A procedure of a file (FileProcedures).
class clsProc {
public:
    long PKID() const { return lPKID; }
    std::string ProcedureName() const { return sProcedureName; }
    std::string ProcedureType() const { return sProcedureType; }
    std::string ShortDescription() const { return sShortDescription; }

private:
    friend class clsProcedures;
    friend struct ::RecordTestAccess;
    void SetItem(long PKID, const std::string& ProcedureName, const std::string& ProcedureType,
                 const std::string& ShortDescription);
    long lPKID = 0;
    std::string sProcedureName, sProcedureType, sShortDescription;
};

// A redirect of a file (FileRedirects).
class clsRedir {
public:
    long PKID() const { return lPKID; }
    long FileStructureID() const { return lFileStructureID; }
    std::string RelationalURL() const { return sRelationalURL; }
    std::string Params() const { return sParams; }
    std::string ShortDescription() const { return sShortDescription; }
    std::string FullDescription() const { return sFullDescription; }

private:
    friend class clsRedirects;
    friend struct ::RecordTestAccess;
    void SetItem(long PKID, long FileStructureID, const std::string& RelationalURL, const std::string& Params,
                 const std::string& ShortDescription, const std::string& FullDescription);
    long lPKID = 0, lFileStructureID = 0;
    std::string sRelationalURL, sParams, sShortDescription, sFullDescription;
};

// A form of a file (FilePosts).
class clsPost {
public:
    long PKID() const { return lPKID; }
    long FileStructureID() const { return lFileStructureID; }
    std::string RelationalURL() const { return sRelationalURL; }
    std::string Params() const { return sParams; }
    std::string FormName() const { return sFormName; }
    std::string FormID() const { return sFormID; }
    std::string FormMethod() const { return sFormMethod; }
    std::string ShortDescription() const { return sShortDescription; }
    std::string FullDescription() const { return sFullDescription; }

private:
    friend class clsPosts;
    friend struct ::RecordTestAccess;
    void SetItem(long PKID, long FileStructureID, const std::string& RelationalURL, const std::string& Params,
                 const std::string& FormName, const std::string& FormID, const std::string& FormMethod,
                 const std::string& ShortDescription, const std::string& FullDescription);
    long lPKID = 0, lFileStructureID = 0;
    std::string sRelationalURL, sParams, sFormName, sFormID, sFormMethod, sShortDescription, sFullDescription;
};

// An include directive of a file (FileIncludes) with three columns of the
// included file's FileStructure row.
class clsIncludeFile {
public:
    long PKID() const { return lPKID; }
    long FileStructureID() const { return lFileStructureID; }
    long AnalyzeTypeOfRelationalURL() const { return lAnalyzeTypeOfRelationalURL; }
    long IncludeFileID() const { return lIncludeFileID; }
    std::string RelationalURL() const { return sRelationalURL; }
    std::string IncludedFilename() const { return sIncludedFilename; }
    std::string IncludedFileRelURL() const { return sIncludedFileRelURL; }
    std::string ShortDescription() const { return sShortDescription; }

private:
    friend class clsIncludeFiles;
    friend struct ::RecordTestAccess;
    // The included file's key comes as decimal text; a text that is no whole
    // 32-bit number is logged and leaves it and the later members as they were.
    void SetItem(long PKID, long FileStructureID, const std::string& RelationalURL,
                 const std::string& IncludeFileID, const std::string& ShortDescription,
                 const std::string& IncludedFilename, const std::string& IncludedFileRelURL,
                 long AnalyzeTypeOfRelationalURL);
    long lPKID = 0, lFileStructureID = 0, lAnalyzeTypeOfRelationalURL = 0, lIncludeFileID = 0;
    std::string sRelationalURL, sIncludedFilename, sIncludedFileRelURL, sShortDescription;
};

// A link of a file (FileHRefs). Every member name begins with "s", whatever
// its type.
class clsHref {
public:
    long sHREFPKID() const { return lPKID; }
    long sHREFFileStructureID() const { return lFileStructureID; }
    std::string sHrefHREF() const { return sHREF; }
    std::string sHrefParams() const { return sParams; }
    long sHrefType() const { return lType; }
    long sHrefProcedureID() const { return lProcedureID; }
    std::string sHREFShortDescription() const { return sShortDescription; }
    std::string sHREFFullDescription() const { return sFullDescription; }

private:
    friend class clsHRefs;
    friend struct ::RecordTestAccess;
    void SetItem(long sHREFPKID, long sHREFFileStructureID, const std::string& sHrefHREF,
                 const std::string& sHrefParams, long sHrefType, long sHrefProcedureID,
                 const std::string& sHREFShortDescription, const std::string& sHREFFullDescription);
    long lPKID = 0, lFileStructureID = 0, lType = 0, lProcedureID = 0;
    std::string sHREF, sParams, sShortDescription, sFullDescription;
};

// A table of a database file of the site (DatabaseTables).
class clsTable {
public:
    long PKID() const { return lPKID; }
    long FileStructureID() const { return lFileStructureID; }
    std::string TableName() const { return sTableName; }
    std::string ShortDescription() const { return sShortDescription; }
    std::string FullDescription() const { return sFullDescription; }

private:
    friend class clsTables;
    friend struct ::RecordTestAccess;
    void SetItem(long PKID, long FileStructureID, const std::string& TableName,
                 const std::string& ShortDescription, const std::string& FullDescription);
    long lPKID = 0, lFileStructureID = 0;
    std::string sTableName, sShortDescription, sFullDescription;
};

// A field of such a table (DatabaseFields).
class clsField {
public:
    long PKID() const { return lPKID; }
    long TableID() const { return lTableID; }
    std::string FieldName() const { return sFieldName; }
    std::string FieldType() const { return sFieldType; }
    std::string FieldSize() const { return sFieldSize; }
    std::string ShortDescription() const { return sShortDescription; }
    std::string FullDescription() const { return sFullDescription; }

private:
    friend class clsFields;
    friend struct ::RecordTestAccess;
    void SetItem(long PKID, long TableID, const std::string& FieldName, const std::string& FieldType,
                 const std::string& FieldSize, const std::string& ShortDescription,
                 const std::string& FullDescription);
    long lPKID = 0, lTableID = 0;
    std::string sFieldName, sFieldType, sFieldSize, sShortDescription, sFullDescription;
};
