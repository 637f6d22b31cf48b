// The "Multitap Delay": its parameter table (indices, element names and automation slots are
// file format), the Q and cut-off displays, the audio paths of its taps, its bypass and its
// run through chains with any slave count.

#include "devices/delay_reverb/MultitapDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/delay_reverb/MultitapDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngine.h"
#include "tests/devices/EngineTimingHook.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string MultitapUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class MultitapDeviceTest : public NativeDeviceKitTest {
protected:
  // Only forwards to the base fixture; a device's settings belong in each test, since
  // NewMultitapDsp settles on what it finds.
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }
  static TPtr<TMultitapDevice> NewMultitap() { return CreateAs<TMultitapDevice>("MultitapDevice"); }
  // Settled: the registered values snap, and silent blocks let the filter values reach theirs.
  static TPtr<TMultitapDspDevice> NewMultitapDsp(TMultitapDevice& multitap) {
    TPtr<TMultitapDspDevice> dsp = CreateDspAs<TMultitapDspDevice>(multitap);
    // A failed creation is passed on as null, so that the caller's assertion reports it.
    if (dsp) {
      dsp->SnapRampables(TDspDevice::kSnapOnWakeUp);
      // At most 64 * 256 = 16384 frames of silence. Settings made on the device before this call
      // are in effect at the first impulse, while later ones may still glide.
      for (int i = 0; i < 64; ++i) {
        // Process writes its result into the block, so each pass starts from a new one.
        TKitStereo silence(BlockFrames(*dsp), 0.0f, 0.0f);
        Process(*dsp, silence);
      }
    }
    return dsp;
  }
  static int BlockFrames(const TDspDevice& dsp) { return std::min(dsp.MaxBlockSize(), 256); }
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    // The audio value may only be touched in the audio role, which this scope holds for the single
    // write. Tests use it to change a parameter after the dsp has settled, and read the outcome
    // back through AudioValue().
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // Blocks of silence with one impulse of full scale at frame 0 on the chosen sides; the output
  // of `count` frames.
  static TKitStereo RunImpulse(TMultitapDspDevice& dsp, bool left, bool right, int count) {
    TKitStereo all(count, 0.0f, 0.0f);
    const int frames = BlockFrames(dsp);
    for (int start = 0; start < count; start += frames) {
      // The last block is shorter when the count is no multiple of the block size: 696 frames run
      // as 256, 256 and 184.
      const int n = std::min(frames, count - start);
      TKitStereo block(n, 0.0f, 0.0f);
      // The impulse goes into the first block only, so an index in the result is the delay since
      // the impulse. With both sides false the call adds nothing and records what still rings in
      // the dsp.
      if (start == 0) {
        block.mLeft[0] = left ? 32767.0f : 0.0f;
        block.mRight[0] = right ? 32767.0f : 0.0f;
      }
      Process(dsp, block);
      std::copy(block.mLeft.begin(), block.mLeft.end(), all.mLeft.begin() + start);
      std::copy(block.mRight.begin(), block.mRight.end(), all.mRight.begin() + start);
    }
    return all;
  }
  // The largest magnitude of a side and where it is.
  static int PeakAt(const std::vector<float>& side) {
    int where = 0;
    for (int i = 0; i < static_cast<int>(side.size()); ++i) {
      // The strict comparison keeps the first of equal peaks. An empty side returns 0 without
      // being read.
      if (std::abs(side[static_cast<std::size_t>(i)]) > std::abs(side[static_cast<std::size_t>(where)])) {
        where = i;
      }
    }
    return where;
  }
};

