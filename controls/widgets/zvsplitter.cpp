#include "controls/widgets/zvsplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include "controls/aboutbox.h"

using namespace zvcomctl;

ZVSplitter::ZVSplitter(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(TwipsToPixels(120), TwipsToPixels(3600));
    logic_.InitProperties();
    logic_.Resize(width(), height());
}

void ZVSplitter::Aboutbox() {
    zvabout::frmAbout box(zvcomctl::ThisLibraryVersion());
    box.ShowAbout(QStringLiteral("ZVSplitter"), 0);
}

void ZVSplitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(logic_.BackColor(), palette()));
}

void ZVSplitter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    logic_.Resize(width(), height());
}

void ZVSplitter::mousePressEvent(QMouseEvent* e) {
    logic_.Press(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                 float(e->position().y()));
}

void ZVSplitter::mouseMoveEvent(QMouseEvent* e) {
    logic_.Move(ButtonsCode(e->buttons()), ShiftCode(e->modifiers()), float(e->position().x()),
                float(e->position().y()));
}

void ZVSplitter::mouseReleaseEvent(QMouseEvent* e) {
    logic_.Release(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                   float(e->position().y()));
}

void ZVSplitter::LookChanged() {
    // Only the widget's own state: a container that disables its children
    // leaves this alone.
    if (testAttribute(Qt::WA_ForceDisabled) == logic_.Enabled()) setEnabled(logic_.Enabled());
    ApplyMousePointer(this, logic_.MousePointer(), logic_.MouseIcon());
    update();
}

void ZVSplitter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The host may also use QWidget::setEnabled; Enabled follows it.
    if (event->type() == QEvent::EnabledChange) {
        const bool own = !testAttribute(Qt::WA_ForceDisabled);
        if (own != logic_.Enabled()) logic_.SetEnabled(own);
    }
}

std::optional<int> ZVSplitter::ScaleMode() const {
    const QWidget* parent = parentWidget();
    if (!parent) return std::nullopt;
    const QVariant mode = parent->property("ScaleMode");
    if (!mode.isValid()) return int(vbTwips);
    bool ok = false;
    const int m = mode.toInt(&ok);
    if (!ok) return std::nullopt;
    return m;
}

std::optional<double> ZVSplitter::ToUnits(int pixels, Axis axis) const {
    const auto mode = ScaleMode();
    if (!mode) return std::nullopt;
    return ConvertScale(pixels, vbPixels, *mode, axis);
}

std::optional<int> ZVSplitter::ToPixels(double units, Axis axis) const {
    const auto mode = ScaleMode();
    if (!mode) return std::nullopt;
    const auto px = ConvertScale(units, *mode, vbPixels, axis);
    if (!px) return std::nullopt;
    return int(RoundHalfEven(*px));
}

std::optional<double> ZVSplitter::ScaleWidth() const {
    if (!parentWidget()) return std::nullopt;
    return ToUnits(parentWidget()->width(), Axis::Horizontal);
}

std::optional<double> ZVSplitter::ScaleHeight() const {
    if (!parentWidget()) return std::nullopt;
    return ToUnits(parentWidget()->height(), Axis::Vertical);
}

namespace {

std::optional<Bounds> BoundsOf(const QWidget* w, int mode) {
    const auto l = ConvertScale(w->x(), vbPixels, mode, Axis::Horizontal);
    const auto t = ConvertScale(w->y(), vbPixels, mode, Axis::Vertical);
    const auto wd = ConvertScale(w->width(), vbPixels, mode, Axis::Horizontal);
    const auto h = ConvertScale(w->height(), vbPixels, mode, Axis::Vertical);
    if (!l || !t || !wd || !h) return std::nullopt;
    return Bounds{*l, *t, *wd, *h};
}

}  // namespace

Bounds ZVSplitter::Bar() const {
    const auto mode = ScaleMode();
    if (auto b = BoundsOf(this, mode ? *mode : int(vbPixels))) return *b;
    return Bounds{double(x()), double(y()), double(width()), double(height())};
}

void ZVSplitter::SetBarLeft(long left) {
    if (auto px = ToPixels(double(left), Axis::Horizontal)) move(*px, y());
}

void ZVSplitter::SetBarTop(long top) {
    if (auto px = ToPixels(double(top), Axis::Vertical)) move(x(), *px);
}

QWidget* ZVSplitter::FindControl(const QString& name) const {
    if (name.isEmpty() || !parentWidget()) return nullptr;
    for (QObject* child : parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != this && !w->isWindow() && w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    }
    return nullptr;
}

std::optional<Bounds> ZVSplitter::Control(const QString& name) const {
    const QWidget* w = FindControl(name);
    const auto mode = ScaleMode();
    if (!w || !mode) return std::nullopt;
    return BoundsOf(w, *mode);
}

bool ZVSplitter::SetControlLeft(const QString& name, double value) {
    QWidget* w = FindControl(name);
    const auto px = ToPixels(value, Axis::Horizontal);
    if (!w || !px) return false;
    w->move(*px, w->y());
    return true;
}

bool ZVSplitter::SetControlTop(const QString& name, double value) {
    QWidget* w = FindControl(name);
    const auto px = ToPixels(value, Axis::Vertical);
    if (!w || !px) return false;
    w->move(w->x(), *px);
    return true;
}

bool ZVSplitter::SetControlWidth(const QString& name, double value) {
    QWidget* w = FindControl(name);
    const auto px = ToPixels(value, Axis::Horizontal);
    // A negative extent is refused: a control cannot be narrower than nothing.
    if (!w || !px || value < 0) return false;
    w->resize(*px, w->height());
    return true;
}

bool ZVSplitter::SetControlHeight(const QString& name, double value) {
    QWidget* w = FindControl(name);
    const auto px = ToPixels(value, Axis::Vertical);
    if (!w || !px || value < 0) return false;
    w->resize(w->width(), *px);
    return true;
}
