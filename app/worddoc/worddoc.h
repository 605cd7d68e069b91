#pragma once
// The word-processor documentation of one scan: "Word/Documentation.docx" in
// the documentation folder, with a title page, the contents, one section per
// folder and file of the scan in the tree's order (a folder's section, its
// own files, then its folders, each the same way; each by name), and an
// index of the procedures.
//
// The run reports on a progress surface and reads `cancel` between rows; a
// cancelled run still writes the index and the contents and saves. A cancel
// that comes during the last row stops nothing: the document is complete and
// the run ends as any complete run. It never throws: failures are logged
// (module "modNewWord") and said in its end text.
//
// The document file is replaced only by a complete run. Interim saves, and
// the document of a cancelled run, go to a file of their own beside it
// ("Documentation (incomplete).docx"), so a kill, a full disk or a failure
// never leaves a partial document in place of the last complete one. Each
// save first removes the incomplete document it replaces, so a run needs
// room for its work files and one document: about twice the document's
// size. Each run first removes what a dead run left there (its temporary
// files and its incomplete document); a complete run leaves no incomplete
// document.
#include <atomic>
#include <string>

#include "app/store/progress.h"

namespace db {
class Connection;
}

namespace worddoc {

enum class Outcome {
    Created,    // the whole scan is in the document
    Cancelled,  // the rows up to the cancel are in the incomplete document
    Failed,     // the document as it was; the rows up to the last interim
                // save in the incomplete document
    Refused,    // the documentation folder lies inside the site: nothing written
    Nothing,    // the scan has no folder or file below its root: nothing documented, no file written
};

struct RunResult {
    Outcome outcome = Outcome::Failed;
    bool bWrote = false;   // this run wrote the (complete) document file
    long nRows = 0;        // rows walked
    long nUnreadable = 0;  // rows (or parts of them) that could not be read
    long nLeftOut = 0;     // rows left out: no way up to the root, a second root, or too deep
    long nMissingPictures = 0;  // pictures that could not be embedded (a row's, a description's)
    bool bFooterCut = false;    // the footer went beyond what a footer holds and was cut (logged)
    long nSaves = 0;       // saves written, interim ones included
    std::string sDocFile;  // the document's path
    std::string sIncompleteFile;  // the incomplete document's path, when written
    std::string sEndText;  // the running text the run ended with
    std::string sWhere;    // where the result lies, in words (the description it ended with)
};

// End texts of the run.
inline constexpr const char* kCreatedText = "Your documentation has now been created.";
inline constexpr const char* kCancelledText = "The documentation process was cancelled.";
// The end text of a failed run: it names the error log's file.
std::string FailedText();
// The end text of a run another program kept from the project file (`why`:
// the busy words of db::BusyWords, or the failure's own, that hold them).
std::string BusyText(const std::string& why);
inline constexpr const char* kRefusedText = "The documentation was not written: its folder lies inside the site.";
inline constexpr const char* kNothingText =
    "Nothing was documented: the scan holds no folder or file below the site's root folder, so no document "
    "was written.";

// The document file name below the documentation folder.
inline constexpr const char* kWordFolder = "Word/";
inline constexpr const char* kDocFileName = "Documentation.docx";
inline constexpr const char* kIncompleteFileName = "Documentation (incomplete).docx";

// Every save point saves while the body is under this size (the first few
// hundred rows); beyond it, only once the body has doubled since the last
// save (see worddoc.cpp).
inline constexpr unsigned long kSmallBody = 1ul << 20;

// The documentation of scan `lSiteID` into `sDocFolder` + "Word/Documentation.docx".
// `sDocFolder` must be an existing absolute folder; anything else is refused
// with a message. The connection stays open.
RunResult DocumentSite(db::Connection& cn, long lSiteID, const std::string& sDocFolder,
                       store::IProgress& progress, const std::atomic<bool>& cancel);

}  // namespace worddoc