TEST_F(MultitapDeviceTest, ParametersKeepTheirIndicesNamesElementsAndSlots) {
  const TPtr<TMultitapDevice> multitap = NewMultitap();
  ASSERT_TRUE(multitap);
  EXPECT_EQ(MultitapUtf8(TMultitapDevice::DeviceName()), "Multitap");
  EXPECT_EQ(MultitapUtf8(TMultitapDevice::DisplayName()), "Multitap Delay");
  // Three parameters of the device and 22 for each of the four taps: 3 + 4 * 22 = 91.
  ASSERT_EQ(multitap->ParameterCount(), 91);
  struct TKeyCase {
    const char* mSuffix;
    const char* mKey;
    float mMinimum;
    float mMaximum;
    float mDefault;  // NaN: the delay default; -2: 1 for tap 1, else 0
  };
  // NaN differs from itself, so the marker has to be found with std::isnan below. The other marker
  // is -2 because -1 is a real default, that of the sync commands.
  const float kDelay = std::nanf("");
  // Rows are looked up by TMultitapKey, so their order is the order of the keys and, with it, that
  // of the parameter indices.
  const TKeyCase keys[] = {
      {" Dly Left", "DelayLeft", 1.0f, 5000.0f, kDelay},
      {" Dly Right", "DelayRight", 1.0f, 5000.0f, kDelay},
      {" In. Amnt", "InputAmount", 0.0f, 1.0f, 1.0f},
      {" Amount", "Amount", 0.0f, 1.0f, -2.0f},
      {" L Feedback", "LFeedback", -1.0f, 1.0f, 0.5f},
      {" R Feedback", "RFeedback", -1.0f, 1.0f, 0.5f},
      {" Ping Pong", "InvertFeedback", 0.0f, 1.0f, 0.0f},
      {" Prev. In.", "PreviousTapInput", 0.0f, 1.0f, 0.0f},
      {" L Pan", "LeftTapPan", 0.0f, 1.0f, 0.0f},
      {" R Pan", "RightTapPan", 0.0f, 1.0f, 1.0f},
      {" Flt Mode", "FilterMode", 0.0f, 4.0f, 3.0f},
      {" Flt Type", "FilterType", 0.0f, 3.0f, 0.0f},
      {" Flt Freq.", "FilterFreq", 0.0f, 1.0f, 1.0f},
      {" Flt Q (N/A)", "FilterResonance", 0.0f, 14.0f, 0.0f},
      {" Flt Drv.", "FilterDrive", 0.0f, 1.0f, 0.0f},
      {" Line Sync", "LineSync", 0.0f, 1.0f, 0.0f},
      {" Sync L DelayTime", "LSetSyncedDelay", 0.0f, 255.0f, -1.0f},
      {" Sync R DelayTime", "RSetSyncedDelay", 0.0f, 255.0f, -1.0f},
      {" L Sync Time", "LSyncTime", 0.0f, 255.0f, 1.0f},
      {" R Sync Time", "RSyncTime", 0.0f, 255.0f, 3.0f},
      {" L Offset", "LSyncOffset", -1.0f, 1.0f, 0.0f},
      {" R Offset", "RSyncOffset", -1.0f, 1.0f, 0.0f},
  };
  const float line = TMultitapDevice::DefaultDelay();
  // Written before the test changes a value, so the element checks below see a default device.
  const std::string path = WrittenXml(*multitap, "multitap.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "MultitapDevice");
  EXPECT_EQ(MultitapUtf8(multitap->ParameterAt(1)->KeyName()), "No Panic");
  // Panic is a command that rests at -1, and a saved device holds no element for it.
  EXPECT_EQ(multitap->ParameterAt(1)->mValue.Value(), -1.0f);
  EXPECT_EQ(XmlValue(path, "count(/*/Panic)"), "0");
  EXPECT_EQ(MultitapUtf8(multitap->ParameterAt(2)->KeyName()), "Mute Dry");
  EXPECT_EQ(XmlValue(path, "count(/*/MuteDrySignal)"), "1");
  EXPECT_EQ(XmlValue(path, "count(/*/VisibleTap)"), "1");
  for (int index = 0; index <= 90; ++index) {
    // Slots end in the middle of the second tap: index 35 = 3 + 22 + 10 is "T2 Flt Mode", and from
    // "T2 Flt Type" on there is none.
    EXPECT_EQ(multitap->ParameterAt(index)->AutomationSlot(), index <= 35 ? index : -1) << index;
  }
  for (int tap = 0; tap < 4; ++tap) {
    for (int key = 0; key < kNumberOfMultitapKeys; ++key) {
      const TKeyCase& c = keys[key];
      const std::string name = "T" + std::to_string(tap + 1) + c.mSuffix;
      const std::string element = "Tap" + std::to_string(tap + 1) + c.mKey;
      SCOPED_TRACE(name);
      // For example, tap 2 with key 4 is index 3 + 44 + 4 = 51, "T3 L Feedback": taps count from 0
      // in code and from 1 in names.
      TFilterDeviceParameter* parameter = multitap->ParameterAt(3 + 22 * tap + key);
      ASSERT_EQ(parameter, &multitap->TapParameter(tap, static_cast<TMultitapKey>(key)));
      EXPECT_EQ(MultitapUtf8(parameter->DisplayName().Value()), name);
      EXPECT_EQ(parameter->ValueRange().Min(), c.mMinimum);
      EXPECT_EQ(parameter->ValueRange().Max(), c.mMaximum);
      const float expected = std::isnan(c.mDefault) ? line : (c.mDefault == -2.0f ? (tap == 0 ? 1.0f : 0.0f) : c.mDefault);
      EXPECT_EQ(parameter->mValue.Value(), expected);
      // The two commands act once and hold no setting, so they are not saved either.
      const bool command = key == kMultitapLSetSyncedDelay || key == kMultitapRSetSyncedDelay;
      EXPECT_EQ(XmlValue(path, "count(/*/" + element + ")"), command ? "0" : "1") << element;
    }
  }
  // Values other than the defaults, so that a copy which lost them would differ in its XML.
  multitap->TapParameter(2, kMultitapLFeedback).mValue = -0.25f;
  multitap->mVisibleTap = 2;
  const TPtr<TFilterDevice> copy = RoundTrip(*multitap);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*multitap));
  // A reset returns the visible tap to the first one but leaves the panel as the user has it.
  multitap->mVisiblePanel = true;
  multitap->ResetPropertiesToDefaults();
  EXPECT_EQ(multitap->mVisibleTap.Value(), 0);
  EXPECT_TRUE(multitap->mVisiblePanel.Value());
}

