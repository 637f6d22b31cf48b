// The envelope view: its zoom levels over the racks it shows, the current rack chosen by the
// pointer, the draw and line tools (the line tool's phases through the owner's hook), the
// selected point's value in the display range, and display settings copied between views.

#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Extends the one-envelope fixture with a second envelope on demand and a full click, for tests
// that need two racks or the line tool.
class EnvelopeViewBehaviourTest : public EnvelopeViewTest {
protected:
  void ShowTwo() {
    mOther = new TEnvelope();
    mOther->mLength = kLength;
    // The envelopes are set before the zoom because a level is limited by the racks present. With
    // a single rack, level 9 would turn into 15.
    View().SetEnvelopes({{&Envelope(), TString(u"A")}, {mOther.Get(), TString(u"B")}});
    View().SetZoomLevel(TEnvelopeView::kZoom2);
  }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }

  TPtr<TEnvelope> mOther;
};

TEST_F(EnvelopeViewBehaviourTest, ZoomLevelsNeverShowMoreRacksThanThereAre) {
  EXPECT_EQ(View().ZoomLevel(), TEnvelopeView::kZoom1);
  // Levels 0 and 9 give 1/256 and 2, level 15 gives 1000, and an index of 16 falls back to 1.
  EXPECT_FLOAT_EQ(TEnvelopeView::ZoomFactor(0), 1.0f / 256);
  EXPECT_FLOAT_EQ(TEnvelopeView::ZoomFactor(9), 2.0f);
  EXPECT_FLOAT_EQ(TEnvelopeView::ZoomFactor(15), 1000.0f);
  EXPECT_FLOAT_EQ(TEnvelopeView::ZoomFactor(16), 1.0f);
  // Level 9 asks for two racks where there is one, so the view settles on 15 and zooming out goes
  // no further.
  View().SetZoomLevel(9);
  EXPECT_EQ(View().ZoomLevel(), 15);
  View().ZoomOut();
  EXPECT_EQ(View().ZoomLevel(), 15);
  // Level 14 is written straight into the value, past the limit in SetZoomLevel, to show that
  // zooming out from there also ends at 15.
  View().mZoomLevel.SetValue(14);
  View().ZoomOut();
  EXPECT_EQ(View().ZoomLevel(), 15);
  // Zooming in from 15 skips the levels that would need more racks and lands on 8, one rack per
  // view. The next step, 7, shows half a rack.
  View().ZoomIn();
  EXPECT_EQ(View().ZoomLevel(), 8);
  View().ZoomIn();
  EXPECT_EQ(View().ZoomLevel(), 7);
  // Half a rack per view: 32 of the rack's 63 units fill the viewport.
  EXPECT_EQ(Rack().Width(), std::lround(63.0 / 32 * View().Scroller()->GetViewportRect().mWidth));
  ShowTwo();
  EXPECT_EQ(View().ZoomLevel(), 9);
}

TEST_F(EnvelopeViewBehaviourTest, ThePointerChoosesTheCurrentRackInsideTheVisibleContent) {
  ShowTwo();
  TEnvelopeBangRecorder changes;
  // Direct delivery records the codes during the call, so they can be checked right after it.
  View().mCurrentRackChanged.AddNotifier(&changes, &TEnvelopeBangRecorder::OnBang, TObservable::kDeliverDirect);
  // One point lies left of the view and the other below it. Both are refused, and neither sends a
  // notification.
  EXPECT_FALSE(View().MakeEnvelopeCurrentAt(kLeft - 5, Y(0.5)));
  EXPECT_FALSE(View().MakeEnvelopeCurrentAt(X(10, 1), kTop + kHeight + 5));
  EXPECT_EQ(View().CurrentRack(), 0);
  EXPECT_TRUE(changes.mCodes.empty());
  EXPECT_TRUE(View().MakeEnvelopeCurrentAt(X(10, 1), Y(0.5)));
  EXPECT_EQ(View().CurrentRack(), 1);
  EXPECT_EQ(changes.mCodes, (std::vector<int>{TObservable::kWillChange, TObservable::kDidChange}));
  EXPECT_EQ(View().CurrentEnvelope(), mOther.Get());
  EXPECT_TRUE(Graph(0).mDimmed);
  EXPECT_FALSE(Graph(1).mDimmed);
  // The result tells whether the current rack changed, not whether a rack was hit, so a second
  // call over the same rack returns false.
  EXPECT_FALSE(View().MakeEnvelopeCurrentAt(X(12, 1), Y(0.5)));
  // Past the last rack, inside the content: the last rack.
  View().Content()->LayoutRacks(300, false);
  // Going back to rack 0 makes the next call a real change; with rack 1 still current it would
  // return false.
  View().SetCurrentRack(0);
  EXPECT_TRUE(View().MakeEnvelopeCurrentAt(kLeft + 450, Y(0.5)));
  EXPECT_EQ(View().CurrentRack(), 1);
  // The recorder is a local that dies before the view, so it has to be taken off the observable
  // here.
  View().mCurrentRackChanged.RemoveNotifier(&changes, &TEnvelopeBangRecorder::OnBang);
}

