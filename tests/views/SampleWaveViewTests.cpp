// The wave view's model: pixel and frame mapping, zoom about the pointer, scrolling, snapping
// with the editor's preferences, region selection, the keyboard cursor with its acceleration,
// and following the song's selected sample and its data, on a view of a fixed size and a fake
// clock.

#include "views/sample_editor/SampleWaveView.h"

#include "model/GlobalSongData.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// 1000 pixels of wave area.
constexpr int kWidth = 1012;

// The view is built without a song, so it shows what MakeSample hands it; the test about following
// the song replaces it with a view bound to one. The wave area is 1000 pixels wide, so a whole
// sample of 10000 frames is drawn at 10 frames per pixel.
class SampleWaveViewTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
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
    TSampleEditorPrefs::DestroyInstance();
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SongTest::TearDown();
  }

  TSample& Sample() const { return *mSong->Instruments().At(0)->SampleGenerator().GetSample(0); }
  // Leaves the whole sample on display in the view. A failed ASSERT_TRUE returns from this helper
  // alone, so the calling test would carry on.
  void MakeSample(unsigned frames) const {
    ASSERT_TRUE(Sample().CreateSampleBuffer(frames, 1, 16, 44100));
    Sample().SetDisplayRange(0, int(frames));
    mView->ShowSample(&Sample());
  }
  static void SetSnapping(bool enabled, TSampleSnapMode mode) {
    TSampleEditorPrefs::Instance()->mSnappingEnabled = enabled;
    TSampleEditorPrefs::Instance()->mSnapMode.SetEnumValue(mode);
  }
  void ExpectSelection(int start, int end) const {
    EXPECT_EQ(Sample().mSelectionRangeStart.Value(), start);
    EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), end);
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TSampleWaveView> mView;
};

TEST_F(SampleWaveViewTest, MapsFramesAndPixelsOverTheInsetArea) {
  // Without a sample the scale is a tiny positive number instead of zero, so a division by it
  // stays finite.
  EXPECT_EQ(mView->FramesPerPixel(), 1e-11);
  EXPECT_EQ(mView->XToFrame(500), 0);
  MakeSample(10000);
  EXPECT_DOUBLE_EQ(mView->FramesPerPixel(), 10.0);
  // The area starts 6 pixels in: x 106 is pixel 100, times 10 gives frame 1000. An x past the
  // right edge is held at the sample's end.
  EXPECT_EQ(mView->XToFrame(6), 0);
  EXPECT_EQ(mView->XToFrame(106), 1000);
  EXPECT_EQ(mView->XToFrame(5000), 10000);
  EXPECT_EQ(mView->FrameToX(1000), 106);
  EXPECT_TRUE(mView->IsFrameVisible(10000));
  Sample().SetDisplayRange(2000, 3000);
  EXPECT_FALSE(mView->IsFrameVisible(1000));
  // Half a frame per pixel: x 7 lies half way and rounds away from zero.
  EXPECT_EQ(mView->XToFrame(7), 2001);
  // Eleven pixels are fewer than the 12 that the two insets take, so no wave area is left and the
  // scale is the same as without a sample.
  mView->SetSize(11, 200);
  EXPECT_EQ(mView->FramesPerPixel(), 1e-11);
}

TEST_F(SampleWaveViewTest, ZoomingKeepsTheFrameUnderThePointerAndStopsAtFourFrames) {
  MakeSample(100000);
  // Pixel 700 of 1000 is frame 70000. Being off centre, it would drift if the zoom were about the
  // middle of the view.
  const int x = 706;
  const int frame = mView->XToFrame(x);
  for (int round = 0; round < 80; ++round) {
    mView->ZoomInAt(x);
    // The frame stays under the pointer: within a pixel while a pixel spans frames.
    EXPECT_EQ(mView->XToFrame(x), frame) << round;
    // Below one frame per pixel a frame covers several pixels, so the way back to x can miss by
    // more than one.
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

  // One frame is below the floor of four, yet the length isn't widened past the sample in either
  // direction.
  MakeSample(1);
  mView->ZoomInAt(x);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 1);
  mView->ZoomOutAt(x);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 1);
}