TEST_F(MultitapDeviceTest, QAndCutoffDisplaysFollowTheFilterType) {
  const TPtr<TMultitapDevice> multitap = NewMultitap();
  ASSERT_TRUE(multitap);
  // TakeCodes hands over what was recorded and starts anew, so each row below sees only its own
  // notifications.
  TModelBangRecorder namesChanged(multitap->mFilterNamesChanged);
  TFilterDeviceParameter& q = multitap->TapParameter(2, kMultitapFilterResonance);
  const TRange<float> range = q.ValueRange();
  struct TQCase {
    const char* mName;
    float mType;
    float mValue;
    const char* mShown;
    const char* mParameterName;
    bool mTypeChanges;
  };
  // Rows build on each other, starting from the default low-pass. The last keeps the notch of the
  // row before it, and so expects no notification. The band-pass scale runs backwards: 0 is shown
  // as 14.
  const TQCase cases[] = {
      {"band-pass at the bottom", 2.0f, 0.0f, "14.000", "T3 Flt Q", true},
      {"high-pass, any value", 1.0f, 9.0f, "0.707", "T3 Flt Q (N/A)", true},
      {"low-pass, any value", 0.0f, 3.0f, "0.707", "T3 Flt Q (N/A)", true},
      {"notch at the top", 3.0f, 14.0f, "14.000", "T3 Flt Q", true},
      {"notch at the bottom", 3.0f, 0.0f, "0.001", "T3 Flt Q", false},
  };
  for (const TQCase& c : cases) {
    SCOPED_TRACE(c.mName);
    multitap->TapParameter(2, kMultitapFilterType).mValue = c.mType;
    EXPECT_EQ(MultitapUtf8(q.DisplayName().Value()), c.mParameterName);
    EXPECT_EQ(MultitapUtf8(q.ValueConverter()->ValueToString(c.mValue, range)), c.mShown);
    // The second tap stays a low-pass throughout, so its name must not follow the third tap's
    // type.
    EXPECT_EQ(MultitapUtf8(multitap->TapParameter(1, kMultitapFilterResonance).DisplayName().Value()),
              "T2 Flt Q (N/A)");
    // Each change of a type renames the four Q parameters, then tells the view once.
    EXPECT_EQ(namesChanged.TakeCodes(), c.mTypeChanges ? std::vector<int>{TObservable::kDidChange} : std::vector<int>{});
  }
  // Back to band-pass before the converter is fetched, because what the converter does depends on
  // the type.
  multitap->TapParameter(2, kMultitapFilterType).mValue = 2.0f;
  const TValueConverter<float>& bandpass = *q.ValueConverter();
  float value = 5.0f;
  EXPECT_TRUE(bandpass.StringToValue(value, TString(u"20"), range));
  // 20 is limited to the top of 14, which lies at 0 on the reversed scale.
  EXPECT_EQ(value, 0.0f);
  EXPECT_TRUE(bandpass.StringToValue(value, TString(u"7"), range));
  // Checks the parsed value by mapping it to a resonance again, so the shape of the curve is not
  // repeated here.
  EXPECT_NEAR(MultitapFilterResonance(3, value), 7.0, 1e-4);
  // Text that is no number is refused and must leave the old value alone; 5 is put back first so
  // that a write would show.
  value = 5.0f;
  EXPECT_FALSE(bandpass.StringToValue(value, TString(u"x"), range));
  EXPECT_EQ(value, 5.0f);

  TFilterDeviceParameter& cutoff = multitap->TapParameter(0, kMultitapFilterFreq);
  EXPECT_EQ(MultitapUtf8(cutoff.ValueConverter()->ValueToString(1.0f, cutoff.ValueRange())), "22.05 kHz");
  // The scale is not linear: the middle of the range is 2 kHz and not half of 22.05 kHz.
  EXPECT_EQ(MultitapUtf8(cutoff.ValueConverter()->ValueToString(0.5f, cutoff.ValueRange())), "2.00 kHz");
}

TEST_F(MultitapDeviceTest, TheDefaultDeviceEchoesOnlyTapOneOnItsOwnSide) {
  // Without an engine there is no tempo to read, and the default delay falls back to 100 ms.
  const TScopedEngineHook noEngine(nullptr);
  const TPtr<TMultitapDevice> multitap = NewMultitap();
  ASSERT_TRUE(multitap);
  const TPtr<TMultitapDspDevice> dsp = NewMultitapDsp(*multitap);
  ASSERT_TRUE(dsp);
  const float ms = multitap->TapParameter(0, kMultitapDelayLeft).mValue.Value();
  EXPECT_FLOAT_EQ(ms, 100.0f) << "one line without an engine";
  EXPECT_FLOAT_EQ(multitap->TapParameter(3, kMultitapDelayRight).mValue.Value(), 100.0f);
  // 44.1f is slightly less than 44.1, so 100 ms come to 4409.9998 samples and truncate to 4409,
  // not 4410. Rounding here would look for the echo one frame late.
  const int delay = static_cast<int>(std::trunc(static_cast<double>(ms) * 44.1f));
  EXPECT_EQ(dsp->Tap(0).mLeftDelay.mTarget, static_cast<float>(delay));
  // Otherwise the dry impulse at frame 0 could be taken for the peak.
  SetAudio(multitap->MuteDrySignal(), 1.0f);
  // Long enough for the first echo at 4409 and too short for its repeat at 8818.
  const TKitStereo out = RunImpulse(*dsp, true, false, delay + 256);
  EXPECT_EQ(PeakAt(out.mLeft), delay);
  // A loose bound: the default filter mode is on and may spread the impulse, so full scale is not
  // expected.
  EXPECT_GT(out.mLeft[static_cast<std::size_t>(delay)], 10000.0f);
  EXPECT_LT(*std::max_element(out.mRight.begin(), out.mRight.end()), 1e-3f);
  EXPECT_GT(multitap->TapLevel(0), 0.0f);
  // The other taps start with an amount of 0, which keeps their meters at 0 too.
  for (int tap = 1; tap < 4; ++tap) {
    EXPECT_EQ(multitap->TapLevel(tap), 0.0f);
  }
}

