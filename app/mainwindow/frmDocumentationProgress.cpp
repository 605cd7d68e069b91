#include "app/mainwindow/frmDocumentationProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "app/mainwindow/CAnimate.h"
#include "app/store/modDBFunctions.h"
#include "app/store/modGenerel.h"
#include "app/store/modMain.h"
#include "controls/zvpanel.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace {

constexpr int kTwips = 15;

ProgressDialogBase::Layout WebLayout() {
    ProgressDialogBase::Layout l;
    l.sWindowName = QStringLiteral("frmDocumentationProgress");
    l.sCaption = QStringLiteral("Documentation in progress...");
    l.sHeaderPicture = QStringLiteral("WRITEINDEX");
    // By row number; rows 5 and 6 change places on the dialog below.
    l.stepTexts = {QStringLiteral("Creating file and folder documentation."),
                   QStringLiteral("Documenting procedures."),
                   QStringLiteral("Documenting redirects."),
                   QStringLiteral("Documenting links."),
                   QStringLiteral("Documenting forms."),
                   QStringLiteral("Creating index and navigational files."),
                   QStringLiteral("Documenting other items.")};
    l.sProgressDescription = QStringLiteral("Creating Projectdatabase...");
    l.sDescription = QStringLiteral("Please wait while your site is being documented.");
    l.sRefusalText = QStringLiteral(
        "It is not possible to cancel the documentation process.\n\n"
        "Please wait until the site has been documented.");
    l.sRefusalCaption = QStringLiteral("Documentation in Progress");
    return l;
}

void MoveDown(QWidget* w, int dy) {
    if (w) w->move(w->x(), w->y() + dy);
}

}  // namespace

frmDocumentationProgress::frmDocumentationProgress(QWidget* parent, WebsiteRun run)
    : ProgressDialogBase(WebLayout(), parent), run_(run ? std::move(run) : WebsiteRun(DocumentProject)) {
    lblHeader->setText(QStringLiteral("Creating Documentation"));
    // "Documenting other items." (row 6) stands above the last row, the
    // index and navigation files (row 5).
    const QPoint mark5 = imgNewProjImg[5]->pos(), text5 = lblNewProjCheck[5]->pos();
    imgNewProjImg[5]->move(imgNewProjImg[6]->pos());
    lblNewProjCheck[5]->move(lblNewProjCheck[6]->pos());
    imgNewProjImg[6]->move(mark5);
    lblNewProjCheck[6]->move(text5);
    // Seven rows need two rows more than the pattern's five: what lies below
    // the rows moves down, the picture beside them grows with them.
    const int rowsBottom = imgNewProjImg[5]->geometry().bottom() + 300 / kTwips;
    const int dy = rowsBottom - ZVPanel1->y();
    if (dy > 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{ZVPanel1, lblProgressDescription, ProgressBar, lblSearchIn,
                                                          lblSearchInFolder, lblFile, lblFileName, cmdFunc, ZVPanel2,
                                                          imgIllustration, lbldescr})
            MoveDown(w, dy);
        setFixedSize(width(), height() + dy);
        Image2->resize(Image2->width(), Image2->height() + dy);
        Image2->setAlignment(Qt::AlignCenter);
    }
    // The longest row text needs more room to the right than the pattern's.
    const int need = lblNewProjCheck[0]->geometry().right() + 16 - width();
    if (need > 0) {
        setFixedSize(width() + need, height());
        for (QWidget* w : std::initializer_list<QWidget*>{ZVPanel1, ZVPanel2, ProgressBar, lbldescr})
            w->resize(w->width() + need, w->height());
        ZVPanel3->resize(std::max(ZVPanel3->width(), width()), ZVPanel3->height());
        lblHeader->resize(lblHeader->width() + need, lblHeader->height());
        cmdFunc->move(cmdFunc->x() + need, cmdFunc->y());
    }
}

bool frmDocumentationProgress::Launch(QWidget* parent, QString* sStartPage) {
    try {
        frmDocumentationProgress dlg(parent);
        const bool ok = dlg.Exec();
        if (sStartPage) *sStartPage = ok ? QString::fromStdString(dlg.Result().sStartPage) : QString();
        return ok;
    } catch (const std::exception& e) {
        modMain::LogError("frmDocumentationProgress", "Launch", zv::ErrorNumber(e), zv::ErrorDescription(e));
        return false;
    }
}

bool frmDocumentationProgress::Exec() {
    try {
        const QLabel* first = imgNewProjImg.front();
        lProgressLeft = long(first->x()) * kTwips;
        lProgressTop = long(first->y()) * kTwips;
        SetProgressAviID(CAnimate::kWorkingClip);
        // Closing is refused from the moment the dialog shows.
        bStillScanning = true;
        cmdFunc->setEnabled(false);
        const bool ok = ShowModal();
        return ok && result_.bWrote;
    } catch (const std::exception& e) {
        bStillScanning = false;
        modMain::LogError("frmDocumentationProgress", "Launch", zv::ErrorNumber(e), zv::ErrorDescription(e));
        return false;
    }
}

website::RunResult frmDocumentationProgress::DocumentProject(store::IProgress& progress) {
    db::Connection cn;
    cn.Open(modDBFunctions::GetConnectionString());
    const std::string folder = modGenerel::GetDocumentationFolder(cn, modMain::lCurrentSiteID);
    if (folder.empty()) throw zv::Error(76, "The project has no documentation folder.");
    website::RunResult r = website::DocumentSite(cn, modMain::lCurrentSiteID, folder, progress);
    cn.Close();
    return r;
}

QString frmDocumentationProgress::RunProcedureName() const { return QStringLiteral("DocumentProject"); }

bool frmDocumentationProgress::RunWork() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    result_ = run_(*this);
    // The run ends with the finished state; a run that did not get there
    // still leaves the dialog closable (the base sees to it).
    return !bStillScanning;
}
