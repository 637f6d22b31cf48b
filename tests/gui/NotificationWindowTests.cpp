/*
 * Checks a short message window shown over a parent: its layout, its place, its countdown and the
 * way it closes. There is one current notification, so ShowNotification either reuses the window
 * over the same parent or closes the one over another. Time is advanced by Frame in small steps,
 * and the window's native side is a fake whose stored size and position the tests read. A position
 * of {-1, -1} centres the window, and 3000 is the duration in milliseconds.
 */
#include "gui/windows/NotificationWindow.h"
#include "gui/windows/text/MultilineTextView.h"
#include "tests/gui/support/PopupWindowTestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class NotificationWindowTest : public PopupWindowTest {
protected:
  // The current notification is reachable through a static call and can outlast a test, so its
  // native window is destroyed before the base class takes the rest down. A window that has
  // already closed has none and is skipped.
  void TearDown() override {
    if (TNotificationWindow* current = TNotificationWindow::Current(); current && current->HasNativeWindow()) {
      current->DestroyNativeWindow();
    }
    PopupWindowTest::TearDown();
  }

  // The skin's information icon, a solid square of the side.
  void WriteIcon(int side) {
    const std::filesystem::path path = mResources + "Skin/Icons/Dialog_Standard.png";
    std::filesystem::create_directories(path.parent_path());
    FIBITMAP* bitmap = FreeImage_Allocate(side, side, 24);
    RGBQUAD white{255, 255, 255, 0};
    // The new bitmap starts out black, so it is filled with white to give a solid square.
    FreeImage_FillBackground(bitmap, &white, 0);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0));
    FreeImage_Unload(bitmap);
  }

  // The cast is unchecked and holds because a notification's main frame is of this type.
  static TNotificationMainFrameView& Content(TNotificationWindow& window) {
    return static_cast<TNotificationMainFrameView&>(*window.MainFrameView());
  }
  static TFakeWindowImpl& Native(TWindow& window) { return static_cast<TFakeWindowImpl&>(*window.NativeWindow()); }
};

TEST_F(NotificationWindowTest, OneLineHasNoIconTwoLinesHaveItLeftAndCentred) {
  // The icon's file is there before the first window is shown, so its absence in the one-line case
  // is due to the text and not to a missing file.
  WriteIcon(24);
  TPtr<TNotificationWindow> single = ShowNotification(TString(u"Preset saved"), mParent.Get(), {-1, -1}, 3000, false);
  ASSERT_TRUE(single->HasNativeWindow());
  EXPECT_FALSE(Content(*single).ShowsIcon());

  TPtr<TNotificationWindow> two =
      ShowNotification(TString(u"Preset saved\nin the user library"), mParent.Get(), {-1, -1}, 3000, false);
  EXPECT_EQ(two, single) << "the same parent keeps the window";
  TNotificationMainFrameView& content = Content(*two);
  ASSERT_TRUE(content.ShowsIcon());
  TView* icon = content.IconView();
  TView* text = content.TextView();
  EXPECT_EQ(icon->Size(), TPointT<int>(24, 24));
  ASSERT_GT(text->Height(), 24) << "two rows are taller than the icon: the icon gets the spacer";
  EXPECT_LT(icon->AbsolutePosition().mX + icon->Width(), text->AbsolutePosition().mX) << "the icon left of the text";
  const int iconMiddle = icon->AbsolutePosition().mY + icon->Height() / 2;
  const int textMiddle = text->AbsolutePosition().mY + text->Height() / 2;
  // Halving odd heights rounds down, so the two middles may differ by a pixel.
  EXPECT_NEAR(iconMiddle, textMiddle, 1);
  EXPECT_EQ(content.Size(), content.ChildAt(0)->Size()) << "the frame takes the row's size";
  // The native window has to follow when the new text changes the content's size.
  EXPECT_EQ(Native(*two).StoredSize(), content.Size());

}