// Taps with 1 ms lines (44 samples), filters off and the dry signal muted.
TEST_F(MultitapDeviceTest, TapPathsFollowTheirSettings) {
  struct TPathCase {
    const char* mName;
    std::function<void(TMultitapDevice&)> mConfigure;
    bool mImpulseRight;
    // (frame, left, right) expected within 0.5 % of full scale.
    std::vector<std::array<float, 3>> mExpected;
  };
  constexpr float kFull = 32767.0f;
  // Settings not named in a row keep their defaults, above all the feedbacks of 0.5: with ping
  // pong the left echo at 44 returns at half level on the right at 88, then at a quarter on the
  // left at 132. At 0.99 the sides stay as they are, so the parameter acts as a switch.
  const TPathCase cases[] = {
      {"feedback -1 inverts each repeat",
       [](TMultitapDevice& m) {
         m.TapParameter(0, kMultitapLFeedback).mValue = -1.0f;
       },
       false,
       {{44, kFull, 0}, {88, -kFull, 0}, {132, kFull, 0}}},
      {"ping pong at exactly 1 crosses the feedbacks",
       [](TMultitapDevice& m) { m.TapParameter(0, kMultitapInvertFeedback).mValue = 1.0f; },
       false,
       {{44, kFull, 0}, {88, 0, kFull / 2}, {132, kFull / 4, 0}}},
      {"ping pong below 1 keeps the sides",
       [](TMultitapDevice& m) { m.TapParameter(0, kMultitapInvertFeedback).mValue = 0.99f; },
       false,
       {{44, kFull, 0}, {88, kFull / 2, 0}, {132, kFull / 4, 0}}},
      {"tap 2 echoes only tap 1's panned output",
       [](TMultitapDevice& m) {
         m.TapParameter(0, kMultitapLFeedback).mValue = 0.0f;
         // The amount mutes tap 1 in the output, so frame 44 is silent, yet tap 2 must still
         // receive its full signal.
         m.TapParameter(0, kMultitapAmount).mValue = 0.0f;
         // Cuts tap 2 off from the device input, which would otherwise give an echo at frame 88.
         m.TapParameter(1, kMultitapInputAmount).mValue = 0.0f;
         m.TapParameter(1, kMultitapPreviousTapInput).mValue = 1.0f;
         m.TapParameter(1, kMultitapAmount).mValue = 1.0f;
         m.TapParameter(1, kMultitapLFeedback).mValue = 0.0f;
         // 2 ms are 88 samples, so the impulse arrives after both lines: 44 + 88 = 132.
         m.TapParameter(1, kMultitapDelayLeft).mValue = 2.0f;
       },
       false,
       {{44, 0, 0}, {88, 0, 0}, {132, kFull, 0}}},
      {"right impulse stays right",
       [](TMultitapDevice& m) { m.TapParameter(0, kMultitapRFeedback).mValue = 0.0f; },
       true,
       {{44, 0, kFull}, {88, 0, 0}}},
  };
  for (const TPathCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TMultitapDevice> multitap = NewMultitap();
    ASSERT_TRUE(multitap);
    for (int tap = 0; tap < 4; ++tap) {
      multitap->TapParameter(tap, kMultitapDelayLeft).mValue = 1.0f;
      multitap->TapParameter(tap, kMultitapDelayRight).mValue = 1.0f;
      multitap->TapParameter(tap, kMultitapFilterMode).mValue = 0.0f;
    }
    multitap->MuteDrySignal().mValue = 1.0f;
    // Runs after the common settings, so that a case can replace them, as tap 2's delay does, and
    // before the dsp is created and settled.
    c.mConfigure(*multitap);
    const TPtr<TMultitapDspDevice> dsp = NewMultitapDsp(*multitap);
    ASSERT_TRUE(dsp);
    const TKitStereo out = RunImpulse(*dsp, !c.mImpulseRight, c.mImpulseRight, 256);
    for (const std::array<float, 3>& e : c.mExpected) {
      const auto frame = static_cast<std::size_t>(e[0]);
      // 0.5 % of full scale is about 164.
      EXPECT_NEAR(out.mLeft[frame], e[1], 0.005f * kFull) << "left at " << e[0];
      EXPECT_NEAR(out.mRight[frame], e[2], 0.005f * kFull) << "right at " << e[0];
    }
    // No dry impulse gets through.
    EXPECT_EQ(out.mLeft[0], 0.0f);
  }
}

