/*
 * Checks the mixer strip's level displays and volume slider, first as plain arithmetic and then as
 * views on a song. Levels enter through the mixer device's AccumulateLevels, the device keeps the
 * maxima and the clip flag, and a refresh of the frame's linked values brings them into the views.
 * A click goes the other way and clears the state in the device, so other views of the same mixer
 * change with it. The slider and its legend take their decibel scale from the meter mode
 * preference, and the tests switch that mode while the views are live.
 */
#include "views/frame/MixerMeters.h"

#include "base/values/Decibels.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/DeviceViewTestSupport.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The reference level of a read-out: a value of v dB over the read-outs' full scale.
float ReadoutValue(float db) { return 32767.0f * std::pow(10.0f, db / 20.0f); }

// Among these modes, only 0 and 7 give the meter and the slider different scales; in both the
// slider falls back to -48 dB.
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
  const TMeterScale scale{-48.0f, 3.0f, 1};
  // The scale is bent: a straight map from -48 to 3 would put 0 dB at 48 / 51, about 0.94.
  EXPECT_NEAR(LevelToMeterPosition(0.0f, scale), 0.8f, 1e-6f) << "0 dB at 80 % of the travel";
  EXPECT_EQ(MixerLevelToDb(32768.0f), 0.0f);
  // Silence has no finite decibel value, so -200 stands in for it. That is below the scale's -48
  // dB end, and the position is held at 0 instead of going negative.
  EXPECT_EQ(MixerLevelToDb(0.0f), -200.0f);
  EXPECT_EQ(LevelToMeterPosition(MixerLevelToDb(0.0f), scale), 0.0f);
  // The two conversions must undo each other along the travel, or a control set from a position
  // would show up somewhere else.
  for (float position = 0.0f; position <= 1.0f; position += 0.05f) {
    EXPECT_NEAR(LevelToMeterPosition(MeterPositionToLevel(position, scale), scale), position, 1e-4f) << position;
  }
}

// A level just under -100 dB reads as -INF. The combined read-out shortens to a single -INF for a
// peak of -101 dB, but shows both parts, "-INF (-INF)", for a peak of -95 dB with an RMS of -120
// dB.
TEST(MixerScalesTest, PeakReadouts) {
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
  // The label drops the half towards zero: -6.5 becomes -6, not -7.
  EXPECT_EQ(TMixerDbLegend::PointLabel(-6.5f), TString("-6"));
  EXPECT_EQ(TMixerDbLegend::PointLabel(-100.0f), TString("-INF"));
}

// Views come off the frame before the preferences and the scale choice are destroyed, so none is
// still shown without them. Both instances go after each test, so a meter mode set in one does not
// carry over to the next.
class MixerMetersTest : public DeviceViewTest {
protected:
  void SetUp() override {
    DeviceViewTest::SetUp();
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    for (TView* view : mShown) {
      mFrame->RemoveChild(view);
    }
    mShown.clear();
    TKorvaneSongViewsPrefs::DestroyInstance();
    TMixerMeterScaleChoice::DestroyInstance();
    DeviceViewTest::TearDown();
  }
  // Relies on the mixer being the first device of the track's chain; the cast result is
  // dereferenced directly.
  TTrackMixerDevice& Mixer() const { return *dynamic_cast<TTrackMixerDevice*>(Chain().GetDevice(0)); }
  // The master track sits right behind the sequencer tracks, so their count is its index.
  TMasterTrackMixerDevice& MasterMixer() const {
    return *dynamic_cast<TMasterTrackMixerDevice*>(
        mSong->Tracks().At(mSong->GetSequencerTrackCount())->FilterDevices().GetDevice(0));
  }
  // Puts the view on the frame and notes it in mShown, which is how TearDown knows what to remove.
  // The returned reference is meant for use until then.
  template <class TViewClass>
  TViewClass& Show(TViewClass* view, int x, int y, int width, int height) {
    view->SetPosition(x, y);
    view->SetSize(width, height);
    mFrame->InsertChild(view, mFrame->ChildCount());
    mShown.push_back(view);
    return *view;
  }
  // The right channel gets half the left one's level, so the left decides the maxima and the tests
  // look at mPeakLeft. The audio role covers this call only; the caller goes on in its own role.
  static void Accumulate(TTrackMixerDevice& mixer, float peak, float rms) {
    // As the mixer's processor writes them, on the audio side.
    const TScopedThreadRole audio(kThreadRoleAudio);
    mixer.AccumulateLevels(peak, peak * 0.5f, rms, rms * 0.5f, 44100, 64);
  }
  // Views do not show new levels until this runs, so call it between Accumulate and a look at
  // their text.
  void Update() { mFrame->RefreshLinkedValues(); }
  static void SetMeterMode(int mode) { TKorvaneSongViewsPrefs::Instance()->mMixerMeterMode.SetValue(mode); }

