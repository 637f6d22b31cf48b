// The legacy "Chorus": its delay and LFO sweep measured through a ramp signal (the cubic read
// is exact on a straight line, so input minus output is the delay), feedback, dry/wet, the
// filter-type handler, rate changes, old songs' delays, and its run through chains.

#include "devices/modulation/ChorusDspDevice.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/converters/ValueConverter.h"
#include "formats/documents/DocumentTranslators.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/ChorusDevice.h"
#include "model/devices/modulation/FilterTypeHandler.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the older Chorus by comparing its output with values calculated in the tests, mostly at
// 44.1 kHz. Parameters are set on the model first, the audio device is built from it and its ramps
// are snapped, and blocks are then processed in place. The measuring helper turns a rising line
// into a list of delays, one per frame and channel, which the sweep, rate and preset tests compare
// with a sine or with a fixed time. Further tests look at the state of the device itself: filter
// codes, ring sizes, the running phase, saved XML and allocations.
class ChorusDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TChorusDevice> NewChorus() { return CreateAs<TChorusDevice>("ChorusDevice"); }
  // The audio device with its ramps on their targets, as after playback starts.
  static TPtr<TChorusDspDevice> NewSettledDsp(TChorusDevice& chorus) {
    const TPtr<TChorusDspDevice> dsp = CreateDspAs<TChorusDspDevice>(chorus);
    // The snap is left out for a null device, which is returned as it is.
    if (dsp) {
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    // Marks the calling thread as the audio thread while the value is written, so the audio device
    // takes the change at once and the model's mValue is not used.
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // Wet only, no feedback: the output is the delay line's read alone.
  static void MakeWetOnly(TChorusDevice& chorus) {
    chorus.DryWetMix().mValue = 1.0f;
    chorus.Feedback().mValue = 0.0f;
  }
  // The delay of every frame, in samples, from a ramp signal sent through in blocks of 64;
  // `start` is the ramp's first value (far enough from the ring's zeros).
  static void MeasureDelays(TChorusDspDevice& dsp, int frames, std::vector<double>& left, std::vector<double>& right,
                            double start = 2000.0) {
    // Calls with the same vectors continue one line. The rate test depends on it: its 8000, 3968
    // and 2000 frames follow each other without a step.
    const int done = static_cast<int>(left.size());
    for (int offset = 0; offset < frames; offset += 64) {
      TKitStereo block(64, 0.0f, 0.0f);
      for (int i = 0; i < 64; ++i) {
        // The input is a whole number and exact, but the output is not. Above 65536 a float moves
        // in steps of 1/128, so long measurements can be off by about 0.004 from rounding alone.
        block.mLeft[i] = static_cast<float>(start + done + offset + i);
        block.mRight[i] = block.mLeft[i];
      }
      Process(dsp, block);
      for (int i = 0; i < 64; ++i) {
        const double input = start + done + offset + i;
        left.push_back(input - block.mLeft[i]);
        right.push_back(input - block.mRight[i]);
      }
    }
  }
};

TEST_F(ChorusDeviceTest, ShortestDelayIsOneSampleAndDryWetMixesTheUnfilteredInput) {
  struct TMixCase {
    float mDryWet;
  };
  // Small whole and binary fractions, so that the mixes below come out exact and can be compared
  // without a tolerance.
  const float input[] = {1000.0f, -250.0f, 3.5f, 0.0f, 32767.0f, -8.0f};
  for (const TMixCase c : {TMixCase{0.0f}, TMixCase{1.0f}, TMixCase{0.5f}, TMixCase{0.25f}}) {
    SCOPED_TRACE(c.mDryWet);
    const TPtr<TChorusDevice> chorus = NewChorus();
    chorus->LfoDepth().mValue = 0.0f;
    chorus->Delay().mValue = 0.0f;
    chorus->Feedback().mValue = 0.0f;
    chorus->DryWetMix().mValue = c.mDryWet;
    const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
    // The default filter is open and must be skipped here; a filter that runs would change the
    // samples and the exact comparison would fail.
    ASSERT_FALSE(dsp->FiltersRun());
    TKitStereo block(6, 0.0f, 0.0f);
    block.mLeft.assign(std::begin(input), std::end(input));
    block.mRight.assign(std::begin(input), std::end(input));
    Process(*dsp, block);
    for (int i = 0; i < 6; ++i) {
      // The ring starts empty, so frame 0 has nothing delayed. With a mix of 0.25, frame 1 is 0.75
      // * −250 + 0.25 * 1000 = 62.5.
      const float previous = i == 0 ? 0.0f : input[i - 1];
      const float expected = (1.0f - c.mDryWet) * input[i] + c.mDryWet * previous;
      EXPECT_EQ(block.mLeft[i], expected) << i;
      EXPECT_EQ(block.mRight[i], expected) << i;
    }
  }
}

TEST_F(ChorusDeviceTest, FeedbackAtTheEndsOfItsRangeFeedsBackPoint999) {
  for (const float feedback : {1.0f, -1.0f, 0.5f}) {
    SCOPED_TRACE(feedback);
    const TPtr<TChorusDevice> chorus = NewChorus();
    chorus->LfoDepth().mValue = 0.0f;
    chorus->Delay().mValue = 0.0f;
    chorus->DryWetMix().mValue = 1.0f;
    chorus->Feedback().mValue = feedback;
    const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
    TKitStereo block(8, 0.0f, 0.0f);
    // A single impulse on the left. With a delay of one sample it goes round the feedback loop
    // once per frame, so each later frame shows one more pass.
    block.mLeft[0] = 1000.0f;
    Process(*dsp, block);
    // A full 1 or −1 is held at 0.999 so that the echo dies away. For 1 the frames read 0, 1000,
    // 999, 998.001; for −1 the sign alternates, and 0.5 halves the echo and is not limited.
    const float factor = std::clamp(feedback, -0.999f, 0.999f);
    float echo = 1000.0f;
    EXPECT_EQ(block.mLeft[0], 0.0f);
    for (int i = 1; i < 8; ++i) {
      EXPECT_FLOAT_EQ(block.mLeft[i], echo) << i;
      // Multiplied in double and rounded to float on each pass, so the rounding builds up as it
      // does in a line that stores floats.
      echo = static_cast<float>(factor * static_cast<double>(echo));
    }
    // The right input was silent and must stay so: the feedback does not cross between the
    // channels.
    EXPECT_EQ(block.mRight[5], 0.0f);
  }
}

TEST_F(ChorusDeviceTest, DefaultSweepSpansTheDepthAndTheRightLfoLeadsByThePhase) {
  const TPtr<TChorusDevice> chorus = NewChorus();
  MakeWetOnly(*chorus);
  const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
  ASSERT_EQ(dsp->SampleRate(), 44100);
  std::vector<double> left;
  std::vector<double> right;
  // Two cycles of the 1 Hz LFO: the first fills the ring, the second is examined.
  MeasureDelays(*dsp, 44100 * 2, left, right);
  // After the first sweep the ring holds only ramp values.
  const auto settled = [](const std::vector<double>& delays) {
    return std::vector<double>(delays.begin() + 44100, delays.end());
  };
  const std::vector<double> leftSweep = settled(left);
  const std::vector<double> rightSweep = settled(right);
  // The limits are 205.8 − 102.4 and 205.8 + 102.4, where 102.4 is the default depth of 0.4 times
  // 256 samples.
  EXPECT_NEAR(*std::min_element(leftSweep.begin(), leftSweep.end()), 103.4, 0.01);
  EXPECT_NEAR(*std::max_element(leftSweep.begin(), leftSweep.end()), 308.2, 0.01);
  EXPECT_NEAR(*std::min_element(rightSweep.begin(), rightSweep.end()), 103.4, 0.01);
  // The left LFO starts at phase 0: the centre, rising.
  EXPECT_NEAR(left[400], 205.8 + 102.4 * std::sin(2.0 * M_PI * 400 / 44100.0), 0.02);
  // Half a cycle ahead: the right channel is where the left one is half a second later.
  for (const int frame : {44100, 50000, 60123, 66000}) {
    EXPECT_NEAR(right[static_cast<std::size_t>(frame)], left[static_cast<std::size_t>(frame + 22050)], 0.05) << frame;
  }
}

TEST_F(ChorusDeviceTest, RateAndPhaseChangesContinueTheSweepWithoutAJump) {
  // Two equal devices run side by side. The reference is left alone, so any difference comes from
  // the changes made to the other.
  const TPtr<TChorusDevice> reference = NewChorus();
  const TPtr<TChorusDevice> changed = NewChorus();
  MakeWetOnly(*reference);
  MakeWetOnly(*changed);
  const TPtr<TChorusDspDevice> referenceDsp = NewSettledDsp(*reference);
  const TPtr<TChorusDspDevice> changedDsp = NewSettledDsp(*changed);
  std::vector<double> referenceLeft, referenceRight, changedLeft, changedRight;
  MeasureDelays(*referenceDsp, 8000, referenceLeft, referenceRight);
  MeasureDelays(*changedDsp, 8000, changedLeft, changedRight);

  // A phase change moves only the right LFO.
  SetAudio(changed->Phase(), TChorusDevice::kPi / 2.0f);
  MeasureDelays(*referenceDsp, 3968, referenceLeft, referenceRight);
  MeasureDelays(*changedDsp, 3968, changedLeft, changedRight);
  ASSERT_EQ(changedLeft.size(), 11968u);
  for (int frame = 8000; frame < 11968; frame += 97) {
    EXPECT_NEAR(changedLeft[frame], referenceLeft[frame], 1e-3) << frame;
  }
  // At this frame the reference's right LFO is close to its lowest point and the changed one close
  // to its centre, about 102 samples apart. The limit of 20 leaves plenty of room.
  EXPECT_GT(std::fabs(changedRight[11000] - referenceRight[11000]), 20.0);

  // A faster rate mid-sweep: the delay goes on from where it was, then moves faster.
  SetAudio(changed->LfoRate(), 4.0f);
  MeasureDelays(*changedDsp, 2000, changedLeft, changedRight);
  double largestStep = 0.0;
  // The window lies around frame 11968, the first one at the new rate, so a jump at the change
  // would show up as a large step.
  for (int frame = 11958; frame < 11978; ++frame) {
    largestStep = std::max(largestStep, std::fabs(changedLeft[frame + 1] - changedLeft[frame]));
  }
  // The steepest slope of the sine at 4 Hz, about 0.058 samples per frame. A sweep that goes on
  // smoothly can't move faster than this.
  const double fastestSlope = 102.4 * 2.0 * M_PI * 4.0 / 44100.0;
  EXPECT_LT(largestStep, fastestSlope * 1.05);
  // The phase reached after 11968 frames at 1 Hz, about 1.705 rad. Another 500 frames at 4 Hz add
  // 0.285, which puts the delay near 299.3; restarting the LFO would give a quite different value.
  const double phase = std::fmod(2.0 * M_PI * 11968.0 / 44100.0, 2.0 * M_PI);
  EXPECT_NEAR(changedLeft[11968 + 500], 205.8 + 102.4 * std::sin(phase + 2.0 * M_PI * 4.0 * 500.0 / 44100.0), 0.2);
}

TEST_F(ChorusDeviceTest, FilterTypeRelabelsTheFilterParametersAndFiresOnce) {
  const TPtr<TChorusDevice> chorus = NewChorus();
  ASSERT_EQ(chorus->ParameterCount(), 10);
  EXPECT_EQ(chorus->FilterFreq().DisplayName().Value(), TString(u"Cutoff"));
  EXPECT_EQ(chorus->FilterResonance().DisplayName().Value(), TString(u"Resonance"));
  EXPECT_EQ(chorus->FilterType().AudioValueString(), TString(u"LP Moog"));
  // The parameter value counts from 0 and the legacy code from 1. The two labels are those the
  // filter frequency and resonance parameters must take on.
  struct TTypeCase {
    float mValue;
    int mCode;
    const char16_t* mFirst;
    const char16_t* mSecond;
  };
  const TTypeCase cases[] = {
      {9.0f, kLegacyFilterBandPass, u"Frequency", u"Bandwidth"},
      {4.0f, kLegacyFilterLowPassSingle, u"Cutoff", u"(void)"},
      {12.0f, kLegacyFilterEqPlus6Db, u"Frequency", u"Q"},
      {15.0f, kLegacyFilterDistortionLow, u"Cutoff", u"Distortion"},
      {19.0f, kLegacyFilterRingModulation, u"Frequency", u"Finetune"},
      {0.0f, kLegacyFilterLowPass2x2Pole, u"Cutoff", u"Resonance"},
  };
  // No value equals the one before it, so each write is a real change and must fire exactly once.
  // A type without a second control still gets a label, "(void)".
  for (const TTypeCase& c : cases) {
    SCOPED_TRACE(c.mValue);
    TModelBangRecorder bang(chorus->FilterTypeChangedObservable());
    chorus->FilterType().mValue = c.mValue;
    PumpUntilIdle();
    EXPECT_EQ(bang.TakeCodes(), std::vector<int>{TObservable::kDidChange});
    EXPECT_EQ(chorus->FilterFreq().DisplayName().Value(), TString(c.mFirst));
    EXPECT_EQ(chorus->FilterResonance().DisplayName().Value(), TString(c.mSecond));
    // The converter of the type: the same text for a value as the catalogue's.
    const TRange<float> range(0.0f, 127.0f);
    // The text for 64 stands in for the converter itself, which has no comparison of its own here.
    EXPECT_EQ(chorus->FilterFreq().ValueConverter()->ValueToString(64.0f, range),
              CreateValueConverter(c.mCode)->ValueToString(64.0f, range));
    EXPECT_EQ(chorus->FilterResonance().ValueConverter()->ValueToString(64.0f, range),
              CreateSecondValueConverter(c.mCode)->ValueToString(64.0f, range));
  }
}

TEST_F(ChorusDeviceTest, FilterTypeValuesBecomeCodesWithinTheList) {
  struct TCodeCase {
    float mValue;
    int mCode;
  };
  // Values are rounded with halves going up, held within 0 to 19, then raised by one: 2.5 becomes
  // 3 and code 4, 2.49 becomes 2 and code 3. Not-a-number gives the first code, infinity the last.
  const TCodeCase cases[] = {
      {3.0f, 4},   {2.5f, 4},    {2.49f, 3},  {0.0f, 1},    {-0.5f, 1},
      {-3.0f, 1},  {19.0f, 20},  {18.5f, 20}, {40.0f, 20},  {std::numeric_limits<float>::quiet_NaN(), 1},
      {std::numeric_limits<float>::infinity(), 20},
  };
  for (const TCodeCase& c : cases) {
    EXPECT_EQ(LegacyFilterCodeOfValue(c.mValue), c.mCode) << c.mValue;
  }
  // The audio side takes the same code for both banks.
  const TPtr<TChorusDevice> chorus = NewChorus();
  const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
  SetAudio(chorus->FilterType(), 9.0f);
  EXPECT_EQ(dsp->LeftFilter().FilterType(), kLegacyFilterBandPass);
  EXPECT_EQ(dsp->RightFilter().FilterType(), kLegacyFilterBandPass);
}

// Skipping is allowed only where the filter would change nothing that matters: type 3, cutoff at
// 127 and resonance at 0, all three together. The cases break one condition at a time.
TEST_F(ChorusDeviceTest, OnlyTheOpenMoogWithoutResonanceSkipsTheFilters) {
  struct TFilterCase {
    const char* mName;
    float mType;
    float mCutoff;
    float mResonance;
    bool mRuns;
  };
  const TFilterCase cases[] = {
      {"open LP Moog", 3.0f, 127.0f, 0.0f, false},
      {"cutoff 126.9", 3.0f, 126.9f, 0.0f, true},
      {"some resonance", 3.0f, 127.0f, 1.0f, true},
      {"LP 2 Pole open", 1.0f, 127.0f, 0.0f, true},
  };
  for (const TFilterCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TChorusDevice> chorus = NewChorus();
    // Delay is not set here; the comparison with the previous input sample counts on its default
    // adding nothing to the shortest delay.
    chorus->LfoDepth().mValue = 0.0f;
    MakeWetOnly(*chorus);
    chorus->FilterType().mValue = c.mType;
    chorus->FilterFreq().mValue = c.mCutoff;
    chorus->FilterResonance().mValue = c.mResonance;
    const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
    EXPECT_EQ(dsp->FiltersRun(), c.mRuns);
    TKitStereo block(256, 0.0f, 0.0f);
    for (int i = 0; i < 256; ++i) {
      block.mLeft[i] = KitFixtureSample(0, 0, i);
    }
    const std::vector<float> input = block.mLeft;
    Process(*dsp, block);
    bool delayedCopy = true;
    for (int i = 1; i < 256; ++i) {
      // One differing sample is enough to make this false. A skipped filter must give back the
      // input bit for bit, one frame late.
      delayedCopy = delayedCopy && block.mLeft[i] == input[i - 1];
    }
    EXPECT_EQ(delayedCopy, !c.mRuns);
  }
  // A cutoff still gliding up to 127 keeps the filters on.
  const TPtr<TChorusDevice> chorus = NewChorus();
  // Type and resonance keep their defaults, which would allow the skip. What counts is the ramp's
  // present value, still at 60, and not the target of 127; switching early would cut the glide
  // short with a jump.
  chorus->FilterFreq().mValue = 60.0f;
  const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
  SetAudio(chorus->FilterFreq(), 127.0f);
  EXPECT_TRUE(dsp->FiltersRun());
}

TEST_F(ChorusDeviceTest, RingsFollowTheRateAndKeepTheirContentsWhileTheSizeStays) {
  const TPtr<TChorusDevice> chorus = NewChorus();
  chorus->Delay().mValue = 0.3f;
  const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
  // The length needed at 44.1 kHz is put into the next power of two, 65536. That ring still serves
  // 48 kHz, while 96 kHz needs twice the size.
  EXPECT_EQ(dsp->LeftLine().Length(), 44875);
  EXPECT_EQ(dsp->LeftLine().Size(), 65536);
  EXPECT_EQ(dsp->RightLine().Size(), 65536);
  TKitStereo block(512, 0.0f, 0.0f);
  for (int i = 0; i < 512; ++i) {
    block.mLeft[i] = KitFixtureSample(1, 0, i);
    block.mRight[i] = KitFixtureSample(1, 1, i);
  }
  Process(*dsp, block);
  // Copied, because the rate change below works on the ring in place and the old samples are
  // needed for the comparison.
  const std::vector<float> before(dsp->LeftLine().Samples(), dsp->LeftLine().Samples() + 65536);
  const int position = dsp->LeftLine().Position();
  const float phase = dsp->RunningPhase();
  EXPECT_EQ(position, 512);

  // A block of no frames changes nothing.
  TKitStereo empty(0, 0.0f, 0.0f);
  Process(*dsp, empty);
  EXPECT_EQ(dsp->RunningPhase(), phase);
  EXPECT_EQ(dsp->LeftLine().Position(), position);

  // The size stays, so the sound in the ring and the write position stay as well. The LFO phase is
  // kept too, so the sweep goes on across the change.
  dsp->ChangeSampleRate(48000);
  EXPECT_EQ(dsp->LeftLine().Size(), 65536);
  EXPECT_EQ(dsp->LeftLine().Position(), position);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), dsp->LeftLine().Samples()));
  EXPECT_EQ(dsp->RunningPhase(), phase);
  // Depth in milliseconds stays: 256 samples at 44.1 kHz are 278.6 at 48 kHz.
  EXPECT_FLOAT_EQ(dsp->DepthScale(), 48000.0f / 44100.0f * 256.0f);

  dsp->ChangeSampleRate(96000);
  EXPECT_EQ(dsp->LeftLine().Size(), 131072);
  EXPECT_EQ(dsp->RightLine().Size(), 131072);

  // Reset clears the lines and the filters but keeps the phase.
  dsp->Reset();
  EXPECT_EQ(dsp->LeftLine().Position(), 0);
  EXPECT_TRUE(std::all_of(dsp->RightLine().Samples(), dsp->RightLine().Samples() + 131072,
                          [](float sample) { return sample == 0.0f; }));
  EXPECT_EQ(dsp->RunningPhase(), phase);
}

