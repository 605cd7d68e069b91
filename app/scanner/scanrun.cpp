#include "app/scanner/scanrun.h"

#include <dirent.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/scanner/analysispasses.h"
#include "app/scanner/carryover/carryover.h"
#include "app/scanner/scanwalk.h"
#include "app/store/elements/elementcounts.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/scanstate.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/systemerror.h"
#include "platform/db/db.h"

namespace modScanRun {

namespace {

constexpr const char* kWindow = "frmScanningProgress";
// Housekeeping failures lose nothing of the user's: logged without a box.
constexpr const char* kQuietModule = "modFileAnalysis";

// Whether the folder can be listed; else the system's error number.
int ListError(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return errno;
    ::closedir(d);
    return 0;
}
bool CanList(const std::string& folder) {
    return ListError(folder) == 0;
}

void Tell(const std::string& text) {
    zv::ShowMessage(text, zv::MsgIcon::Critical);
}

// A site folder the walk cannot begin with: one that is gone, or one that
// cannot be read, in the system's words; then what the run kept.
std::string RootMissingText(const std::string& root, const std::string& kept) {
    const int err = ListError(root);
    const std::string why = err == ENOENT || err == ENOTDIR
                                ? "is not there"
                                : "cannot be read (" + zv::SystemErrorText(err ? err : EIO) + ")";
    return "The site folder \"" + root + "\" " + why + ", so the site was not scanned.\n\n" + kept;
}

// How many files the project's scan holds, read by its keys and on past a
// damaged page; 0 when that cannot be read (the rescan then goes on).
long FilesOfScan(const store::Project& project) {
    try {
        db::Connection cn;
        project.Open(cn);
        return store::GetNumberOfElementsInSite(cn, project.SiteID(), store::kCountFiles);
    } catch (const std::exception& e) {
        modMain::LogError(kQuietModule, "FilesOfScan", e);
        return 0;
    }
}

// A site folder that holds nothing where the last scan found files: most
// likely a share that is not mounted, whose scan would show an empty site.
std::string EmptyRootText(const std::string& root, long lFound, const std::string& kept) {
    return "The site folder \"" + root + "\" holds no file, where the last scan found " + std::to_string(lFound) +
           (lFound == 1 ? " file" : " files") + ", so the site was not scanned.\n\n" + kept +
           " If the site lies on another disk or a share, make it available, then rescan the project.";
}

// The one place a rescan hands the descriptions on: each element takes its
// texts from the newest earlier complete scan that holds it.
bool CarryDescriptions(const store::Project& file, long lNewSiteID, const std::vector<long>& earlierCompleteScans,
                       store::IProgress& progress, const modScans::ScanRows& fresh) {
    if (earlierCompleteScans.empty()) return true;
    try {
        db::Connection cn;
        file.Open(cn);
        return modFileAnalysis::UpdateDescriptions(cn, lNewSiteID, earlierCompleteScans, progress, fresh);
    } catch (const std::exception& e) {
        modMain::LogError(kQuietModule, "UpdateDescriptions", e);
        return false;
    }
}

// Why a rescan does not begin beside the part an earlier one left: what
// stays, what is shown, and what the user can do.
std::string StoppedScansLeftText(const store::Project& project, const modScans::StoppedScans& left) {
    const bool refused = zv::IsRefusedWrite(left.number);
    return "The rescan could not begin: the project file '" + project.DatabasePath() + "' still holds " +
           left.words + ".\n\nNo new scan was begun beside " + (left.left.size() == 1 ? "it" : "them") +
           "; the project is as it was and shows its scan " + std::to_string(project.SiteID()) +
           ", with every description. " +
           (refused ? modGenerel::RefusedWriteRemedy(left.number) + " and rescan the project."
            : left.number == zv::err::kNotADatabase
                ? std::string(
                      "To rescan the site, use a copy of the project file made before it was damaged.")
                : modMain::SendToErrorLog("", " has the details") + ".");
}

// A description as the end of a sentence.
std::string Sentence(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
    return text;
}

// What the two runs share from the folder walk on, on the project file being
// scanned. The new scan counts only once MarkComplete() has marked it, as the
// run's last write; until then the caller's project stays what it was, and a
// run that stops (failed, killed, out of disk) leaves a scan that nothing
// takes and the next open or rescan removes.
class Run {
public:
    Run(store::IProgress& p, const char* name, bool bNewProject)
        : p_(p),
          name_(name),
          bNew_(bNewProject),
          refusedBefore_(modMain::ProgramLog().RefusedWriteEntries()),
          busyBefore_(db::BusyFailures()) {}

