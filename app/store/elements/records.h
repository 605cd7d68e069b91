/*
 * Each class keeps the values of one row in private fields that only its private SetItem writes,
 * and its value constructor is the one caller here, so a record's contents are fixed once it is
 * built. Keys, both of the row and of rows it points to, are held as long, and text columns as
 * std::string. Readers reach the fields only through const accessors that return by value, so a
 * caller gets its own copy of each text and can change it without touching the record.
 */
#pragma once
// The element records the pages and both documentation writers read: one row
// of an element table each, read-only. A record is made whole from its row's
// values (the loader of the matching collection makes them); readers share it
// with the collection, so it stays valid after the collection is reloaded or
// gone. A record made without values is empty: 0 and "" throughout.
#include <string>

// A parameter of a procedure (FileProcedureParams).
class clsProcParams {
public:
    clsProcParams() = default;
    // Copies every value through SetItem. To hold other values, a new record has to be built,
    // since SetItem is private.
    clsProcParams(long PKID, const std::string& Parametername, const std::string& Description) {
        SetItem(PKID, Parametername, Description);
    }

    long PKID() const { return pkid_; }
    // Returns a copy, not a reference, so the text stays usable after the record itself is
    // destroyed.
    std::string Parametername() const { return parametername_; }
    std::string Description() const { return description_; }

private:
    // Private, so only the class's own members can call it; here that is the constructor alone.
    void SetItem(long PKID, const std::string& Parametername, const std::string& Description);
    long pkid_ = 0;
    std::string parametername_, description_;
};

// A procedure of a file (FileProcedures).
class clsProc {
public:
    clsProc() = default;
    clsProc(long PKID, const std::string& ProcedureName, const std::string& ProcedureType,
            const std::string& ShortDescription) {
        // The procedure type is stored exactly as the row gives it, in whatever case; this class
        // neither compares nor normalises it.
        SetItem(PKID, ProcedureName, ProcedureType, ShortDescription);
    }

    long PKID() const { return pkid_; }
    std::string ProcedureName() const { return procedureName_; }
    std::string ProcedureType() const { return procedureType_; }
    std::string ShortDescription() const { return shortDescription_; }

private:
    void SetItem(long PKID, const std::string& ProcedureName, const std::string& ProcedureType,
                 const std::string& ShortDescription);
    long pkid_ = 0;
    std::string procedureName_, procedureType_, shortDescription_;
};

// A redirect of a file (FileRedirects).
class clsRedir {
public:
    clsRedir() = default;
    clsRedir(long PKID, long FileStructureID, const std::string& RelationalURL, const std::string& Params,
             const std::string& ShortDescription, const std::string& FullDescription) {
        // The holding file's key is kept as a plain number; whether such a row exists is not
        // checked here.
        SetItem(PKID, FileStructureID, RelationalURL, Params, ShortDescription, FullDescription);
    }

    long PKID() const { return pkid_; }
    long FileStructureID() const { return fileStructureID_; }
    std::string RelationalURL() const { return relationalURL_; }
    std::string Params() const { return params_; }
    std::string ShortDescription() const { return shortDescription_; }
    std::string FullDescription() const { return fullDescription_; }

private:
    void SetItem(long PKID, long FileStructureID, const std::string& RelationalURL, const std::string& Params,
                 const std::string& ShortDescription, const std::string& FullDescription);
    long pkid_ = 0, fileStructureID_ = 0;
    std::string relationalURL_, params_, shortDescription_, fullDescription_;
};

// A form of a file (FilePosts).
class clsPost {
public:
    clsPost() = default;
    clsPost(long PKID, long FileStructureID, const std::string& RelationalURL, const std::string& Params,
            const std::string& FormName, const std::string& FormID, const std::string& FormMethod,
            const std::string& ShortDescription, const std::string& FullDescription) {
        // Nine values in a fixed order. FormName, FormID and FormMethod are all strings, so
        // passing them in the wrong order still compiles and is stored as passed.
        SetItem(PKID, FileStructureID, RelationalURL, Params, FormName, FormID, FormMethod, ShortDescription,
                FullDescription);
    }

    long PKID() const { return pkid_; }
    long FileStructureID() const { return fileStructureID_; }
    std::string RelationalURL() const { return relationalURL_; }
    std::string Params() const { return params_; }
    std::string FormName() const { return formName_; }
    std::string FormID() const { return formID_; }
    std::string FormMethod() const { return formMethod_; }
    std::string ShortDescription() const { return shortDescription_; }
    std::string FullDescription() const { return fullDescription_; }

private:
    void SetItem(long PKID, long FileStructureID, const std::string& RelationalURL, const std::string& Params,
                 const std::string& FormName, const std::string& FormID, const std::string& FormMethod,
                 const std::string& ShortDescription, const std::string& FullDescription);
    long pkid_ = 0, fileStructureID_ = 0;
    std::string relationalURL_, params_, formName_, formID_, formMethod_, shortDescription_, fullDescription_;
};

// An include directive of a file (FileIncludes) with three columns of the
// included file's FileStructure row.
class clsIncludeFile {
public:
    clsIncludeFile() = default;
    // The included file's key comes as decimal text; a text that is no whole
    // 32-bit number is logged (no box) and read as 0, an unresolved include.
    clsIncludeFile(long PKID, long FileStructureID, const std::string& RelationalURL,
                   const std::string& IncludeFileID, const std::string& ShortDescription,
                   const std::string& IncludedFilename, const std::string& IncludedFileRelURL,
                   long AnalyzeTypeOfRelationalURL) {
        // Every argument but IncludeFileID is stored unchanged; only that one passes through the
        // number check in records.cpp.
        SetItem(PKID, FileStructureID, RelationalURL, IncludeFileID, ShortDescription, IncludedFilename,
                IncludedFileRelURL, AnalyzeTypeOfRelationalURL);
    }

