// The wave view's model: pixel and frame mapping, zoom about the pointer, scrolling, snapping,
// region selection and the keyboard cursor with its acceleration, on a view of a fixed size
// and a fake clock.

#include "views/sample_editor/SampleWaveView.h"

#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// 1000 pixels of wave area.
constexpr int kWidth = 1012;

class SampleWaveViewTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    mSong = NewSong();
    AppendInstrument(*mSong, u"one");
    mView = new TSampleWaveView();
    mView->SetSize(kWidth, 200);
  }
  void TearDown() override {
    mView.Reset();
    mSong.Reset();
    SetStopwatchClock(nullptr);
    SongTest::TearDown();
  }

  TSample& Sample() const { return *mSong->Instruments().At(0)->SampleGenerator().GetSample(0); }
  void MakeSample(unsigned frames) const {
    ASSERT_TRUE(Sample().CreateSampleBuffer(frames, 1, 16, 44100));
    Sample().SetDisplayRange(0, int(frames));
    mView->ShowSample(&Sample());
  }
  void ExpectSelection(int start, int end) const {
    EXPECT_EQ(Sample().mSelectionRangeStart.Value(), start);
    EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), end);
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TSampleWaveView> mView;
};

TEST_F(SampleWaveViewTest, MapsFramesAndPixelsOverTheInsetArea) {
  EXPECT_EQ(mView->FramesPerPixel(), 1e-11);
  EXPECT_EQ(mView->XToFrame(500), 0);
  MakeSample(10000);
  EXPECT_DOUBLE_EQ(mView->FramesPerPixel(), 10.0);
  EXPECT_EQ(mView->XToFrame(6), 0);
  EXPECT_EQ(mView->XToFrame(106), 1000);
  EXPECT_EQ(mView->XToFrame(5000), 10000);
  EXPECT_EQ(mView->FrameToX(1000), 106);
  EXPECT_TRUE(mView->IsFrameVisible(10000));
  Sample().SetDisplayRange(2000, 3000);
  EXPECT_FALSE(mView->IsFrameVisible(1000));
  // Half a frame per pixel: x 7 lies half way and rounds away from zero.
  EXPECT_EQ(mView->XToFrame(7), 2001);
  mView->SetSize(11, 200);
  EXPECT_EQ(mView->FramesPerPixel(), 1e-11);
}

TEST_F(SampleWaveViewTest, ZoomingKeepsTheFrameUnderThePointerAndStopsAtFourFrames) {
  MakeSample(100000);
  const int x = 706;
  const int frame = mView->XToFrame(x);
  for (int round = 0; round < 80; ++round) {
    mView->ZoomInAt(x);
    // The frame stays under the pointer: within a pixel while a pixel spans frames.
    EXPECT_EQ(mView->XToFrame(x), frame) << round;
    if (mView->FramesPerPixel() >= 1.0) {
      EXPECT_LE(std::abs(mView->FrameToX(frame) - x), 1) << round;
    }
  }
  EXPECT_EQ(Sample().mDisplayLength.Value(), 4);
  for (int round = 0; round < 80; ++round) {
    mView->ZoomOutAt(x);
  }
  EXPECT_EQ(Sample().mDisplayLength.Value(), 100000);
  EXPECT_EQ(Sample().mDisplayStart.Value(), 0);

  MakeSample(1);
  mView->ZoomInAt(x);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 1);
  mView->ZoomOutAt(x);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 1);
}

TEST_F(SampleWaveViewTest, ScrollsAndWidens) {
  MakeSample(100000);
  Sample().SetDisplayRange(10000, 20000);  // 10 frames per pixel: 80 per step
  mView->ScrollBy(2, false);
  EXPECT_EQ(Sample().mDisplayStart.Value(), 10160);
  mView->ScrollBy(-1, true);
  EXPECT_EQ(Sample().mDisplayStart.Value(), 10080);
  EXPECT_EQ(Sample().mDisplayStart.Value() + Sample().mDisplayLength.Value(), 20160);
  Sample().SetDisplayRange(90000, 99990);
  mView->ScrollBy(1, true);
  EXPECT_EQ(Sample().mDisplayStart.Value() + Sample().mDisplayLength.Value(), 100000);
}

TEST_F(SampleWaveViewTest, SnapsToMarkersWithinTenPixelsOnly) {
  MakeSample(10000);
  mView->SetSnapSettings({true, TSampleWaveView::kSnapMarkers});
  EXPECT_EQ(mView->SnapFrame(1234), 1234);
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(1300), false);
  EXPECT_EQ(mView->SnapFrame(1234), 1300);
  EXPECT_EQ(mView->SnapFrame(1150), 1150);
  mView->SetSnapSettings({true, TSampleWaveView::kSnapEffectGrid, true});
  EXPECT_EQ(mView->SnapFrame(300), 256);
  EXPECT_EQ(mView->SnapFrame(400), 512);
  mView->SetSnapSettings({false, TSampleWaveView::kSnapEffectGrid, true});
  EXPECT_EQ(mView->SnapFrame(300), 300);
}

TEST_F(SampleWaveViewTest, SelectRegionAtWithoutMarkersOrLoopSelectsTheWholeSample) {
  MakeSample(10000);
  mView->SelectRegionAt(300, 1);
  ExpectSelection(0, 10000);
  EXPECT_EQ(int(Sample().mSelectedChannel.Value()), 1);
  EXPECT_EQ(mView->CursorFrame(), 0);
}

TEST_F(SampleWaveViewTest, HeldCursorKeysSpeedUpFromOneToTwentySteps) {
  MakeSample(1000000);
  Sample().SetSelectionRange(1000, 1000);
  struct TCase {
    int heldMilliseconds, expectedStep;
  };
  const TCase cases[] = {{0, 1}, {200, 1}, {500, 2}, {1000, 4}, {5000, 20}, {9000, 20}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.heldMilliseconds);
    mView->MoveCursor(TSampleWaveView::kCursorRight, false, 10.0);
    const int pressed = mView->CursorFrame();
    TFakeStopwatchClock::sMilliseconds += test.heldMilliseconds;
    mView->MoveCursor(TSampleWaveView::kCursorRight, true, 10.0);
    EXPECT_EQ(mView->CursorFrame() - pressed, test.expectedStep * 10);
    ExpectSelection(mView->CursorFrame(), mView->CursorFrame());
  }
}

TEST_F(SampleWaveViewTest, ShiftLeftGrowsTheSelectionAtItsStartAndShiftRightMovesItBack) {
  MakeSample(10000);
  Sample().SetSelectionRange(1000, 2000);
  mView->SetShiftHeld(true);
  mView->MoveCursor(TSampleWaveView::kCursorLeft, false, 10.0);
  ExpectSelection(990, 2000);
  mView->MoveCursor(TSampleWaveView::kCursorRight, false, 10.0);
  ExpectSelection(1000, 2000);
  mView->SetShiftHeld(false);
  mView->MoveCursor(TSampleWaveView::kCursorRight, false, 10.0);
  ExpectSelection(2000, 2000);
}

TEST_F(SampleWaveViewTest, FollowsCursorsAndSelectionsSetElsewhere) {
  MakeSample(10000);
  Sample().SetSelectionRange(500, 500);
  EXPECT_EQ(mView->CursorFrame(), 500);
  Sample().SetSelectionRange(100, 800);
  EXPECT_EQ(mView->CursorFrame(), 800);
  Sample().SetSelectionRange(700, 3000);
  EXPECT_EQ(mView->CursorFrame(), 700);
  Sample().SetSelectionRange(-1, -1);
  EXPECT_EQ(mView->CursorFrame(), -1);
}

}  // namespace
