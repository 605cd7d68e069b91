#pragma once
// The progress-dialog pattern shared by the scan, website and document runs:
// a header band, a column of step rows that receive a check mark, the small
// working animation beside the current step, a phase picture, a progress bar
// with its line of text, and an OK button that closes the dialog only once the
// run has ended. A one-shot 500 ms timer starts the run after the dialog has
// shown; the dialog refuses to close while the run works and always ends
// closable, also after a failure.
//
// The controls are private; each carries its name as object name. Positions
// are the layout's twips at 15 twips per pixel.
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/progress/CAnimate.h"
#include "app/store/progress.h"

class ZVPanel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// What a progress dialog's label shows of its text; the label's text itself
// stays whole. A label that wraps (the running text and the description,
// where end texts say what went wrong) shows the whole text, free to wrap
// after each "/" of a path (a zero-width space marks each such break); only
// beyond four lines does its path (a quoted one, else the name after the
// text's first ": ") give up its leading folders, never its words. A label
// that keeps to one line (an item's name) shows what fits inside the
// dialog: a path loses its leading folders first, else the text its middle.
QString ShownText(const QLabel& label);

class ProgressDialogBase : public QDialog, public store::IProgress {
public:
    // Pictures of the phases by their key in the main window's large picture
    // list ("NEWDATABASE", "SCANNING", ..., "FINISHED"). By default that list
    // itself; an empty provider puts the default back. A dialog may have its
    // own (tests record with it).
    using PictureProvider = std::function<QPixmap(const QString& key)>;
    static void SetDefaultPictureProvider(PictureProvider provider);
    void SetPictureProvider(PictureProvider provider) { provider_ = std::move(provider); }

    // Where the controls stand, in twips, and the window's frame. The
    // defaults are the scan dialog's; a dialog whose form differs gives its
    // own places.
    struct Place {
        long left = 0, top = 0, width = 0, height = 0;
    };
    struct Geometry {
        long clientWidth = 7005, clientHeight = 3885;
        // A sizable window with minimise and maximise boxes, shown in the
        // task bar (its controls keep their places when it is resized);
        // otherwise a fixed tool window without either box.
        bool bSizable = false;
        // Esc asks to close the dialog as the close box does.
        bool bCancelKey = true;
        Place headerBand{0, 0, 7200, 555};
        Place image2{30, 570, 2910, 1665};
        // Step rows: marks at markLeft, texts at textLeft, rowPitch apart.
        long markLeft = 3030, textLeft = 3510, firstRowTop = 690, rowPitch = 300;
        int designedRows = 5;  // rows the form has room for
        Place upperLine{30, 2220, 7100, 30};
        Place progressDescription{150, 2370, 0, 0};
        Place progressBar{150, 2610, 5535, 315};
        Place funcButton{5850, 2610, 975, 315};
        Place lowerLine{0, 3060, 7095, 30};
        Place illustration{180, 3180, 480, 480};
        Place description{780, 3180, 5835, 555};
    };

    // The form the website and Word dialogs share: step rows at the left,
    // the picture at the right, the bar, button and description below; no
    // cancel key. Each sets its own size, rows and frame.
    static Geometry DocumentationGeometry();

    struct Layout {
        QString sWindowName;     // for the error log ("frmScanningProgress")
        QString sCaption;        // window caption and header text
        QString sHeaderPicture;  // key of the header icon
        QStringList stepTexts;   // the step rows, by step number
        // Where each step's row stands (0 = top), when not in step order.
        std::vector<int> rowPlaces;
        QString sProgressDescription;
        QString sDescription;  // lbldescr
        QString sRefusalText;  // shown when closing is refused
        QString sRefusalCaption;
        Geometry geometry;
    };

    explicit ProgressDialogBase(const Layout& layout, QWidget* parent = nullptr);
    ~ProgressDialogBase() override;

    // True from the launch until the run has ended: the dialog refuses to
    // close meanwhile.
    bool StillWorking() const { return bStillScanning_; }

    // The text of the header band (the caption is the window title).
    void SetHeaderText(const QString& text);

    // Resource id of the illustration clip. The illustration animation is
    // built from it only when the dialog loads, so setting it later only
    // records it and leaves the spot to the phase pictures.
    void SetAviID(long lAviID);
    // Resource id of the step animation: places a new animation at the
    // current step position.
    void SetProgressAviID(long lAviID);

    const CAnimate& StepAnimation() const { return *stepAnimation_; }
    const CAnimate& IllustrationAnimation() const { return *illustration_; }
    // OK was clicked (the run had ended).
    bool ClosedWithOK() const { return bOK_; }
    // The check mark a finished step row receives.
    static QPixmap CheckmarkPicture();

