// The value widgets' drag threshold and the pointer warping of a drag, with its fallback when
// the pointer cannot be moved.

#include "gui/widgets/values/ValueDragWarp.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "base/values/Decibels.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"

namespace {

TEST(ValueDragThresholdTest, FollowsTheUIScaleRoundingHalvesAwayFromZero) {
  struct TCase {
    TRatio mScale;
    int mThreshold;
  };
  // The threshold is twice the scale, rounded: 9/8 gives 2.25 and so 2, 18/8 gives 4.5 and so 5,
  // and 28/8 gives exactly 7.
  const TCase cases[] = {
      {{8, 8}, 2},  {{9, 8}, 2},  {{10, 8}, 3},  // 2.5 rounds up
      {{11, 8}, 3}, {{12, 8}, 3}, {{14, 8}, 4},  // 3.5 rounds up
      {{16, 8}, 4}, {{18, 8}, 5}, {{28, 8}, 7},
  };
  for (const TCase& testCase : cases) {
    EXPECT_EQ(ValueDragThreshold(testCase.mScale), testCase.mThreshold) << testCase.mScale.mNumerator << "/8";
  }
  EXPECT_EQ(ValueDragThreshold(TRatio{8, 0}), kNoValueDragStep) << "no denominator: no step ever";
}

TEST(ValueDragThresholdTest, ScalingSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(ScaledValueDragThreshold(3, 8), 24);
  // A plain multiplication by 8 could overflow into a small or negative distance, and a drag that
  // must never step would begin to.
  EXPECT_EQ(ScaledValueDragThreshold(kNoValueDragStep, 8), kNoValueDragStep);
}

class ValueDragWarpTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mView = new TRecordingView();
    mView->SetSize(60, 40);
    Place(mView.Get(), 20, 30);
    // A shape other than the -1 of a view with no cursor set, so a restored cursor can be told
    // from one that was merely reset.
    mView->SetCursor(11);
  }
  void TearDown() override {
    mView = nullptr;
    ValueWidgetTest::TearDown();
  }
  TPtr<TRecordingView> mView;
};

TEST_F(ValueDragWarpTest, TheInstanceScaleGivesTheThreshold) {
  const struct {
    TGraphPort::TScaleFactor mFactor;
    int mThreshold;
  } cases[] = {{TGraphPort::kScale100, 2}, {TGraphPort::kScale150, 3}, {TGraphPort::kScale200, 4}};
  for (const auto& testCase : cases) {
    TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(testCase.mFactor);
    EXPECT_EQ(ValueDragThreshold(), testCase.mThreshold);
  }
}

TEST_F(ValueDragWarpTest, AWarpingDragHidesTheCursorMovesThePointerAndShowsTheViewsCursorAgain) {
  SetWarpPreference(true);
  PlacePointer(40, 50);
  TValueDragWarp warp;
  ASSERT_TRUE(warp.Begin(*mView));
  EXPECT_TRUE(warp.IsActive());
  EXPECT_EQ(mView->Cursor(), TCursor::kEmptyCursor);
  EXPECT_EQ(warp.SavedCursor(), 11);

  // Moves the pointer above the view, which starts at y 30, as a drag upwards would.
  PlacePointer(40, 20);
  EXPECT_EQ(warp.WarpTo(*mView, {40, 50}), TPointT<int>(40, 50));
  EXPECT_FALSE(warp.IsRefused());
  EXPECT_EQ(PointerInWindow(), TPointT<int>(40, 50)) << "window coordinates become screen ones";

  warp.End(*mView);
  EXPECT_FALSE(warp.IsActive());
  EXPECT_EQ(mView->Cursor(), 11);
  warp.End(*mView);
  EXPECT_EQ(mView->Cursor(), 11) << "a second end changes nothing";
}

TEST_F(ValueDragWarpTest, ARefusedWarpAnswersWhereThePointerStayedAndStillShowsTheCursorAgain) {
  SetWarpPreference(true);
  // In the first case the warp is tried and counted but the pointer stays, so WarpTo() must find
  // out where it really is. In the second it is not even tried, and the count does not change.
  // Both answer (40, 20).
  const struct {
    bool mHostOwnsPointer;  // the cursor ignores the move
    bool mTestSeam;         // the warp is never tried
  } cases[] = {{true, false}, {false, true}};
  for (const auto& testCase : cases) {
    Pointer().mRefuseWarps = testCase.mHostOwnsPointer;
    TValueDragWarp::SetWarpRefusedForTesting(testCase.mTestSeam);
    const int warpsBefore = Pointer().mWarps;
    TValueDragWarp warp;
    ASSERT_TRUE(warp.Begin(*mView));
    PlacePointer(40, 20);
    EXPECT_EQ(warp.WarpTo(*mView, {40, 50}), TPointT<int>(40, 20)) << "the next delta is the plain movement";
    EXPECT_TRUE(warp.IsRefused());
    EXPECT_EQ(Pointer().mWarps - warpsBefore, testCase.mTestSeam ? 0 : 1);
    warp.End(*mView);
    EXPECT_EQ(mView->Cursor(), 11);
    // A later warp that arrives clears the refusal.
    Pointer().mRefuseWarps = false;
    TValueDragWarp::SetWarpRefusedForTesting(false);
    ASSERT_TRUE(warp.Begin(*mView));
    // Begin() alone has cleared the old refusal, before any new warp is tried, so one warp object
    // can serve several drags.
    EXPECT_FALSE(warp.IsRefused());
    warp.WarpTo(*mView, {40, 50});
    EXPECT_FALSE(warp.IsRefused());
    warp.End(*mView);
  }
}

TEST_F(ValueDragWarpTest, WithThePreferenceOffOrNoPreferencesTheDragIsPlain) {
  SetWarpPreference(false);
  TValueDragWarp warp;
  EXPECT_FALSE(warp.Begin(*mView));
  EXPECT_FALSE(warp.IsActive());
  EXPECT_EQ(mView->Cursor(), 11);
  // Begin() answered false and saved no cursor, so End() has nothing to put back. A caller may
  // call it all the same.
  warp.End(*mView);
  EXPECT_EQ(mView->Cursor(), 11);

  // Missing preferences count as the preference being off.
  TBaseViewsPrefs::DestroyInstance();
  EXPECT_FALSE(TValueDragWarp::IsWarpPreferred());
  EXPECT_FALSE(warp.Begin(*mView));
  // Makes the preferences again, so the base fixture's TearDown finds an instance as usual.
  TBaseViewsPrefs::CreateInstance();
}

TEST_F(ValueDragWarpTest, AViewWithoutWindowCannotBeWarped) {
  SetWarpPreference(true);
  TPtr<TRecordingView> loose = new TRecordingView();
  loose->SetSize(10, 10);
  TValueDragWarp warp;
  // Hiding the cursor needs no window, so Begin() succeeds. Only WarpTo() fails, as there is no
  // window to turn the view's point into a screen position, and it answers (-1, -1).
  ASSERT_TRUE(warp.Begin(*loose));
  EXPECT_EQ(warp.WarpTo(*loose, {5, 5}), TPointT<int>(-1, -1));
  EXPECT_TRUE(warp.IsRefused());
  warp.End(*loose);
  EXPECT_EQ(loose->Cursor(), -1);
}

}  // namespace
