#include <gtest/gtest.h>

#include <QAction>
#include <QPluginLoader>
#include <QWidget>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <memory>

#include "controls/zvimagelist.h"
#include "controls/zvsliderbar.h"
#include "tests/controls/controlstest.h"

namespace {

struct Core : QDesignerFormEditorInterface {
    Core() { setExtensionManager(new QExtensionManager(this)); }
};

TEST(DesignerPlugin, OffersTheWidgetsInDesignModeAndTheImageListsTask) {
    zvtest::EnsureApp();
    QPluginLoader loader(QStringLiteral(ZV_DESIGNER_PLUGIN));
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    ASSERT_TRUE(collection) << loader.errorString().toStdString();
    Core core;
    QStringList names;
    QWidget form;
    ZVSliderBar* bar = nullptr;
    ZVImageList* list = nullptr;
    for (QDesignerCustomWidgetInterface* w : collection->customWidgets()) {
        names << w->name();
        w->initialize(&core);
        QWidget* made = w->createWidget(&form);
        ASSERT_TRUE(made);
        EXPECT_EQ(QString(made->metaObject()->className()), w->name());
        EXPECT_TRUE(w->domXml().contains(w->name()));
        if (auto* b = qobject_cast<ZVSliderBar*>(made)) bar = b;
        if (auto* l = qobject_cast<ZVImageList*>(made)) list = l;
    }
    EXPECT_EQ(names, (QStringList{"ZVPanel", "ZVLabel", "ZVSplitter", "ZVButton", "ZVFolderBar",
                                  "ZVSliderBar", "ZVImageList"}));
    ASSERT_TRUE(bar && list);
    EXPECT_FALSE(bar->Logic().UserMode());
    EXPECT_FALSE(list->isHidden());  // a list shows on the form in the designer

    auto* task = qt_extension<QDesignerTaskMenuExtension*>(core.extensionManager(), bar);
    ASSERT_TRUE(task);
    ASSERT_EQ(task->taskActions().size(), 1);
    EXPECT_EQ(task->taskActions()[0]->text(), QString("Image Lists..."));
    EXPECT_FALSE(qt_extension<QDesignerTaskMenuExtension*>(core.extensionManager(), list));
}

}  // namespace
