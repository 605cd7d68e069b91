#include "controls/designer/zvcomctlplugin.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QExtensionManager>
#include <memory>

#include "controls/widgets/imagelistspage.h"
#include "controls/widgets/zvsliderbar.h"

#include "controls/widgets/zvbutton.h"
#include "controls/widgets/zvfolderbar.h"
#include "controls/widgets/zvimagelist.h"
#include "controls/widgets/zvlabel.h"
#include "controls/widgets/zvpanel.h"
#include "controls/widgets/zvsplitter.h"

ZVWidgetPlugin::ZVWidgetPlugin(QString className, QString toolTip, bool container, Factory factory,
                               QObject* parent)
    : QObject(parent),
      className_(std::move(className)),
      toolTip_(std::move(toolTip)),
      container_(container),
      factory_(std::move(factory)) {}

QString ZVWidgetPlugin::includeFile() const {
    return QStringLiteral("controls/") + className_.toLower() + QStringLiteral(".h");
}

namespace {

// A small pointer arrow at the lower right, as toolbox images of controls that
// react to the mouse show.
void DrawPointer(QPainter& p, int x, int y) {
    const QPoint arrow[] = {{x, y}, {x, y + 6}, {x + 2, y + 4}, {x + 4, y + 7}, {x + 5, y + 6}, {x + 3, y + 4},
                            {x + 5, y + 4}};
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 7);
}

void DrawRaised(QPainter& p, const QRect& r) {
    p.fillRect(r, QColor(192, 192, 192));
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

// The toolbox image of each control, 16 by 15 pixels in a few plain colours.
QImage ToolboxImage(const QString& className) {
    QImage img(16, 15, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    if (className == QLatin1String("ZVSliderBar")) {  // a bar with two stacked items
        DrawRaised(p, QRect(1, 0, 14, 3));
        p.fillRect(QRect(1, 4, 14, 10), QColor(128, 128, 128));
        p.fillRect(QRect(6, 5, 4, 3), QColor(0, 0, 255));
        p.fillRect(QRect(6, 10, 4, 3), QColor(0, 128, 0));
    } else if (className == QLatin1String("ZVButton")) {  // a button with a picture and a pointer
        DrawRaised(p, QRect(0, 1, 11, 9));
        p.fillRect(QRect(3, 3, 5, 5), QColor(255, 0, 0));
        DrawPointer(p, 9, 7);
    } else if (className == QLatin1String("ZVFolderBar")) {  // a raised caption strip
        DrawRaised(p, QRect(0, 4, 15, 7));
        p.fillRect(QRect(2, 6, 7, 3), QColor(0, 0, 128));
        p.fillRect(QRect(11, 6, 3, 1), Qt::black);
        p.fillRect(QRect(12, 7, 1, 1), Qt::black);
    } else if (className == QLatin1String("ZVSplitter")) {  // a double bar between two arrows
        p.fillRect(QRect(6, 1, 1, 13), Qt::black);
        p.fillRect(QRect(9, 1, 1, 13), Qt::black);
        const QPoint left[] = {{0, 7}, {4, 3}, {4, 11}};
        const QPoint right[] = {{15, 7}, {11, 3}, {11, 11}};
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(left, 3);
        p.drawPolygon(right, 3);
    } else if (className == QLatin1String("ZVPanel")) {  // a raised grey rectangle
        DrawRaised(p, QRect(0, 1, 15, 12));
    } else if (className == QLatin1String("ZVLabel")) {  // underlined blue a and b with a pointer
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0, 0, 255));
        p.drawText(QRect(0, 0, 12, 10), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("ab"));
        p.fillRect(QRect(0, 10, 11, 1), QColor(0, 0, 255));
        DrawPointer(p, 10, 7);
    } else {  // the image list: three small pictures in a row
        p.fillRect(QRect(0, 5, 4, 4), QColor(255, 0, 0));
        p.fillRect(QRect(6, 5, 4, 4), QColor(0, 128, 0));
        p.fillRect(QRect(12, 5, 4, 4), QColor(0, 0, 255));
    }
    return img;
}

