// The legacy "Flanger": the share fed into the lines, the base delay and the sweep measured
// through a ramp signal (the cubic read is exact on a straight line), the phase offset, the
// feedback's longer delays, the ring sizes, both chunk layouts of old files, the filter-type
// handler, and its run through chains.

#include "devices/modulation/FlangerDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/FlangerDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks the legacy flanger's document device, its DSP device and its old file formats. The delay
// tests set parameters, settle a new DSP device and feed it a ramp, from whose output the delay of
// a frame can be solved. The results are held against a sine sweep around a base delay, with the
// right side shifted by the phase. Out-of-range values go in through the audio value, past the
// document's limits. The other tests read old chunks, watch the filter parameters being renamed,
// round-trip the XML and render a chain.
class FlangerDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TFlangerDevice> NewFlanger() { return CreateAs<TFlangerDevice>("FlangerDevice"); }
  static TPtr<TFlangerDspDevice> NewSettledDsp(TFlangerDevice& flanger) {
    const TPtr<TFlangerDspDevice> dsp = CreateDspAs<TFlangerDspDevice>(flanger);
    if (dsp) {
      // With a ramp still running, Amount would not yet be 1 and twice the input minus the output
      // would not be the delay.
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    // The role is held just for the write. The value is not clamped to the parameter's range and
    // is in force at once, so callers need no pump.
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // Amount 1 without feedback: the output is the input plus the delayed input, so on a ramp
  // signal the delay of every frame is twice the input minus the output.
  static void MakeMeasurable(TFlangerDevice& flanger) {
    // The default Amount of −1 would subtract the delayed input and put the formula off by twice
    // the sample read. Call this before the DSP device is built, so that its snap covers both
    // values.
    flanger.Amount().mValue = 1.0f;
    flanger.Feedback().mValue = 0.0f;
  }
  static void MeasureDelays(TFlangerDspDevice& dsp, int frames, std::vector<double>& left,
                            std::vector<double>& right) {
    // The left vector alone decides where the ramp goes on, so both must have the same length.
    // Whole blocks of 64 are run: 7000 frames become 7040 entries.
    const int done = static_cast<int>(left.size());
    for (int offset = 0; offset < frames; offset += 64) {
      TKitStereo block(64, 0.0f, 0.0f);
      for (int i = 0; i < 64; ++i) {
        block.mLeft[i] = static_cast<float>(1000.0 + done + offset + i);
        block.mRight[i] = block.mLeft[i];
      }
      Process(dsp, block);
      for (int i = 0; i < 64; ++i) {
        const double input = 1000.0 + done + offset + i;
        left.push_back(2.0 * input - block.mLeft[i]);
        right.push_back(2.0 * input - block.mRight[i]);
      }
    }
  }
  static std::pair<double, double> Extent(const std::vector<double>& delays, std::size_t from) {
    // The start must lie below the vector's size; on an empty range both iterators are the end and
    // may not be dereferenced.
    const auto [low, high] = std::minmax_element(delays.begin() + static_cast<std::ptrdiff_t>(from), delays.end());
    return {*low, *high};
  }
};

TEST_F(FlangerDeviceTest, TheAmountDecidesHowTheDelayedInputJoinsTheInput) {
  const float input[] = {1000.0f, -250.0f, 3.5f, 0.0f, 32767.0f, -8.0f};
  for (const float amount : {0.0f, -1.0f, 1.0f, 0.5f}) {
    SCOPED_TRACE(amount);
    const TPtr<TFlangerDevice> flanger = NewFlanger();
    flanger->Amount().mValue = amount;
    flanger->Amplitude().mValue = 0.0f;
    flanger->Delay().mValue = 0.0f;
    flanger->Feedback().mValue = 0.0f;
    const TPtr<TFlangerDspDevice> dsp = NewSettledDsp(*flanger);
    ASSERT_FALSE(dsp->FiltersRun());
    TKitStereo block(6, 0.0f, 0.0f);
    block.mLeft.assign(std::begin(input), std::end(input));
    block.mRight.assign(std::begin(input), std::end(input));
    Process(*dsp, block);
    // Without a swing the base delay is its least, one sample, on both sides (pi / 4 adds
    // nothing to the right one).
    for (int i = 0; i < 6; ++i) {
      // Before the first frame the line is silent. With amount 0.5 the second frame gives −250 +
      // 0.5 × 1000 = 250. These sums are exact in float, so no tolerance is needed.
      const float previous = i == 0 ? 0.0f : input[i - 1];
      EXPECT_EQ(block.mLeft[i], input[i] + amount * previous) << i;
      EXPECT_EQ(block.mRight[i], input[i] + amount * previous) << i;
    }
  }
}

TEST_F(FlangerDeviceTest, TheDefaultSweepSpansEightySamplesAroundTheAmplitudesBaseDelay) {
  const TPtr<TFlangerDevice> flanger = NewFlanger();
  MakeMeasurable(*flanger);
  const TPtr<TFlangerDspDevice> dsp = NewSettledDsp(*flanger);
  ASSERT_EQ(dsp->SampleRate(), 44100);
  // 44 samples of delay, and 81 for the swing of the largest amplitude: the swing wins.
  EXPECT_EQ(dsp->BaseDelay(1.0f, 0.0f, 20.0f), 81);
  std::vector<double> left;
  std::vector<double> right;
  MeasureDelays(*dsp, 44100 * 2, left, right);
  // 81 - 80 sin(2 pi t) on the left, from sin(0). Below two samples the cubic read takes the
  // slot about to be written, which still holds the ring's previous round, so only the
  // delays above it read back as the ramp's.
  for (int frame = 100; frame < 2 * 44100; frame += 613) {
    // At 1 Hz the delay falls to 1 sample at frame 11025 and rises to 161 at frame 33075. The step
    // of 613 shares no factor with 44100, so the second cycle is probed at other phases than the
    // first. Starting at frame 100 keeps the first read, about 80 samples back, inside the ramp.
    const double expected = 81.0 - 80.0 * std::sin(2.0 * M_PI * frame / 44100.0);
    if (expected > 3.0) {
      // Late outputs exceed 131072, where floats lie 1/64 apart, so rounding alone can shift a
      // delay by 0.008.
      EXPECT_NEAR(left[static_cast<std::size_t>(frame)], expected, 0.03) << frame;
    }
  }
  EXPECT_NEAR(Extent(left, 44100).second, 161.0, 1e-3);
  EXPECT_NEAR(Extent(right, 44100).second, 161.0, 1e-3);
  // The right LFO is an eighth of a cycle ahead.
  for (const int frame : {44100, 47000, 61234}) {
    // 44100 / 8 is cut from 5512.5 to 5512. Half a frame of sweep changes the delay by at most
    // 0.006 samples, well inside the tolerance.
    EXPECT_NEAR(right[static_cast<std::size_t>(frame)], left[static_cast<std::size_t>(frame + 44100 / 8)], 0.05)
        << frame;
  }
}

TEST_F(FlangerDeviceTest, APhaseOfPiLengthensTheRightBaseDelayByThreeSamples) {
  const TPtr<TFlangerDevice> flanger = NewFlanger();
  MakeMeasurable(*flanger);
  flanger->Phase().mValue = TFlangerDevice::kPi;
  const TPtr<TFlangerDspDevice> dsp = NewSettledDsp(*flanger);
  std::vector<double> left;
  std::vector<double> right;
  MeasureDelays(*dsp, 44100 * 2, left, right);
  // The phase acts on the right side alone, so the left peak stays at 81 + 80.
  EXPECT_NEAR(Extent(left, 44100).second, 161.0, 1e-3);
  EXPECT_NEAR(Extent(right, 44100).second, 164.0, 1e-3);
  // Half a cycle ahead and three samples longer: the right delay is 84 + 80 sin(2 pi t).
  for (const int frame : {3000, 20000, 30000}) {
    // Half a cycle turns −80 sin into +80 sin, and the base grows from 81 to 84. At frame 3000
    // that is 84 + 80 × 0.4145, about 117.2.
    EXPECT_NEAR(right[static_cast<std::size_t>(frame)], 84.0 + 80.0 * std::sin(2.0 * M_PI * frame / 44100.0), 0.03)
        << frame;
  }
}

TEST_F(FlangerDeviceTest, HighFeedbackAndLongDelaysLengthenTheBaseDelayInsideTheRing) {
  const TPtr<TFlangerDevice> flanger = NewFlanger();
  const TPtr<TFlangerDspDevice> dsp = NewSettledDsp(*flanger);
  EXPECT_GE(dsp->BaseDelay(1.0f, 0.97f, 20.0f), 100);
  SetAudio(flanger->Feedback(), 1.0f);
  // Full feedback is held just below 1, since a loop gain of 1 would never die away.
  EXPECT_EQ(dsp->FeedbackRamp().mTarget, 0.999f);
  EXPECT_GE(dsp->BaseDelay(1.0f, dsp->FeedbackRamp().mTarget, 20.0f), 390);
  EXPECT_EQ(dsp->BaseDelay(100.0f, 0.0f, 20.0f), 4410);
  // 100 ms, the largest swing and Phase pi read at most 4493 samples back, inside 8192.
  EXPECT_EQ(dsp->LeftLine().Length(), 4494);
  EXPECT_EQ(dsp->LeftLine().Size(), 8192);
  // The farthest read adds base delay, phase share and swing: 4493 samples, one less than the
  // line's length.
  EXPECT_LT(4410 + 3 + 80, dsp->LeftLine().Size());
  dsp->ChangeSampleRate(96000);
  // 100 ms are 9600 samples here, and the same 84 as at 44100 Hz come on top: swing and phase
  // share do not grow with the sample rate.
  EXPECT_EQ(dsp->LeftLine().Length(), 9684);
  EXPECT_EQ(dsp->RightLine().Size(), 16384);
  // Values no parameter range allows (old files store them unclamped) stay inside the ring.
  EXPECT_EQ(dsp->BaseDelay(1e9f, 0.0f, 20.0f), dsp->LeftLine().Size() - 1);
  // Comparisons with NaN are false, so a NaN delay can slip through a plain minimum or maximum.
  // The result must still be a position inside the ring, here 16383.
  EXPECT_EQ(dsp->BaseDelay(std::nanf(""), 0.0f, 1e30f), dsp->LeftLine().Size() - 1);
  SetAudio(flanger->Delay(), 1e9f);
  SetAudio(flanger->Amplitude(), 1e6f);
  TKitStereo block(256, 1000.0f, -1000.0f);
  Process(*dsp, block);
  EXPECT_TRUE(std::isfinite(block.mLeft[255]));
}

TEST_F(FlangerDeviceTest, ResetAndRateChangesRestartTheLfos) {
  const TPtr<TFlangerDevice> flanger = NewFlanger();
  MakeMeasurable(*flanger);
  const TPtr<TFlangerDspDevice> dsp = NewSettledDsp(*flanger);
  std::vector<double> left;
  std::vector<double> right;
  MeasureDelays(*dsp, 7000, left, right);
  EXPECT_NE(dsp->RunningPhase(), 0.0f);
  dsp->Reset();
  EXPECT_EQ(dsp->RunningPhase(), 0.0f);
  EXPECT_EQ(dsp->LeftLine().Position(), 0);
  // Empty vectors restart the ramp at 1000, which makes frame 300 comparable with the first run. A
  // restarted left sweep is at 81 − 80 sin(0.0427) there, about 77.6; one that had run on would be
  // near 11.8.
  std::vector<double> again;
  std::vector<double> againRight;
  MeasureDelays(*dsp, 1024, again, againRight);
  // The same sweep as a new device's: left from sin(0), right from sin(pi / 4).
  EXPECT_NEAR(again[300], left[300], 1e-3);
  EXPECT_NEAR(againRight[300], right[300], 1e-3);
  // A rate below the least one runs at the least one.
  SetAudio(flanger->Rate(), 0.0f);
  EXPECT_EQ(dsp->Rate(), TFlangerDevice::kMinimumRate);
}

TEST_F(FlangerDeviceTest, OldChunksOfBothLayoutsInBothByteOrders) {
  struct TChunkCase {
    const char* mName;
    TChunkLayout mLayout;
    // Bytes missing at the end of the chunk; 2 leaves half of the closing phase float.
    int mCut;
    bool mActive;
    float mRate;
    float mDelay;
    const char* mError;
  };
  // The older layout has no leading name and gives the delay as a sample count, just before the
  // phase. The float after Amount is compared with no parameter, but the reader must consume it
  // for the end position to match.
  const auto older = [](int32_t samples, float rate) {
    return TChunkLayout{TChunkField::Byte(0),         TChunkField::Float(-0.5f), TChunkField::Float(9.0f),
                        TChunkField::Float(rate),     TChunkField::Float(0.02f), TChunkField::Float(0.25f),
                        TChunkField::Int32(samples),  TChunkField::Float(1.25f)};
  };
  // The stored rate is scaled on reading: 0.00013576758 gives 1.5 Hz, a third of it 0.5, and twice
  // as much stays at the cap of 1.5. Sample counts are taken at 44.1 per millisecond, so 441 gives
  // 10 ms; 10000 would be 226.8 and ends at 100, and a negative count ends at 0. The newer layout
  // starts with a name and holds milliseconds.
  const TChunkCase cases[] = {
      {"older, 441 samples", older(441, 0.00013576758f), 0, false, 1.5f, 10.0f, ""},
      {"older, 10000 samples", older(10000, 2.0f * 0.00013576758f), 0, false, 1.5f, 100.0f, ""},
      {"older, a negative count", older(-20, 0.0f), 0, false, 0.0f, 0.0f, ""},
      {"newer",
       {TChunkField::Name("Flanger01"), TChunkField::Byte(0), TChunkField::Float(-0.5f), TChunkField::Float(9.0f),
        TChunkField::Float(0.00013576758f / 3.0f), TChunkField::Float(0.02f), TChunkField::Float(0.25f),
        TChunkField::Float(37.5f), TChunkField::Float(1.25f)},
       0,
       false,
       0.5f,
       37.5f,
       ""},
      {"older, cut in the phase", older(441, 0.00013576758f), 2, true, 1.0f, 1.0f, "Unexpected end of file!"},
  };
  for (const TChunkOrder order : kChunkOrders) {
    for (const TChunkCase& c : cases) {
      SCOPED_TRACE(std::string(c.mName) + ", " + ChunkOrderName(order));
      const TPtr<TFlangerDevice> flanger = NewFlanger();
      const TChunkReadResult result = ReadChunk(*flanger, c.mLayout, order, c.mCut);
      EXPECT_EQ(result.mError, c.mError);
      EXPECT_EQ(flanger->IsActive(), c.mActive);
      EXPECT_FLOAT_EQ(flanger->Rate().AudioValue().Value(), c.mRate);
      EXPECT_FLOAT_EQ(flanger->Delay().AudioValue().Value(), c.mDelay);
      if (result.mError.empty()) {
        EXPECT_EQ(result.mPosition, result.mSize);
        EXPECT_EQ(flanger->Amount().AudioValue().Value(), -0.5f);
        EXPECT_EQ(flanger->Amplitude().AudioValue().Value(), 0.02f);
        EXPECT_EQ(flanger->Feedback().AudioValue().Value(), 0.25f);
        EXPECT_EQ(flanger->Phase().AudioValue().Value(), 1.25f);
      } else {
        // The cut comes after Amount, yet Amount, the rate, the delay and the active state keep
        // their construction values. A chunk that ends early must not be applied in part.
        EXPECT_EQ(flanger->Amount().AudioValue().Value(), -1.0f);
      }
    }
  }
}

TEST_F(FlangerDeviceTest, TheFilterTypeRenamesOnlyTheFilterParametersAndFiresOnce) {
  const TPtr<TFlangerDevice> flanger = NewFlanger();
  EXPECT_EQ(flanger->FilterType().AudioValueString(), TString(u"LP Moog"));
  EXPECT_EQ(flanger->FilterFreq().DisplayName().Value(), TString(u"Cutoff"));
  std::vector<std::string> before;
  // Indices 0 to 6 come before the three filter parameters. Their names and values are recorded to
  // compare them after the type has changed.
  for (int i = 0; i < 7; ++i) {
    before.push_back(flanger->ParameterAt(i)->DisplayName().Value().ToStdString(TString::kEncodingUtf8) + "=" +
                     flanger->ParameterAt(i)->AudioValueString().ToStdString(TString::kEncodingUtf8));
  }
  TModelBangRecorder bang(flanger->FilterTypeChangedObservable());
  flanger->FilterType().mValue = 0.0f;
  // The renaming and the notification are due once pending messages have run, so the checks have
  // to follow the pump.
  PumpUntilIdle();
  EXPECT_EQ(bang.TakeCodes(), std::vector<int>{TObservable::kDidChange});
  EXPECT_EQ(flanger->FilterFreq().DisplayName().Value(), TString(u"Cutoff"));
  EXPECT_EQ(flanger->FilterResonance().DisplayName().Value(), TString(u"Resonance"));
  EXPECT_EQ(flanger->FilterType().AudioValueString(), TString(u"LP 2x2 Pole"));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(flanger->ParameterAt(i)->DisplayName().Value().ToStdString(TString::kEncodingUtf8) + "=" +
                  flanger->ParameterAt(i)->AudioValueString().ToStdString(TString::kEncodingUtf8),
              before[static_cast<std::size_t>(i)]);
  }
  flanger->FilterType().mValue = 9.0f;
  PumpUntilIdle();
  EXPECT_EQ(flanger->FilterFreq().DisplayName().Value(), TString(u"Frequency"));
  EXPECT_EQ(flanger->FilterResonance().DisplayName().Value(), TString(u"Bandwidth"));
}

