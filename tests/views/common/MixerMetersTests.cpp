/*
 * Checks how the mixer turns levels into decibels, positions, texts and pixels, and how its views
 * write back to the model. The first two tests call the conversion functions directly. The others
 * place views in the fixture's frame, feed levels in with Accumulate (a mixer's maxima) or Fill (a
 * track's meter block) and simulate the mouse. Readouts, lamp and meters take up new levels on
 * Update, so it has to run between feeding and reading them. Levels are in 16-bit sample units
 * with 32768 at 0 dB; volumes are linear gains with 1.0 at 0 dB.
 */
#include "views/common/MixerMeters.h"

#include "base/values/Decibels.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/MixerMetersTestSupport.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each row gives a mode, the meter's scale and the slider's. A scale holds its lowest and highest
// decibel value and a flag, 1 for a decibel scale and 0 for a linear one. Meter and slider differ
// in two rows: mode 0 leaves the meter linear while the slider has −48 dB, and mode 7 gives the
// meter −24 dB and the slider −48 dB.
TEST(MixerScalesTest, ScalesOfTheMeterModesAndTheLevelsInDecibels) {
  const struct {
    int mMode;
    TMeterScale mMeter;
    TMeterScale mSlider;
  } modes[] = {{0, {-200.0f, 3.0f, 0}, {-48.0f, 3.0f, 1}}, {1, {-24.0f, 3.0f, 1}, {-24.0f, 3.0f, 1}},
               {2, {-48.0f, 3.0f, 1}, {-48.0f, 3.0f, 1}},  {3, {-96.0f, 3.0f, 1}, {-96.0f, 3.0f, 1}},
               {4, {-200.0f, 3.0f, 0}, {-200.0f, 3.0f, 0}}, {7, {-24.0f, 3.0f, 1}, {-48.0f, 3.0f, 1}}};
  for (const auto& c : modes) {
    EXPECT_EQ(MixerMeterScaleOfMode(c.mMode), c.mMeter) << c.mMode;
    EXPECT_EQ(MixerSliderScaleOfMode(c.mMode), c.mSlider) << c.mMode;
  }
  // Positions run from 0 at the bottom to 1 at the top. An even spread of −48 to 3 dB would put 0
  // dB at 48/51, about 0.94, so the expected 0.8 shows that the scale is not straight in decibels.
  const TMeterScale scale{-48.0f, 3.0f, 1};
  EXPECT_NEAR(LevelToMeterPosition(0.0f, scale), 0.8f, 1e-6f) << "0 dB at 80 % of the travel";
  EXPECT_EQ(MixerLevelToDb(32768.0f), 0.0f);
  // Silence has no finite decibel value and gets the floor of −200 dB. That lies below the scale's
  // −48 dB and is held at position 0 instead of going negative.
  EXPECT_EQ(MixerLevelToDb(0.0f), -200.0f);
  EXPECT_EQ(LevelToMeterPosition(MixerLevelToDb(0.0f), scale), 0.0f);
  // The two conversions must undo each other along the travel, bottom included, where the level
  // has to map back to 0.
  for (float position = 0.0f; position <= 1.0f; position += 0.05f) {
    EXPECT_NEAR(LevelToMeterPosition(MeterPositionToLevel(position, scale), scale), position, 1e-4f) << position;
  }
}