TEST_F(SampleWaveViewTest, ScrollsAndWidens) {
  MakeSample(100000);
  Sample().SetDisplayRange(10000, 20000);  // 10 frames per pixel: 80 per step
  // Two steps of 80 frames move both ends by 160. With the flag true, the next call moves the
  // start back by 80 and leaves the end at 20160, so the range widens.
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
  SetSnapping(true, kSampleSnapMarkers);
  EXPECT_EQ(mView->SnapFrame(1234), 1234);
  // Frame 1234 is 66 frames, 6.6 pixels, from the marker and is pulled to it; 1150 is 15 pixels
  // away and stays.
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(1300), false);
  EXPECT_EQ(mView->SnapFrame(1234), 1300);
  EXPECT_EQ(mView->SnapFrame(1150), 1150);
  SetSnapping(true, kSampleSnapEffect);
  EXPECT_EQ(mView->SnapFrame(300), 313);  // 8 × 10000 / 256, rounded away from zero
  // In this mode the grid is a fixed 256 frames instead of a 256th of the sample: 300 is nearest
  // to 256, 400 to 512.
  mSong->GlobalSongData().mSampleOffsetCompatibilityMode = true;
  EXPECT_EQ(mView->SnapFrame(300), 256);
  EXPECT_EQ(mView->SnapFrame(400), 512);
  SetSnapping(false, kSampleSnapEffect);
  EXPECT_EQ(mView->SnapFrame(300), 300);
}

// Without an engine a beat is 4 lines at 120 bpm: 22050 frames at 44.1 kHz.
TEST_F(SampleWaveViewTest, BeatGridsFollowTheTempoOrTheBeatSyncLength) {
  MakeSample(100000);
  struct TCase {
    TSampleSnapMode mode;
    double grid;
    int frame, snapped;
  };
  // Half a beat is 11025 frames, so 11000 falls back to 0 and 11100 goes on to 22050. A 16th is a
  // quarter of the beat and a 128th a 32nd of it.
  const TCase cases[] = {
      {kSampleSnapBeats, 22050.0, 11000, 0},
      {kSampleSnapBeats, 22050.0, 11100, 22050},
      {kSampleSnap16th, 5512.5, 5000, 5513},  // half a frame rounds away from zero
      {kSampleSnap128th, 689.0625, 1000, 689},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(int(test.mode));
    SetSnapping(true, test.mode);
    EXPECT_DOUBLE_EQ(mView->SnapGridFrames(), test.grid);
    EXPECT_EQ(mView->SnapFrame(test.frame), test.snapped);
  }
  // With beat sync on, the sample's length sets the grid in place of the tempo: 100000 frames over
  // 16 lines is 6250 a line, 25000 for a beat of 4.
  Sample().mBeatSyncIsActive = true;
  Sample().mBeatSyncLines = short(16);
  SetSnapping(true, kSampleSnapBeats);
  EXPECT_DOUBLE_EQ(mView->SnapGridFrames(), 25000.0);
  // From a grid line a step reaches the next one; from between two, stepping back stops at the
  // line just behind, so 26000 goes to 25000.
  EXPECT_EQ(mView->SnapStep(25000, 1), 50000);
  EXPECT_EQ(mView->SnapStep(26000, -1), 25000);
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
  // The step is about four for each second held, no less than 1 and no more than 20: 500 ms gives
  // 2, and 9000 ms would give 36.
  const TCase cases[] = {{0, 1}, {200, 1}, {500, 2}, {1000, 4}, {5000, 20}, {9000, 20}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.heldMilliseconds);
    // A first press, with the flag false, starts the hold time afresh, so the cases don't add up.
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
  // The cursor sits on the selection's start, so Shift moves that edge by the 10 frames passed in
  // and leaves 2000 alone.
  mView->MoveCursor(TSampleWaveView::kCursorLeft, false, 10.0);
  ExpectSelection(990, 2000);
  mView->MoveCursor(TSampleWaveView::kCursorRight, false, 10.0);
  ExpectSelection(1000, 2000);
  mView->SetShiftHeld(false);
  // Without Shift the key collapses the selection to its right edge instead of stepping from the
  // cursor, hence 2000 and not 1010.
  mView->MoveCursor(TSampleWaveView::kCursorRight, false, 10.0);
  ExpectSelection(2000, 2000);
}

TEST_F(SampleWaveViewTest, FollowsCursorsAndSelectionsSetElsewhere) {
  MakeSample(10000);
  Sample().SetSelectionRange(500, 500);
  EXPECT_EQ(mView->CursorFrame(), 500);
  // The cursor goes to the edge nearer its old place: from 500, 800 is 300 away and 100 is 400;
  // then from 800, 700 is nearer than 3000.
  Sample().SetSelectionRange(100, 800);
  EXPECT_EQ(mView->CursorFrame(), 800);
  Sample().SetSelectionRange(700, 3000);
  EXPECT_EQ(mView->CursorFrame(), 700);
  Sample().SetSelectionRange(-1, -1);
  EXPECT_EQ(mView->CursorFrame(), -1);
}