// Where the filter sits: a low-passed impulse through a 10 ms line with feedback 0.5. Where the
// filter is outside the loop every repeat is the first one at half the level; inside the loop
// each repeat is filtered once more; drive is applied once per pass of the place it sits in.
TEST_F(MultitapDeviceTest, TheFilterModesPlaceTheFilterAndDriveInTheSignalPath) {
  struct TModeCase {
    const char* mName;
    float mMode;
    float mDrive;
    bool mSecondIsHalfTheFirst;  // else: a further filtered (or driven) copy
  };
  // Drive bends the signal, so its effect depends on the level. Ahead of the line it shapes the
  // sound once and the repeats stay scaled copies; at the output it meets each repeat at another
  // level, and the second is no longer half the first. Undriven, only the modes that filter the
  // feedback break that relation.
  const TModeCase cases[] = {
      {"0 off", 0.0f, 0.0f, true},         {"1 input", 1.0f, 0.0f, true},
      {"1 input, driven", 1.0f, 1.0f, true}, {"2 feedback", 2.0f, 0.0f, false},
      {"3 input and feedback", 3.0f, 0.0f, false}, {"4 output", 4.0f, 0.0f, true},
      {"4 output, driven", 4.0f, 1.0f, false},
  };
  // 44.1f is just below 44.1, hence 440 and not 441.
  constexpr int kDelay = 440;  // trunc(10 * 44.1f)
  // Much shorter than the delay, so the windows, frames 436 to 555 and 876 to 995, do not overlap.
  constexpr int kWindow = 120;
  std::vector<float> firstEchoes[5];
  for (const TModeCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TMultitapDevice> multitap = NewMultitap();
    ASSERT_TRUE(multitap);
    multitap->MuteDrySignal().mValue = 1.0f;
    multitap->TapParameter(0, kMultitapDelayLeft).mValue = 10.0f;
    multitap->TapParameter(0, kMultitapLFeedback).mValue = 0.5f;
    multitap->TapParameter(0, kMultitapFilterMode).mValue = c.mMode;
    // A low cut-off makes a further pass through the filter clearly visible in the second echo.
    multitap->TapParameter(0, kMultitapFilterFreq).mValue = 0.45f;
    multitap->TapParameter(0, kMultitapFilterDrive).mValue = c.mDrive;
    const TPtr<TMultitapDspDevice> dsp = NewMultitapDsp(*multitap);
    ASSERT_TRUE(dsp);
    // Ends just before the third echo, which would start at frame 1320.
    const TKitStereo out = RunImpulse(*dsp, true, false, 3 * kDelay);
    const std::vector<float> first(out.mLeft.begin() + kDelay - 4, out.mLeft.begin() + kDelay - 4 + kWindow);
    const std::vector<float> second(out.mLeft.begin() + 2 * kDelay - 4, out.mLeft.begin() + 2 * kDelay - 4 + kWindow);
    const float peak = *std::max_element(first.begin(), first.end());
    // Both comparisons below scale with the peak; near silence would make them meaningless.
    ASSERT_GT(peak, 1000.0f);
    float largestMiss = 0.0f;
    for (int i = 0; i < kWindow; ++i) {
      largestMiss = std::max(largestMiss, std::abs(second[static_cast<std::size_t>(i)] -
                                                   0.5f * first[static_cast<std::size_t>(i)]));
    }
    // The bounds lie apart on purpose: at most 0.5 % of the peak counts as a copy, and at least 2
    // % as a changed echo. A miss in between fails either kind of row.
    if (c.mSecondIsHalfTheFirst) {
      EXPECT_LT(largestMiss, 0.005f * peak);
    } else {
      EXPECT_GT(largestMiss, 0.02f * peak);
    }
    // Keeps the undriven echo of each mode, one per index from 0 to 4, for the comparison between
    // modes after the loop.
    if (c.mDrive == 0.0f) {
      firstEchoes[static_cast<int>(c.mMode)] = first;
    }
  }
  // The first echo is the bare impulse without a filter and the same low-passed impulse for
  // every place of the filter.
  EXPECT_GT(*std::max_element(firstEchoes[0].begin(), firstEchoes[0].end()), 0.99f * 32767.0f);
  EXPECT_LT(*std::max_element(firstEchoes[1].begin(), firstEchoes[1].end()), 0.9f * 32767.0f);
  for (int mode = 2; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(firstEchoes[mode].size(), firstEchoes[1].size());
    for (std::size_t i = 0; i < firstEchoes[1].size(); ++i) {
      // One unit on a scale of 32767.
      EXPECT_NEAR(firstEchoes[mode][i], firstEchoes[1][i], 1.0f) << i;
    }
  }
}