QIcon ZVWidgetPlugin::icon() const {
    return QIcon(QPixmap::fromImage(ToolboxImage(className_)));
}

void ZVWidgetPlugin::initialize(QDesignerFormEditorInterface* core) {
    if (initialized_) return;
    initialized_ = true;
    if (className_ == QLatin1String("ZVSliderBar") && core && core->extensionManager())
        core->extensionManager()->registerExtensions(new SliderBarTaskMenuFactory(core->extensionManager()),
                                                     Q_TYPEID(QDesignerTaskMenuExtension));
}

SliderBarTaskMenu::SliderBarTaskMenu(ZVSliderBar* bar, QObject* parent)
    : QObject(parent), bar_(bar), edit_(new QAction(QStringLiteral("Image Lists..."), this)) {
    connect(edit_, &QAction::triggered, this, &SliderBarTaskMenu::Edit);
}

void SliderBarTaskMenu::Edit() {
    ImageListsPP page(bar_);
    page.SelectionChanged(bar_);
    connect(&page, &ImageListsPP::Applied, this, [this](const QString& icons, const QString& small) {
        if (auto* form = QDesignerFormWindowInterface::findFormWindow(bar_)) {
            form->cursor()->setWidgetProperty(bar_, QStringLiteral("Icons"), icons);
            form->cursor()->setWidgetProperty(bar_, QStringLiteral("SmallIcons"), small);
        }
    });
    page.exec();
}

QObject* SliderBarTaskMenuFactory::createExtension(QObject* object, const QString& iid,
                                                   QObject* parent) const {
    if (iid != Q_TYPEID(QDesignerTaskMenuExtension)) return nullptr;
    if (auto* bar = qobject_cast<ZVSliderBar*>(object)) return new SliderBarTaskMenu(bar, parent);
    return nullptr;
}

QString ZVWidgetPlugin::domXml() const {
    // A control dropped on a form takes the size a new instance has; without
    // it the designer would make it the smallest it can.
    const std::unique_ptr<QWidget> made(factory_(nullptr));
    return QStringLiteral(
               "<ui language=\"c++\"><widget class=\"%1\" name=\"%2\"><property name=\"geometry\"><rect>"
               "<x>0</x><y>0</y><width>%3</width><height>%4</height></rect></property></widget></ui>")
        .arg(className_, className_.mid(2, 1).toLower() + className_.mid(3))
        .arg(made->width())
        .arg(made->height());
}

namespace {

// Widgets a designer creates are in design mode: no tooltips, no hover, the
// designed look.
template <typename W>
ZVWidgetPlugin::Factory DesignMode() {
    return [](QWidget* parent) -> QWidget* {
        auto* w = new W(parent);
        if constexpr (requires { w->SetUserMode(false); }) w->SetUserMode(false);
        return w;
    };
}

}  // namespace

ZVComCtlPlugins::ZVComCtlPlugins(QObject* parent) : QObject(parent) {
    plugins_ << new ZVWidgetPlugin("ZVPanel", "Zorvik Panel Control", true, DesignMode<ZVPanel>(), this)
             << new ZVWidgetPlugin("ZVLabel", "Zorvik Label Control", false, DesignMode<ZVLabel>(), this)
             << new ZVWidgetPlugin("ZVSplitter", "Zorvik Splitter Control", false, DesignMode<ZVSplitter>(),
                                   this)
             << new ZVWidgetPlugin("ZVButton", "Zorvik Button Control", false, DesignMode<ZVButton>(), this)
             << new ZVWidgetPlugin("ZVFolderBar", "Zorvik FolderBar Control", false,
                                   DesignMode<ZVFolderBar>(), this)
             << new ZVWidgetPlugin("ZVSliderBar", "Zorvik SliderBar Control", false,
                                   DesignMode<ZVSliderBar>(), this)
             << new ZVWidgetPlugin("ZVImageList", "Image list for the Zorvik controls", false,
                                   DesignMode<ZVImageList>(), this);
}
