#include "controls/widgets/zvfolderbar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "controls/aboutbox.h"

using namespace zvcomctl;

ZVFolderBar::ZVFolderBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);  // a caption strip never takes the focus
    resize(TwipsToPixels(5220), TwipsToPixels(345));
    InitProperties();
    connect(this, &QObject::objectNameChanged, this,
            [this](const QString& name) { logic_.NameChanged(name); });
}

void ZVFolderBar::Aboutbox() {
    zvabout::frmAbout box(zvcomctl::ThisLibraryVersion());
    box.ShowAbout(QStringLiteral("ZVFolderBar"), 0);
}

int ZVFolderBar::TextWidth(const QString& text, const QFont& font) const {
    return QFontMetrics(font).horizontalAdvance(text);
}

void ZVFolderBar::Repaint() {
    ApplyMousePointer(this, logic_.MousePointer(), logic_.MouseIcon());
    update();
}

void ZVFolderBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintFolderBar(p, logic_.Look(), palette());
}

void ZVFolderBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    logic_.Resize();
}

void ZVFolderBar::mousePressEvent(QMouseEvent* e) {
    logic_.MouseDown(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                     float(e->position().y()));
}

void ZVFolderBar::mouseMoveEvent(QMouseEvent* e) {
    logic_.MouseMove(ButtonsCode(e->buttons()), ShiftCode(e->modifiers()), float(e->position().x()),
                     float(e->position().y()));
}

void ZVFolderBar::mouseReleaseEvent(QMouseEvent* e) {
    logic_.MouseUp(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                   float(e->position().y()));
}

void ZVFolderBar::leaveEvent(QEvent* e) {
    logic_.PointerLeft();
    QWidget::leaveEvent(e);
}
