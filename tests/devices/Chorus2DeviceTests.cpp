// "Chorus 2": its two-sample shortest delay, dry/wet, the LFO restart trigger, the channel
// phase, the 22 filter types on the way into the lines, ring sizes per rate, sleeping with
// the LFO running on, its saved members and its run through chains.

#include "devices/modulation/Chorus2DspDevice.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "dsp/converters/ValueConverter.h"
#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Chorus2Device.h"
#include "model/devices/modulation/FilterTypeHandler.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives the Chorus 2 model device and its audio device through the shared test kit and compares
// the output with values worked out by formula. A test usually sets the model's parameters, then
// builds the audio device and snaps its ramps, so that the first frame already plays those values.
// Later changes go through the model's mValue or straight into the audio value under the audio
// role. Delays are measured by sending a rising line through the effect: input minus output is the
// delay in samples. Comb filters take their lines from a shared pool, which the fixture sets up
// before a test and removes after it.
class Chorus2DeviceTest : public NativeDeviceKitTest {
protected:
  // The comb's pool, as the audio engine's start makes it.
  void SetUp() override {
    // The base fixture comes first and the pool second; TearDown undoes them in the reverse order.
    NativeDeviceKitTest::SetUp();
    TVACombFilterDelayLineAllocator::Register();
  }
  void TearDown() override {
    // Queued work is run down while the pool still exists, so nothing left in the queue can come
    // to a pool that is gone.
    PumpUntilIdle();
    TVACombFilterDelayLineAllocator::DestroyInstance();
    NativeDeviceKitTest::TearDown();
  }
  static TPtr<TChorus2Device> NewChorus2() { return CreateAs<TChorus2Device>("Chorus2Device"); }
  static TPtr<TChorus2DspDevice> NewSettledChorus2Dsp(TChorus2Device& chorus) {
    const TPtr<TChorus2DspDevice> dsp = CreateDspAs<TChorus2DspDevice>(chorus);
    // A null device is returned as it is, without the snap. With the snap, a test may compare from
    // frame 0 on, since no parameter is still gliding to its target.
    if (dsp) {
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  static void SetChorus2Audio(TFilterDeviceParameter& parameter, float value) {
    // The role lasts for this call alone. The value is written as the audio thread would write it,
    // without going through the model's mValue.
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // Wet only without feedback; the delay of every frame from a ramp signal (the cubic read is
  // exact on a straight line), in blocks of 64.
  static void MeasureChorus2Delays(TChorus2DspDevice& dsp, int frames, std::vector<double>& left,
                                   std::vector<double>& right) {
    // The frames collected so far decide where the line goes on, so several calls with the same
    // vectors send one unbroken ramp. A step in it would spoil the delays measured while the step
    // is still in the ring.
    const int done = static_cast<int>(left.size());
    // Whole blocks are sent, so the count is rounded up: 44100 frames become 690 blocks and 44160
    // entries.
    for (int offset = 0; offset < frames; offset += 64) {
      TKitStereo block(64, 0.0f, 0.0f);
      for (int i = 0; i < 64; ++i) {
        // Whole numbers of this size are exact in a float, so the input has no rounding error.
        // With a delay of 104.4, frame 500 sends 1500 and gets back 1395.6.
        block.mLeft[i] = static_cast<float>(1000 + done + offset + i);
        block.mRight[i] = block.mLeft[i];
      }
      Process(dsp, block);
      for (int i = 0; i < 64; ++i) {
        const double input = 1000.0 + done + offset + i;
        left.push_back(input - block.mLeft[i]);
        right.push_back(input - block.mRight[i]);
      }
    }
  }
  // Dry signal or feedback in the output would mix other values into the ramp, and input minus
  // output would no longer be the delay. Call this before the ramps are snapped.
  static void MakeChorus2WetOnly(TChorus2Device& chorus) {
    chorus.DryWetMix().mValue = 1.0f;
    chorus.Feedback().mValue = 0.0f;
  }
};

TEST_F(Chorus2DeviceTest, ShortestDelayIsTwoSamplesAndDryWetMixesTheInput) {
  const TPtr<TChorus2Device> chorus = NewChorus2();
  chorus->Depth().mValue = 0.0f;
  chorus->Delay().mValue = 0.0f;
  chorus->Feedback().mValue = 0.0f;
  chorus->DryWetMix().mValue = 0.5f;
  const TPtr<TChorus2DspDevice> dsp = NewSettledChorus2Dsp(*chorus);
  // Type 0 has to be in place here, because the exact comparison below leaves no room for a filter
  // in front of the lines.
  ASSERT_EQ(dsp->FilterBank().FilterType(), 0);
  TKitStereo block(64, 0.0f, 0.0f);
  for (int i = 0; i < 64; ++i) {
    block.mLeft[i] = KitFixtureSample(0, 0, i);
    block.mRight[i] = KitFixtureSample(0, 1, i);
  }
  const TKitStereo input = block;
  Process(*dsp, block);
  for (int i = 0; i < 64; ++i) {
    // The ring starts with zeros, so the first two frames have no delayed part. Frame 5 is half of
    // input 5 plus half of input 3.
    const float leftDelayed = i < 2 ? 0.0f : input.mLeft[i - 2];
    const float rightDelayed = i < 2 ? 0.0f : input.mRight[i - 2];
    ASSERT_EQ(block.mLeft[i], 0.5f * input.mLeft[i] + 0.5f * leftDelayed) << i;
    ASSERT_EQ(block.mRight[i], 0.5f * input.mRight[i] + 0.5f * rightDelayed) << i;
  }
}

TEST_F(Chorus2DeviceTest, DelayShowsTheSquareOfAHundredMilliseconds) {
  const TPtr<TChorus2Device> chorus = NewChorus2();
  // The parameter is squared and scaled to 100 ms: 0.5 * 0.5 * 100 = 25 ms. Typed text takes the
  // way back, the root of 25 / 100 being 0.5, and a negative time ends at 0.
  chorus->Delay().mValue = 0.5f;
  EXPECT_EQ(chorus->Delay().AudioValueString(), TString(u"25.00 ms"));
  chorus->Delay().SetAudioValueFromString(TString(u"0"));
  EXPECT_EQ(chorus->Delay().AudioValue().Value(), 0.0f);
  chorus->Delay().SetAudioValueFromString(TString(u"25 ms"));
  EXPECT_FLOAT_EQ(chorus->Delay().AudioValue().Value(), 0.5f);
  chorus->Delay().SetAudioValueFromString(TString(u"-4"));
  EXPECT_EQ(chorus->Delay().AudioValue().Value(), 0.0f);
  EXPECT_EQ(chorus->Dephase().AudioValueString(), TString(u"90.000 \u00B0"));
}

TEST_F(Chorus2DeviceTest, ResetRestartsBothLfosAndClearsTheTriggerSilently) {
  const TPtr<TChorus2Device> chorus = NewChorus2();
  MakeChorus2WetOnly(*chorus);
  chorus->Dephase().mValue = 0.0f;
  const TPtr<TChorus2DspDevice> dsp = NewSettledChorus2Dsp(*chorus);
  // The value written to the trigger, and the point of the LFO cycle it must restart at, counted
  // in cycles.
  struct TResetCase {
    float mValue;
    double mCycles;
  };
  std::vector<double> left, right;
  for (const TResetCase c : {TResetCase{0.0f, 0.0}, TResetCase{64.0f, 64.0 / 255.0}, TResetCase{255.0f, 1.0}}) {
    SCOPED_TRACE(c.mValue);
    // 320 frames are more than the longest delay of 206.8 samples, so the read after the restart
    // finds ramp values and not the ring's first zeros.
    MeasureChorus2Delays(*dsp, 320, left, right);
    TModelBangRecorder notifications(chorus->Reset().AudioValue());
    SetChorus2Audio(chorus->Reset(), c.mValue);
    // A value of 64 means 64/255 of a cycle, about 1.577 rad. At 255 the phase stands at the full
    // 2π and is not folded back to 0.
    EXPECT_NEAR(dsp->LfoPhase(), c.mCycles * 2.0 * M_PI, 1e-6);
    // The audio side itself puts the trigger back to its idle value during the write, so the same
    // restart can be sent again.
    EXPECT_EQ(chorus->Reset().AudioValue().Value(), -1.0f);
    EXPECT_TRUE(chorus->Reset().IsUnset());
    PumpUntilIdle();
    // The change itself notified (2 and 3); putting it back sent nothing.
    EXPECT_EQ(notifications.TakeCodes(), (std::vector<int>{TObservable::kWillChange, TObservable::kDidChange}));
    MeasureChorus2Delays(*dsp, 64, left, right);
    // The default depth of 0.4 on 256 samples swings by 102.4 around a centre of 104.4. Restarts
    // at 0 and 255 give 104.4, the one at 64 gives nearly the top, 206.8.
    const double expected = 2.0 + 256.0 * 0.4 * (std::sin(c.mCycles * 2.0 * M_PI) + 1.0);
    // The first of the 64 frames just measured is the one played right after the restart. Both
    // channels agree because Dephase is 0.
    EXPECT_NEAR(left[left.size() - 64], expected, 1e-3);
    EXPECT_NEAR(right[right.size() - 64], expected, 1e-3);
  }
  // The idle value −1 restarts nothing.
  MeasureChorus2Delays(*dsp, 64, left, right);
  const double phase = dsp->LfoPhase();
  SetChorus2Audio(chorus->Reset(), 5.0f);
  // A value this close to −1 must count as idle too: the phase stays at the 5/255 of a cycle set
  // one line earlier.
  SetChorus2Audio(chorus->Reset(), -1.00005f);
  EXPECT_NEAR(dsp->LfoPhase(), 5.0 / 255.0 * 2.0 * M_PI, 1e-6);
  EXPECT_NE(phase, dsp->LfoPhase());
}

TEST_F(Chorus2DeviceTest, PhaseLeadsTheRightChannel) {
  // The lead is the phase as a part of the cycle: π/2 is a quarter, and 44100 / 4 = 11025 frames.
  struct TPhaseCase {
    float mPhase;
    int mLeadFrames;
  };
  // One cycle of the 1 Hz LFO is 44100 frames.
  for (const TPhaseCase c : {TPhaseCase{TSweptFilterDevice::kHalfPi, 11025}, TPhaseCase{0.0f, 0}}) {
    SCOPED_TRACE(c.mPhase);
    const TPtr<TChorus2Device> chorus = NewChorus2();
    MakeChorus2WetOnly(*chorus);
    chorus->Dephase().mValue = c.mPhase;
    const TPtr<TChorus2DspDevice> dsp = NewSettledChorus2Dsp(*chorus);
    std::vector<double> left, right;
    MeasureChorus2Delays(*dsp, 44100, left, right);
    // Frame 2000 lies well past the opening zeros of the ring, and the last comparison, 30000 +
    // 11025 = 41025, is still within the measured frames.
    for (const int frame : {2000, 9000, 20000, 30000}) {
      EXPECT_NEAR(right[frame], left[frame + c.mLeadFrames], 0.05) << frame;
    }
    const auto [smallest, largest] = std::minmax_element(left.begin() + 2000, left.end());
    EXPECT_NEAR(*smallest, 2.0, 0.01);
    // This comes to 206.8. The sweep touches the two-sample minimum at its lowest point, so depth
    // pushes the delay upward from there and never below it.
    EXPECT_NEAR(*largest, 2.0 + 4.0 * 0.4 * 256.0 / 2.0, 0.01);
  }
}

TEST_F(Chorus2DeviceTest, FilterTypesRelabelTheParametersAndSetTheRampSpeeds) {
  const TPtr<TChorus2Device> chorus = NewChorus2();
  EXPECT_EQ(chorus->FilterFreq().DisplayName().Value(), TString(u"Cutoff"));
  EXPECT_EQ(chorus->FilterResonance().DisplayName().Value(), TString(u"Resonance"));
  EXPECT_EQ(chorus->FilterDrive().DisplayName().Value(), TString(u"Drive"));
  const TPtr<TChorus2DspDevice> dsp = NewSettledChorus2Dsp(*chorus);
  EXPECT_EQ(dsp->FrequencyRamp().mCoefficient, 1.0f / 64.0f);
  // One filter type: the value written, the type it must become, the labels expected on the first
  // two filter parameters, and the step of the frequency ramp.
  struct TTypeCase {
    float mValue;
    int mType;
    const char16_t* mFirst;
    const char16_t* mSecond;
    float mCoefficient;
  };
  const TTypeCase cases[] = {
      {1.0f, 1, u"Cutoff", u"Resonance", 1.0f / 128.0f},  {14.0f, 14, u"Note", u"Feedback", 1.0f / 1024.0f},
      {18.0f, 18, u"Note", u"Dry/Wet", 1.0f / 16.0f},     {20.5f, 21, u"Note", u"Dry/Wet", 1.0f / 16.0f},
      {11.0f, 11, u"Frequency", u"Bandwidth", 1.0f / 128.0f}, {-3.0f, 0, u"Cutoff", u"Resonance", 1.0f / 64.0f},
      {16.0f, 16, u"Tone", u"Amount", 1.0f / 128.0f},
  };
  // The values include some outside the list or between two types: 20.5 rounds up to 21 and −3 is
  // held at 0. Each case differs from the one before it, so each write is a real change and must
  // fire the observable once.
  for (const TTypeCase& c : cases) {
    SCOPED_TRACE(c.mValue);
    EXPECT_EQ(FilterBank3TypeOfValue(c.mValue), c.mType);
    TModelBangRecorder bang(chorus->FilterTypeChangedObservable());
    chorus->FilterType().mValue = c.mValue;
    PumpUntilIdle();
    EXPECT_EQ(bang.TakeCodes(), std::vector<int>{TObservable::kDidChange});
    EXPECT_EQ(chorus->FilterFreq().DisplayName().Value(), TString(c.mFirst));
    EXPECT_EQ(chorus->FilterResonance().DisplayName().Value(), TString(c.mSecond));
    EXPECT_EQ(chorus->FilterDrive().DisplayName().Value(), TString(u"Drive"));
    const TRange<float> range(0.0f, 127.0f);
    // Converters are compared by the text they make of one value, which must match that of a
    // converter created directly for the type.
    EXPECT_EQ(chorus->FilterFreq().ValueConverter()->ValueToString(64.0f, range),
              CreateFilterCutoffConverter(static_cast<uint32_t>(c.mType))->ValueToString(64.0f, range));
    // The audio side follows the mirrored value.
    EXPECT_EQ(dsp->FilterBank().FilterType(), c.mType);
    EXPECT_EQ(dsp->FrequencyRamp().mCoefficient, c.mCoefficient);
    // The type changes the speed of the frequency ramp alone; resonance and drive stay at 1/64
    // throughout.
    EXPECT_EQ(dsp->ResonanceRamp().mCoefficient, 1.0f / 64.0f);
    EXPECT_EQ(dsp->DriveRamp().mCoefficient, 1.0f / 64.0f);
  }
  // Not-a-number falls to type 0 and a value far too large to the last type, 21, so a damaged
  // value still gives an index within the list.
  EXPECT_EQ(FilterBank3TypeOfValue(std::nanf("")), 0);
  EXPECT_EQ(FilterBank3TypeOfValue(400.0f), 21);
}

TEST_F(Chorus2DeviceTest, SwitchingFilterClassesClearsTheStateAndCombsGiveTheirLinesBack) {
  const TPtr<TChorus2Device> chorus = NewChorus2();
  MakeChorus2WetOnly(*chorus);
  // Without depth the delay stays at two samples, so what is heard after the loud block can be
  // told apart by its position.
  chorus->Depth().mValue = 0.0f;
  chorus->FilterType().mValue = 1.0f;
  chorus->FilterFreq().mValue = 40.0f;
  chorus->FilterResonance().mValue = 100.0f;
  struct TSwitchCase {
    const char* mName;
    float mNext;
    bool mKeepsState;
  };
  for (const TSwitchCase c : {TSwitchCase{"LP Clean to HP Clean", 5.0f, true}, TSwitchCase{"LP Clean to LP K35", 2.0f, false}}) {
    SCOPED_TRACE(c.mName);
    const TPtr<TChorus2DspDevice> dsp = NewSettledChorus2Dsp(*chorus);
    TKitStereo loud(256, 0.0f, 0.0f);
    for (int i = 0; i < 256; ++i) {
      loud.mLeft[i] = KitFixtureSample(0, 0, i);
    }
    Process(*dsp, loud);
    SetChorus2Audio(chorus->FilterType(), c.mNext);
    // Two samples on, the wet output is the filter's answer to silence: its own memory.
    TKitStereo silent(64, 0.0f, 0.0f);
    Process(*dsp, silent);
    // The first two samples are skipped because they are the end of the loud block, filtered
    // before the switch and still waiting in the ring.
    const bool rings = std::any_of(silent.mLeft.begin() + 2, silent.mLeft.end(), [](float s) { return s != 0.0f; });
    EXPECT_EQ(rings, c.mKeepsState);
  }
  // The lines of a comb come from the pool and go back when the type leaves it.
  const TPtr<TChorus2DspDevice> dsp = NewSettledChorus2Dsp(*chorus);
  TVACombFilterDelayLineAllocator* pool = TVACombFilterDelayLineAllocator::Instance();
  ASSERT_NE(pool, nullptr);
  // Counted just before the switch, so lines already in use do not matter; the test looks at the
  // difference, two more for the comb and none after leaving it.
  const int before = pool->NumLinesInUse();
  SetChorus2Audio(chorus->FilterType(), 14.0f);
  EXPECT_EQ(pool->NumLinesInUse(), before + 2);
  SetChorus2Audio(chorus->FilterType(), 3.0f);
  EXPECT_EQ(pool->NumLinesInUse(), before);
}

TEST_F(Chorus2DeviceTest, RingsFollowTheRateAndKeepTheirContentsWhileTheSizeStays) {
  const TPtr<TChorus2Device> chorus = NewChorus2();
  const TPtr<TChorus2DspDevice> dsp = NewSettledChorus2Dsp(*chorus);
  // The ring is larger than the length asked for: 4925 goes into 8192 and 10719 into 16384, the
  // next powers of two.
  EXPECT_EQ(dsp->LeftLine().Length(), 4925);
  EXPECT_EQ(dsp->LeftLine().Size(), 8192);
  dsp->ChangeSampleRate(96000);
  EXPECT_EQ(dsp->LeftLine().Length(), 10719);
  EXPECT_EQ(dsp->RightLine().Size(), 16384);
  dsp->ChangeSampleRate(48000);
  // Back in a ring of 8192, which the 44.1 kHz length fits as well. The next change therefore
  // keeps the size, and with it the samples and the write position.
  EXPECT_EQ(dsp->LeftLine().Length(), 5361);
  TKitStereo block(300, 0.0f, 0.0f);
  for (int i = 0; i < 300; ++i) {
    block.mLeft[i] = KitFixtureSample(2, 0, i);
    block.mRight[i] = KitFixtureSample(2, 1, i);
  }
  Process(*dsp, block);
  // A copy, since the comparison must be with the samples as they were before the rate changes.
  const std::vector<float> before(dsp->RightLine().Samples(), dsp->RightLine().Samples() + 8192);
  dsp->ChangeSampleRate(44100);
  EXPECT_EQ(dsp->RightLine().Size(), 8192);
  EXPECT_EQ(dsp->RightLine().Position(), 300);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), dsp->RightLine().Samples()));
  // A rate change starts the LFO at 0.
  EXPECT_EQ(dsp->LfoPhase(), 0.0);
  // Now the size does change, so the ring starts over: position 0 and zeros throughout.
  dsp->ChangeSampleRate(96000);
  EXPECT_EQ(dsp->RightLine().Position(), 0);
  EXPECT_TRUE(std::all_of(dsp->RightLine().Samples(), dsp->RightLine().Samples() + 16384,
                          [](float sample) { return sample == 0.0f; }));
}

