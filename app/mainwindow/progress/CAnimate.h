#pragma once
// One small animation window on a parent widget: the working animation beside
// a progress step and the illustration clip of the progress dialogs. The clip
// is an animated picture played by QMovie inside a QLabel, found by its clip
// id among the program's pictures or given as a file.
//
// All settings live in the object; the window is created lazily from them
// (setting the clip creates it) and re-created when a setting that shapes it
// (AutoPlay, Center, Transparent, Parent) changes, going on playing if it
// played. A clip that cannot be opened leaves an empty window; that is no
// error.
#include <QLabel>
#include <QPointer>
#include <QString>
#include <optional>

class QMovie;
class QWidget;

class CAnimate {
public:
    // The clips of the program: the illustration of the new-project run and
    // the working animation of every progress dialog.
    static constexpr long kIllustrationClip = 101;
    static constexpr long kWorkingClip = 104;
    // The file that holds a clip, below the program's folder; empty for an id
    // the program has no clip for.
    static QString ClipFile(long lResourceID);

    CAnimate();
    ~CAnimate();
    CAnimate(const CAnimate&) = delete;
    CAnimate& operator=(const CAnimate&) = delete;

    // The animation window; null while there is none.
    QLabel* hwnd() const { return window_.data(); }
    // The movie the window plays; null when no clip is open.
    QMovie* Movie() const;
    // The last open or play request succeeded.
    bool IsPlaying() const { return bPlaying_; }

    void SetAutoPlay(bool NewVal);
    bool AutoPlay() const { return bAutoPlay_; }
    // Centre the clip in the window; when false, the window takes the size of
    // the clip's frames when a clip is opened.
    void SetCenter(bool NewVal);
    bool Center() const { return bCenter_; }
    void SetFileName(const QString& NewVal);
    const QString& FileName() const { return sFileName_; }
    void SetResourceID(long NewVal);
    long ResourceID() const { return lResourceID_; }
    void SetParent(QWidget* NewVal);
    QWidget* Parent() const { return parent_.data(); }
    void SetTransparent(bool NewVal);
    bool Transparent() const { return bTransparent_; }
    void SetHeight(long NewVal) { Move(std::nullopt, std::nullopt, std::nullopt, NewVal); }
    long Height() const { return lHeight_; }
    long Left() const { return lLeft_; }
    void SetLeft(long NewVal) { Move(NewVal); }
    void SetTop(long NewVal) { Move(std::nullopt, NewVal); }
    long Top() const { return lTop_; }
    void SetWidth(long NewVal) { Move(std::nullopt, std::nullopt, NewVal); }
    long Width() const { return lWidth_; }
    void SetVisible(bool NewVal);
    bool Visible() const { return bVisible_; }

    void AniPlay();
    void AniStop();
    // Stores each given value, then moves an existing window to the stored
    // rectangle (with no arguments it re-applies it).
    void Move(std::optional<long> Left = std::nullopt, std::optional<long> Top = std::nullopt,
              std::optional<long> Width = std::nullopt, std::optional<long> Height = std::nullopt);

private:
    void AniCreate();
    void OpenAnimation();
    void AniDestroy();
    void PaintParent();

    QPointer<QLabel> window_;
    QPointer<QMovie> movie_;
    QPointer<QWidget> parent_;
    bool bAutoPlay_ = true;
    bool bCenter_ = true;
    bool bTransparent_ = true;
    bool bVisible_ = true;
    bool bPlaying_ = false;
    long lResourceID_ = 0;
    QString sFileName_;
    long lLeft_ = 0, lTop_ = 0, lWidth_ = 0, lHeight_ = 0;
};