TEST_F(ChorusDeviceTest, TheDelayInMillisecondsIsTheSameAtEveryRate) {
  for (const int rate : {44100, 48000, 96000}) {
    SCOPED_TRACE(rate);
    const TPtr<TChorusDevice> chorus = NewChorus();
    MakeWetOnly(*chorus);
    chorus->LfoDepth().mValue = 0.0f;
    // The parameter is squared and scaled to one second: 0.1 * 0.1 * 1000 = 10 ms.
    chorus->Delay().mValue = 0.1f;
    const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
    dsp->ChangeSampleRate(rate);
    std::vector<double> left, right;
    MeasureDelays(*dsp, 2048, left, right);
    // 10 ms and the one sample of the shortest delay.
    EXPECT_NEAR(left[2000], rate / 100.0 + 1.0, 1e-3);
    EXPECT_NEAR(right[2000], rate / 100.0 + 1.0, 1e-3);
  }
}

TEST_F(ChorusDeviceTest, AnOldPresetsDelayInMillisecondsLoadsAndPlaysTheSameDelay) {
  // The translators must be registered before the preset is loaded, as they turn the old
  // document's values into today's.
  RegisterAllDocumentTranslators();
  const std::string path = TemporaryFolder() + "OldChorus.xml";
  // The stream is a temporary and closes at the end of the statement, so the file is complete on
  // disk before LoadPreset opens it.
  std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<FilterDevicePreset doc_version=\"0\">\n"
                                           "  <DeviceSlot type=\"ChorusDevice\">\n"
                                           "    <Delay><Value>250</Value></Delay>\n"
                                           "    <LfoDepth><Value>0</Value></LfoDepth>\n"
                                           "    <DryWetMix><Value>1</Value></DryWetMix>\n"
                                           "    <Feedback><Value>0</Value></Feedback>\n"
                                           "  </DeviceSlot>\n"
                                           "</FilterDevicePreset>\n";
  const TPtr<TChorusDevice> chorus = NewChorus();
  ASSERT_TRUE(chorus->LoadPreset(TString(path.c_str(), TString::kEncodingUtf8)));
  PumpUntilIdle();
  // Version 0 stored milliseconds. 250 ms is a quarter of the one-second range, and its root, 0.5,
  // is the value the squared parameter needs.
  EXPECT_FLOAT_EQ(chorus->Delay().mValue.Value(), 0.5f);
  EXPECT_EQ(chorus->Delay().AudioValueString(), TString(u"250.00 ms"));
  const TPtr<TChorusDspDevice> dsp = NewSettledDsp(*chorus);
  std::vector<double> left, right;
  // A quarter of a second is 11025 samples, so nearly that many frames must pass before the line
  // returns ramp values. Frame 12000 reads back to about frame 974 of the ramp.
  MeasureDelays(*dsp, 12288, left, right, 20000.0);
  EXPECT_NEAR(left[12000], 11025.0 + 1.0, 1e-2);
}

