#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "aboutbox/aboutbox.h"
#include "tests/controls/controlstest.h"

using zvabout::frmAbout;
using zvabout::LibraryVersion;

namespace {

// A library's version block as the control library's.
const LibraryVersion kVersion{1, 0, 12};

zvabout::AboutTexts ComposeAboutTexts(const QString& controlName) {
    return zvabout::ComposeAboutTexts(controlName, kVersion);
}

struct AboutCase {
    const char* control;
    const char* product;
};

TEST(AboutBox, ProductNamesOfEveryControl) {
    const AboutCase cases[] = {
        {"ZVLabel", "Zorvik Label Control"},
        {"ZVPanel", "Zorvik Panel Control"},
        {"ZVSplitter", "Zorvik Splitter Control"},
        {"ZVButton", "Zorvik Button Control"},
        {"ZVFolderBar", "Zorvik FolderBar Control"},
        {"ZVSliderBar", "Zorvik SliderBar Control"},
        // Two characters or fewer leave nothing between the words.
        {"ZV", "Zorvik  Control"},
        {"Z", "Zorvik  Control"},
        {"", "Zorvik  Control"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(ComposeAboutTexts(c.control).ProductName, QString(c.product));
    }
}

TEST(AboutBox, TextsOfTheLabelBox) {
    const auto t = ComposeAboutTexts("ZVLabel");
    EXPECT_EQ(t.Caption, "About ZVLabel");
    EXPECT_EQ(t.Title, "Zorvik Label Control - Version 1.0");
    EXPECT_EQ(t.Build, "Build 1.0.12");
    EXPECT_EQ(t.Info,
              "For more information about Zorvik Label Control and other fine products, visit our "
              "home page on the Internet.");
    EXPECT_FALSE(t.Copyright.isEmpty());

    LibraryVersion v;
    v.Major = 2;
    v.Minor = 10;
    v.Revision = 305;
    const auto t2 = zvabout::ComposeAboutTexts("ZVPanel", v);
    EXPECT_EQ(t2.Title, "Zorvik Panel Control - Version 2.10");
    EXPECT_EQ(t2.Build, "Build 2.10.305");
}

TEST(AboutBox, RefillsEveryTextAndKeepsAmpersands) {
    zvtest::EnsureApp();
    frmAbout box(kVersion);
    box.Fill("ZVLabel");
    box.Fill("ZV&Panel");
    EXPECT_EQ(box.windowTitle(), "About ZV&Panel");
    EXPECT_EQ(box.Label[0]->text(), "Zorvik &Panel Control - Version 1.0");
    EXPECT_EQ(box.Label[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(box.Label[1]->text(), "Build 1.0.12");
    EXPECT_TRUE(box.Label[3]->text().contains("Zorvik &Panel Control"));
    EXPECT_FALSE(box.picControl->pixmap().isNull());
}

// Every line shows whole: sized to its text, inside the box and clear of the
// OK button, whatever the name and however wide this platform's font is.
TEST(AboutBox, EveryLineShowsWholeBesideTheOkButton) {
    zvtest::EnsureApp();
    for (const char* name : {"ZVLabel", "ZVSliderBar", "ZVFolderBar", "ZVAVeryLongControlClassName"}) {
        SCOPED_TRACE(name);
        frmAbout box(kVersion);
        box.Fill(name);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const QLabel* l = box.Label[i];
            EXPECT_GE(l->width(), l->sizeHint().width());
            EXPECT_FALSE(l->geometry().intersects(box.cmdOK->geometry()));
            EXPECT_LE(l->geometry().right(), box.width());
        }
        EXPECT_LE(box.cmdOK->geometry().right(), box.width());
        // The information text shows all its lines, above the link, which stays
        // inside the box.
        const QLabel* info = box.Label[3];
        EXPECT_GE(info->height(), info->heightForWidth(info->width()));
        EXPECT_LE(info->geometry().bottom(), box.Link->y());
        EXPECT_LE(box.Link->geometry().bottom(), box.height());
    }
}

TEST(AboutBox, EnterAndEscapeCloseTheBox) {
    zvtest::EnsureApp();
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        frmAbout box(kVersion);
        bool closed = false;
        zvtest::WhenModal([&](QWidget* modal) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(modal->focusWidget() ? modal->focusWidget() : modal, &press);
            closed = !modal->isVisible();
            if (!closed) modal->close();  // keep the test from hanging
        });
        box.ShowAbout("ZVLabel");
        EXPECT_TRUE(closed);
        EXPECT_EQ(box.windowTitle(), "About ZVLabel");
    }
}

TEST(AboutBox, LinkOpensTheHomePageAndTheBoxStaysOpen) {
    zvtest::EnsureApp();
    zvtest::UrlRecorder recorder;
    frmAbout box(kVersion);
    box.Fill("ZVLabel");
    box.show();
    emit box.Link->linkActivated(zvabout::HomePageAddress());
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(zvabout::HomePageAddress()));
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.Link->text().contains(zvabout::HomePageAddress()));
}

}  // namespace