    // The file the run writes (a new project's temporary file until its
    // first scan counts).
    void SetFile(const store::Project& file) { file_ = file; }
    const store::Project& File() const { return file_; }
    // The folder the project file lies in: the disk a full disk is told of.
    void SetFolder(const std::string& folder) { folder_ = folder; }

    // What is left of the run's work once it stops, in words: a rescan's
    // partial scan that could not be taken back is said to be there. Where
    // the disk refused (or another program held the file), the next open
    // that can write the file removes it; where a damaged page of the file
    // stopped its removal, that page stops the removal at every open too:
    // it stays, and a rescan does not begin beside it.
    std::string Kept() const {
        if (bNew_) return "No project was made; nothing of it was left in the documentation folder.";
        if (bScanLeft_ && notRemoved_.number == zv::err::kNotADatabase)
            return "The part of the new scan written so far could not be taken back: " + notRemoved_.why +
                   ". It does not count: the project shows the scan it showed before, with every "
                   "description. That part stays in the file, not shown, and a rescan does not begin while "
                   "it is there.";
        if (bScanLeft_)
            return "The part of the new scan written so far could not be taken back; it does not count: the "
                   "project shows the scan it showed before, with every description, and its next open "
                   "removes that part once the file can be written.";
        return "Nothing of the new scan was kept; the project is as it was.";
    }
    // A write of this run was refused by the disk (no room, read-only, an
    // I/O error): its steps log their own failures, so the log's count of
    // those entries tells.
    bool Refused() const { return modMain::ProgramLog().RefusedWriteEntries() != refusedBefore_; }
    // The step that stopped met a damaged page of the project file (its
    // failure is the last entry it logged; pages a step reads around and
    // goes on are logged before): the file, not the site, stopped the run.
    static bool StoppedByDamage() {
        return modMain::ProgramLog().LastEntryNumber() == zv::err::kNotADatabase;
    }
    std::string DamagedText() const {
        return "The scan was stopped: the project file '" + file_.DatabasePath() +
               "' is damaged: a page of it cannot be read or written; " +
               modMain::SendToErrorLog("", " has the details") + ".\n\n" + Kept() +
               " A rescan stops at the same page again; a copy of the project file made before it was "
               "damaged can be rescanned.";
    }
    // Another program kept the project file locked for longer than a
    // statement of this run waits, whoever caught the failure: no fault of
    // the site or of the file.
    bool Busy() const { return db::BusyFailures() != busyBefore_; }
    std::string BusyText(const char* between = "\n\n") const {
        const char* what = bWalked_ ? "The scan was stopped: "
                           : bNew_  ? "The project could not be created: "
                                    : "The rescan could not begin: ";
        return what + db::BusyWords(file_.DatabasePath()) + "." + between + Kept() +
               " Close the program that writes it, then try again.";
    }
    // The refused write told (lNumber, else the last the log counted): in a
    // box (a blank line before what was kept) or as the dialog's last line
    // (one space), with what the user can do about it.
    // Before the folder walk began no scan ran: the run did not get that far.
    std::string RefusedText(const char* between = "\n\n", long lNumber = 0) const {
        if (!lNumber) lNumber = modMain::ProgramLog().LastRefusedWriteNumber();
        const char* what = bWalked_ ? "The scan was stopped: "
                           : bNew_  ? "The project could not be created: "
                                    : "The rescan could not begin: ";
        return what + Cause(lNumber) + "." + between + Kept() + " " + Remedy(lNumber);
    }
    // The cause in words: a full disk, the file-size limit or an I/O error
    // of the disk that holds the project's folder; a read-only project file
    // or file system.
    std::string Cause(long lNumber) const {
        const bool file = lNumber == zv::err::kReadOnly && !file_.DatabasePath().empty() && !bNew_;
        return modGenerel::RefusedWriteWords(file ? file_.DatabasePath() : folder_, lNumber);
    }
    std::string Remedy(long lNumber) const {
        return modGenerel::RefusedWriteRemedy(lNumber) +
               (bNew_ ? " and create the project again." : " and rescan the project.");
    }