    long PKID() const { return pkid_; }
    long FileStructureID() const { return fileStructureID_; }
    long AnalyzeTypeOfRelationalURL() const { return analyzeTypeOfRelationalURL_; }
    // 0 both for a row whose key text was refused and for one whose text was "0". The record alone
    // cannot tell the two apart.
    long IncludeFileID() const { return includeFileID_; }
    std::string RelationalURL() const { return relationalURL_; }
    std::string IncludedFilename() const { return includedFilename_; }
    std::string IncludedFileRelURL() const { return includedFileRelURL_; }
    std::string ShortDescription() const { return shortDescription_; }

private:
    void SetItem(long PKID, long FileStructureID, const std::string& RelationalURL,
                 const std::string& IncludeFileID, const std::string& ShortDescription,
                 const std::string& IncludedFilename, const std::string& IncludedFileRelURL,
                 long AnalyzeTypeOfRelationalURL);
    // includeFileID_ is numeric although the constructor takes it as text, while the record's own
    // keys arrive as long.
    long pkid_ = 0, fileStructureID_ = 0, analyzeTypeOfRelationalURL_ = 0, includeFileID_ = 0;
    std::string relationalURL_, includedFilename_, includedFileRelURL_, shortDescription_;
};

// A link of a file (FileHRefs). Every member name begins with "s", whatever
// its type.
class clsHref {
public:
    clsHref() = default;
    clsHref(long sHREFPKID, long sHREFFileStructureID, const std::string& sHrefHREF,
            const std::string& sHrefParams, long sHrefType, long sHrefProcedureID,
            const std::string& sHREFShortDescription, const std::string& sHREFFullDescription) {
        // The parameters carry the same s-prefixed names as the accessors. sHrefType and
        // sHrefProcedureID are numbers, despite the prefix.
        SetItem(sHREFPKID, sHREFFileStructureID, sHrefHREF, sHrefParams, sHrefType, sHrefProcedureID,
                sHREFShortDescription, sHREFFullDescription);
    }

    long sHREFPKID() const { return pkid_; }
    long sHREFFileStructureID() const { return fileStructureID_; }
    std::string sHrefHREF() const { return href_; }
    std::string sHrefParams() const { return params_; }
    // The number stored from the row, as given; the record attaches no meaning to its values.
    long sHrefType() const { return type_; }
    long sHrefProcedureID() const { return procedureID_; }
    std::string sHREFShortDescription() const { return shortDescription_; }
    std::string sHREFFullDescription() const { return fullDescription_; }

private:
    void SetItem(long sHREFPKID, long sHREFFileStructureID, const std::string& sHrefHREF,
                 const std::string& sHrefParams, long sHrefType, long sHrefProcedureID,
                 const std::string& sHREFShortDescription, const std::string& sHREFFullDescription);
    long pkid_ = 0, fileStructureID_ = 0, type_ = 0, procedureID_ = 0;
    std::string href_, params_, shortDescription_, fullDescription_;
};

// A table of a database file of the site (Databasetables).
class clsTable {
public:
    clsTable() = default;
    clsTable(long PKID, long FileStructureID, const std::string& TableName,
             const std::string& ShortDescription, const std::string& FullDescription) {
        // Stored as passed, like the other records; the table name may be empty.
        SetItem(PKID, FileStructureID, TableName, ShortDescription, FullDescription);
    }

    long PKID() const { return pkid_; }
    long FileStructureID() const { return fileStructureID_; }
    std::string TableName() const { return tableName_; }
    std::string ShortDescription() const { return shortDescription_; }
    std::string FullDescription() const { return fullDescription_; }

private:
    void SetItem(long PKID, long FileStructureID, const std::string& TableName,
                 const std::string& ShortDescription, const std::string& FullDescription);
    long pkid_ = 0, fileStructureID_ = 0;
    std::string tableName_, shortDescription_, fullDescription_;
};

// A field of such a table (DatabaseFields).
class clsField {
public:
    clsField() = default;
    clsField(long PKID, long TableID, const std::string& FieldName, const std::string& FieldType,
             const std::string& FieldSize, const std::string& ShortDescription,
             const std::string& FullDescription) {
        // TableID names the owning table by key, where the other records have FileStructureID;
        // that such a table exists is not checked here.
        SetItem(PKID, TableID, FieldName, FieldType, FieldSize, ShortDescription, FullDescription);
    }

    long PKID() const { return pkid_; }
    long TableID() const { return tableID_; }
    std::string FieldName() const { return fieldName_; }
    std::string FieldType() const { return fieldType_; }
    // The size stays text, not a number, so it reads back exactly as the row gave it, empty
    // included.
    std::string FieldSize() const { return fieldSize_; }
    std::string ShortDescription() const { return shortDescription_; }
    std::string FullDescription() const { return fullDescription_; }

private:
    void SetItem(long PKID, long TableID, const std::string& FieldName, const std::string& FieldType,
                 const std::string& FieldSize, const std::string& ShortDescription,
                 const std::string& FullDescription);
    long pkid_ = 0, tableID_ = 0;
    std::string fieldName_, fieldType_, fieldSize_, shortDescription_, fullDescription_;
};
