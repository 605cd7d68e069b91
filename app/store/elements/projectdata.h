#pragma once
// What the project dialogs read and write in the project database: a scan's
// name and folders, and the analysis type of each file extension. No window
// code; values from the user are bound, never pasted into SQL.
#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace projectdata {

struct ProjectProperties {
    std::string sName;
    std::string sDocumentationFolder;
    std::string sRootFolder;
};

// The scan's Sites row as stored; false when there is none.
bool LoadProjectProperties(db::Connection& cn, long lSiteID, ProjectProperties& out);
// Writes name and folders (each folder ending in "/") to the scan's Sites row
// and its root FileStructure row, both or neither. Throws zv::Error.
void SaveProjectProperties(db::Connection& cn, long lSiteID, const ProjectProperties& values);

// A file extension of a scan and how its files are analysed (-1 to 4).
struct FileType {
    long lPKID = 0;
    std::string sExtension;
    long lType = 0;
};
// The scan's FileExt rows ordered by extension.
std::vector<FileType> LoadFileTypes(db::Connection& cn, long lSiteID);
void SetFileType(db::Connection& cn, long lPKID, long lType);

// "Excluded", "Unknown", "ASP", "HTML", "Image", "MS Accessdatabase"; "Unknown"
// for any other code.
std::string AnalyzedAsText(long lType);

// A project name must be one registry key segment.
bool IsValidProjectName(const std::string& sName);

}  // namespace projectdata
