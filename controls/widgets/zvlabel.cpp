#include "controls/widgets/zvlabel.h"

#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

#include "controls/aboutbox.h"

using namespace zvcomctl;

ZVLabel::ZVLabel(QWidget* parent) : QWidget(parent), EventRelay(this) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(TwipsToPixels(2205), TwipsToPixels(390));
    logic_.InitProperties(AmbientOf(this));
    connect(this, &QObject::objectNameChanged, this,
            [this](const QString& name) { logic_.NameChanged(name); });
}

void ZVLabel::SetEnabled(bool NewState) {
    logic_.SetEnabled(NewState);
}

void ZVLabel::Aboutbox() {
    zvabout::frmAbout box(zvcomctl::ThisLibraryVersion());
    box.ShowAbout(QStringLiteral("ZVLabel"), 0);
}

QSize ZVLabel::TextExtent(const QString& text, const QFont& font) const {
    return QFontMetrics(font).size(0, text);
}

void ZVLabel::LookChanged() {
    // Only the widget's own state: a container that disables its children
    // leaves this alone.
    if (testAttribute(Qt::WA_ForceDisabled) == logic_.Enabled()) setEnabled(logic_.Enabled());
    ApplyMousePointer(this, logic_.MousePointer(), logic_.MouseIcon());
    setAttribute(Qt::WA_OpaquePaintEvent, logic_.BackStyle() == 1);
    update();
}

void ZVLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The host may also use QWidget::setEnabled; Enabled follows it.
    if (event->type() == QEvent::EnabledChange) {
        const bool own = !testAttribute(Qt::WA_ForceDisabled);
        if (own != logic_.Enabled()) logic_.SetEnabled(own);
    }
}

void ZVLabel::AccessKeyChanged(const QString& key) {
    delete accessKey_;
    accessKey_ = nullptr;
    if (key.isEmpty()) return;
    accessKey_ = new QShortcut(QKeySequence::mnemonic(QStringLiteral("&") + key), this);
    accessKey_->setContext(Qt::WindowShortcut);
    connect(accessKey_, &QShortcut::activated, this, [this] {
        if (isEnabled() && isVisible()) logic_.AccessKeyPress();
    });
}

void ZVLabel::OpenUrl(const QString& url) {
    // The desktop's default handler, never a shell command; a failure is not
    // reported, as the click itself has already happened. A name of an existing
    // file is taken relative to the current folder, as the shell took it, not
    // for a web host.
    QDesktopServices::openUrl(QUrl::fromUserInput(url, QDir::currentPath()));
}

void ZVLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    if (logic_.BackStyle() == 1) p.fillRect(rect(), ToQColor(logic_.BackColor(), pal));
    p.setFont(logic_.WindowFont());
    p.setPen(ToQColor(logic_.TextColor(), pal));
    // Word-wrapped from the top; "&" underlines the next character, "&&" is
    // one ampersand.
    p.drawText(rect(), int(logic_.DrawAlignment() | Qt::AlignTop) | Qt::TextWordWrap | Qt::TextShowMnemonic,
               logic_.Caption());
    if (logic_.Focused()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = ToQColor(logic_.BackColor(), pal);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

void ZVLabel::mousePressEvent(QMouseEvent* e) {
    logic_.MouseDown(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                     float(e->position().y()));
}

void ZVLabel::mouseMoveEvent(QMouseEvent* e) {
    logic_.PointerMove(ButtonsCode(e->buttons()), ShiftCode(e->modifiers()), float(e->position().x()),
                       float(e->position().y()), size());
}

void ZVLabel::mouseReleaseEvent(QMouseEvent* e) {
    logic_.MouseUp(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                   float(e->position().y()));
}

void ZVLabel::enterEvent(QEnterEvent* event) {
    // A label that appears under a still pointer hovers too.
    logic_.MouseMove(ButtonsCode(QGuiApplication::mouseButtons()), float(event->position().x()),
                     float(event->position().y()), size());
    QWidget::enterEvent(event);
}

void ZVLabel::leaveEvent(QEvent* event) {
    // The desktop tells when the pointer leaves; no capture is needed to notice.
    logic_.MouseMove(ButtonsCode(QGuiApplication::mouseButtons()), -1.0f, -1.0f, size());
    QWidget::leaveEvent(event);
}

void ZVLabel::keyPressEvent(QKeyEvent* e) {
    if (RelayKeyPress(e, logic_))
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void ZVLabel::keyReleaseEvent(QKeyEvent* e) {
    RelayKeyRelease(e, logic_);
}

void ZVLabel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    logic_.FocusIn();
}

void ZVLabel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    logic_.FocusOut();
}
