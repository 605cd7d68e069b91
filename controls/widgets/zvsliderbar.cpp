/*
 * Hosts the slider bar's drawing surface, the child picBorder_, which covers the whole control,
 * and routes its paint and mouse events through an event filter to the logic from
 * SliderBarLogic::Create. Border style 1 adds a 2-pixel sunken edge; the logic works in surface
 * coordinates, so sizes shrink by twice the border and points and rectangles are shifted by it.
 * Update, UpdateRect and LookChanged carry the logic's repaints and look changes onto the surface.
 */
#include "controls/widgets/zvsliderbar.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/aboutbox.h"
#include "controls/drawing.h"

using namespace zvcomctl;

namespace {
// A 100 × 200 bar with style 1 gives the logic a 96 × 196 surface.
int BorderWidth(int16_t style) {
    return style == 1 ? 2 : 0;
}
}  // namespace

ZVSliderBar::ZVSliderBar(QWidget* parent) : QWidget(parent) {
    picBorder_ = new QWidget(this);
    picBorder_->setObjectName(QStringLiteral("picBorder"));
    picBorder_->setAttribute(Qt::WA_OpaquePaintEvent);
    picBorder_->setMouseTracking(true);
    picBorder_->installEventFilter(this);
    logic_ = SliderBarLogic::Create(*this);
    // The instance's name is the designer's placeholder text.
    connect(this, &QObject::objectNameChanged, this,
            [this] { logic_->AmbientChanged(QStringLiteral("DisplayName")); });
    resize(TwipsToPixels(1080), TwipsToPixels(2835));
    InitProperties();
}

ZVSliderBar::~ZVSliderBar() {
    // picBorder_ is a child deleted after this body runs, so removing the filter keeps its last
    // events from reaching a half-destroyed bar.
    picBorder_->removeEventFilter(this);
}

void ZVSliderBar::SetUserMode(bool userMode) {
    userMode_ = userMode;
    logic_->Redraw();
}

void ZVSliderBar::Aboutbox() {
    zvabout::frmAbout box(zvcomctl::ThisLibraryVersion());
    box.ShowAbout(QStringLiteral("ZVSliderBar"), 0);
}

void ZVSliderBar::PlaceSurface() {
    picBorder_->setGeometry(rect());
    const int b = BorderWidth(logic_->BorderStyle());
    // Clamped at zero: a 3-pixel-wide bar with a border would otherwise give 3 - 4 = -1.
    logic_->Resize(std::max(0, width() - 2 * b), std::max(0, height() - 2 * b));
}

void ZVSliderBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceSurface();
}

void ZVSliderBar::Update() {
    picBorder_->update();
}

void ZVSliderBar::UpdateRect(const QRect& r) {
    const int b = BorderWidth(logic_->BorderStyle());
    // The logic's rectangle is in surface coordinates; with b = 2 a rectangle at (0, 0) is
    // repainted at (2, 2).
    picBorder_->update(r.translated(b, b));
}

void ZVSliderBar::LookChanged() {
    picBorder_->setEnabled(logic_->Enabled());
    ApplyMousePointer(picBorder_, logic_->MousePointer(), std::nullopt);
    picBorder_->setFont(logic_->Font());
    // Re-placing only on a mismatch, as after a border style change, avoids resizing the logic on
    // every look change.
    if (picBorder_->geometry() != rect() ||
        logic_->SurfaceSize() != size().shrunkBy(QMargins(1, 1, 1, 1) * BorderWidth(logic_->BorderStyle())))
        PlaceSurface();
    picBorder_->update();
}

bool ZVSliderBar::eventFilter(QObject* watched, QEvent* e) {
    if (watched != picBorder_) return QWidget::eventFilter(watched, e);
    const int b = BorderWidth(logic_->BorderStyle());
    switch (e->type()) {
        case QEvent::Paint: {
            QPainter p(picBorder_);
            // The edge spans the whole child; the translation lets the logic draw from (0, 0), and
            // the clip keeps it inside the edge.
            if (b) DrawEdge(p, picBorder_->rect(), EDGE_SUNKEN, palette());
            p.translate(b, b);
            p.setClipRect(QRect(QPoint(0, 0), logic_->SurfaceSize()));
            PaintSliderBar(p, *logic_, palette());
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            const float x = float(m->position().x()) - b, y = float(m->position().y()) - b;
            // Hold the logic: a handler may delete the bar.
            const auto logic = logic_;
            if (e->type() == QEvent::MouseButtonPress)
                logic->MouseDown(ButtonCode(m->button()), ShiftCode(m->modifiers()), x, y);
            else if (e->type() == QEvent::MouseMove)
                logic->MouseMove(ButtonsCode(m->buttons()), ShiftCode(m->modifiers()), x, y);
            else
                logic->MouseUp(ButtonCode(m->button()), ShiftCode(m->modifiers()), x, y);
            return true;
        }
        default:
            // Other events go on to picBorder_ as usual.
            return false;
    }
}
