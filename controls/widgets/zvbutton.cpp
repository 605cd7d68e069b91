#include "controls/widgets/zvbutton.h"

#include <QEnterEvent>
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include "controls/aboutbox.h"

using namespace zvcomctl;

namespace zvcomctl {

DefaultPictureReader::DefaultPictureReader() = default;
DefaultPictureReader::~DefaultPictureReader() = default;

bool DefaultPictureReader::Start(const QString& target, QObject* context,
                                 std::function<void(std::optional<StdPicture>)> done) {
    const QUrl url = QUrl::fromUserInput(target, QStringLiteral("."), QUrl::AssumeLocalFile);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (!QFile::exists(path)) return false;
        // Delivered later, as an address would be, so callers see one order.
        QTimer::singleShot(0, context, [path, done] { done(LoadPicture(path)); });
        return true;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return false;
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = network_->get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, url, done] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) return done(std::nullopt);
        done(PictureFromData(reply->readAll(), url.path()));
    });
    return true;
}

}  // namespace zvcomctl

ZVButton::ZVButton(QWidget* parent, std::shared_ptr<PictureReader> reader)
    : QWidget(parent), EventRelay(this), reader_(std::move(reader)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(TwipsToPixels(615), TwipsToPixels(495));
    logic_.InitProperties();
}

void ZVButton::InitProperties() {
    logic_.InitProperties();
    setEnabled(logic_.Enabled());
}

void ZVButton::ReadProperties(const PropertyBag& bag) {
    logic_.ReadProperties(bag);
    setEnabled(logic_.Enabled());
}

void ZVButton::SetUserMode(bool userMode) {
    userMode_ = userMode;
    update();
}

void ZVButton::SetEnabled(bool on) {
    logic_.SetEnabled(on);
    setEnabled(on);
}

void ZVButton::Aboutbox() {
    zvabout::frmAbout box(zvcomctl::ThisLibraryVersion());
    box.ShowAbout(QStringLiteral("ZVButton"), 0);
}

bool ZVButton::StartPictureRead(const QString& target) {
    if (!reader_) reader_ = std::make_shared<DefaultPictureReader>();
    QPointer<ZVButton> self(this);
    return reader_->Start(target, this, [self, target](std::optional<StdPicture> picture) {
        if (self) self->logic_.PictureReadComplete(target, picture);
    });
}

bool ZVButton::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // Qt's own tooltip, one per widget: the button's text once it has one,
        // else what the host gave the widget. Nothing in a designer.
        const QString text = userMode_ ? logic_.ToolTipFor(toolTip()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(e);
}

void ZVButton::paintEvent(QPaintEvent*) {
    if (!logic_.Ready()) return;
    QPainter p(this);
    p.drawImage(0, 0, PaintButton(logic_.Look(), palette()));
}

void ZVButton::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    logic_.Resize();
}

void ZVButton::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        const bool own = !testAttribute(Qt::WA_ForceDisabled);
        if (own != logic_.Enabled()) logic_.SetEnabled(own);
    } else if (e->type() == QEvent::PaletteChange) {
        update();
    }
}

void ZVButton::hideEvent(QHideEvent* e) {
    logic_.CancelMode();
    QWidget::hideEvent(e);
}

void ZVButton::mousePressEvent(QMouseEvent* e) {
    logic_.MouseDown(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                     float(e->position().y()));
}

void ZVButton::mouseMoveEvent(QMouseEvent* e) {
    logic_.MouseMove(ButtonsCode(e->buttons()), ShiftCode(e->modifiers()), float(e->position().x()),
                     float(e->position().y()));
}

void ZVButton::mouseReleaseEvent(QMouseEvent* e) {
    const float x = float(e->position().x()), y = float(e->position().y());
    logic_.MouseUp(ButtonCode(e->button()), ShiftCode(e->modifiers()), x, y);
    // The click a container delivers after a release on the control.
    if (rect().adjusted(0, 0, 1, 1).contains(e->position().toPoint())) logic_.OwnClick();
}

void ZVButton::leaveEvent(QEvent* e) {
    // The desktop says when the pointer leaves; no capture is needed for it.
    logic_.MouseMove(ButtonsCode(QGuiApplication::mouseButtons()), 0, -1.0f, -1.0f);
    QWidget::leaveEvent(e);
}

void ZVButton::keyPressEvent(QKeyEvent* e) {
    if (RelayKeyPress(e, logic_))
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void ZVButton::keyReleaseEvent(QKeyEvent* e) {
    RelayKeyRelease(e, logic_);
}

void ZVButton::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    logic_.FocusIn();
}

void ZVButton::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    logic_.FocusOut();
}
