/*
 * Tests the enabled state of a control, its mouse capture, its mapping frame and its hint key when
 * no application runs. The fixture puts one counting control at (10, 10), 50 by 20, in a 200 by
 * 100 frame; tests change it and read the counters, the frame's dirty rectangles and the view
 * holding the mouse capture. An enable condition is polled by the frame's update pass, so a test
 * has to call RefreshLinkedValues before a changed result shows.
 */
#include "gui/core/GuiInputState.h"
#include "gui/widgets/Control.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Counts the two notifications, so tests can check that one arrived exactly as often as expected.
class TCountingControl : public TControl {
public:
  void OnEnabledChanged() override { ++mEnabledChanges; }
  void UpdateMappingFrame() override { ++mFrameUpdates; }
  int mEnabledChanges = 0;
  int mFrameUpdates = 0;
};

class ControlTest : public GuiToolkitTest {
protected:
  void SetUp() override {
    GuiToolkitTest::SetUp();
    mFrame = MakeFrame(200, 100);
    mControl = AddView<TCountingControl>(*mFrame, {10, 10, 50, 20});
    // Placing the control may mark areas for redrawing; clearing them lets a test attribute later
    // dirty rectangles to its own action.
    ClearDirty(*mFrame);
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TCountingControl> mControl;
};

TEST_F(ControlTest, FalseConditionIsNotHitAndTakesNoCaptureUntilAMappingFrameIsShown) {
  TMouseDriver mouse(*mFrame);
  mControl->SetEnableCondition([] { return false; });
  EXPECT_FALSE(mControl->IsEnabled()) << "the condition overrides the stored flag";
  EXPECT_FALSE(mControl->IsHit(20, 15));
  mouse.Press(20, 15);
  EXPECT_EQ(MouseCaptureView(), nullptr);
  mouse.Release(20, 15);

  TPtr<TRecordingView> overlay = new TRecordingView();
  // The mapping frame becomes a child of the control, fitted to its size, and makes a disabled
  // control hittable for as long as it is visible.
  mControl->SetMappingFrame(overlay.Get());
  EXPECT_EQ(mControl->ChildAt(mControl->ChildCount() - 1), overlay.Get()) << "the frame is the last child";
  EXPECT_EQ(overlay->Size(), mControl->Size());
  EXPECT_EQ(mControl->mFrameUpdates, 1);
  EXPECT_TRUE(mControl->IsHit(20, 15)) << "hit again under a mapping frame";
  EXPECT_FALSE(mControl->WantsMouseCapture(20, 15, 0)) << "presses over the frame go to the frame";
  overlay->SetVisible(false);
  EXPECT_FALSE(mControl->IsHit(20, 15));

  mControl->SetMappingFrame(nullptr);
  EXPECT_EQ(mControl->ChildCount(), 0);
  EXPECT_EQ(mControl->mFrameUpdates, 2) << "told also when the frame is cleared";
}

TEST_F(ControlTest, ConditionChangeIsNoticedOnceAtTheNextUpdatePass) {
  bool state = true;
  mControl->SetEnableCondition([&state] { return state; });
  EXPECT_EQ(mControl->mEnabledChanges, 0) << "the result did not change";
  // The condition is watched through one linked value on the control, which the update pass
  // compares with its last result.
  EXPECT_EQ(mControl->LinkedValueCount(), 1);
  ClearDirty(*mFrame);

  state = false;
  EXPECT_EQ(mControl->mEnabledChanges, 0) << "no timer: only the update pass looks";
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(mControl->mEnabledChanges, 1);
  EXPECT_FALSE(mFrame->DirtyRects().empty()) << "the control redraws by itself";
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(mControl->mEnabledChanges, 1) << "an unchanged result stays quiet";

  // The last known result was false, so a condition returning true is a change and is reported at
  // once, without an update pass.
  mControl->SetEnableCondition([] { return true; });
  EXPECT_EQ(mControl->mEnabledChanges, 2) << "replacing the condition reports the new result";
  EXPECT_EQ(mControl->LinkedValueCount(), 1) << "the old watch is gone";
  // An empty function removes the condition and its watch, and the stored flag, still true,
  // decides again.
  mControl->SetEnableCondition(TControl::TEnableCondition());
  EXPECT_EQ(mControl->LinkedValueCount(), 0);
  EXPECT_TRUE(mControl->IsEnabled());
}

TEST_F(ControlTest, SetEnabledWithTheCurrentValueDoesNothing) {
  mControl->SetEnabled(true);
  EXPECT_EQ(mControl->mEnabledChanges, 0);
  EXPECT_TRUE(mFrame->DirtyRects().empty());
  mControl->SetEnabled(false);
  EXPECT_EQ(mControl->mEnabledChanges, 1);
  EXPECT_FALSE(mFrame->DirtyRects().empty());
  EXPECT_FALSE(mControl->IsHit(20, 15));
  EXPECT_FALSE(mControl->WantsMouseCapture(20, 15, 0));

  // With a condition the stored flag no longer decides, but it is still stored and reported.
  mControl->SetEnableCondition([] { return true; });
  // The count goes 1 for disabling, 2 when the condition turns the result from false to true, and
  // 3 here, although IsEnabled was already true.
  mControl->SetEnabled(true);
  EXPECT_EQ(mControl->mEnabledChanges, 3);
}

TEST_F(ControlTest, PressOnAChildControlIsNotCapturedByTheOuterControl) {
  TPtr<TCountingControl> inner = AddView<TCountingControl>(*mControl, {2, 2, 10, 10});
  TPtr<TRecordingView> plain = AddView(*mControl, {20, 2, 10, 10});
  // Points are in frame coordinates. The inner control covers 12 to 21 in both directions, so (15,
  // 15) is on it; the plain view starts at x 30, so (35, 15) is on that, and (50, 25) is on bare
  // control.
  EXPECT_FALSE(mControl->WantsMouseCapture(15, 15, 0)) << "the child control takes its own presses";
  EXPECT_TRUE(mControl->WantsMouseCapture(35, 15, 0)) << "a plain child view does not";
  plain->mWantsCapture = true;
  EXPECT_FALSE(mControl->WantsMouseCapture(35, 15, 0)) << "unless the child wants the press itself";
  EXPECT_TRUE(mControl->WantsMouseCapture(50, 25, 0));

  TMouseDriver mouse(*mFrame);
  plain->mWantsCapture = false;
  // The plain view must neither want nor handle the press, so that it passes on to the control
  // around it.
  plain->mHandlesPress = false;
  mouse.Press(35, 15);
  EXPECT_EQ(MouseCaptureView(), mControl.Get());
  mouse.Release(35, 15);
  mouse.Press(15, 15);
  EXPECT_EQ(MouseCaptureView(), inner.Get());
  mouse.Release(15, 15);
}

TEST_F(ControlTest, MappingFrameFollowsTheControlsSize) {
  TPtr<TView> overlay = new TView();
  TPtr<TCountingControl> unsized = new TCountingControl();
  // The control has no size yet, so there is nothing to copy; the frame catches up when SetSize
  // runs.
  unsized->SetMappingFrame(overlay.Get());
  EXPECT_TRUE(overlay->IsUnsized()) << "an unsized control leaves the frame alone";
  unsized->SetSize(30, 12);
  EXPECT_EQ(overlay->Size(), TPointT<int>(30, 12));
  EXPECT_EQ(overlay->Position(), TPointT<int>(0, 0));
}

TEST_F(ControlTest, HintKeyWithoutApplicationIsTheFixedKey) {
  EXPECT_EQ(mControl->HintKey().KeyCode(), -1);
  mControl->mFixedKey = TKeyboardKey(11, TKeyboardKey::kControlModifier, u'z');
  // With no application there are no bindings to search, so the action is ignored and the fixed
  // key stands.
  mControl->SetKeyBindingAction([](uint32_t, bool) {});
  EXPECT_EQ(mControl->HintKey(), TKeyboardKey(11, TKeyboardKey::kControlModifier, u'z'));
  EXPECT_TRUE(mControl->HintKeyContext().IsEmpty());
}

}  // namespace
