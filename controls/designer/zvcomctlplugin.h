#pragma once
// Qt Designer plugin: the library's widgets in the widget box, created in
// design mode, and the slider bar's "Image Lists..." task.
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <functional>

class QAction;
class QImage;
class QDesignerFormEditorInterface;
class ZVSliderBar;

// The slider bar's "Image Lists..." task: the Image Lists page for the bar,
// whose choices go into the form through the designer, so they can be undone
// and are saved with the form.
class SliderBarTaskMenu : public QObject, public QDesignerTaskMenuExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerTaskMenuExtension)

public:
    SliderBarTaskMenu(ZVSliderBar* bar, QObject* parent);
    QAction* preferredEditAction() const override { return edit_; }
    QList<QAction*> taskActions() const override { return {edit_}; }

private:
    void Edit();
    ZVSliderBar* bar_;
    QAction* edit_;
};

class SliderBarTaskMenuFactory : public QExtensionFactory {
    Q_OBJECT

public:
    explicit SliderBarTaskMenuFactory(QExtensionManager* parent) : QExtensionFactory(parent) {}

protected:
    QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};

// The 16 by 15 toolbox image of a control of the library, by class name.
QImage ToolboxImage(const QString& className);

class ZVWidgetPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    using Factory = std::function<QWidget*(QWidget*)>;
    ZVWidgetPlugin(QString className, QString toolTip, bool container, Factory factory, QObject* parent);

    QString name() const override { return className_; }
    QString group() const override { return QStringLiteral("Zorvik Common Controls"); }
    QString toolTip() const override { return toolTip_; }
    QString whatsThis() const override { return toolTip_; }
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override { return container_; }
    QWidget* createWidget(QWidget* parent) override { return factory_(parent); }
    bool isInitialized() const override { return initialized_; }
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;

private:
    QString className_;
    QString toolTip_;
    bool container_;
    Factory factory_;
    bool initialized_ = false;
};

class ZVComCtlPlugins : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit ZVComCtlPlugins(QObject* parent = nullptr);
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return plugins_; }

private:
    QList<QDesignerCustomWidgetInterface*> plugins_;
};