// Synced taps follow tempo changes the engine announces through its ticks.
TEST_F(MultitapDeviceTest, ASyncedTapFollowsTheEnginesLineLengthOnTheNextTick) {
  TPlayerEngine& engine = MakeEngine();
  // Set before the dsp exists, so the tap's first sync already uses this line length.
  engine.TickTimeCounter().mSamplesPerLine = 5512.5;
  const TPtr<TMultitapDevice> multitap = NewMultitap();
  ASSERT_TRUE(multitap);
  const TPtr<TMultitapDspDevice> dsp = NewMultitapDsp(*multitap);
  ASSERT_TRUE(dsp);
  SetAudio(multitap->TapParameter(1, kMultitapLSyncTime), 2.0f);
  // Offsets add to the sync time in lines: the right side keeps its default of 3 and gets 3.5.
  SetAudio(multitap->TapParameter(1, kMultitapRSyncOffset), 0.5f);
  SetAudio(multitap->TapParameter(1, kMultitapLineSync), 1.0f);
  // Two lines of 5512.5 samples.
  EXPECT_EQ(dsp->Tap(1).mLeftDelay.mTarget, 11025.0f);
  // 3.5 * 5512.5 = 19293.75, which truncates to 19293.
  EXPECT_EQ(dsp->Tap(1).mRightDelay.mTarget, std::trunc(3.5f * 5512.5f));
  const float unsynced = dsp->Tap(0).mLeftDelay.mTarget;

  engine.TickTimeCounter().mSamplesPerLine = 3000.25;  // a faster tempo
  EXPECT_EQ(dsp->Tap(1).mLeftDelay.mTarget, 11025.0f) << "nothing changes before the tick";
  {
    // The tick runs in the audio role, as the parameter writes do.
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnTick();
  }
  // 2 * 3000.25 = 6000.5, truncated. The right side comes to 10500.875 and 10500.
  EXPECT_EQ(dsp->Tap(1).mLeftDelay.mTarget, 6000.0f);
  EXPECT_EQ(dsp->Tap(1).mRightDelay.mTarget, std::trunc(3.5 * 3000.25));
  EXPECT_EQ(dsp->Tap(0).mLeftDelay.mTarget, unsynced) << "taps in milliseconds keep their time";
  // The engine is one shared instance. Destroying it here keeps its line length from reaching the
  // next test.
  TPlayerEngine::DestroyInstance();
}

TEST_F(MultitapDeviceTest, SyncedLinesAndInertSettings) {
  const TPtr<TMultitapDevice> multitap = NewMultitap();
  ASSERT_TRUE(multitap);
  const TPtr<TMultitapDspDevice> dsp = NewMultitapDsp(*multitap);
  ASSERT_TRUE(dsp);
  // No lines at all on the left and the most possible on the right, to reach both limits: a delay
  // is at least 1 sample and at most 220500, which is 5 seconds at 44.1 kHz.
  SetAudio(multitap->TapParameter(0, kMultitapLSyncTime), 0.0f);
  SetAudio(multitap->TapParameter(0, kMultitapRSyncTime), 255.0f);
  SetAudio(multitap->TapParameter(0, kMultitapLineSync), 1.0f);
  EXPECT_EQ(dsp->Tap(0).mLeftDelay.mTarget, 1.0f);
  EXPECT_EQ(dsp->Tap(0).mRightDelay.mTarget, 220500.0f);
  // One sample more than the longest delay. The left line has this length although its own delay
  // is 1, and the tail is as long.
  EXPECT_EQ(dsp->Tap(0).mLeftLine.Length(), 220501);
  EXPECT_EQ(dsp->TailLength(), 220501);

  // A synced-delay command sets the milliseconds of its side once and rests again.
  SetAudio(multitap->TapParameter(0, kMultitapLineSync), 0.0f);
  SetAudio(multitap->TapSyncCommand(0, true), 4.0f);
  // The time is truncated to whole samples first and then turned into milliseconds, so the same
  // order of steps is needed here to match it exactly.
  const float ms = static_cast<float>(std::trunc(4.0 * dsp->Tap(0).mSamplesPerLine)) / 44.1f;
  EXPECT_EQ(multitap->TapParameter(0, kMultitapDelayLeft).AudioValue().Value(), std::clamp(ms, 1.0f, 5000.0f));
  // The resting value lies outside the range of 0 to 255, so sending the same number again is
  // still a change.
  EXPECT_EQ(multitap->TapSyncCommand(0, true).AudioValue().Value(), -1.0f);
  SetAudio(multitap->TapSyncCommand(0, false), 255.0f);
  // 255 lines exceed the longest delay and are limited to 5000 ms.
  EXPECT_EQ(multitap->TapParameter(0, kMultitapDelayRight).AudioValue().Value(), 5000.0f);
  // 5000 ms at 44.1 samples per ms (in float) stays just below the line's length.
  EXPECT_EQ(dsp->Tap(0).mRightDelay.mTarget, static_cast<float>(std::trunc(5000.0 * static_cast<double>(44.1f))));

  // Filter mode 0 leaves the drive without effect.
  std::vector<float> outputs[2];
  for (int drive = 0; drive < 2; ++drive) {
    // A new device and dsp for each run, so no echo of the first reaches the second.
    const TPtr<TMultitapDevice> m = NewMultitap();
    m->TapParameter(0, kMultitapDelayLeft).mValue = 1.0f;
    m->TapParameter(0, kMultitapFilterMode).mValue = 0.0f;
    m->TapParameter(0, kMultitapFilterDrive).mValue = drive ? 1.0f : 0.0f;
    const TPtr<TMultitapDspDevice> d = NewMultitapDsp(*m);
    outputs[drive] = RunImpulse(*d, true, true, 200).mLeft;
  }
  EXPECT_EQ(outputs[0], outputs[1]);

  // With the dry signal muted and every amount at 0 nothing comes out.
  const TPtr<TMultitapDevice> silent = NewMultitap();
  silent->MuteDrySignal().mValue = 1.0f;
  // Only the first tap needs this; the amounts of the others are 0 by default.
  silent->TapParameter(0, kMultitapAmount).mValue = 0.0f;
  const TPtr<TMultitapDspDevice> silentDsp = NewMultitapDsp(*silent);
  TKitStereo noise = FixtureBlock(BlockFrames(*silentDsp));
  Process(*silentDsp, noise);
  // Noise went in, so a zero in each frame means that nothing got through, neither dry nor
  // delayed.
  EXPECT_EQ(std::count(noise.mLeft.begin(), noise.mLeft.end(), 0.0f), noise.Frames());
  EXPECT_EQ(std::count(noise.mRight.begin(), noise.mRight.end(), 0.0f), noise.Frames());
}

