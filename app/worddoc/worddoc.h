#pragma once
// The word-processor documentation of one scan: "Word/Documentation.docx" in
// the documentation folder, with a title page, the contents, one section per
// folder and file of the scan in key order, and an index of the procedures.
//
// The run reports on a progress surface and reads `cancel` between rows; a
// cancelled run still writes the index and the contents and saves. It never
// throws: failures are logged (module "modNewWord") and said in its end text.
#include <atomic>
#include <string>

#include "app/store/progress.h"

namespace db {
class Connection;
}

namespace worddoc {

enum class Outcome {
    Created,    // the whole scan is in the document
    Cancelled,  // the rows up to the cancel are in the document
    Failed,     // no document, or one left at its last good save
    Nothing,    // the scan has no folder or file below its root; no file written
};

struct RunResult {
    Outcome outcome = Outcome::Failed;
    bool bWrote = false;   // the document file was written at least once
    long nRows = 0;        // rows walked
    long nUnreadable = 0;  // rows (or parts of them) that could not be read
    long nSaves = 0;       // saves written
    std::string sDocFile;  // the document's path
    std::string sEndText;  // the running text the run ended with
};

// End texts of the run.
inline constexpr const char* kCreatedText = "Your documentation has now been created.";
inline constexpr const char* kCancelledText = "The documentation process was cancelled.";
inline constexpr const char* kFailedText = "The documentation could not be created. The error log tells why.";
inline constexpr const char* kNothingText =
    "Nothing was documented: the project has no folders or files below its root.";

// The document file name below the documentation folder.
inline constexpr const char* kWordFolder = "Word/";
inline constexpr const char* kDocFileName = "Documentation.docx";

// The documentation of scan `lSiteID` into `sDocFolder` + "Word/Documentation.docx".
// `sDocFolder` must be an existing absolute folder; anything else is refused
// with a message. The connection stays open.
RunResult DocumentSite(db::Connection& cn, long lSiteID, const std::string& sDocFolder,
                       store::IProgress& progress, const std::atomic<bool>& cancel);

}  // namespace worddoc