TEST_F(EnvelopeViewBehaviourTest, DrawAndLineToolsExcludeEachOther) {
  View().Callbacks()->mLineTool = [](int) {};
  View().SetLineTool(true);
  EXPECT_TRUE(View().IsLineToolOn());
  // One click leaves the line half made, which gives the switch to the draw tool something to
  // clear.
  Click(X(10), Y(0.5));
  EXPECT_FALSE(View().IsLineToolReset());
  View().SetDrawTool(true);
  EXPECT_TRUE(View().IsDrawToolOn());
  EXPECT_FALSE(View().IsLineToolOn());
  EXPECT_FALSE(Graph().mLineTool);
  EXPECT_TRUE(View().IsLineToolReset());
  // Holding Control reads as the draw tool being off.
  Graph().SetControlHeld(true);
  EXPECT_FALSE(View().IsDrawToolOn());
  Graph().SetControlHeld(false);
  View().SetLineTool(true);
  // The graph's own flag is read because IsDrawToolOn() also depends on Control.
  EXPECT_FALSE(Graph().mDrawTool);
}

TEST_F(EnvelopeViewBehaviourTest, TheLineToolHookSeesItsPhasesInOrder) {
  std::vector<int> phases;
  TEnvelopePoint start;
  TEnvelopePoint end;
  View().Callbacks()->mLineTool = [&](int phase) {
    phases.push_back(phase);
    if (phase == 2) {
      // The points are copied inside the hook, during phase 2, because the tool has already reset
      // by the time the click returns.
      start = View().mRampStartPoint;
      end = View().mRampEndPoint;
    }
  };
  View().SetLineTool(true);
  Click(X(10), Y(0.25));
  EXPECT_EQ(phases, std::vector<int>{0});
  EXPECT_EQ(View().mRampStartRack, 0);
  EXPECT_EQ(View().mRampStartPoint.mTime, 10);
  // The pointer draws the preview from the start point.
  Move(X(30), Y(0.5));
  EXPECT_EQ(View().mRampPreviewPos, (TPointT<int>{X(30), Y(0.5)}));
  // Leaving the graph takes the preview away; coming back brings it.
  Move(kLeft + kWidth + 10, Y(0.5));
  // A position of (-1, -1) stands for no preview.
  EXPECT_EQ(View().mRampPreviewPos, (TPointT<int>{-1, -1}));
  Move(X(30), Y(0.5));
  Click(X(40), Y(0.75));
  // The first click reports phase 0; the second reports 1 and then 2, once the end point is known.
  EXPECT_EQ(phases, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(start.mTime, 10);
  // The value comes back from a whole pixel row, so it is compared with a tolerance. Over 200
  // pixels one row would be worth 0.005.
  EXPECT_NEAR(start.mValue, 0.25, 0.01);
  EXPECT_EQ(end.mTime, 40);
  EXPECT_NEAR(end.mValue, 0.75, 0.01);
  EXPECT_TRUE(View().IsLineToolReset());
  EXPECT_TRUE(Envelope().HasPointAt(10) && Envelope().HasPointAt(40));
}

TEST_F(EnvelopeViewBehaviourTest, ThePreviewGoesOnceThePointerIsNoLongerOverTheView) {
  // The timers' stopwatch on the fake clock before the view registers its timer.
  TickGuiTimers(0);
  // SetUp made its view before the tick above, so a new one is built whose timer starts on the
  // fake clock.
  MakeView(false);
  View().Callbacks()->mLineTool = [](int) {};
  View().SetLineTool(true);
  Click(X(10), Y(0.25));
  Move(X(30), Y(0.5));
  ASSERT_NE(View().mRampPreviewPos, (TPointT<int>{-1, -1}));
  TickGuiTimers(500);
  // The first 500 leaves the preview standing; only the second, 1000 in all, takes it away.
  EXPECT_NE(View().mRampPreviewPos, (TPointT<int>{-1, -1}));
  // A frame without a window has no pointer over it.
  TickGuiTimers(500);
  EXPECT_EQ(View().mRampPreviewPos, (TPointT<int>{-1, -1}));
  // The start point stays: the tool still waits for its second point.
  EXPECT_EQ(View().mRampStartPoint.mTime, 10);
}

TEST_F(EnvelopeViewBehaviourTest, ReleasingShiftWithTheFocusSelectsFromTheAnchor) {
  View().TakeFocus();
  ASSERT_TRUE(View().HasFocus());
  Envelope().Selection()->SetCursor(10);
  // The keyboard cursor is set to the same time as the selection, since it is the anchor that
  // Shift extends from.
  View().mKeyboardCursor = 10;
  View().OnStateChanged(0x01);
  EXPECT_TRUE(View().mShiftHeld);
  View().MoveCursor(TEnvelopeView::kNextLine);
  View().MoveCursor(TEnvelopeView::kNextLine);
  EXPECT_EQ(Selection(), "10,12");
  // Setting the cursor drops the range, so the "10,12" read after Shift is released can only have
  // been rebuilt from the anchor at 10.
  Envelope().Selection()->SetCursor(12);
  View().OnStateChanged(0);
  EXPECT_FALSE(View().mShiftHeld);
  EXPECT_EQ(Selection(), "10,12");
}

TEST_F(EnvelopeViewBehaviourTest, ScrollingToARackShowsIt) {
  ShowTwo();
  View().SetZoomLevel(TEnvelopeView::kZoom1);
  EXPECT_TRUE(View().Content()->IsRackMostlyVisible(0));
  EXPECT_FALSE(View().Content()->IsRackMostlyVisible(1));
  View().EnsureRackVisible(1);
  EXPECT_DOUBLE_EQ(View().Content()->mPosition, 1.0);
  // While the zoom is locked the scroller counts in millionths, so a position of 1.0 reads as
  // 1000000.
  EXPECT_EQ(View().Scroller()->HorizontalPosition(), 1000000);
  EXPECT_TRUE(View().Content()->IsRackMostlyVisible(1));
  // Unlocked, the scroller counts pixels.
  View().UnlockZoom();
  View().ScrollToRack(0);
  EXPECT_EQ(View().Content()->Position().mX, 0);
  View().LockZoom();
  EXPECT_TRUE(View().Content()->IsRackMostlyVisible(0));
}

TEST_F(EnvelopeViewBehaviourTest, ASecondPressOnALockedRackRecordsNoEnd) {
  ShowTwo();
  mOther->mLocked = true;
  std::vector<int> phases;
  View().Callbacks()->mLineTool = [&](int phase) { phases.push_back(phase); };
  View().SetLineTool(true);
  Click(X(10, 0), Y(0.25));
  Click(X(10, 1), Y(0.75));
  EXPECT_EQ(phases, (std::vector<int>{0, 1}));
  // An end rack of -1 means that no end was recorded. The press on the locked rack still reports
  // phase 1, but phase 2 does not follow and the start point is kept.
  EXPECT_EQ(View().mRampEndRack, -1);
  EXPECT_EQ(View().mRampStartRack, 0);
  EXPECT_EQ(View().mRampStartPoint.mTime, 10);
  EXPECT_EQ(mOther->PointCount(), 0);
  // The tool still waits for its second point.
  Click(X(30, 0), Y(0.5));
  // The next click on the unlocked rack reports phase 1 again and then completes the line with
  // phase 2.
  EXPECT_EQ(phases, (std::vector<int>{0, 1, 1, 2}));
}

TEST_F(EnvelopeViewBehaviourTest, TheSelectedPointReadsInTheDisplayRangeOnTheValueQuantum) {
  SetPoints({{8, 0.3f}});
  Envelope().mValueQuantum.SetValueSilently(0.25f);
  View().SetValueFormat(nullptr, nullptr, {0.0f, 100.0f}, nullptr, 0);
  EXPECT_FALSE(View().HasSelectedPoint());
  EXPECT_EQ(View().SelectedPointValue(), 0.0f);
  // The current point is set directly, which spares the test a click that could itself change the
  // envelope.
  Graph().mCurrentPoint = Envelope().GetPointAt(8);
  ASSERT_TRUE(View().HasSelectedPoint());
  // The stored 0.3 goes to the nearest multiple of 0.25, which is 0.25, and reads as 25 in a range
  // of 0 to 100.
  EXPECT_FLOAT_EQ(View().SelectedPointValue(), 25.0f);
  // 150 lies above the display range, so the point ends at the envelope's top value of 1.
  Run([&] { View().SetSelectedPointValue(150.0f); });
  EXPECT_EQ(Points(), "8:1");
  EXPECT_EQ(UndoName(), "Add Point in Envelope");
  mRoot->Undo();
  // Undo brings back 0.3 rather than 0.25: reading the value on the quantum never altered the
  // stored point.
  EXPECT_EQ(Points(), "8:0.3");
}

TEST_F(EnvelopeViewBehaviourTest, SettingsAndHooksCopyFromAnotherView) {
  const TPtr<TEnvelopeView> other = new TEnvelopeView(true);
  other->SetEnvelope(&Envelope(), TString(u"Other"));
  other->SetValueFormat(nullptr, nullptr, {-12.0f, 12.0f}, nullptr, 3);
  other->SetValueGridDivisions(8.0f);
  other->SetTimeDivisor(256);
  other->SetGridBase(0.5f, 3.0f);
  other->SetGenerateStep(16);
  other->Content()->mRackMargin = 2;
  other->mLengthRange = {2, 512};
  bool emptied = false;
  // The hook is set only on the other view, so its running when this view deletes its envelope
  // proves that it was copied.
  other->Callbacks()->mEnvelopeEmptied = [&](TEnvelope&) { emptied = true; };
  TEnvelopeBangRecorder settings;
  View().mSettingsChanged.AddNotifier(&settings, &TEnvelopeBangRecorder::OnBang, TObservable::kDeliverDirect);
  View().CopySettingsFrom(*other);
  View().mSettingsChanged.RemoveNotifier(&settings, &TEnvelopeBangRecorder::OnBang);
  EXPECT_EQ(Graph().mDisplayRange, (std::pair<float, float>{-12.0f, 12.0f}));
  EXPECT_EQ(Graph().mValueSetting, 3);
  EXPECT_EQ(Graph().mValueGridDivisions, 8.0f);
  EXPECT_EQ(Rack().TimeConverter()->mUnitsPerBeat, 256);
  EXPECT_EQ(Rack().TimeConverter()->mBeatsPerBar, 3.0f);
  EXPECT_EQ(View().GenerateStep(), 16);
  // The margin set on the other view's content arrives here as the graph's left margin.
  EXPECT_EQ(Graph().mLeftMargin, 2);
  EXPECT_EQ(View().mLengthRange.Max(), 512);
  ASSERT_TRUE(View().Callbacks()->mEnvelopeEmptied);
  Run([&] { View().DeleteCurrentEnvelope(); });
  EXPECT_TRUE(emptied);
  EXPECT_FALSE(settings.mCodes.empty());
  // An even count fits changes that are announced in pairs, one code before and one after.
  EXPECT_EQ(settings.mCodes.size() % 2, 0u);
  // The other view was never put in the frame, so the fixture's teardown does not clear it and its
  // envelopes are released here.
  other->SetEnvelopes({});
}

}  // namespace
