#include "app/mainwindow/dialogs/dialogparts.h"

#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include "app/mainwindow/widgets/imagelists.h"
#include "controls/widgets/zvpanel.h"
#include "platform/core/messages.h"

namespace dialogparts {

namespace {

// Select-all on entry (after the click that gave the focus has placed the
// caret) and trim on leaving. A field's destructor clears its focus once its
// line edit part is gone: that focus-out, like an event of any object that
// is no line edit, is left alone.
class FieldBehaviour : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) return false;
        if (event->type() == QEvent::FocusIn) {
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        } else if (event->type() == QEvent::FocusOut) {
            const QString trimmed = edit->text().trimmed();
            if (trimmed != edit->text()) edit->setText(trimmed);
        }
        return false;
    }
};

}  // namespace

QPixmap Illustration(QSize size, const QString& iconKey) {
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1f, 0x3c, 0x6e));
    g.setColorAt(1, QColor(0x4f, 0x86, 0xc6));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap icon = modImageLists::imlIcons().Picture(iconKey);
    if (!icon.isNull()) {
        const int side = std::min(64, size.width() - 16);
        p.drawPixmap(QRect((size.width() - side) / 2, 24, side, side), icon);
    }
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(8, size.height() - 64, size.width() - 16, 56), Qt::AlignCenter | Qt::TextWordWrap,
               QString::fromLatin1(zv::kProgramTitle));
    return pm;
}

ZVPanel* SeparatorLine(QWidget* parent, const QString& name) {
    auto* line = new ZVPanel(parent);
    if (!name.isEmpty()) line->setObjectName(name);
    line->SetCaption(QString());
    line->SetStyle(zvcomctl::zvInset);
    line->setFixedHeight(2);
    return line;
}

QLineEdit* ProjectField(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(255);
    edit->installEventFilter(new FieldBehaviour(edit));
    return edit;
}

}  // namespace dialogparts