TEST_F(Chorus2DeviceTest, AsleepTheLfoAndItsDisplayMoveOnAsIfRunning) {
  const TPtr<TChorus2Device> running = NewChorus2();
  const TPtr<TChorus2Device> sleeping = NewChorus2();
  running->Rate().mValue = 0.7f;
  sleeping->Rate().mValue = 0.7f;
  const TPtr<TChorus2DspDevice> runningDsp = NewSettledChorus2Dsp(*running);
  const TPtr<TChorus2DspDevice> sleepingDsp = NewSettledChorus2Dsp(*sleeping);
  // Reported even straight after the snap, with the parameters on their targets; the running LFO
  // is enough.
  EXPECT_TRUE(sleepingDsp->IsRamping());
  std::vector<float> displays;
  // Five seconds in blocks of 128.
  for (int block = 0; block < 1723; ++block) {
    TKitStereo audio(128, 0.0f, 0.0f);
    Process(*runningDsp, audio);
    TKitStereo idle(128, 0.0f, 0.0f);
    const TScopedThreadRole role(kThreadRoleAudio);
    sleepingDsp->AdvanceIdle(idle.mLeft.data(), idle.mRight.data(), 128);
    displays.push_back(sleeping->LfoDisplayValue());
  }
  EXPECT_NEAR(sleepingDsp->LfoPhase(), runningDsp->LfoPhase(), 1e-9);
  EXPECT_EQ(sleeping->LfoDisplayValue(), running->LfoDisplayValue());
  const auto [lowest, highest] = std::minmax_element(displays.begin(), displays.end());
  EXPECT_NEAR(*lowest, -0.4f, 0.001f);
  EXPECT_NEAR(*highest, 0.4f, 0.001f);
  // Waking restarts the oscillators at the phase kept: both sweep alike from here.
  {
    const TScopedThreadRole role(kThreadRoleAudio);
    // Both devices are resumed, the running one too, so that their oscillators start again in the
    // same way and can be compared frame by frame.
    sleepingDsp->OnResumed();
    runningDsp->OnResumed();
  }
  std::vector<double> runningLeft, runningRight, sleepingLeft, sleepingRight;
  running->DryWetMix().mValue = 1.0f;
  sleeping->DryWetMix().mValue = 1.0f;
  running->Feedback().mValue = 0.0f;
  sleeping->Feedback().mValue = 0.0f;
  // The mix and feedback were changed just above; without this snap the measurement would begin
  // while they still glide.
  runningDsp->SnapRampables(3);
  sleepingDsp->SnapRampables(3);
  MeasureChorus2Delays(*runningDsp, 1024, runningLeft, runningRight);
  MeasureChorus2Delays(*sleepingDsp, 1024, sleepingLeft, sleepingRight);
  EXPECT_NEAR(sleepingLeft[1000], runningLeft[1000], 1e-6);
  EXPECT_NEAR(sleepingRight[1000], runningRight[1000], 1e-6);

  // No frames: nothing moves, the display is computed again from the same phase.
  const double phase = sleepingDsp->LfoPhase();
  const int position = sleepingDsp->LeftLine().Position();
  // No sine times 0.4 can give 5, so finding the right value afterwards proves that the empty
  // block wrote the display.
  sleeping->SetLfoDisplayValue(5.0f);
  TKitStereo empty(0, 0.0f, 0.0f);
  Process(*sleepingDsp, empty);
  EXPECT_EQ(sleepingDsp->LfoPhase(), phase);
  EXPECT_EQ(sleepingDsp->LeftLine().Position(), position);
  EXPECT_NEAR(sleeping->LfoDisplayValue(), std::sin(phase) * 0.4, 1e-4);
}