TEST_F(MultitapDeviceTest, PanicClearsTheTapsAtItsSixteenFramePositionAndKeepsTheSettings) {
  struct TPanicCase {
    const char* mName;
    int mFrameOffset;
    int mScheduledAt;  // 0: at once
  };
  // The position is rounded down to a multiple of 16: 9 becomes 0 and is carried out at once, 40
  // becomes 32 and is scheduled.
  const TPanicCase cases[] = {{"inside the first 16 frames", 9, 0}, {"at frame 40", 40, 32}};
  for (const TPanicCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TMultitapDevice> multitap = NewMultitap();
    ASSERT_TRUE(multitap);
    multitap->TapParameter(0, kMultitapDelayLeft).mValue = 1.0f;
    multitap->TapParameter(0, kMultitapDelayRight).mValue = 1.0f;
    multitap->TapParameter(0, kMultitapFilterMode).mValue = 0.0f;
    // At full feedback the echo never fades on its own, so silence later on can only come from the
    // panic.
    multitap->TapParameter(0, kMultitapLFeedback).mValue = 1.0f;
    multitap->TapParameter(0, kMultitapRFeedback).mValue = 1.0f;
    multitap->MuteDrySignal().mValue = 1.0f;
    const TPtr<TMultitapDspDevice> dsp = NewMultitapDsp(*multitap);
    ASSERT_TRUE(dsp);
    const TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
    // The chain is declared after the dsp and goes away before it, so the dsp is detached from it
    // at the end of each case.
    dsp->SetParentChain(chain.Get());
    // Leaves the impulse circling, with echoes at frames 44 and 88.
    RunImpulse(*dsp, true, true, 100);
    const int writePosition = dsp->Tap(0).mLeftLine.WritePosition();
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // The frame of the change inside the block, as the chain's delay compensation gives it.
      dsp->SetLatencyOffset(c.mFrameOffset);
      // The number written makes no difference to a command; it clears the taps and falls back to
      // -1.
      multitap->Panic().AudioValue().SetValue(7.0f);
      // Only the write above belongs to the chosen frame; the offset must not stay for what
      // follows.
      dsp->SetLatencyOffset(0);
      EXPECT_EQ(multitap->Panic().AudioValue().Value(), -1.0f);
      if (c.mScheduledAt > 0) {
        EXPECT_EQ(dsp->CommandScheduler().Distance(), c.mScheduledAt);
        // Not yet cleared: the echo still rings.
        TKitStereo ringing = RunImpulse(*dsp, false, false, 44);
        EXPECT_GT(*std::max_element(ringing.mLeft.begin(), ringing.mLeft.end()), 1000.0f);
        // RunImpulse has not carried out the command, so the scheduler is moved by hand, one frame
        // past the scheduled position.
        dsp->CommandScheduler().RunUntil(dsp->CommandScheduler().Now() + c.mScheduledAt + 1);
      }
      EXPECT_FALSE(dsp->HasPendingCommands());
    }
    // Clearing wipes the contents but does not move the write position; only the 44 ringing frames
    // have moved it. The mask wraps it round and needs a capacity that is a power of two.
    EXPECT_EQ(dsp->Tap(0).mLeftLine.WritePosition(),
              c.mScheduledAt > 0 ? (writePosition + 44) & (dsp->Tap(0).mLeftLine.Capacity() - 1) : writePosition);
    // The target feedback is still 1: a panic clears sound, not settings.
    EXPECT_EQ(dsp->Tap(0).mLeftFeedback.mTarget, 1.0f);
    // More than four turns of the line, so a leftover sample anywhere in it would show.
    const TKitStereo after = RunImpulse(*dsp, false, false, 200);
    EXPECT_EQ(std::count(after.mLeft.begin(), after.mLeft.end(), 0.0f), 200);
    EXPECT_EQ(std::count(after.mRight.begin(), after.mRight.end(), 0.0f), 200);
    dsp->SetParentChain(nullptr);
  }
}