TEST_F(FlangerDeviceTest, TheDocumentSavesItsNineParameters) {
  const TPtr<TFlangerDevice> flanger = NewFlanger();
  EXPECT_EQ(flanger->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "FlangerDevice");
  EXPECT_EQ(flanger->ParameterCount(), 10);
  EXPECT_EQ(flanger->Amount().AudioValueString(), TString(u"-100.000 %"));
  EXPECT_EQ(flanger->Rate().AudioValueString(), TString(u"1.0000 Hz"));
  EXPECT_EQ(flanger->Delay().AudioValueString(), TString(u"1.00 ms"));
  EXPECT_EQ(flanger->Phase().AudioValueString(), TString(u"45.000 \u00B0"));
  flanger->Delay().mValue = 12.5f;
  flanger->FilterType().mValue = 9.0f;
  const std::string path = WrittenXml(*flanger, "flanger.xml");
  // FeedBack and Dephase are the file's spellings for what Feedback() and Phase() return. They are
  // part of the format, so a changed name would no longer match existing documents.
  for (const char* element : {"Amount", "Rate", "Amplitude", "FeedBack", "Delay", "Dephase", "FilterType", "FilterFreq",
                              "FilterResonance"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + "/Value)"), "1") << element;
  }
  EXPECT_EQ(XmlValue(path, "string(/*/Delay/Value)"), "12.5");
  const TPtr<TFilterDevice> copy = RoundTrip(*flanger);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*flanger));
}

