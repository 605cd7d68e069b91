#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <functional>

#include "controls/aboutbox.h"
#include "controls/zvlabel.h"
#include "controls/zvpanel.h"
#include "controls/zvsplitter.h"
#include "tests/controls/controlstest.h"

namespace {

// Runs fn once the modal box is up, so the control's Aboutbox can return.
void WhenModal(std::function<void(QWidget*)> fn) {
    QTimer::singleShot(0, [fn] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        fn(modal);
    });
}

TEST(AboutBox, TheControlsOpenTheBoxForTheirOwnNameAndTheLibrarysVersion) {
    zvtest::EnsureApp();
    QStringList captions, builds;
    auto closeAndRecord = [&](QWidget* modal) {
        captions << modal->windowTitle();
        auto* box = dynamic_cast<zvabout::frmAbout*>(modal);
        builds << (box ? box->Label[1]->text() : QString());
        modal->close();
    };
    ZVPanel panel;
    ZVLabel label;
    ZVSplitter splitter;
    WhenModal(closeAndRecord);
    panel.Aboutbox();
    WhenModal(closeAndRecord);
    label.Aboutbox();
    WhenModal(closeAndRecord);
    splitter.Aboutbox();
    EXPECT_EQ(captions, QStringList({"About ZVPanel", "About ZVLabel", "About ZVSplitter"}));
    EXPECT_EQ(builds, QStringList({"Build 1.0.12", "Build 1.0.12", "Build 1.0.12"}));
}

}  // namespace