TEST_F(Chorus2DeviceTest, TheDocumentSavesItsElevenParameters) {
  const TPtr<TChorus2Device> chorus = NewChorus2();
  EXPECT_EQ(chorus->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "Chorus2Device");
  EXPECT_EQ(chorus->DeviceName().ToStdString(TString::kEncodingUtf8), "Chorus 2");
  EXPECT_EQ(Utf8(chorus->DisplayName()), "Chorus");
  // Twelve parameters, eleven of them saved: the trigger at index 7 has its place in the list but
  // leaves no value in the document.
  ASSERT_EQ(chorus->ParameterCount(), 12);
  EXPECT_EQ(chorus->ParameterAt(7), &chorus->Reset());
  EXPECT_EQ(chorus->ParameterAt(11), &chorus->FilterDrive());
  chorus->FilterType().mValue = 2.0f;
  chorus->Delay().mValue = 0.25f;
  const std::string path = WrittenXml(*chorus, "chorus2.xml");
  struct TXmlCase {
    const char* mXPath;
    const char* mValue;
  };
  const TXmlCase cases[] = {
      {"name(/*)", "Chorus2Device"},         {"string(/*/Rate/Value)", "1"},
      {"string(/*/Delay/Value)", "0.25"},    {"count(/*/Dephase/Value)", "1"},
      {"count(/*/Feedback/Value)", "1"},     {"count(/*/DryWetMix/Value)", "1"},
      {"string(/*/FilterType/Value)", "2"},  {"count(/*/FilterDrive/Value)", "1"},
      {"count(/*/Reset/Value)", "0"},
  };
  for (const TXmlCase& c : cases) {
    EXPECT_EQ(XmlValue(path, c.mXPath), c.mValue) << c.mXPath << "\n" << SavedXml(*chorus);
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*chorus);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*chorus));
}