TEST_F(NotificationWindowTest, AnIconTallerThanTheTextCentresTheText) {
  WriteIcon(60);
  TPtr<TNotificationWindow> window =
      ShowNotification(TString(u"One\nTwo"), mParent.Get(), {-1, -1}, 3000, false);
  TView* icon = Content(*window).IconView();
  TView* text = Content(*window).TextView();
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->Size(), TPointT<int>(60, 60));
  ASSERT_LT(text->Height(), 60);
  EXPECT_EQ(icon->AbsolutePosition().mY, 8) << "the icon at the margin";
  // 30 is half the icon's 60 px, so here the text is centred on the icon.
  EXPECT_NEAR(icon->AbsolutePosition().mY + 30, text->AbsolutePosition().mY + text->Height() / 2, 1);
  // The 60 px of the icon with a margin of 8 px above and below.
  EXPECT_EQ(Content(*window).Height(), 60 + 16);
}

TEST_F(NotificationWindowTest, ASecondOverTheSameParentReplacesTheTextAndRestartsTheCountdown) {
  TPtr<TNotificationWindow> first = ShowNotification(TString(u"First"), mParent.Get(), {-1, -1}, 3000, false);
  // 100 steps of 20 ms: 2000 ms of the first message's 3000 pass before the second arrives.
  for (int elapsed = 0; elapsed < 2000; elapsed += 20) {
    Frame(20);
  }
  TPtr<TNotificationWindow> second = ShowNotification(TString(u"Second"), mParent.Get(), {-1, -1}, 3000, false);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->Text(), TString(u"Second"));
  EXPECT_EQ(static_cast<TMultilineTextView*>(Content(*second).TextView())->Text(), TString(u"Second"));
  EXPECT_EQ(mParent->Children().size(), 1u) << "one window";
  for (int elapsed = 0; elapsed < 2000; elapsed += 20) {
    Frame(20);
  }
  // Without the restart the window would have closed at 3000 ms, within the loop above.
  EXPECT_TRUE(second->HasNativeWindow()) << "4 s after the first, 2 s after the second";
  // 55 steps bring the second message to 2000 + 1100 = 3100 ms, its duration plus 100 ms for the
  // timer to notice.
  for (int elapsed = 0; elapsed < 1100; elapsed += 20) {
    Frame(20);
  }
  EXPECT_FALSE(second->HasNativeWindow());
}

TEST_F(NotificationWindowTest, OneOverAnotherParentClosesTheFirst) {
  mOtherParent = MakeParent({600, 100}, {300, 300});
  TPtr<TNotificationWindow> first = ShowNotification(TString(u"First"), mParent.Get(), {-1, -1}, 3000, false);
  TPtr<TNotificationWindow> second = ShowNotification(TString(u"Other"), mOtherParent.Get(), {-1, -1}, 3000, false);
  EXPECT_NE(second, first);
  // The test still holds the first window, so what is gone is its native window, not the object.
  EXPECT_FALSE(first->HasNativeWindow());
  EXPECT_TRUE(second->HasNativeWindow());
  EXPECT_EQ(TNotificationWindow::Current(), second.Get());
  first = nullptr;
  // Dropping the reference and running the GUI thread's pending work lets the first window die.
  // Its end must not reset the current notification, which is already the second.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(TNotificationWindow::Current(), second.Get()) << "the closed one's death leaves the current";
}

TEST_F(NotificationWindowTest, ClosesWithinOneTimerIntervalAfterItsDuration) {
  TPtr<TNotificationWindow> window = ShowNotification(TString(u"Saved"), mParent.Get(), {-1, -1}, 3000, false);
  // -1 stands for not closed yet. It ends the loop once replaced, and fails the lower bound below
  // if the window stays open.
  int closedAt = -1;
  for (int elapsed = 10; elapsed <= 3500 && closedAt < 0; elapsed += 10) {
    Frame(10);
    if (!window->HasNativeWindow()) {
      closedAt = elapsed;
    }
  }
  EXPECT_GE(closedAt, 3000);
  EXPECT_LE(closedAt, 3100);
  window = nullptr;
  // This time the dying window is the current one, so the current notification becomes null.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(TNotificationWindow::Current(), nullptr);
}