TEST_F(ChorusDeviceTest, TheDocumentSavesItsNineParameters) {
  const TPtr<TChorusDevice> chorus = NewChorus();
  EXPECT_EQ(chorus->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "ChorusDevice");
  EXPECT_EQ(chorus->DeviceName().ToStdString(TString::kEncodingUtf8), "Chorus");
  // The order matters to whoever addresses parameters by index, so it is fixed here by comparing
  // addresses and not names.
  const TFilterDeviceParameter* order[] = {chorus->IsActiveParameter(), &chorus->LfoRate(),   &chorus->LfoDepth(),
                                           &chorus->Feedback(),         &chorus->Delay(),     &chorus->DryWetMix(),
                                           &chorus->Phase(),            &chorus->FilterType(), &chorus->FilterFreq(),
                                           &chorus->FilterResonance()};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(chorus->ParameterAt(i), order[i]) << i;
  }
  EXPECT_EQ(chorus->LfoRate().ValueRange().Min(), 0.01f);
  EXPECT_EQ(chorus->Phase().ValueRange().Max(), 3.1415927f);
  EXPECT_EQ(chorus->Phase().AudioValueString(), TString(u"180.000 \u00B0"));
  EXPECT_EQ(chorus->Feedback().AudioValueString(), TString(u"40.000 %"));
  EXPECT_EQ(chorus->LfoRate().AudioValueString(), TString(u"1.0000 Hz"));
  chorus->Delay().mValue = 0.25f;
  chorus->FilterType().mValue = 9.0f;
  chorus->FilterFreq().mValue = 80.0f;
  const std::string path = WrittenXml(*chorus, "chorus.xml");
  struct TXmlCase {
    const char* mXPath;
    const char* mValue;
  };
  // Values set by the test or known defaults are compared as text, the rest are only counted. The
  // float nearest to 0.4 is written with nine digits, enough to read the same float back.
  const TXmlCase cases[] = {
      {"name(/*)", "ChorusDevice"},          {"string(/*/LfoRate/Value)", "1"},
      {"string(/*/LfoDepth/Value)", "0.400000006"},  {"string(/*/Delay/Value)", "0.25"},
      {"string(/*/DryWetMix/Value)", "0.5"}, {"count(/*/Phase/Value)", "1"},
      {"string(/*/FilterType/Value)", "9"}, {"string(/*/FilterFreq/Value)", "80"},
      {"count(/*/FilterResonance/Value)", "1"}, {"count(/*/Feedback/Value)", "1"},
  };
  for (const TXmlCase& c : cases) {
    EXPECT_EQ(XmlValue(path, c.mXPath), c.mValue) << c.mXPath << "\n" << SavedXml(*chorus);
  }
  // Saving the loaded copy must give the same text as the first save, which covers values not
  // named in the table above.
  const TPtr<TFilterDevice> copy = RoundTrip(*chorus);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*chorus));
  // The loaded copy carries the labels of its filter type.
  EXPECT_EQ(static_cast<TChorusDevice&>(*copy).FilterResonance().DisplayName().Value(), TString(u"Bandwidth"));
}

