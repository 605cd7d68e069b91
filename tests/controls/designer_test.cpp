#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QSet>
#include <QWidget>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>
#include <QtDesigner/QFormBuilder>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <memory>

#include "controls/widgets/zvimagelist.h"
#include "controls/widgets/zvlabel.h"
#include "controls/widgets/zvpanel.h"
#include "controls/widgets/zvsliderbar.h"
#include "controls/widgets/zvsplitter.h"
#include "tests/controls/controlstest.h"

namespace {

struct Core : QDesignerFormEditorInterface {
    Core() { setExtensionManager(new QExtensionManager(this)); }
};

// The designer's one form editor: a plugin is initialized once in a process
// (it registers its task menu then), as the designer initializes it.
Core& TheCore() {
    static Core* core = new Core;
    return *core;
}

TEST(DesignerPlugin, OffersTheWidgetsInDesignModeAndTheImageListsTask) {
    zvtest::EnsureApp();
    QPluginLoader loader(QStringLiteral(ZV_DESIGNER_PLUGIN));
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    ASSERT_TRUE(collection) << loader.errorString().toStdString();
    Core& core = TheCore();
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
        // Dropped on a form, a control is as large as a new instance.
        const QString xml = w->domXml();
        EXPECT_TRUE(xml.contains(w->name()));
        EXPECT_TRUE(xml.contains(
            QStringLiteral("<width>%1</width><height>%2</height>").arg(made->width()).arg(made->height())))
            << xml.toStdString();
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

// A label dropped on a form is its name, as large as a new instance; the
// designer names it after making it.
TEST(DesignerPlugin, ANewLabelShowsItsNameAtItsDesignedSize) {
    zvtest::EnsureApp();
    QPluginLoader loader(QStringLiteral(ZV_DESIGNER_PLUGIN));
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    ASSERT_TRUE(collection);
    QWidget form;
    for (QDesignerCustomWidgetInterface* w : collection->customWidgets()) {
        if (w->name() != QLatin1String("ZVLabel")) continue;
        auto* label = qobject_cast<ZVLabel*>(w->createWidget(&form));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->size(), QSize(2205 / 15, 390 / 15));
        label->setObjectName("label");
        EXPECT_EQ(label->Caption(), "label");
        label->setObjectName("label_2");  // made unique by the designer
        EXPECT_EQ(label->Caption(), "label_2");
        label->SetCaption("Home page");  // set in the property editor
        label->setObjectName("lblHome");
        EXPECT_EQ(label->Caption(), "Home page");
    }
}

// Style and Alignment are offered by their names, and a form that names them
// loads them.
TEST(DesignerPlugin, StyleAndAlignmentAreEnumerationsOfTheirNames) {
    zvtest::EnsureApp();
    struct Case {
        const QMetaObject* object;
        const char* property;
        QStringList keys;
    } cases[] = {
        {&ZVPanel::staticMetaObject, "Style", {"zvInset", "zvRaised"}},
        {&ZVPanel::staticMetaObject, "Alignment", {"vbLeftJustify", "vbRightJustify", "vbCenter"}},
        {&ZVLabel::staticMetaObject, "Alignment", {"vbLeftJustify", "vbRightJustify", "vbCenter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object->className()) + "." + c.property);
        const QMetaProperty p = c.object->property(c.object->indexOfProperty(c.property));
        ASSERT_TRUE(p.isValid());
        ASSERT_TRUE(p.isEnumType());
        QStringList keys;
        for (int i = 0; i < p.enumerator().keyCount(); ++i) keys << p.enumerator().key(i);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(p.enumerator().keyToValue(qPrintable(c.keys.back())), c.keys.size() - 1);
    }

    // As the designer writes them: the enumerations by name, and a label
    // whose caption was left as it came.
    QByteArray ui = R"(<ui version="4.0"><widget class="QWidget" name="frmTest">
        <widget class="ZVPanel" name="pnlTop">
          <property name="Style" stdset="0"><enum>zvcomctl::zvInset</enum></property>
          <property name="Alignment" stdset="0"><enum>zvcomctl::vbRightJustify</enum></property>
        </widget>
        <widget class="ZVLabel" name="lblHome"/>
      </widget></ui>)";
    QBuffer buffer(&ui);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QFormBuilder builder;
    builder.setPluginPath({QFileInfo(QStringLiteral(ZV_DESIGNER_PLUGIN)).absolutePath()});
    std::unique_ptr<QWidget> form(builder.load(&buffer));
    ASSERT_TRUE(form) << builder.errorString().toStdString();
    auto* panel = form->findChild<ZVPanel*>("pnlTop");
    auto* label = form->findChild<ZVLabel*>("lblHome");
    ASSERT_TRUE(panel && label);
    EXPECT_EQ(panel->Style(), zvcomctl::zvInset);
    EXPECT_EQ(panel->Alignment(), zvcomctl::vbRightJustify);
    EXPECT_EQ(label->Caption(), "lblHome");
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
// loaded again, each control writes the same property bag. (Qt's form builder
// writes no enumerations; the designer does, and a form that names them loads
// them, above.)
TEST(DesignerPlugin, PropertiesSetOnAFormSurviveSavingAndLoadingIt) {
    zvtest::EnsureApp();
    QWidget form;
    form.setObjectName("frmTest");
    auto* label = new ZVLabel(&form);
    label->setObjectName("lblHome");
    label->SetCaption("Home page");
    label->SetURL("https://example.org/");
    label->SetForeColor(zvcomctl::FromQColor(QColor(200, 0, 0)));
    auto* panel = new ZVPanel(&form);
    panel->setObjectName("pnlTop");
    panel->SetCaption("Top");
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