TEST(MixerScalesTest, PeakReadouts) {
  // Readouts have two decimals and turn to -INF near −100 dB. The combined kind has two limits: a
  // peak of −95 dB already reads -INF but keeps the RMS in brackets, while at −101 dB the brackets
  // go too. The largest 16-bit sample, 32767, has to read 0.00 without a minus sign.
  const struct {
    int mKind;
    float mPeak;
    float mRms;
    const char* mText;
  } cases[] = {
      {TTrackPeakMeterView::kPeak, 32767.0f, 0.0f, "0.00"},
      {TTrackPeakMeterView::kPeak, ReadoutValue(-6.0f), 0.0f, "-6.00"},
      {TTrackPeakMeterView::kPeak, ReadoutValue(-100.0f) * 0.999f, 0.0f, "-INF"},
      {TTrackPeakMeterView::kPeak, 0.0f, 0.0f, "-INF"},
      {TTrackPeakMeterView::kRms, 0.0f, ReadoutValue(-12.0f), "-12.00"},
      {TTrackPeakMeterView::kPeakAndRms, ReadoutValue(-101.0f), ReadoutValue(-120.0f), "-INF"},
      {TTrackPeakMeterView::kPeakAndRms, ReadoutValue(-95.0f), ReadoutValue(-120.0f), "-INF (-INF)"},
      {TTrackPeakMeterView::kPeakAndRms, ReadoutValue(-3.0f), ReadoutValue(-9.5f), "-3.00 (-9.50)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PeakReadoutText(c.mKind, c.mPeak, c.mRms), TString(c.mText)) << c.mKind << " " << c.mPeak;
  }
  // Legend labels drop the fraction, so −6.5 reads -6 and not -7.
  EXPECT_EQ(TMixerDbLegend::PointLabel(-6.5f), TString("-6"));
  EXPECT_EQ(TMixerDbLegend::PointLabel(-100.0f), TString("-INF"));
}

TEST_F(MixerMetersTest, ReadoutsFollowTheMixerAndAClickResetsThem) {
  TTrackPeakMeterView& peak = Show(new TTrackPeakMeterView(&Mixer(), TTrackPeakMeterView::kPeak), 10, 10, 48, 16);
  TTrackPeakMeterView& rms = Show(new TTrackPeakMeterView(&Mixer(), TTrackPeakMeterView::kRms), 10, 30, 48, 16);
  EXPECT_EQ(Utf8(rms.Tooltip()),
            "Shows track's RMS dB values.\nValues are reset when starting the song. Click to reset manually.");
  Accumulate(Mixer(), 32767.0f, ReadoutValue(-6.0f));
  Update();
  EXPECT_EQ(peak.Text(), TString("0.00"));
  EXPECT_EQ(rms.Text(), TString("-6.00"));
  // The click clears the maxima held by the mixer, not just the text of the clicked view. That is
  // why the RMS readout, which was not clicked, falls to -INF as well after the next Update.
  ClickCentreOf(peak);
  Update();
  EXPECT_EQ(peak.Text(), TString("-INF"));
  EXPECT_EQ(rms.Text(), TString("-INF"));
  EXPECT_EQ(Mixer().LevelMaxima().mPeakLeft, 0.0f);
}

TEST_F(MixerMetersTest, TheClipLampShowsTheMastersClipFlagUntilClicked) {
  TMasterClipView& lamp = Show(new TMasterClipView(&MasterMixer()), 10, 10, 12, 12);
  Update();
  EXPECT_FALSE(lamp.IsClipping());
  // A peak of 40000 is above full scale at 32768, which raises the master's clip flag.
  Accumulate(MasterMixer(), 40000.0f, 1000.0f);
  Update();
  EXPECT_TRUE(lamp.IsClipping());
  TPtr<TSurface> surface = Canvas(40, 40);
  mFrame->DrawTree(*surface);
  EXPECT_EQ(PixelAt(*surface, 15, 15), TSkinColors::Instance()->mVuMeter_Back_Clipped.Value());
  // No Update follows this click: it has to clear the lamp, the master's flag and the stored
  // maxima at once.
  ClickCentreOf(lamp);
  EXPECT_FALSE(lamp.IsClipping());
  EXPECT_FALSE(MasterMixer().IsClipping());
  EXPECT_EQ(MasterMixer().LevelMaxima().mPeakLeft, 0.0f);
}

TEST_F(MixerMetersTest, TheVolumeSliderMapsDecibelsOnTheInstancesScaleAndADragIsOneUndoStep) {
  TFilterDeviceParameter& volume = Mixer().PostVolume();
  TMixerVolumeSlider& slider = Show(new TMixerVolumeSlider(&volume), 20, 20, 40, 68);
  // The converter is given the value range but no scale. It takes up meter modes set after its
  // construction, so this one object serves the checks in all the modes below.
  const TMixerVolumeSlider::TMixerValueConverter converter(volume.ValueRange());
  // {−48, 3, 1}: 80 % of the travel is 0 dB, the bottom silence.
  EXPECT_NEAR(converter.PositionToValue(80.0f, 100, volume.ValueRange()), 1.0f, 1e-5f);
  EXPECT_EQ(converter.PositionToValue(0.0f, 100, volume.ValueRange()), 0.0f);
  EXPECT_NEAR(converter.ValueToPosition(1.0f, volume.ValueRange(), 100), 80.0f, 1e-3f);
  EXPECT_EQ(slider.Legend()->TrackLength(), 50);
  // The disabled meter mode keeps the −48 dB scale for slider and legend; linear is linear.
  SetMeterMode(TAudioTypes::kMeterModeDisabled);
  EXPECT_EQ(slider.Legend()->Scale(), (TMeterScale{-48.0f, 3.0f, 1}));
  EXPECT_NEAR(converter.ValueToPosition(1.0f, volume.ValueRange(), 100), 80.0f, 1e-3f);
  SetMeterMode(TAudioTypes::kMeterModeLinear);
  EXPECT_EQ(slider.Legend()->Scale(), (TMeterScale{-200.0f, 3.0f, 0}));
  // On the linear scale half of the highest gain sits at half of the travel.
  const float top = volume.ValueRange().Max();
  EXPECT_NEAR(converter.ValueToPosition(top / 2.0f, volume.ValueRange(), 100), 50.0f, 1e-3f);
  // The points and the drag below rely on the −48 dB scale, so the linear mode has to be left
  // first.
  SetMeterMode(TAudioTypes::kMeterModeMinus48Db);
  // The argument is the least distance in pixels between two marks. On the 50 pixel track 0 dB
  // lies 20 % below the top, at 0.2 × 50 = 10, just far enough from the top mark to be kept. With
  // a distance of 4 the −48 dB mark fits at the bottom too.
  const std::vector<TMixerDbLegend::TPoint> points = slider.Legend()->ScalePoints(10);
  ASSERT_GE(points.size(), 3u);
  EXPECT_EQ(points[0], (TMixerDbLegend::TPoint{3.0f, 0})) << "the top of the scale at the top of the travel";
  EXPECT_EQ(points[1], (TMixerDbLegend::TPoint{0.0f, 10}));
  EXPECT_EQ(points.back().mDb, -36.0f) << "the bottom mark would stand closer than a line to -36";
  EXPECT_EQ(slider.Legend()->ScalePoints(4).back(), (TMixerDbLegend::TPoint{-48.0f, 50}));

  const float before = volume.mValue.Value();
  mSong->ClearUndoHistory();
  const TRectT<int> track = slider.SliderRect();
  {
    // The scope gathers the writes of press and drag into one undo step. It has to close before
    // Undo is called, and the history was emptied beforehand so that one Undo uses it up.
    const TManeuverScope step(mSong.Get());
    Press(track.mX + track.mWidth / 2, track.mY + track.mHeight - 12);
    Drag(track.mX + track.mWidth / 2, track.mY + 20);
    Release(track.mX + track.mWidth / 2, track.mY + 20);
  }
  const float dragged = volume.mValue.Value();
  EXPECT_NE(dragged, before);
  EXPECT_GT(dragged, 0.0f);
  EXPECT_LE(dragged, top);
  mSong->Undo();
  EXPECT_EQ(volume.mValue.Value(), before);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(MixerMetersTest, ARelativeDragStepsAlongTheDecibelScaleFromTheCurrentVolume) {
  SetWarpPreference(true);
  TFilterDeviceParameter& volume = Mixer().PostVolume();
  TMixerVolumeSlider& slider = Show(new TMixerVolumeSlider(&volume), 20, 20, 40, 68);
  const TRange<float> range = volume.ValueRange();
  const TMixerVolumeSlider::TMixerValueConverter converter(range);
  // A short track drags on a scale of 250 positions, one per threshold of 2 pixels.
  const int scale = 250;
  // The start volume in decibels and the pixels dragged upwards, negative for down. Two pixels
  // make one position, so 6 pixels from −20 dB move 3 of the 250 positions.
  const struct {
    float mStartDb;
    int mUp;
  } cases[] = {{-40.0f, 2}, {-40.0f, -2}, {-6.0f, 2}, {-20.0f, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mStartDb << " dB, " << c.mUp << " px");
    const float start = DbToLinear(c.mStartDb);
    volume.mValue.SetValue(start);
    const TRectT<int> track = slider.KnobTrackRect();
    // The press lands on the knob's own row. Positions count from the bottom while y grows
    // downwards, hence the subtraction here and the negated distance in the drag.
    const int knobY = track.mY + track.mHeight - int(converter.ValueToPosition(start, range, track.mHeight));
    Press(track.mX + track.mWidth / 2, knobY);
    DragBy(0, -c.mUp);
    const float expected = converter.PositionToValue(
        converter.ValueToPosition(start, range, scale) + float(c.mUp / 2), scale, range);
    EXPECT_NEAR(volume.mValue.Value(), expected, 1e-6f);
    // One threshold is a fraction of a dB at any height, not a jump of many near silence.
    EXPECT_LT(std::abs(LinearToDb(volume.mValue.Value()) - c.mStartDb), 1.5f * float(std::abs(c.mUp) / 2));
    EXPECT_NE(volume.mValue.Value(), start);
    ReleaseHere();
  }
}

TEST_F(MixerMetersTest, AMeterCountsItselfInOnlyWhileItAndItsParentsAreShown) {
  TMeterBlock& block = Block(0);
  TSequencerTrack* track = mSong->Tracks().At(0);
  TView& panel = Show(new TView(), 10, 10, 100, 100);
  panel.SetVisible(false);
  // Held by a pointer of the test's own, so that a meter outlives its removal from the panel at
  // the end.
  const TPtr<TMixerVolumeMeter> first(new TMixerVolumeMeter(track));
  EXPECT_EQ(block.mMeterViewCount.load(), 0) << "not in a tree";
  panel.InsertChild(first.Get(), 0);
  EXPECT_EQ(block.mMeterViewCount.load(), 0) << "in a hidden parent";
  panel.SetVisible(true);
  EXPECT_EQ(block.mMeterViewCount.load(), 1);
  const TPtr<TMixerVolumeMeter> second(new TMixerVolumeMeter(track));
  second->SetVisible(false);
  panel.InsertChild(second.Get(), 1);
  EXPECT_EQ(block.mMeterViewCount.load(), 1) << "hidden itself";
  second->SetVisible(true);
  EXPECT_EQ(block.mMeterViewCount.load(), 2);
  // Level, RMS and peak, in that order.
  Fill(block, 1000.0f, 500.0f, 2000.0f);
  second->SetVisible(false);
  EXPECT_EQ(block.mMeterViewCount.load(), 1);
  EXPECT_EQ(block.mLevelLeft.load(), 1000.0f) << "another meter still shows them";
  panel.SetVisible(false);
  EXPECT_EQ(block.mMeterViewCount.load(), 0);
  for (float value : {block.mLevelLeft.load(), block.mLevelRight.load(), block.mRmsLeft.load(),
                      block.mRmsRight.load(), block.mPeakLeft.load(), block.mPeakRight.load()}) {
    EXPECT_EQ(value, 0.0f) << "the last meter to go zeroes the levels";
  }
  panel.SetVisible(true);
  // Showing the panel brings back the first meter only, because the second was hidden on its own
  // account above.
  second->SetVisible(true);
  EXPECT_EQ(block.mMeterViewCount.load(), 2);
  panel.RemoveChild(second.Get());
  EXPECT_EQ(block.mMeterViewCount.load(), 2) << "taken out but alive and shown";
}

TEST_F(MixerMetersTest, TheMeterFollowsTheLevelsOnTheModesScale) {
  TMixerVolumeMeter& meter = Show(new TMixerVolumeMeter(mSong->Tracks().At(0)), 10, 10, 24, 50);
  ASSERT_TRUE(meter.IsAttached());
  Fill(Block(0), 32768.0f, 0.0f, 32768.0f);
  Update();
  // 0 dB at 0.8 of 50 rows; a silent RMS shows nothing.
  EXPECT_EQ(meter.LevelHeights(), (std::array<int, 2>{40, 40}));
  EXPECT_EQ(meter.PeakHeights(), (std::array<int, 2>{40, 40}));
  EXPECT_EQ(meter.RmsHeights(), (std::array<int, 2>{0, 0}));
  TPtr<TSurface> drawn = Canvas(60, 80);
  mFrame->DrawTree(*drawn);
  EXPECT_NE(PixelAt(*drawn, 14, 10 + 50 - 5), TColor(200, 200, 200)) << "the bar";

  // Disabled: the meter neither updates nor draws.
  SetMeterMode(TAudioTypes::kMeterModeDisabled);
  EXPECT_EQ(meter.Scale(), (TMeterScale{-200.0f, 3.0f, 0}));
  // The new level differs from the old one, so heights still at 40 prove that the update was
  // skipped.
  Fill(Block(0), 1000.0f, 0.0f, 1000.0f);
  Update();
  EXPECT_EQ(meter.LevelHeights(), (std::array<int, 2>{40, 40}));
  TPtr<TSurface> blank = Canvas(60, 80);
  // Drawing the meter alone leaves the canvas in its background colour unless the meter itself
  // paints.
  meter.Draw(*blank);
  for (int y = 10; y < 60; y += 7) {
    EXPECT_EQ(PixelAt(*blank, 14, y), TColor(200, 200, 200)) << y;
  }
}

TEST_F(MixerMetersTest, AModifierClickResetsThePeakHoldsOfEveryTrack) {
  mSong->InsertTrack(1);
  TMixerVolumeMeter& meter = Show(new TMixerVolumeMeter(mSong->Tracks().At(0)), 10, 10, 24, 50);
  for (int track : {0, 1}) {
    Fill(Block(track), 100.0f, 50.0f, 3000.0f);
  }
  // A reset lowers the peak hold to the current level, from 3000 to 100, and not to zero.
  ClickCentreOf(meter);
  EXPECT_EQ(Block(0).mPeakLeft.load(), 100.0f);
  EXPECT_EQ(Block(1).mPeakLeft.load(), 3000.0f) << "a plain click resets its own track only";
  const TPointT<int> at = CentreOf(meter);
  Press(at.mX, at.mY, kMouseControl);
  Release(at.mX, at.mY);
  for (int track : {0, 1}) {
    EXPECT_EQ(Block(track).mPeakLeft.load(), 100.0f) << track;
    EXPECT_EQ(Block(track).mPeakRight.load(), 100.0f) << track;
  }
}

}  // namespace