    // The progress surface.
    void SetProgressMax(double max) override;
    void SetProgressValue(double value) override;
    double ProgressMax() const override { return dMax_; }
    double ProgressValue() const override { return dValue_; }
    void SetProgressVisible(bool visible) override;
    void SetProgressDescription(const std::string& text) override;
    void SetProgressDescriptionVisible(bool visible) override;
    void SetDescription(const std::string& text) override;
    void SetItemTextsVisible(bool visible) override;
    void SetItemGroup(const std::string& folder) override;
    void SetCurrentItem(const std::string& name) override;
    void SetStepText(int step, const std::string& text) override;
    void BeginStep(int step, const std::string& phasePicture) override;
    void EndStep(int step) override;
    void FinishRun() override;
    void Yield() override;

    // Closing goes through here whatever its cause (OK, Esc, the close box).
    void done(int result) override;

protected:
    // Shows the dialog modally with the working animation beside the first
    // step row; it refuses to close from the moment it shows until its run
    // has ended. True when it was closed with OK. A dialog object shows once:
    // a second launch, like any failure to show, is logged under the
    // dialog's name and "Launch", and returns false.
    bool LaunchModal();
    // The work the timer starts and the procedure name its exceptions are
    // logged under. A false result ends the run quietly (the run has told
    // the user why); the dialog is made closable either way.
    virtual bool RunWork() = 0;
    virtual QString RunProcedureName() const = 0;
    // What the dialog ends with when its run fails with an exception (the
    // box of the error log has told it): the running text and the
    // description, so no word of the run's start stays under its end.
    virtual std::string RunFailedText() const;
    // The same for a run another program kept from the project file before
    // it began (`why`: the failure's words, which name that program).
    virtual std::string RunBusyText(const std::string& why) const;
    // The OK button; the document dialog turns it into its cancel.
    virtual void cmdFunc_Click();
    void Timer1_Timer();
    // Makes the dialog closable whatever state the run left it in.
    void EndClosable();
    QPixmap PhasePicture(const QString& key, bool bRequired) const;
    const Layout& DialogLayout() const { return layout_; }

    // The controls a derived dialog changes: the OK button (the document
    // dialogs make it their cancel) and the phase picture beside the
    // description.
    QPushButton& FuncButton() const { return *cmdFunc; }
    QLabel& IllustrationPicture() const { return *imgIllustration; }

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    std::unique_ptr<CAnimate> NewAnimation(long leftTwips, long topTwips, long lResourceID);
    QLabel* StepMark(int step) const;
    // Places a new working animation beside a step row.
    void PlaceStepAnimation(int step);
    // Makes room for more step rows than the layout's five, and for row
    // texts wider than the dialog.
    void FitStepRows();
    void SetClientSize(int width, int height);
    // A run reports every file it meets. Drawing the dialog, and fitting a
    // label to its text, for each of them would cost more than the run, so
    // a label's new text is fitted, and the window drawn, a few dozen times
    // a second; the texts themselves are always the newest.
    void TextChanged(QLabel* label);
    void FitChangedLabels();
    // The running text and the description wrap at their widths and the
    // dialog grows to hold them, what lies below the running text moving
    // down with it. While the run works the dialog only grows, so a running
    // text that changes with every file does not make it jump; once the run
    // has ended it fits the texts exactly, never below its designed size.
    void FitTexts();
    // Moves the controls (and animations) whose top lies below y by dy.
    void MoveBelow(int y, int dy);

    // The controls, each with its name as object name (tests find them by
    // it; the step rows are imgNewProjImg0.., lblNewProjCheck0..).
    QTimer* Timer1 = nullptr;
    ZVPanel* ZVPanel3 = nullptr;
    QLabel* lblHeader = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    std::vector<QLabel*> imgNewProjImg;
    std::vector<QLabel*> lblNewProjCheck;
    ZVPanel* ZVPanel1 = nullptr;
    QLabel* lblProgressDescription = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* lblSearchIn = nullptr;
    QLabel* lblSearchInFolder = nullptr;
    QLabel* lblFile = nullptr;
    QLabel* lblFileName = nullptr;
    QPushButton* cmdFunc = nullptr;
    ZVPanel* ZVPanel2 = nullptr;
    QLabel* imgIllustration = nullptr;
    QLabel* lbldescr = nullptr;

    bool bStillScanning_ = false;
    // The place of the working animation, in twips (left, top of a step mark).
    long lProgressLeft_ = 0;
    long lProgressTop_ = 0;
    Layout layout_;
    PictureProvider provider_;
    bool bOK_ = false;
    bool bTimerStarted_ = false;
    long lAviID_ = 0;
    long lProgressAviID_ = 0;
    double dMax_ = 100;
    double dValue_ = 0;
    QElapsedTimer drawn_;           // since the window last had its time
    std::vector<QLabel*> changed_;  // labels whose text awaits fitting
    // The designed heights of the running text (one line) and of the
    // description, and what the dialog added to each to hold their texts.
    int textLineHeight_ = 0;
    int descrHeight_ = 0;
    int textGrown_ = 0;
    int descrGrown_ = 0;
    std::unique_ptr<CAnimate> illustration_;
    std::unique_ptr<CAnimate> stepAnimation_;
};