  std::vector<TView*> mShown;
};

TEST_F(MixerMetersTest, ReadoutsFollowTheMixerAndAClickResetsThem) {
  TTrackPeakMeterView& peak = Show(new TTrackPeakMeterView(&Mixer(), TTrackPeakMeterView::kPeak), 10, 10, 48, 16);
  TTrackPeakMeterView& rms = Show(new TTrackPeakMeterView(&Mixer(), TTrackPeakMeterView::kRms), 10, 30, 48, 16);
  EXPECT_EQ(Utf8(rms.Tooltip()),
            "Shows track's RMS dB values.\nValues are reset when starting the song. Click to reset manually.");
  Accumulate(Mixer(), 32767.0f, ReadoutValue(-6.0f));
  Update();
  EXPECT_EQ(peak.Text(), TString("0.00"));
  EXPECT_EQ(rms.Text(), TString("-6.00"));
  // Only the peak view is clicked, yet the RMS view must fall to -INF too: the maxima live in the
  // mixer that both views read.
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
  // A peak of 40000 is over the full scale of about 32768, which sets the clip flag.
  Accumulate(MasterMixer(), 40000.0f, 1000.0f);
  Update();
  EXPECT_TRUE(lamp.IsClipping());
  TPtr<TSurface> surface = Canvas(40, 40);
  mFrame->DrawTree(*surface);
  // The lamp covers 10 to 21 in both directions, so (15, 15) is well inside it.
  EXPECT_EQ(PixelAt(*surface, 15, 15), TSkinColors::Instance()->mVuMeter_Back_Clipped.Value());
  ClickCentreOf(lamp);
  // There is no Update after the click: the lamp has to go out at once, and the device's flag and
  // peak maximum are cleared with it.
  EXPECT_FALSE(lamp.IsClipping());
  EXPECT_FALSE(MasterMixer().IsClipping());
  EXPECT_EQ(MasterMixer().LevelMaxima().mPeakLeft, 0.0f);
}

TEST_F(MixerMetersTest, TheVolumeSliderMapsDecibelsOnTheInstancesScaleAndADragIsOneUndoStep) {
  TFilterDeviceParameter& volume = Mixer().PostVolume();
  TMixerVolumeSlider& slider = Show(new TMixerVolumeSlider(&volume), 20, 20, 40, 68);
  // One converter serves the whole test and has to follow each change of mode: the value 1.0
  // stands at 80 of 100 on the -48 dB scale, while half the maximum stands at 50 on the linear
  // one.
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
  const float top = volume.ValueRange().Max();
  EXPECT_NEAR(converter.ValueToPosition(top / 2.0f, volume.ValueRange(), 100), 50.0f, 1e-3f);
  SetMeterMode(TAudioTypes::kMeterModeMinus48Db);
  // The argument is the height of a text line, which limits how close marks may stand. On a track
  // of 50, 0 dB lies at 50 - 0.8 * 50 = 10 from the top. A line height of 10 leaves no room for
  // the -48 mark; a height of 4 does.
  const std::vector<TMixerDbLegend::TPoint> points = slider.Legend()->ScalePoints(10);
  ASSERT_GE(points.size(), 3u);
  EXPECT_EQ(points[0], (TMixerDbLegend::TPoint{3.0f, 0})) << "the top of the scale at the top of the travel";
  EXPECT_EQ(points[1], (TMixerDbLegend::TPoint{0.0f, 10}));
  EXPECT_EQ(points.back().mDb, -36.0f) << "the bottom mark would stand closer than a line to -36";
  EXPECT_EQ(slider.Legend()->ScalePoints(4).back(), (TMixerDbLegend::TPoint{-48.0f, 50}));

  const float before = volume.mValue.Value();
  // The history has to be empty before the drag; only then does CanUndo being false after a single
  // Undo prove that the drag made one step.
  mSong->ClearUndoHistory();
  const TRectT<int> track = slider.SliderRect();
  {
    // The scope spans press, drag and release, and its block ends before Undo is called, so the
    // whole gesture is closed as one step by then.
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

}  // namespace