TEST_F(FlangerDeviceTest, ProcessingAllocatesNothingAndChainsRenderAlikeWithAnySlaveCount) {
  const TPtr<TFlangerDevice> flanger = NewFlanger();
  flanger->FilterType().mValue = 5.0f;
  flanger->FilterFreq().mValue = 90.0f;
  const TPtr<TFlangerDspDevice> dsp = CreateDspAs<TFlangerDspDevice>(*flanger);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);

  TKitChainSetup setup;
  setup.mTypeName = "FlangerDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    auto& configured = static_cast<TFlangerDevice&>(device);
    configured.Rate().mValue = 0.7f;
    configured.Delay().mValue = 3.0f;
    configured.FilterType().mValue = 9.0f;
    configured.FilterFreq().mValue = 80.0f;
  };
  // The raised feedback keeps the line sounding after the input has stopped, which the last check
  // relies on.
  setup.mEdits = {
      {2, [](TFilterDevice& device) { static_cast<TFlangerDevice&>(device).Feedback().mValue = 0.98f; }},
      {3, [](TFilterDevice& device) { static_cast<TFlangerDevice&>(device).Amount().mValue = 0.6f; }},
      {8, [](TFilterDevice& device) { static_cast<TFlangerDevice&>(device).Phase().mValue = 2.5f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Flanger");
  ASSERT_FALSE(rendered.empty());
  // The feedback tail goes on through the silent blocks.
  EXPECT_NE(RenderedSample(rendered, setup, 0, 0, 6 * setup.mFrames + 10), 0.0f);
}

}  // namespace