// A panic at frame 40 of a block the chain processes: the block is cut at frame 32, everything
// before it still rings, everything from it on is silent.
TEST_F(MultitapDeviceTest, APanicAtFrameFortyClearsTheBlockFromFrameThirtyTwoOn) {
  const TPtr<TMultitapDevice> multitap = NewMultitap();
  ASSERT_TRUE(multitap);
  multitap->TapParameter(0, kMultitapDelayLeft).mValue = 1.0f;
  multitap->TapParameter(0, kMultitapDelayRight).mValue = 1.0f;
  multitap->TapParameter(0, kMultitapFilterMode).mValue = 0.0f;
  multitap->TapParameter(0, kMultitapLFeedback).mValue = 1.0f;
  multitap->TapParameter(0, kMultitapRFeedback).mValue = 1.0f;
  multitap->MuteDrySignal().mValue = 1.0f;
  const TPtr<TMultitapDspDevice> dsp = NewMultitapDsp(*multitap);
  ASSERT_TRUE(dsp);
  const TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
  dsp->SetParentChain(chain.Get());
  dsp->WakeUp();
  // Noise fills the 44-sample lines, which then recirculate at full feedback.
  TKitStereo noise = FixtureBlock(64);
  Process(*dsp, noise);
  TKitStereo block(64, 0.0f, 0.0f);
  {
    // ProcessBlock is called directly here, so this scope sets the audio role and the
    // flush-to-zero mode itself. The panic is written first and is still pending when the block
    // begins.
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedFlushToZero flushToZero;
    dsp->SetLatencyOffset(40);
    multitap->Panic().AudioValue().SetValue(1.0f);
    dsp->SetLatencyOffset(0);
    dsp->ProcessBlock(true, block.mLeft.data(), block.mRight.data(), block.Frames());
  }
  for (int frame = 0; frame < 64; ++frame) {
    SCOPED_TRACE(frame);
    const auto i = static_cast<std::size_t>(frame);
    // Frame 40 rounds down to 32, so the cut comes 8 frames before the requested position.
    if (frame < 32) {
      EXPECT_TRUE(block.mLeft[i] != 0.0f && block.mRight[i] != 0.0f);
    } else {
      EXPECT_EQ(block.mLeft[i], 0.0f);
      EXPECT_EQ(block.mRight[i], 0.0f);
    }
  }
  // The block itself carried out the command; no scheduler call was needed.
  EXPECT_FALSE(dsp->HasPendingCommands());
  dsp->SetParentChain(nullptr);
}

TEST_F(MultitapDeviceTest, BypassOnlyDecaysTheMetersAndProcessingAllocatesNothing) {
  const TPtr<TMultitapDevice> multitap = NewMultitap();
  ASSERT_TRUE(multitap);
  multitap->TapParameter(0, kMultitapDelayLeft).mValue = 1.0f;
  const TPtr<TMultitapDspDevice> dsp = NewMultitapDsp(*multitap);
  ASSERT_TRUE(dsp);
  RunImpulse(*dsp, true, true, 128);
  const float level = multitap->TapLevel(0);
  EXPECT_GT(level, 0.0f);
  // Constant samples that differ per side, so that a change, a mix or a swap by the bypass would
  // show.
  TKitStereo block(128, 5.0f, -5.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ProcessBypassed(block.mLeft.data(), block.mRight.data(), block.Frames());
  }
  // The bypass lets the meter fall, though the samples are passed on as they were.
  EXPECT_LT(multitap->TapLevel(0), level);
  EXPECT_EQ(std::count(block.mLeft.begin(), block.mLeft.end(), 5.0f), block.Frames());
  EXPECT_EQ(std::count(block.mRight.begin(), block.mRight.end(), -5.0f), block.Frames());

  SetAudio(multitap->TapParameter(1, kMultitapFilterFreq), 0.3f);  // a ramping filter redesigns each frame
  // Lets the second tap be heard, so the count below covers a tap in use as well as its gliding
  // filter.
  SetAudio(multitap->TapParameter(1, kMultitapAmount), 1.0f);
  EXPECT_EQ(ProcessingAllocations(*dsp, BlockFrames(*dsp)), 0);
  // Gives the dsp a parent chain before the panic, as in the panic tests above.
  const TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
  dsp->SetParentChain(chain.Get());
  // The command is written in the audio role and is held to the same rule as processing: no
  // allocation.
  EXPECT_EQ(AudioRoleAllocations([&] { multitap->Panic().AudioValue().SetValue(1.0f); }), 0);
  EXPECT_EQ(multitap->Panic().AudioValue().Value(), -1.0f);
  dsp->SetParentChain(nullptr);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
}

TEST_F(MultitapDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "MultitapDevice";
  setup.mSignal = kKitNoise;
  setup.mConfigure = [](TFilterDevice& device) {
    // The cast relies on mTypeName above, which names the device the setup creates.
    auto& m = static_cast<TMultitapDevice&>(device);
    // Different times on the two sides, so that swapped channels would be heard.
    m.TapParameter(0, kMultitapDelayLeft).mValue = 3.0f;
    m.TapParameter(0, kMultitapDelayRight).mValue = 5.0f;
    m.TapParameter(1, kMultitapAmount).mValue = 0.5f;
    // Feeds the second tap partly from the first, which makes its sound depend on the tap before
    // it.
    m.TapParameter(1, kMultitapPreviousTapInput).mValue = 0.5f;
    m.TapParameter(1, kMultitapDelayLeft).mValue = 2.0f;
    m.TapParameter(1, kMultitapFilterType).mValue = 2.0f;
    m.TapParameter(1, kMultitapFilterDrive).mValue = 0.4f;
  };
  setup.mEdits = {
      {3, [](TFilterDevice& device) {
         static_cast<TMultitapDevice&>(device).TapParameter(0, kMultitapFilterFreq).mValue = 0.4f;
       }},
      {8, [](TFilterDevice& device) { static_cast<TMultitapDevice&>(device).MuteDrySignal().mValue = 1.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Multitap");
  // Guards against a comparison of empty renderings, which would agree without proving anything.
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