TEST_F(Chorus2DeviceTest, ProcessingAndFilterChangesAllocateNothing) {
  const TPtr<TChorus2Device> chorus = NewChorus2();
  chorus->FilterType().mValue = 2.0f;
  const TPtr<TChorus2DspDevice> dsp = CreateDspAs<TChorus2DspDevice>(*chorus);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  TKitStereo block(128, 100.0f, -100.0f);
  const TScopedFlushToZero flushToZero;
  EXPECT_EQ(AudioRoleAllocations([&] {
              // The comb, 14, is entered twice and left twice, so taking lines from the pool and
              // handing them back is counted along with the processing itself.
              for (const float type : {14.0f, 5.0f, 13.0f, 21.0f, 14.0f, 0.0f}) {
                chorus->FilterType().AudioValue().SetValue(type);
                dsp->Process(block.mLeft.data(), block.mRight.data(), 128);
              }
            }),
            0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
}

TEST_F(Chorus2DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  struct TGoldenCase {
    const char* mGolden;
    float mType;
  };
  for (const TGoldenCase c : {TGoldenCase{"Chorus2-None", 0.0f}, TGoldenCase{"Chorus2-LPK35", 2.0f},
                              TGoldenCase{"Chorus2-Comb", 14.0f}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "Chorus2Device";
    setup.mConfigure = [type = c.mType](TFilterDevice& device) {
      auto& chorus = static_cast<TChorus2Device&>(device);
      chorus.FilterType().mValue = type;
      chorus.FilterFreq().mValue = 90.0f;
      chorus.FilterResonance().mValue = 40.0f;
      chorus.Rate().mValue = 2.5f;
      chorus.Feedback().mValue = 0.5f;
    };
    // The number is the block at which the change is made, so parameters move while sound is
    // running. The trigger is written to its audio value, the others to the model.
    setup.mEdits = {
        {2, [](TFilterDevice& device) { static_cast<TChorus2Device&>(device).Depth().mValue = 0.8f; }},
        {3, [](TFilterDevice& device) { static_cast<TChorus2Device&>(device).FilterFreq().mValue = 50.0f; }},
        {4, [](TFilterDevice& device) { static_cast<TChorus2Device&>(device).Reset().AudioValue().SetValue(64.0f); }},
        {8, [](TFilterDevice& device) { static_cast<TChorus2Device&>(device).Dephase().mValue = 0.3f; }},
        {9, [](TFilterDevice& device) { static_cast<TChorus2Device&>(device).Delay().mValue = 0.4f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    ASSERT_FALSE(rendered.empty());
    // Runs that are alike could all be silent, so one sample in block 5 must be something other
    // than zero.
    EXPECT_NE(RenderedSample(rendered, setup, 1, 0, 5 * setup.mFrames + 5), 0.0f);
  }
}

}  // namespace
