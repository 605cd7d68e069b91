#include "controls/designer/zvcomctlplugin.h"

#include <QAction>
#include <QIcon>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QExtensionManager>

#include "controls/imagelistspage.h"
#include "controls/zvsliderbar.h"

#include "controls/zvbutton.h"
#include "controls/zvfolderbar.h"
#include "controls/zvimagelist.h"
#include "controls/zvlabel.h"
#include "controls/zvpanel.h"
#include "controls/zvsplitter.h"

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

QIcon ZVWidgetPlugin::icon() const {
    return QIcon();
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
    return QStringLiteral("<ui language=\"c++\"><widget class=\"%1\" name=\"%2\"/></ui>")
        .arg(className_, className_.mid(2, 1).toLower() + className_.mid(3));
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