    // The end state of a run that stopped, under the box that told why: the
    // dialog says that no project was made (or that the rescan left the
    // project as it was), and why when the disk is full.
    void EndStopped() {
        p_.SetProgressDescription(bNew_ ? "The project was not created." : "The rescan was stopped.");
        p_.SetDescription(Busy() ? BusyText(" ") : Refused() ? RefusedText(" ") : Kept());
        p_.Yield();
    }

    // Step 1: the folder walk. Returns the new scan's key, 0 when it failed.
    long Walk(const std::string& sProjectName, std::string& sDocumentationFolder, std::string& sRootFolder,
              const modScans::TextPairing& pairing) {
        p_.BeginStep(1, "SCANNING");
        bWalked_ = true;
        if (!CanList(sRootFolder)) {
            Tell(RootMissingText(sRootFolder, Kept()));
            return 0;
        }
        try {
            db::Connection cn;
            file_.Open(cn);
            rows_ = modScans::ScanRows::Before(cn);
        } catch (const std::exception& e) {
            // Without bounds the passes read every scan's rows: slower, as right.
            modMain::LogError(kQuietModule, "ScanRows", e);
        }
        newSiteID_ =
            modScanning::AddNewSite(file_, sProjectName, sDocumentationFolder, sRootFolder, p_, &pairing);
        if (newSiteID_ <= 0) {
            newSiteID_ = 0;
            if (!CanList(sRootFolder))
                Tell(RootMissingText(sRootFolder, Kept()));
            else if (Busy())
                Tell(BusyText());
            else if (Refused())
                Tell(RefusedText());
            else if (StoppedByDamage())
                Tell(DamagedText());
            else
                Tell("The new scan could not be recorded in the project database.\n\nThe scan was stopped. " +
                     Kept());
            return 0;
        }
        p_.EndStep(1);
        return newSiteID_;
    }

    // Where the new scan's rows begin, for the passes over it.
    const modScans::ScanRows& Rows() const { return rows_; }

    // Takes the new scan back and tells the user why the pass failed; always
    // false. The words follow the taking back: when that fails too (a full
    // disk), they say the scan is still there, and it does not count.
    bool PassFailed() {
        const bool busy = Busy(), refused = Refused(), damaged = StoppedByDamage();
        TakeBack();
        Tell(busy      ? BusyText()
             : refused ? RefusedText()
             : damaged ? DamagedText()
                       : "The site could not be analysed completely; " +
                             modMain::SendToErrorLog("", " has the details") +
                             ".\n\nThe scan was stopped. " + Kept());
        return false;
    }
    // Removes the new scan's rows; where that fails too (a full disk, a busy
    // file), they stay marked unfinished, and the words say so.
    void TakeBack() {
        if (newSiteID_ > 0 && !RemoveScan(file_, newSiteID_, rows_, &notRemoved_)) bScanLeft_ = true;
        newSiteID_ = 0;
    }

    // Marks the scan complete, the run's last write. False when that failed
    // (the scan then does not count).
    bool MarkComplete() {
        try {
            db::Connection cn;
            file_.Open(cn);
            modScans::MarkScanComplete(cn, newSiteID_);
            return true;
        } catch (const std::exception& e) {
            return Failed(e);
        }
    }

    // Step 4 and the end, once the scan counts: the project, now at the new
    // scan, goes to the caller.
    bool Finish(const TreeStep& buildTree, store::Project& project) {
        project = file_.AtScan(newSiteID_);
        p_.BeginStep(4, "SITESTRUCTURE");
        if (buildTree) buildTree(project, p_);
        p_.EndStep(4);
        // The tree's own words asked to wait for it; the run's end replaces them.
        p_.SetDescription(bNew_ ? "The new project \"" + file_.DatabasePath() + "\" has been created."
                                : "The project has been rescanned.");
        p_.FinishRun();
        return true;
    }

