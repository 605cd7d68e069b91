/*
 * Keeps an animation window's settings and builds the window from them. Setters that shape the
 * window rebuild it through AniCreate, which deletes the old label and makes a new QLabel child of
 * the parent. Setting a clip goes through OpenAnimation instead: it stops the window or creates
 * it, drops the old movie, takes the path from the clip id first and the file name second, and
 * attaches a QMovie only when its first frame decodes. The QPointer members turn null by
 * themselves once Qt deletes the label or the movie, and the null checks throughout rely on that.
 */
#include "app/mainwindow/progress/CAnimate.h"

#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QWidget>
#include <exception>

#include "app/store/errorlog.h"
#include "platform/core/error.h"
#include "platform/core/programfolder.h"

namespace {
constexpr const char* kModule = "CAnimate";
}  // namespace

// Maps the two known clip ids to a picture below the program folder; any other id gives an empty
// path, so OpenAnimation opens nothing.
QString CAnimate::ClipFile(long lResourceID) {
    const char* relative = nullptr;
    switch (lResourceID) {
        case kIllustrationClip:
            relative = "templates/pics/newproject.gif";
            break;
        case kWorkingClip:
            relative = "templates/pics/working.gif";
            break;
        default:
            return {};
    }
    return QString::fromStdString(zv::ProgramFolder()) + QLatin1String(relative);
}

CAnimate::CAnimate() = default;

CAnimate::~CAnimate() {
    AniDestroy();
}

QMovie* CAnimate::Movie() const {
    return movie_.data();
}

void CAnimate::SetAutoPlay(bool NewVal) {
    bAutoPlay_ = NewVal;
    if (window_) AniCreate();
}

void CAnimate::SetCenter(bool NewVal) {
    bCenter_ = NewVal;
    if (window_) AniCreate();
}

void CAnimate::SetTransparent(bool NewVal) {
    bTransparent_ = NewVal;
    if (window_) AniCreate();
}

void CAnimate::SetParent(QWidget* NewVal) {
    parent_ = NewVal;
    if (window_) AniCreate();
}

void CAnimate::SetResourceID(long NewVal) {
    lResourceID_ = NewVal;
    // The id and the file name exclude each other, so OpenAnimation's id-first choice always picks
    // the one just set.
    sFileName_.clear();
    OpenAnimation();
}

void CAnimate::SetFileName(const QString& NewVal) {
    sFileName_ = NewVal;
    lResourceID_ = 0;
    OpenAnimation();
}

void CAnimate::SetVisible(bool NewVal) {
    bVisible_ = NewVal;
    if (window_) window_->setVisible(NewVal);
}

void CAnimate::Move(std::optional<long> Left, std::optional<long> Top, std::optional<long> Width,
                    std::optional<long> Height) {
    if (Left) lLeft_ = *Left;
    if (Top) lTop_ = *Top;
    if (Width) lWidth_ = *Width;
    if (Height) lHeight_ = *Height;
    if (window_) {
        window_->setGeometry(int(lLeft_), int(lTop_), int(lWidth_), int(lHeight_));
        window_->update();
    }
}

void CAnimate::AniCreate() {
    try {
        bool wasPlaying = false;
        if (window_) {
            // Read before AniDestroy, because its AniStop clears bPlaying_.
            wasPlaying = bPlaying_;
            AniDestroy();
        }
        // A child window needs its parent; without one there is no window.
        if (!parent_) return;

        auto* label = new QLabel(parent_.data());
        label->setObjectName(QStringLiteral("CAnimate"));
        label->setAlignment(bCenter_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        // Opaque windows paint the parent's background colour behind the
        // clip's transparent pixels; transparent ones let the parent show.
        label->setAutoFillBackground(!bTransparent_);
        label->setGeometry(int(lLeft_), int(lTop_), int(lWidth_), int(lHeight_));
        label->setVisible(bVisible_);
        label->raise();
        window_ = label;

        // A rebuild that interrupted playback reopens the clip into the new label and plays it;
        // otherwise the new label has no movie, since the old one went with the old label.
        if (wasPlaying) {
            OpenAnimation();
            AniPlay();
        }
        if (bVisible_) PaintParent();
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "AniCreate", e);
    }
}

void CAnimate::OpenAnimation() {
    try {
        if (window_) {
            AniStop();
        } else {
            AniCreate();
        }
        if (!window_) return;

        // The old movie is a child of the label; deleting it here leaves one movie on a reused
        // label.
        if (movie_) {
            window_->setMovie(nullptr);
            delete movie_.data();
        }
        window_->clear();

        QString path;
        if (lResourceID_ != 0) {
            path = ClipFile(lResourceID_);
        } else if (!sFileName_.isEmpty()) {
            path = sFileName_;
        }

        bool opened = false;
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            auto* movie = new QMovie(path, QByteArray(), window_.data());
            // A missing or undecodable file leaves opened false, the window empty and bPlaying_
            // false, with nothing logged.
            if (movie->isValid() && movie->jumpToFrame(0) && !movie->currentImage().isNull()) {
                // Play without end even when the file asks for a count of loops.
                QObject::connect(movie, &QMovie::finished, movie, [this, movie] {
                    if (bPlaying_) movie->start();
                });
                movie_ = movie;
                window_->setMovie(movie);
                if (!bCenter_) window_->resize(movie->currentPixmap().size());
                opened = true;
            } else {
                delete movie;
            }
        }
        if (opened && bAutoPlay_) movie_->start();
        // IsPlaying is true only when a clip opened and AutoPlay started it.
        bPlaying_ = bAutoPlay_ && opened;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "OpenAnimation", e);
    }
}

void CAnimate::AniPlay() {
    // A freshly built window carries no movie, so without a clip opened first this only sets
    // bPlaying_ to false.
    if (!window_) AniCreate();
    if (movie_) {
        movie_->start();
        bPlaying_ = true;
    } else {
        bPlaying_ = false;
    }
}

void CAnimate::AniStop() {
    if (!window_) return;
    if (movie_) {
        // Cleared first, so the finished handler no longer restarts the movie.
        bPlaying_ = false;
        movie_->stop();
    }
}

void CAnimate::AniDestroy() {
    if (!window_) return;
    AniStop();
    delete window_.data();  // takes the movie with it
}

void CAnimate::PaintParent() {
    if (parent_) parent_->update();
}
