#include "controls/widgets/zvimagelist.h"

#include <QFileInfo>
#include <QPainter>

#include "controls/drawing.h"

using namespace zvcomctl;

ZVImageList::ZVImageList(QWidget* parent) : QWidget(parent) {
    resize(38, 38);
    SetUserMode(true);
}

void ZVImageList::SetUserMode(bool userMode) {
    // Hidden explicitly, so showing the form does not show it.
    setVisible(!userMode);
}

QImage ZVImageList::Fit(const QImage& image) const {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.size() == QSize(width_, height_)) return argb;
    return argb.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ZVImageList::Rescale() {
    for (int i = 0; i < images_.size(); ++i) images_[i].image = Fit(unscaled_[i]);
    emit Changed();
}

void ZVImageList::SetImageWidth(int w) {
    if (w <= 0) throw ControlError(kErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    width_ = w;
    Rescale();
}

void ZVImageList::SetImageHeight(int h) {
    if (h <= 0) throw ControlError(kErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    height_ = h;
    Rescale();
}

int ZVImageList::Add(const QImage& image, const QString& key) {
    if (!key.isEmpty())
        for (const Entry& e : images_)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                throw ControlError(kErrImageKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    images_.append(Entry{Fit(image), key});
    unscaled_.append(image);
    emit Changed();
    return int(images_.size());
}

void ZVImageList::Remove(const QVariant& indexOrKey) {
    const int i = IndexOf(indexOrKey);
    images_.removeAt(i - 1);
    unscaled_.removeAt(i - 1);
    emit Changed();
}

void ZVImageList::Clear() {
    images_.clear();
    unscaled_.clear();
    emit Changed();
}

int ZVImageList::IndexOf(const QVariant& v) const {
    const int type = v.metaType().id();
    const bool number = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
                        type == QMetaType::ULongLong || type == QMetaType::Long || type == QMetaType::Short ||
                        type == QMetaType::Double || type == QMetaType::Float;
    if (number) {
        const qlonglong i = v.toLongLong();
        if (i < 1 || i > images_.size())
            throw ControlError(kErrImageIndexOutOfBounds, QStringLiteral("Index out of bounds"));
        return int(i);
    }
    const QString key = v.toString();
    if (!key.isEmpty())
        for (int i = 0; i < images_.size(); ++i)
            if (images_[i].key.compare(key, Qt::CaseInsensitive) == 0) return i + 1;
    throw ControlError(kErrImageKeyNotFound, QStringLiteral("Element not found"));
}

QImage ZVImageList::Image(const QVariant& indexOrKey) const {
    return images_.at(IndexOf(indexOrKey) - 1).image;
}

void ZVImageList::Draw(QPainter& painter, const QVariant& indexOrKey, int x, int y, int style) const {
    QImage img = Image(indexOrKey);
    if (style == 1 && useMask_) {
        const QRgb mask = MaskRgb(maskColor_) & 0xFFFFFF;
        for (int row = 0; row < img.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(row));
            for (int col = 0; col < img.width(); ++col)
                if ((line[col] & 0xFFFFFF) == mask) line[col] = 0;
        }
    }
    painter.drawImage(x, y, img);
}

void ZVImageList::SetImageFiles(const QStringList& files) {
    Clear();
    files_ = files;
    for (const QString& f : files) {
        QImage img(f);
        if (img.isNull()) continue;  // a missing file leaves no gap in the keys of the others
        const QString key = QFileInfo(f).completeBaseName();
        try {
            Add(img, key);
        } catch (const ControlError&) {
            Add(img);
        }
    }
}

void ZVImageList::paintEvent(QPaintEvent*) {
    // Only seen in a designer: a framed box with the first image.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    DrawEdge(p, rect(), EDGE_RAISED, palette());
    if (!images_.isEmpty()) p.drawImage(QRect(3, 3, width() - 6, height() - 6), images_[0].image);
}

namespace zvcomctl {

QList<QWidget*> ParentControls(const QWidget* control) {
    QList<QWidget*> out;
    const QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent) return out;
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) out.append(w);
    return out;
}

ZVImageList* FindImageList(const QWidget* control, const QString& name) {
    if (name.isEmpty()) return nullptr;
    for (QWidget* w : ParentControls(control))
        if (w->objectName() == name) return qobject_cast<ZVImageList*>(w);
    return nullptr;
}

}  // namespace zvcomctl