    // A failure of the run's own statements: logged and told in words (the
    // log keeps its number), and the scan taken back.
    bool Failed(const std::exception& e) {
        const bool damaged = zv::ErrorNumber(e) == zv::err::kNotADatabase;
        TakeBack();
        if (Busy()) {
            modMain::LogError(kWindow, name_, e, BusyText());
            return false;
        }
        const bool refused = zv::IsRefusedWrite(zv::ErrorNumber(e));
        const std::string words =
            refused || Refused() ? RefusedText("\n\n", refused ? zv::ErrorNumber(e) : 0)
            : damaged            ? DamagedText()
                                 : "The scan was stopped: " + Sentence(zv::ErrorDescription(e)) + "\n\n" + Kept();
        modMain::LogError(kWindow, name_, e, words);
        return false;
    }

private:
    store::IProgress& p_;
    const char* name_;
    bool bNew_;
    bool bWalked_ = false;  // the folder walk began
    bool bScanLeft_ = false;  // the new scan's rows could not be taken back
    modScans::NotRemoved notRemoved_;  // why
    long refusedBefore_;
    unsigned long busyBefore_;
    std::string folder_;
    store::Project file_;
    long newSiteID_ = 0;
    modScans::ScanRows rows_;
};

// The file a new project is made in until its first scan counts; then it is
// moved into place. Any other ending removes it.
class NewProjectFile {
public:
    ~NewProjectFile() {
        if (!committed_ && !temp_.empty()) modDBFunctions::DiscardNewProjectFile(temp_);
    }
    bool Build(std::string& sDocumentationFolder, store::IProgress& progress, store::ProjectLock* lock) {
        temp_ = modDBFunctions::BuildNewProjectFile(sDocumentationFolder, progress, lock);
        return !temp_.empty();
    }
    const std::string& TempPath() const { return temp_; }
    // The project file's place once committed.
    std::string Commit(const std::string& sProjectName, const std::string& sDocumentationFolder,
                       store::IProgress& progress) {
        committed_ =
            modDBFunctions::CommitNewProjectFile(sProjectName, sDocumentationFolder, temp_, progress);
        if (!committed_) {
            temp_.clear();  // removed already
            return {};
        }
        return sDocumentationFolder + modDBFunctions::kProjectFileName;
    }

private:
    std::string temp_;
    bool committed_ = false;
};

bool MakeProject(Run& run, NewProjectFile& file, store::IProgress& progress, store::Project& project,
                 const std::string& sProjectName, std::string& sDocumentationFolder, std::string& sRootFolder,
                 const TreeStep& buildTree, store::ProjectLock* lock) {
    run.SetFolder(sDocumentationFolder);
    try {
        progress.BeginStep(0, "NEWDATABASE");
        const bool built = file.Build(sDocumentationFolder, progress, lock);
        run.SetFolder(sDocumentationFolder);  // as the build spelt it, in the run's last words too
        if (!built) return false;             // it told the user already
        run.SetFile(store::Project(file.TempPath(), 0));
        progress.EndStep(0);

        const long site =
            run.Walk(sProjectName, sDocumentationFolder, sRootFolder, modFileAnalysis::RescanPairing());
        if (site == 0) return false;

        progress.BeginStep(2, "ANALYZING");
        if (!modFileAnalysis::AnalyseFiles(run.File(), site, progress, run.Rows())) return run.PassFailed();
        progress.EndStep(2);

        progress.BeginStep(3, "LINK");
        if (!modFileAnalysis::CalculateReferences(run.File(), site, progress, run.Rows()))
            return run.PassFailed();
        if (!run.MarkComplete()) return false;
        const std::string placed = file.Commit(sProjectName, sDocumentationFolder, progress);
        if (placed.empty()) return false;  // it told the user
        run.SetFile(store::Project(placed, 0));
        progress.EndStep(3);

        return run.Finish(buildTree, project);
    } catch (const std::exception& e) {
        return run.Failed(e);
    }
}

bool MakeRescan(Run& run, store::IProgress& progress, store::Project& project,
                const std::string& sProjectName, std::string& sDocumentationFolder, std::string& sRootFolder,
                const TreeStep& buildTree) {
    run.SetFile(project);
    const std::string& path = project.DatabasePath();
    run.SetFolder(path.substr(0, path.rfind('/') + 1));
    try {
        progress.SetStepText(0, "Projectdatabase exists.");
        progress.EndStep(0);
        // A site folder that is gone changes nothing, not even the
        // removal of dead scans below.
        if (!CanList(sRootFolder)) {
            Tell(RootMissingText(sRootFolder, run.Kept()));
            return false;
        }
        // Nor does an empty one where the last scan found files (the empty
        // mount point of a share that is not mounted).
        if (std::error_code ec; std::filesystem::is_empty(sRootFolder, ec) && !ec) {
            if (const long found = FilesOfScan(project); found > 0) {
                Tell(EmptyRootText(sRootFolder, found, run.Kept()));
                return false;
            }
        }
        // Every judge of this run pairs the same kept scans: once for all.
        const modScans::RememberedPairing pairing(modFileAnalysis::RescanPairing());
        modScans::StoppedScans left;
        {
            db::Connection cn;
            project.Open(cn);
            left = modScans::RemoveIncompleteScans(cn, kQuietModule, pairing);
        }
        // A stopped rescan's part that cannot be removed: a new scan beside
        // it would stop where it stopped and leave a second.
        if (!left.left.empty()) {
            Tell(run.Busy() ? run.BusyText() : StoppedScansLeftText(project, left));
            return false;
        }

        const long site = run.Walk(sProjectName, sDocumentationFolder, sRootFolder, pairing);
        if (site == 0) return false;

        std::vector<long> earlier;
        {
            db::Connection cn;
            project.Open(cn);
            earlier = modScans::CompleteScans(cn, pairing, site);
        }
        const long previous = earlier.empty() ? 0 : earlier.front();

        progress.BeginStep(2, "ANALYZING");
        if (!modFileAnalysis::HackFileExtentions(project, previous, site)) return run.PassFailed();
        if (!modFileAnalysis::AnalyseFiles(project, site, progress, run.Rows())) return run.PassFailed();
        progress.EndStep(2);

        progress.BeginStep(3, "LINK");
        if (!CarryDescriptions(project, site, earlier, progress, run.Rows())) return run.PassFailed();
        if (!modFileAnalysis::CalculateReferences(project, site, progress, run.Rows())) return run.PassFailed();
        if (!run.MarkComplete()) return false;
        progress.EndStep(3);

        return run.Finish(buildTree, project);
    } catch (const std::exception& e) {
        return run.Failed(e);
    }
}

}  // namespace

bool CreateProject(store::IProgress& progress, store::Project& project, const std::string& sProjectName,
                   std::string& sDocumentationFolder, std::string& sRootFolder, const TreeStep& buildTree,
                   store::ProjectLock* lock) {
    Run run(progress, "CreateProject", true);
    NewProjectFile file;
    const bool ok = MakeProject(run, file, progress, project, sProjectName, sDocumentationFolder, sRootFolder,
                                buildTree, lock);
    if (!ok) run.EndStopped();
    return ok;
}

bool RescanProject(store::IProgress& progress, store::Project& project, const std::string& sProjectName,
                   std::string& sDocumentationFolder, std::string& sRootFolder, const TreeStep& buildTree) {
    Run run(progress, "RescanProject", false);
    const bool ok =
        MakeRescan(run, progress, project, sProjectName, sDocumentationFolder, sRootFolder, buildTree);
    if (!ok) run.EndStopped();
    return ok;
}

bool RemoveScan(const store::Project& project, long lSiteID, const modScans::ScanRows& before,
                modScans::NotRemoved* why) {
    modScans::NotRemoved notRemoved;
    try {
        db::Connection cn;
        project.Open(cn);
        if (modScans::TakeBackScan(cn, lSiteID, before, kQuietModule, notRemoved)) return true;
    } catch (const std::exception& e) {
        notRemoved = modScans::NotRemovedBecause(e, "", project.DatabasePath());
        modMain::LogError(kQuietModule, "RemoveScan", e);
    }
    if (why) *why = notRemoved;
    return false;
}

}  // namespace modScanRun
