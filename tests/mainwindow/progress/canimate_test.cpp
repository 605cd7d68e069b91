// The animation window of the progress dialogs: its clips, the lazy window,
// re-creation that keeps playing, and clips that cannot be opened.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/mainwindow/progress/CAnimate.h"
#include "tests/mainwindow/dialogtestenv.h"

namespace {

// Each test gets a program folder holding the clip files, a parent widget and an unconfigured
// CAnimate; members are destroyed in reverse order, so anim goes before parent and parent before
// folder.
struct CAnimateTest : ::testing::Test {
    dialogtest::ProgramFolderWithClips folder;
    QWidget parent;
    CAnimate anim;
};

// With centring off, the window takes the clip's own size at the stored position: clip 104 is
// 16x15 with 8 frames, so Move(10, 20) gives QRect(10, 20, 16, 15), while clip 101 is 32x32 with
// 12 frames.
TEST_F(CAnimateTest, OpensOurClipsAndSizesTheWindowToThemWhenNotCentred) {
    struct Case {
        long id;
        QSize size;
        int frames;
    };
    // A fresh CAnimate per case keeps one case's settings from carrying into the next.
    for (const Case& c : {Case{104, {16, 15}, 8}, Case{101, {32, 32}, 12}}) {
        SCOPED_TRACE(c.id);
        // Settings are applied before SetResourceID, which is the call that creates the window and
        // opens the clip in it.
        CAnimate a;
        a.SetParent(&parent);
        a.Move(10, 20);
        a.SetCenter(false);
        a.SetResourceID(c.id);
        ASSERT_NE(a.hwnd(), nullptr);
        EXPECT_EQ(a.hwnd()->parentWidget(), &parent);
        EXPECT_EQ(a.hwnd()->geometry(), QRect(QPoint(10, 20), c.size));
        ASSERT_NE(a.Movie(), nullptr);
        EXPECT_EQ(a.Movie()->frameCount(), c.frames);
        EXPECT_EQ(a.Movie()->state(), QMovie::Running);
        EXPECT_TRUE(a.IsPlaying());
    }
}

// Reads the clip file straight through QMovie, with no CAnimate window, so it checks the clip's
// drawing alone.
TEST_F(CAnimateTest, WorkingClipDecodesToItsDrawing) {
    // The head dot of the first frame sits at the top of the ring; the middle
    // of the ring is transparent; every frame differs from the one before.
    QMovie movie(CAnimate::ClipFile(104));
    ASSERT_TRUE(movie.isValid());
    ASSERT_TRUE(movie.jumpToFrame(0));
    // Converting to ARGB32 lets pixel colours and whole-image equality be compared in one format,
    // whatever format the decoder hands back.
    QImage first = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(first.pixelColor(7, 2), QColor(20, 70, 170));
    EXPECT_EQ(first.pixelColor(7, 7).alpha(), 0);
    QImage prev = first;
    // Each frame is compared only with the one just before it, so frames 0 and 1 must differ, then
    // 1 and 2, and so on.
    for (int f = 1; f < movie.frameCount(); ++f) {
        ASSERT_TRUE(movie.jumpToFrame(f));
        QImage img = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_NE(img, prev) << "frame " << f;
        prev = img;
    }
}

TEST_F(CAnimateTest, AClipThatCannotBeOpenedLeavesAnEmptyWindow) {
    // The file opens with a GIF signature but holds no real image, so it exercises a damaged file
    // rather than a missing one.
    const std::string garbage = folder.dir.Write("notaclip.gif", "GIF89a but not really");
    struct Case {
        const char* what;
        long id;
        QString file;
    };
    // A non-zero id goes through SetResourceID; id 0 marks the two file cases, which go through
    // SetFileName instead.
    for (const Case& c : {Case{"id without a clip", 102, {}},
                          Case{"missing file", 0, QString::fromStdString(folder.dir.Path() + "none.gif")},
                          Case{"damaged file", 0, QString::fromStdString(garbage)}}) {
        SCOPED_TRACE(c.what);
        CAnimate a;
        a.SetParent(&parent);
        // The four-argument Move stores a full rectangle, and since no clip supplies a size, the
        // window keeps exactly that rectangle.
        a.Move(3, 4, 30, 20);
        if (c.id)
            a.SetResourceID(c.id);
        else
            a.SetFileName(c.file);
        ASSERT_NE(a.hwnd(), nullptr);
        EXPECT_EQ(a.Movie(), nullptr);
        EXPECT_FALSE(a.IsPlaying());
        EXPECT_EQ(a.hwnd()->geometry(), QRect(3, 4, 30, 20));
    }
}

// The folder built with false lacks the clip for id 104, so opening it fails the same way as a bad
// file.
TEST(CAnimateNoClips, WorkingClipMissingFromTheProgramFolderLeavesItEmpty) {
    dialogtest::ProgramFolderWithClips folder(false);
    QWidget parent;
    CAnimate a;
    a.SetParent(&parent);
    a.SetResourceID(104);
    ASSERT_NE(a.hwnd(), nullptr);
    EXPECT_EQ(a.Movie(), nullptr);
    EXPECT_FALSE(a.IsPlaying());
}

TEST_F(CAnimateTest, SettingNoClipCreatesAnEmptyWindowOfTheStoredRectangle) {
    anim.SetParent(&parent);
    anim.Move(5, 6, 40, 30);
    // Move alone never creates the window; only opening a clip, or AniPlay, does.
    EXPECT_EQ(anim.hwnd(), nullptr);  // the rectangle is only stored
    anim.SetResourceID(0);
    ASSERT_NE(anim.hwnd(), nullptr);
    EXPECT_EQ(anim.hwnd()->geometry(), QRect(5, 6, 40, 30));
    EXPECT_EQ(anim.Movie(), nullptr);
}

// Without a parent, SetResourceID creates nothing. A later SetParent also creates nothing, and
// AniPlay then creates the window without opening the stored clip.
TEST_F(CAnimateTest, WithoutAParentNoWindowAppears) {
    anim.SetResourceID(104);
    EXPECT_EQ(anim.hwnd(), nullptr);
    EXPECT_FALSE(anim.IsPlaying());
    anim.SetParent(&parent);  // no window yet: only stored
    EXPECT_EQ(anim.hwnd(), nullptr);
    anim.AniPlay();  // creates the window, but no clip is open in it
    ASSERT_NE(anim.hwnd(), nullptr);
    EXPECT_FALSE(anim.IsPlaying());
}

// Visibility, the stopped state and the rectangle are all kept while no window exists and applied
// once one is made.
TEST_F(CAnimateTest, SettingsWithoutAWindowAreStoredAndUsedWhenItIsCreated) {
    anim.SetVisible(false);
    anim.AniStop();
    anim.Move(1, 2, 3, 4);
    EXPECT_EQ(anim.hwnd(), nullptr);
    EXPECT_EQ((QRect(anim.Left(), anim.Top(), anim.Width(), anim.Height())), QRect(1, 2, 3, 4));
    anim.SetParent(&parent);
    // The parent must be shown, or isVisible would be false for any child; isHidden then proves
    // the child was hidden explicitly.
    parent.show();
    anim.SetResourceID(104);
    ASSERT_NE(anim.hwnd(), nullptr);
    EXPECT_FALSE(anim.hwnd()->isVisible());
    EXPECT_TRUE(anim.hwnd()->isHidden());
    anim.SetVisible(true);
    EXPECT_TRUE(anim.hwnd()->isVisible());
}

// Each of the four setters destroys the window and builds a new one, and a clip that was playing
// must play again in it.
TEST_F(CAnimateTest, ChangingAWindowSettingRecreatesItAndItGoesOnPlaying) {
    QWidget other;
    struct Case {
        const char* what;
        std::function<void(CAnimate&)> change;
    };
    const Case cases[] = {
        {"AutoPlay", [](CAnimate& a) { a.SetAutoPlay(false); }},
        {"Center", [](CAnimate& a) { a.SetCenter(false); }},
        {"Transparent", [](CAnimate& a) { a.SetTransparent(false); }},
        {"Parent", [&other](CAnimate& a) { a.SetParent(&other); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAnimate a;
        a.SetParent(&parent);
        a.Move(0, 0, 20, 20);
        a.SetResourceID(104);
        ASSERT_TRUE(a.IsPlaying());
        // QPointer becomes null when its QLabel is deleted, so it tells a destroyed window apart
        // from one that was reused.
        QPointer<QLabel> old = a.hwnd();
        c.change(a);
        EXPECT_TRUE(old.isNull()) << "the old window is gone";
        ASSERT_NE(a.hwnd(), nullptr);
        ASSERT_NE(a.Movie(), nullptr);
        EXPECT_EQ(a.Movie()->state(), QMovie::Running);
        EXPECT_TRUE(a.IsPlaying());
        EXPECT_EQ(a.ResourceID(), 104);
    }
    // A stopped clip stays stopped through a re-creation.
    CAnimate a;
    a.SetParent(&parent);
    a.SetResourceID(104);
    a.AniStop();
    a.SetTransparent(false);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(a.Movie(), nullptr);
}

// A file name and a resource id replace each other: setting one clears the other and reopens the
// clip, which the frame count shows (12 for clip 101, 8 for 104).
TEST_F(CAnimateTest, FileNameAndResourceIdReplaceEachOther) {
    anim.SetParent(&parent);
    anim.SetResourceID(104);
    anim.SetFileName(CAnimate::ClipFile(101));
    EXPECT_EQ(anim.ResourceID(), 0);
    ASSERT_NE(anim.Movie(), nullptr);
    EXPECT_EQ(anim.Movie()->frameCount(), 12);
    anim.SetResourceID(104);
    EXPECT_TRUE(anim.FileName().isEmpty());
    ASSERT_NE(anim.Movie(), nullptr);
    EXPECT_EQ(anim.Movie()->frameCount(), 8);
}

TEST_F(CAnimateTest, StopPlayAndMove) {
    anim.SetParent(&parent);
    // With AutoPlay off, the clip is opened but left unstarted until AniPlay.
    anim.SetAutoPlay(false);
    anim.Move(2, 3, 50, 40);
    anim.SetResourceID(104);
    ASSERT_NE(anim.Movie(), nullptr);
    EXPECT_FALSE(anim.IsPlaying());  // opened, but nothing asked it to play
    EXPECT_NE(anim.Movie()->state(), QMovie::Running);
    anim.AniPlay();
    EXPECT_TRUE(anim.IsPlaying());
    EXPECT_EQ(anim.Movie()->state(), QMovie::Running);
    anim.AniStop();
    EXPECT_FALSE(anim.IsPlaying());
    EXPECT_EQ(anim.Movie()->state(), QMovie::NotRunning);

    // The window's geometry is changed behind CAnimate's back; Move() with no arguments puts back
    // the stored (2, 3, 50, 40).
    anim.hwnd()->setGeometry(0, 0, 1, 1);
    anim.Move();  // re-applies the stored rectangle
    EXPECT_EQ(anim.hwnd()->geometry(), QRect(2, 3, 50, 40));
    // Single-edge setters apply at once to the live window: top 9 and width 12 turn (2, 3, 50, 40)
    // into (2, 9, 12, 40).
    anim.SetTop(9);
    anim.SetWidth(12);
    EXPECT_EQ(anim.hwnd()->geometry(), QRect(2, 9, 12, 40));
}

// Qt deletes child widgets with their parent, so the QLabel dies inside the block; CAnimate must
// then report no window and no parent, and AniPlay and destruction must not touch the deleted
// widget.
TEST(CAnimateLifetime, APArentDestroyedFirstTakesTheWindowAlong) {
    dialogtest::ProgramFolderWithClips folder;
    auto anim = std::make_unique<CAnimate>();
    {
        QWidget parent;
        anim->SetParent(&parent);
        anim->SetResourceID(104);
        ASSERT_NE(anim->hwnd(), nullptr);
    }
    EXPECT_EQ(anim->hwnd(), nullptr);
    EXPECT_EQ(anim->Parent(), nullptr);
    anim->AniPlay();  // no parent any more: nothing to create, nothing to crash
    anim.reset();
}

}  // namespace
