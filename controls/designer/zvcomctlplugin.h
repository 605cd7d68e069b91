#pragma once
// Qt Designer plugin: the library's widgets in the widget box, created in
// design mode, and the slider bar's "Image Lists..." task.
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <functional>

class QDesignerFormEditorInterface;

class ZVWidgetPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  using Factory = std::function<QWidget*(QWidget*)>;
  ZVWidgetPlugin(QString className, QString toolTip, bool container, Factory factory,
                 QObject* parent);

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