TEST_F(NotificationWindowTest, HighlightFlashesOnlyWithVisualEffects) {
  for (const bool effects : {false, true}) {
    SCOPED_TRACE(effects);
    SetVisualEffects(effects);
    TPtr<TNotificationWindow> window = ShowNotification(TString(u"Look"), mParent.Get(), {-1, -1}, 3000, true);
    // The highlight makes the window slightly transparent whether or not visual effects are on;
    // only the flash depends on them.
    EXPECT_FLOAT_EQ(window->NativeWindow()->Opacity(), 0.95f);
    TNotificationMainFrameView& content = Content(*window);
    Frame(100);
    content.RefreshLinkedValues();
    EXPECT_FLOAT_EQ(content.FlashOpacity(), effects ? 0.15f : 0.0f);
    // 100 + 400 = 500 ms after opening, past the end of the flash.
    Frame(400);
    content.RefreshLinkedValues();
    EXPECT_FLOAT_EQ(content.FlashOpacity(), 0.0f) << "over after 400 ms";
    // Closed by hand so that the next pass opens a new window instead of reusing this one over the
    // same parent.
    window->DestroyNativeWindow();
  }
  TPtr<TNotificationWindow> plain = ShowNotification(TString(u"Plain"), mParent.Get(), {-1, -1}, 3000, false);
  EXPECT_FLOAT_EQ(plain->NativeWindow()->Opacity(), 1.0f);
  Content(*plain).RefreshLinkedValues();
  EXPECT_FLOAT_EQ(Content(*plain).FlashOpacity(), 0.0f) << "no flash without the highlight";
}

TEST_F(NotificationWindowTest, IsPlacedOverItsParentAndKeptInside) {
  TPtr<TNotificationWindow> window = ShowNotification(TString(u"Centred"), mParent.Get(), {-1, -1}, 3000, false);
  // The same text is shown each time over this parent, so one measured size serves for the
  // positions that follow.
  const TPointT<int> size = window->MainFrameView()->Size();
  // The parent lies at (100, 100) and is 400 × 300. A window of 120 × 40 would come to x 100 + 140
  // = 240 and y 100 + 130 = 230.
  EXPECT_EQ(Native(*window).StoredPosition(),
            TPointT<int>(100 + (400 - size.mX) / 2, 100 + (300 - size.mY) / 2));
  ShowNotification(TString(u"Centred"), mParent.Get(), {10, 20}, 3000, false);
  // A given position counts from the parent's corner: 100 + 10 and 100 + 20.
  EXPECT_EQ(Native(*window).StoredPosition(), TPointT<int>(110, 120));
  ShowNotification(TString(u"Centred"), mParent.Get(), {390, 290}, 3000, false);
  // Starting at (490, 390) the window would run past the parent's far corner at (500, 400), so it
  // is moved back to end there.
  EXPECT_EQ(Native(*window).StoredPosition(), TPointT<int>(500 - size.mX, 400 - size.mY)) << "inside the parent";
  // A parent partly below the screen: the bottom of the work area holds.
  mOtherParent = MakeParent({100, 700}, {400, 300});
  TPtr<TNotificationWindow> low = ShowNotification(TString(u"Centred"), mOtherParent.Get(), {0, 250}, 3000, false);
  // The wanted y is 700 + 250 = 950, inside the parent, which reaches down to 1000. The work area
  // ends at 768, so the window is moved up to end there, while x stays at the parent's 100.
  EXPECT_EQ(Native(*low).StoredPosition(), TPointT<int>(100, 768 - size.mY));
}

TEST_F(NotificationWindowTest, NeverTakesTheFocusAndClosesOnAClick) {
  // The parent is given the focus first, so the test can tell that showing the notification does
  // not take it away.
  mParent->Native().mHasFocus = true;
  TPtr<TNotificationWindow> window = ShowNotification(TString(u"Saved"), mParent.Get(), {-1, -1}, 3000, false);
  EXPECT_EQ(window->Kind(), TWindow::kTransientWindow);
  EXPECT_TRUE(window->ForwardsKeysToParent());
  EXPECT_FALSE(window->HasKeyboardFocus());
  EXPECT_TRUE(mParent->HasKeyboardFocus());
  EXPECT_TRUE(window->IsOpen());
  TMouseDriver mouse(*window->MainFrameView());
  // The press alone closes the window; no release is needed.
  EXPECT_TRUE(mouse.Press(5, 5));
  EXPECT_FALSE(window->HasNativeWindow());
}

}  // namespace
