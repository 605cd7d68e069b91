#pragma once
// The website documentation run: every page of the project as a static site
// in the documentation folder's "HTML" folder, with the pictures, the style
// sheet, the frame layout and the navigation tree. Qt-free; reports on the
// progress surface (its step rows, bar and texts) and yields after each row.
#include <string>

#include "app/store/progress.h"

namespace db {
class Connection;
}

namespace website {

class IPageRenderer;

// Step rows of the progress dialog, top to bottom 0, 1, 2, 3, 4, 6, 5.
enum StepRow : int {
    kRowFiles = 0,
    kRowProcedures = 1,
    kRowRedirects = 2,
    kRowLinks = 3,
    kRowForms = 4,
    kRowIndex = 5,
    kRowOther = 6,
};

struct RunOptions {
    // Rendering threads, each with a connection of its own; 0 picks one per
    // core up to eight. The files, the progress and the errors are those of the
    // one-thread run.
    int nThreads = 0;
    // nullptr: the element pages' own render.
    IPageRenderer* pRenderer = nullptr;
    // The page templates and pictures; empty: "templates" beside the program.
    std::string sTemplatesDir;
};

struct RunResult {
    bool bWrote = false;     // this run wrote the start page
    int nErrors = 0;         // pages and files that could not be written, pictures that could not be
                             // shown (each once), rows that could not be read (each once), a footer
                             // cut to what a footer holds (each logged)
    std::string sStartPage;  // the start page's path when written
};

// The end text of a run that failed as a whole: it names the error log's file.
std::string FailedText();
// The end text of a run another program kept from the project file (`why`:
// the busy words of db::BusyWords, or the failure's own, that hold them).
std::string BusyText(const std::string& why);

// Writes the documentation site of one scan into sDocFolder + "HTML/". A
// documentation folder inside the site's own folder tree (or the site inside
// it) is refused with a message before anything is written, and so is a
// scan that holds no site folder to begin with (it has nothing to
// document). A write that finds no room stops the run, told once. The
// finished state (FinishRun) comes only when the run wrote its start page;
// every run ends with its end text as the running text and the
// description.
RunResult DocumentSite(db::Connection& cn, long lSiteID, const std::string& sDocFolder,
                       store::IProgress& progress, const RunOptions& options = {});

}  // namespace website