TEST_F(ChorusDeviceTest, ProcessingAllocatesNothingAddsNoLatencyAndSleepsAfterTheTail) {
  const TPtr<TChorusDevice> chorus = NewChorus();
  // With this type and cutoff the filters can't be skipped, so their work is part of the
  // allocation count.
  chorus->FilterType().mValue = 5.0f;
  chorus->FilterFreq().mValue = 90.0f;
  const TPtr<TChorusDspDevice> dsp = CreateDspAs<TChorusDspDevice>(*chorus);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
}

TEST_F(ChorusDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  struct TGoldenCase {
    const char* mGolden;
    float mType;
  };
  for (const TGoldenCase c : {TGoldenCase{"Chorus-LPMoog", 3.0f}, TGoldenCase{"Chorus-BandPass", 9.0f}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "ChorusDevice";
    // The type is copied into the lambda; the other settings are the same for both recordings,
    // with the filter partly closed so that it runs in the LP Moog case too.
    setup.mConfigure = [type = c.mType](TFilterDevice& device) {
      auto& chorus = static_cast<TChorusDevice&>(device);
      chorus.FilterType().mValue = type;
      chorus.FilterFreq().mValue = 100.0f;
      chorus.FilterResonance().mValue = 30.0f;
      chorus.LfoRate().mValue = 3.0f;
      chorus.Delay().mValue = 0.1f;
    };
    // Each change comes at the block with the given number, so the ramps have to glide in the
    // middle of the run, and they must do so alike for any number of slaves.
    setup.mEdits = {
        {2, [](TFilterDevice& device) { static_cast<TChorusDevice&>(device).LfoDepth().mValue = 0.9f; }},
        {3, [](TFilterDevice& device) { static_cast<TChorusDevice&>(device).FilterFreq().mValue = 60.0f; }},
        {8, [](TFilterDevice& device) { static_cast<TChorusDevice&>(device).Phase().mValue = 1.0f; }},
        {9, [](TFilterDevice& device) { static_cast<TChorusDevice&>(device).Feedback().mValue = -0.7f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    // Checked before single samples are picked out, since there would be nothing to read in an
    // empty result.
    ASSERT_FALSE(rendered.empty());
    // The delayed signal (at least 10 ms and the depth) goes on through the silent blocks.
    EXPECT_NE(RenderedSample(rendered, setup, 0, 0, 6 * setup.mFrames + 10), 0.0f);
    // A second place in the result, a little later in the same block, so the tail is not judged by
    // one sample alone.
    EXPECT_NE(RenderedSample(rendered, setup, 2, 1, 6 * setup.mFrames + 100), 0.0f);
  }
}

}  // namespace
