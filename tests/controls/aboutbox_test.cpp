/*
 * Checks that three controls each open an about box titled with their own name and showing the
 * same build label, recording both from a handler that closes each modal box as it appears.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "controls/aboutbox.h"
#include "controls/widgets/zvlabel.h"
#include "controls/widgets/zvpanel.h"
#include "controls/widgets/zvsplitter.h"
#include "tests/controls/controlstest.h"

namespace {

TEST(AboutBox, TheControlsOpenTheBoxForTheirOwnNameAndTheLibrarysVersion) {
    zvtest::EnsureApp();
    QStringList captions, builds;
    auto closeAndRecord = [&](QWidget* modal) {
        captions << modal->windowTitle();
        auto* box = dynamic_cast<zvabout::frmAbout*>(modal);
        // A window that is not the about box records an empty string, so the comparison below
        // fails instead of crashing.
        builds << (box ? box->Label[1]->text() : QString());
        modal->close();
    };
    ZVPanel panel;
    ZVLabel label;
    ZVSplitter splitter;
    // Set again before each call, since the handler is what closes the box that call opens.
    zvtest::WhenModal(closeAndRecord);
    panel.Aboutbox();
    zvtest::WhenModal(closeAndRecord);
    label.Aboutbox();
    zvtest::WhenModal(closeAndRecord);
    splitter.Aboutbox();
    EXPECT_EQ(captions, QStringList({"About ZVPanel", "About ZVLabel", "About ZVSplitter"}));
    EXPECT_EQ(builds, QStringList({"Build 1.0.12", "Build 1.0.12", "Build 1.0.12"}));
}

}  // namespace
