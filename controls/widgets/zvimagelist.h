#pragma once
// ZVImageList: a named list of pictures of one fixed size, which the folder
// bar and the slider bar find on their container by name. It sits on a form
// like a control: in a designer it shows as a small box, at run time it is
// hidden.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "controls/zvcomctl.h"

namespace zvcomctl {
// A position outside the list, and a key the list does not hold: the two
// answers that tell a missing image apart from other failures.
inline constexpr long kErrImageIndexOutOfBounds = 35600;
inline constexpr long kErrImageKeyNotFound = 35601;
inline constexpr long kErrImageKeyNotUnique = 35602;
}  // namespace zvcomctl

class ZVCOMCTL_EXPORT ZVImageList : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int ImageWidth READ ImageWidth WRITE SetImageWidthValue)
    Q_PROPERTY(int ImageHeight READ ImageHeight WRITE SetImageHeightValue)
    Q_PROPERTY(QStringList ImageFiles READ ImageFiles WRITE SetImageFiles)

public:
    explicit ZVImageList(QWidget* parent = nullptr);

    // The list's name: its object name.
    QString Name() const { return objectName(); }

    // The size of every image, in pixels; 16 × 16 until set. Images added
    // later are scaled to it; images already in the list are scaled anew.
    int ImageWidth() const { return width_; }
    int ImageHeight() const { return height_; }
    void SetImageWidth(int w);
    void SetImageHeight(int h);

    // Colour made transparent when an image is drawn transparently (style 1),
    // besides the image's own transparent pixels; used only when UseMaskColor.
    zvcomctl::OleColor MaskColor() const { return maskColor_; }
    void SetMaskColor(zvcomctl::OleColor c) { maskColor_ = c; }
    bool UseMaskColor() const { return useMask_; }
    void SetUseMaskColor(bool on) { useMask_ = on; }

    // The images, from position 1; keys are unique without regard to case.
    int Count() const { return int(images_.size()); }
    // Adds at the end; ControlError 35602 for a key already in use. Returns
    // the new position.
    int Add(const QImage& image, const QString& key = QString());
    void Remove(const QVariant& indexOrKey);
    void Clear();
    // The position of an image by position (a number) or key (a text).
    // ControlError 35600 for a position outside the list, 35601 for a key it
    // does not hold (an empty or invalid value is no key either).
    int IndexOf(const QVariant& indexOrKey) const;
    QString Key(int index) const { return images_.at(index - 1).key; }
    QImage Image(const QVariant& indexOrKey) const;

    // Draws an image with its top-left corner at (x, y), in pixels: style 0
    // as it is, style 1 transparently (the mask colour left out). Raises as
    // IndexOf.
    void Draw(QPainter& painter, const QVariant& indexOrKey, int x, int y, int style = 0) const;

    // Image files loaded in order (keys are the file names without folder and
    // suffix), so that a designer can fill the list.
    QStringList ImageFiles() const { return files_; }
    void SetImageFiles(const QStringList& files);

    // Designer (false) shows the list as a box; run time (true) hides it.
    void SetUserMode(bool userMode);

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        QImage image;
        QString key;
    };
    // For a designer's property editor: a size below 1 is ignored.
    void SetImageWidthValue(int w) {
        zvcomctl::SkipFailure([&] { SetImageWidth(w); });
    }
    void SetImageHeightValue(int h) {
        zvcomctl::SkipFailure([&] { SetImageHeight(h); });
    }
    QImage Fit(const QImage& image) const;
    void Rescale();

    int width_ = 16;
    int height_ = 16;
    zvcomctl::OleColor maskColor_ = 0xC0C0C0;
    bool useMask_ = false;
    QList<Entry> images_;
    QList<QImage> unscaled_;
    QStringList files_;
};

namespace zvcomctl {
// The controls of a control's container, in their order: the direct child
// widgets of its parent. Empty without a parent.
ZVCOMCTL_EXPORT QList<QWidget*> ParentControls(const QWidget* control);
// The first control of the container whose name equals name exactly; none
// for an empty name, no match, or a match that is not an image list.
ZVCOMCTL_EXPORT ZVImageList* FindImageList(const QWidget* control, const QString& name);
}  // namespace zvcomctl
