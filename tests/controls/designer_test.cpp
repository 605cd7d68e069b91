#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QtDesigner/QFormBuilder>
#include <QPluginLoader>
#include <QWidget>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <memory>

#include "controls/zvimagelist.h"
#include "controls/zvlabel.h"
#include "controls/zvpanel.h"
#include "controls/zvsliderbar.h"
#include "controls/zvsplitter.h"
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

TEST(DesignerPlugin, EveryControlHasAToolboxImageOfItsOwn) {
    zvtest::EnsureApp();
    QPluginLoader loader(QStringLiteral(ZV_DESIGNER_PLUGIN));
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    ASSERT_TRUE(collection);
    QSet<QByteArray> seen;
    for (QDesignerCustomWidgetInterface* w : collection->customWidgets()) {
        const QIcon icon = w->icon();
        ASSERT_FALSE(icon.isNull()) << w->name().toStdString();
        const QImage img = icon.pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(img.size(), QSize(16, 15));
        QByteArray bits(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        EXPECT_NE(bits.count('\0'), bits.size()) << "blank: " << w->name().toStdString();
        seen.insert(bits);
    }
    EXPECT_EQ(seen.size(), collection->customWidgets().size());  // no two alike
}

// A form made in the designer keeps what was set on the controls: saved and
// loaded again, each control writes the same property bag.
TEST(DesignerPlugin, PropertiesSetOnAFormSurviveSavingAndLoadingIt) {
    zvtest::EnsureApp();
    QWidget form;
    form.setObjectName("frmTest");
    auto* label = new ZVLabel(&form);
    label->setObjectName("lblHome");
    label->SetCaption("Home page");
    label->SetURL("https://example.org/");
    label->SetAlignment(2);
    label->SetForeColor(zvcomctl::FromQColor(QColor(200, 0, 0)));
    auto* panel = new ZVPanel(&form);
    panel->setObjectName("pnlTop");
    panel->SetCaption("Top");
    panel->SetStyle(zvInset);
    auto* splitter = new ZVSplitter(&form);
    splitter->setObjectName("splMain");
    splitter->SetControl1("pnlTop");
    splitter->SetControl2("lblHome");
    splitter->SetOffset(45);
    auto* bar = new ZVSliderBar(&form);
    bar->setObjectName("sbNav");
    bar->SetBackColor(zvcomctl::FromQColor(QColor(10, 20, 30)));
    bar->SetBorderStyle(0);
    bar->SetEnabled(false);
    QFont font("Serif", 14);
    font.setItalic(true);
    bar->SetFont(font);

    QFormBuilder builder;
    builder.setPluginPath({QFileInfo(QStringLiteral(ZV_DESIGNER_PLUGIN)).absolutePath()});
    QBuffer ui;
    ASSERT_TRUE(ui.open(QIODevice::WriteOnly));
    builder.save(&ui, &form);
    ui.close();
    for (const char* key : {"Home page", "https://example.org/", "splMain", "pnlTop"})
        EXPECT_TRUE(ui.data().contains(key)) << key;
    ASSERT_TRUE(ui.open(QIODevice::ReadOnly));
    std::unique_ptr<QWidget> loaded(builder.load(&ui));
    ASSERT_TRUE(loaded) << builder.errorString().toStdString();

    const auto same = [&](auto* made, const char* name) {
        using W = std::remove_pointer_t<decltype(made)>;
        auto* back = loaded->findChild<W*>(name);
        ASSERT_TRUE(back) << name;
        zvcomctl::PropertyBag want, got;
        made->WriteProperties(want);
        back->WriteProperties(got);
        EXPECT_FALSE(want.Values().isEmpty()) << name;
        EXPECT_EQ(got.Values(), want.Values()) << name;
    };
    same(label, "lblHome");
    same(panel, "pnlTop");
    same(splitter, "splMain");
    same(bar, "sbNav");
}

}  // namespace