TEST_F(SampleWaveViewTest, FollowsTheSongsSelectedSampleAndItsNewData) {
  TInstrumentSampleGenerator& generator = mSong->Instruments().At(0)->SampleGenerator();
  TSample& first = Sample();
  ASSERT_TRUE(first.CreateSampleBuffer(10000, 1, 16, 44100));
  generator.SelectSample(0);
  TSample& second = *generator.InsertSample(1);
  ASSERT_TRUE(second.CreateSampleBuffer(5000, 2, 16, 44100));
  second.SetSelectionRange(700, 900);

  mView = new TSampleWaveView(mSong.Get(), RegisteredEditorDoors());
  mView->SetSize(kWidth, 200);
  EXPECT_EQ(mView->ShownSample(), &first);
  generator.SelectSample(1);
  EXPECT_EQ(mView->ShownSample(), &second);
  EXPECT_EQ(mView->CursorFrame(), 700);
  // The old sample's changes no longer reach the view.
  first.SetSelectionRange(10, 10);
  EXPECT_EQ(mView->CursorFrame(), 700);
  second.SetSelectionRange(600, 2000);
  EXPECT_EQ(mView->CursorFrame(), 600);
  second.SetSelectionRange(100, 700);
  ASSERT_EQ(mView->CursorFrame(), 700);
  // New data resets the selection, and the cursor goes back to its start.
  ASSERT_TRUE(second.CreateSampleBuffer(8000, 1, 16, 44100));
  EXPECT_EQ(mView->CursorFrame(), second.mSelectionRangeStart.Value());
  EXPECT_EQ(mView->CursorFrame(), -1);

  // A view that is gone hears nothing more (the sanitizer run catches a notifier left behind).
  mView.Reset();
  second.SetSelectionRange(1, 2);
  second.SetDisplayRange(0, 100);
  generator.SelectSample(0);
}

TEST_F(SampleWaveViewTest, RedrawsTheStripOfAnOverviewUpdateAndSelectionsThatTouchTheShownRange) {
  const TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(kWidth + 100, 300);
  mView->SetPosition(50, 20);
  frame->InsertChild(mView.Get(), 0);
  MakeSample(10000);  // 10 frames per pixel
  const auto clearDirty = [&] {
    const TPtr<TMemoryTestSurface> scratch = TMemoryTestSurface::Make(1, 1);
    frame->PaintDirtyRects(*scratch);
  };
  clearDirty();
  // Blocks 10 to 12 announce frames 2560 to 3328: pixels 262 to 338, one more on each side.
  Sample().UpdateOverview(2560, 512);
  ASSERT_EQ(frame->DirtyRects().size(), 1u);
  // The rectangle is in the frame's coordinates, so the view's place, 50 and 20, is added; 261 to
  // 339 makes 78 wide.
  EXPECT_EQ(frame->DirtyRects()[0], TRectT<int>(50 + 261, 20, 78, 200));

  // Frames beyond the display end are clipped at the wave area.
  clearDirty();
  Sample().SetDisplayRange(0, 5000);
  clearDirty();
  Sample().UpdateOverview(4000, 4000);
  ASSERT_EQ(frame->DirtyRects().size(), 1u);
  EXPECT_EQ(frame->DirtyRects()[0].mX + frame->DirtyRects()[0].mWidth, 50 + kWidth - 6);

  // A selection change redraws only when the old or the new selection touches the shown range.
  clearDirty();
  Sample().SetSelectionRange(6000, 7000);
  EXPECT_TRUE(frame->DirtyRects().empty());
  Sample().SetSelectionRange(4000, 7000);
  EXPECT_FALSE(frame->DirtyRects().empty());
  clearDirty();
  // The new range is out of sight, but the old one showed from 4000 to the display end, which must
  // be drawn again without it.
  Sample().SetSelectionRange(6000, 7000);
  EXPECT_FALSE(frame->DirtyRects().empty());

  mView->SetVisible(false);
  // The list is emptied after hiding, so that the update alone is measured.
  clearDirty();
  Sample().UpdateOverview(2560, 512);
  EXPECT_TRUE(frame->DirtyRects().empty());
  frame->RemoveChild(mView.Get());
}

}  // namespace
