// "Filter" and "Filter 2": their new documents, saved members, kind rules, per-kind names and
// converters, type changes while running, smoothing, old chunks (fixtures packed with Python's
// struct) and their runs through chains with any slave count.

#include "devices/filters/Filter1DspDevice.h"
#include "devices/filters/Filter2DspDevice.h"
#include "document/Observer.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter1Device.h"
#include "model/devices/filters/Filter2Device.h"
#include "model/devices/filters/LegacyFilterDeviceValues.h"
#include "tests/base/GoldenFiles.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counts code 3 of an observable.
class TBangCounter : public TObserver {
public:
  // The observer lives on the GUI role, so a test has to pump before it reads the count.
  TBangCounter() : TObserver(kThreadRoleGui) {}
  void OnBang(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};

class LegacyFilterDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TFilter1Device> NewFilter1() { return CreateAs<TFilter1Device>("Filter1Device"); }
  static TPtr<TFilter2Device> NewFilter2() { return CreateAs<TFilter2Device>("Filter2Device"); }

  // A fixture line of legacy-filter-chunks.txt: "<case> <native|reversed> <hex>".
  static std::vector<uint8_t> FixtureChunk(const std::string& name, TChunkOrder order) {
    // Built once, on the first call, and shared by all later ones. When golden files are being
    // updated, the script rewrites the text file inside this same first call, before it is read,
    // so the tests compare against the new fixtures.
    static const std::map<std::string, std::string> lines = [] {
      const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/devices/";
      if (IsUpdatingGoldenFiles()) {
        const std::string command = "/usr/bin/python3 " + directory + "legacy-filter-chunks.py > " +
                                    directory + "legacy-filter-chunks.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
      }
      std::map<std::string, std::string> read;
      std::ifstream in(directory + "legacy-filter-chunks.txt");
      std::string caseName, orderName, hex;
      // Reads three words at a time, split at white space, so a case name must not contain a
      // space. The key joins the first two, as in "filter2 native".
      while (in >> caseName >> orderName >> hex) {
        read[caseName + " " + orderName] = hex;
      }
      return read;
    }();
    const auto line = lines.find(name + " " + ChunkOrderName(order));
    EXPECT_NE(line, lines.end()) << name;
    std::vector<uint8_t> bytes;
    // An unknown name has already failed the expectation above. The guard keeps the end iterator
    // from being dereferenced, and the caller gets an empty chunk.
    if (line != lines.end()) {
      // Two hex digits make one byte, so "0d00" gives 13 and 0. The bound i + 1 drops a single
      // digit left over at the end.
      for (std::size_t i = 0; i + 1 < line->second.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(line->second.substr(i, 2), nullptr, 16)));
      }
    }
    return bytes;
  }

  // A noise-like block, equal on both channels unless told otherwise.
  static TKitStereo SignalBlock(int frames, bool sameChannels = true) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(1, 0, i);
      // The second argument picks the channel's sequence. Passing 0 for both sides makes them
      // equal, which the ramp test needs to compare left with right.
      block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(1, sameChannels ? 0 : 1, i);
    }
    return block;
  }
};

TEST_F(LegacyFilterDeviceTest, NewDevicesStartAsTheMoogLowPassOpenAndWithoutResonance) {
  const TPtr<TFilter1Device> filter1 = NewFilter1();
  const TPtr<TFilter2Device> filter2 = NewFilter2();
  ASSERT_TRUE(filter1);
  ASSERT_TRUE(filter2);
  EXPECT_EQ(filter1->DeviceName(), TString("Filter"));
  EXPECT_EQ(filter2->DeviceName(), TString("Filter 2"));
  struct TDefaults {
    const char* mName;
    TFilterDeviceParameter* mCutoff;
    TFilterDeviceParameter* mResonance;
    TFilterDeviceParameter* mInertia;
    TFilterDeviceParameter* mType;
  };
  const TDefaults devices[] = {
      {"Filter", &filter1->Cutoff(), &filter1->Resonance(), &filter1->Inertia(), &filter1->Type()},
      {"Filter 2", &filter2->Cutoff(), &filter2->Resonance(), &filter2->Inertia(), &filter2->Type()},
  };
  // Has to keep the order of the devices array, because the loop below uses one index for both.
  const TFilterDevice* documents[] = {filter1.Get(), filter2.Get()};
  for (const TDefaults& d : devices) {
    SCOPED_TRACE(d.mName);
    // Parameter indices: 0 IsActive, then in construction order.
    const TFilterDevice& document = *documents[&d - devices];
    EXPECT_EQ(document.ParameterAt(1), d.mCutoff);
    EXPECT_EQ(document.ParameterAt(2), d.mResonance);
    EXPECT_EQ(document.ParameterAt(3), d.mInertia);
    EXPECT_EQ(document.ParameterAt(4), d.mType);
    EXPECT_EQ(d.mCutoff->AudioValue().Value(), 127.0f);
    EXPECT_EQ(d.mResonance->AudioValue().Value(), 0.0f);
    // Compares the bits, so even a neighbouring float fails. The value is about 0.0039062, a
    // little under 2^-8.
    EXPECT_EQ(std::bit_cast<uint32_t>(d.mInertia->AudioValue().Value()), 0x3B7FFF29u);
    EXPECT_EQ(d.mType->AudioValue().Value(), 3.0f);
    EXPECT_EQ(d.mType->AudioValueString(), TString("LP Moog"));
  }
  EXPECT_EQ(filter1->Cutoff().AudioValueString(), TString("22.050 kHz"));
  EXPECT_EQ(filter1->Resonance().AudioValueString(), filter2->Resonance().AudioValueString());
  // Filter 2 takes the kind's names and converters.
  EXPECT_EQ(filter2->Cutoff().DisplayName().Value(), TString("Cutoff"));
  EXPECT_EQ(filter2->Resonance().DisplayName().Value(), TString("Resonance"));
  const TRange<float> range(0.0f, 127.0f);
  // Type 3 is kind 4, and converters are chosen by kind, hence the 4 in the expected text.
  EXPECT_EQ(filter2->Cutoff().ValueConverter()->ValueToString(64.0f, range),
            CreateValueConverter(4)->ValueToString(64.0f, range));
  EXPECT_EQ(filter2->Resonance().AudioValueString(), TString("0.000 %"));
  EXPECT_TRUE(filter2->mLimitMoogFilterOutput.Value());
  // Inertia is the share of the remaining way covered per step, so its largest value is the
  // fastest, and that end reads "Instant".
  EXPECT_EQ(filter2->Inertia().ValueConverter()->ValueToString(
                kLegacyFilterInertiaMaximum,
                TRange<float>(kLegacyFilterInertiaMinimum, kLegacyFilterInertiaMaximum)),
            TString("Instant"));

  const TPtr<TFilter1DspDevice> dsp1 = CreateDspAs<TFilter1DspDevice>(*filter1);
  const TPtr<TFilter2DspDevice> dsp2 = CreateDspAs<TFilter2DspDevice>(*filter2);
  // The type parameter counts from 0 and the banks count kinds from 1, so the default type 3
  // arrives as 4.
  EXPECT_EQ(dsp1->LeftBank().mType, 4);
  EXPECT_EQ(dsp1->RightBank().mType, 4);
  EXPECT_EQ(dsp2->LeftBank().FilterType(), 4);
  EXPECT_EQ(dsp2->RightBank().FilterType(), 4);
  EXPECT_TRUE(dsp2->LeftBank().LimitsLadder());
  // A new audio side starts at the document's value; it does not ramp up to 127 from zero.
  EXPECT_EQ(dsp1->CutoffRamp().mCurrent, 127.0f);
  EXPECT_EQ(dsp1->CutoffRamp().mCoefficient, kLegacyFilterInertiaDefault);
}

TEST_F(LegacyFilterDeviceTest, SavedMembersLeaveTheTypePageOut) {
  const TPtr<TFilter1Device> filter1 = NewFilter1();
  const TPtr<TFilter2Device> filter2 = NewFilter2();
  // Filter's page is set by hand, while Filter 2 works its page out from the type: 13 gives page 2
  // once the pending changes have been pumped. Both pages are then nonzero and would show up if
  // they were written.
  filter1->mTypePage.SetValue(2);
  filter2->Type().mValue = 13.0f;
  PumpUntilIdle();
  EXPECT_EQ(filter2->mTypePage.Value(), 2);
  const struct {
    TFilterDevice* mDevice;
    const char* mFile;
    std::vector<std::string> mMembers;
  } cases[] = {
      {filter1.Get(), "filter1.xml", {"IsActive", "Cutoff", "Resonance", "Innertia", "Type"}},
      {filter2.Get(),
       "filter2.xml",
       {"IsActive", "Cutoff", "Resonance", "Innertia", "Type", "LimitMoogFilterOutput"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mFile);
    const std::string path = WrittenXml(*c.mDevice, c.mFile);
    std::vector<std::string> members;
    // The device's own members among the frame's.
    for (const std::string& name : XmllintElementNames(path, "/*/*")) {
      // TypePage is let through on purpose: if it were saved, it would land in the list and break
      // the comparison. The comparison also fixes the order of the members and the spelling
      // "Innertia" used in the file.
      if (name == "IsActive" || name == "Cutoff" || name == "Resonance" || name == "Innertia" ||
          name == "Type" || name == "LimitMoogFilterOutput" || name == "TypePage") {
        members.push_back(name);
      }
    }
    EXPECT_EQ(members, c.mMembers);
    EXPECT_EQ(XmlValue(path, "count(//TypePage)"), "0");
    const TPtr<TFilterDevice> copy = RoundTrip(*c.mDevice);
    ASSERT_TRUE(copy);
    // Comparing the two saved texts covers each saved member at once, without naming them here.
    EXPECT_EQ(SavedXml(*copy), SavedXml(*c.mDevice));
  }
  EXPECT_EQ(XmlValue(WrittenXml(*filter2, "filter2-limit.xml"), "string(/*/LimitMoogFilterOutput)"), "true");
  // A loaded Filter 2 names its controls after the loaded kind.
  const TPtr<TFilterDevice> loaded2 = RoundTrip(*filter2);
  ASSERT_TRUE(loaded2);
  PumpUntilIdle();
  // Type 13 was loaded, so the name "Frequency" and page 2 are worked out anew after loading,
  // although neither the page nor the name comes from a TypePage element.
  EXPECT_EQ(static_cast<TFilter2Device&>(*loaded2).Cutoff().DisplayName().Value(), TString("Frequency"));
  EXPECT_EQ(static_cast<TFilter2Device&>(*loaded2).mTypePage.Value(), 2);
  // A loaded device shows the first page.
  const TPtr<TFilterDevice> loaded = RoundTrip(*filter1);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(static_cast<TFilter1Device&>(*loaded).mTypePage.Value(), 0);
}

TEST_F(LegacyFilterDeviceTest, TypeValuesGiveKindsByEachGenerationsRounding) {
  // The type is rounded, limited to 0 to 19 and raised by one: 2.6 becomes 3 and then kind 4, 1.49
  // becomes kind 2, and 25 stops at kind 20. The half 2.5 goes up to 3. Huge values must be
  // limited before they become an int, and NaN has to end at kind 1.
  const struct {
    float mType;
    int mFilter1Kind;
    int mFilter2Kind;
  } cases[] = {
      {0.0f, 1, 1},    {2.6f, 4, 4},   {-0.7f, 1, 1},         {25.0f, 20, 20}, {-0.5f, 1, 1},
      {2.5f, 4, 4},    {-1.5f, 1, 1},  {19.0f, 20, 20},       {1.49f, 2, 2},   {-2.5f, 1, 1},
      {1e30f, 20, 20}, {-1e30f, 1, 1}, {std::nanf(""), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mType);
    EXPECT_EQ(Filter1KindOfType(c.mType), c.mFilter1Kind);
    EXPECT_EQ(Filter2KindOfType(c.mType), c.mFilter2Kind);
  }
  // The audio sides follow.
  const TPtr<TFilter1Device> filter1 = NewFilter1();
  const TPtr<TFilter2Device> filter2 = NewFilter2();
  const TPtr<TFilter1DspDevice> dsp1 = CreateDspAs<TFilter1DspDevice>(*filter1);
  const TPtr<TFilter2DspDevice> dsp2 = CreateDspAs<TFilter2DspDevice>(*filter2);
  // The same audio devices take each type in turn, giving kinds 4, 1, 20 and 8. The banks follow
  // only after the pump, and left and right must agree.
  for (const float type : {2.6f, -0.7f, 25.0f, 7.0f}) {
    SCOPED_TRACE(type);
    filter1->Type().AudioValue().SetValue(type);
    filter2->Type().AudioValue().SetValue(type);
    PumpUntilIdle();
    EXPECT_EQ(dsp1->LeftBank().mType, Filter1KindOfType(type));
    EXPECT_EQ(dsp1->RightBank().mType, Filter1KindOfType(type));
    EXPECT_EQ(dsp2->LeftBank().FilterType(), Filter2KindOfType(type));
    EXPECT_EQ(dsp2->RightBank().FilterType(), Filter2KindOfType(type));
  }
}

TEST_F(LegacyFilterDeviceTest, Filter2NamesItsControlsAfterTheKind) {
  // The page is the type divided by 5, so 7 is on page 1 and 12 on page 2. The names do not follow
  // the pages: types 7 and 8 share page 1 but change from Cutoff to Frequency. Type 4 shows
  // "(void)" for its resonance.
  const struct {
    int mType;
    const char* mCutoffName;
    const char* mResonanceName;
    int mPage;
  } cases[] = {
      {0, "Cutoff", "Resonance", 0},    {1, "Cutoff", "Resonance", 0},    {2, "Cutoff", "Resonance", 0},
      {3, "Cutoff", "Resonance", 0},    {4, "Cutoff", "(void)", 0},       {5, "Cutoff", "Resonance", 1},
      {6, "Cutoff", "Resonance", 1},    {7, "Cutoff", "Resonance", 1},    {8, "Frequency", "Bandwidth", 1},
      {9, "Frequency", "Bandwidth", 1}, {10, "Frequency", "Q", 2},        {11, "Frequency", "Q", 2},
      {12, "Frequency", "Q", 2},        {13, "Frequency", "Q", 2},        {14, "Frequency", "Q", 2},
      {15, "Cutoff", "Distortion", 3},  {16, "Cutoff", "Distortion", 3},  {17, "Cutoff", "Distortion", 3},
      {18, "Cutoff", "Distortion", 3},  {19, "Frequency", "Finetune", 3},
  };
  const TPtr<TFilter2Device> filter2 = NewFilter2();
  const TPtr<TBangCounter> counter(new TBangCounter());
  filter2->mConvertersChanged.AddNotifier(counter.Get(), &TBangCounter::OnBang);
  // A reference, so it shows the live count; a copy would stay at its first value and the check
  // for one bang per change would fail.
  const int& bangs = counter->mCount;
  const TRange<float> range(0.0f, 127.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mType);
    const int before = bangs;
    filter2->Type().mValue = static_cast<float>(c.mType);
    PumpUntilIdle();
    EXPECT_EQ(filter2->Cutoff().DisplayName().Value(), TString(c.mCutoffName));
    EXPECT_EQ(filter2->Resonance().DisplayName().Value(), TString(c.mResonanceName));
    EXPECT_EQ(filter2->mTypePage.Value(), c.mPage);
    // The converter number is the kind, one above the type. Comparing texts at both ends and in
    // the middle tells converters apart without looking at their classes.
    const TPtr<TValueConverter<float>> expected = CreateValueConverter(c.mType + 1);
    for (const float value : {0.0f, 64.0f, 127.0f}) {
      EXPECT_EQ(filter2->Cutoff().ValueConverter()->ValueToString(value, range),
                expected->ValueToString(value, range));
    }
    // The resonance text stays a percentage for all types, whatever the control is called: 63.5 of
    // 127 is 50 %.
    EXPECT_EQ(filter2->Resonance().ValueConverter()->ValueToString(63.5f, range), TString("50.000 %"));
    // The first pass directly follows construction, so its count is left open. From type 1 on,
    // each change must notify exactly once, even between types that share names and page, such as
    // 5 and 6.
    if (c.mType != 0) {
      EXPECT_EQ(bangs, before + 1);
    }
  }
  // The saved element names never change.
  const std::string path = WrittenXml(*filter2, "filter2-renamed.xml");
  EXPECT_EQ(XmlValue(path, "count(/*/Cutoff)"), "1");
  EXPECT_EQ(XmlValue(path, "count(/*/Resonance)"), "1");
  // The counter is declared after the device, so its pointer is released first. It has to be off
  // the notifier list before that happens.
  filter2->mConvertersChanged.RemoveNotifier(counter.Get(), &TBangCounter::OnBang);
}

TEST_F(LegacyFilterDeviceTest, ATypeChangeWhileRunningKeepsOrClearsTheBanksState) {
  const TPtr<TFilter1Device> filter1 = NewFilter1();
  const TPtr<TFilter2Device> filter2 = NewFilter2();
  // The cutoff is settled before the audio sides are made, so they are created with 60 already in
  // the document.
  filter1->Cutoff().mValue = 60.0f;
  filter2->Cutoff().mValue = 60.0f;
  PumpUntilIdle();
  const TPtr<TFilter1DspDevice> dsp1 = CreateDspAs<TFilter1DspDevice>(*filter1);
  const TPtr<TFilter2DspDevice> dsp2 = CreateDspAs<TFilter2DspDevice>(*filter2);
  TKitStereo block = SignalBlock(256);
  Process(*dsp1, block);
  // Processing writes its output over the input, so the block is filled again; otherwise Filter 2
  // would be fed the output of Filter.
  block = SignalBlock(256);
  Process(*dsp2, block);
  const std::array<float, TFilterBank1::kStateSize> state1 = dsp1->LeftBank().mState;
  const std::array<float, TFilterBank2::kStateSize> state2 = dsp2->LeftBank().State();
  // If the state were all zero here, the later check that a new kind clears it would prove
  // nothing.
  ASSERT_NE(state2, (std::array<float, TFilterBank2::kStateSize>{}));

  // Filter goes from kind 4 to 8 and must carry its state over unchanged. Filter 2 differs: it
  // clears both banks when the kind really changes, which the next step tests.
  filter1->Type().mValue = 7.0f;
  filter2->Type().mValue = 3.0f;  // the same kind: nothing is cleared
  PumpUntilIdle();
  EXPECT_EQ(dsp1->LeftBank().mType, 8);
  EXPECT_EQ(dsp1->RightBank().mType, 8);
  EXPECT_EQ(dsp1->LeftBank().mState, state1);
  EXPECT_EQ(dsp2->LeftBank().State(), state2);

  filter2->Type().mValue = 7.0f;
  PumpUntilIdle();
  EXPECT_EQ(dsp2->LeftBank().FilterType(), 8);
  EXPECT_EQ(dsp2->LeftBank().State(), (std::array<float, TFilterBank2::kStateSize>{}));
  EXPECT_EQ(dsp2->RightBank().State(), (std::array<float, TFilterBank2::kStateSize>{}));

  // The limit switch reaches both ladders; a reset clears the state and keeps the rest.
  filter2->mLimitMoogFilterOutput = false;
  PumpUntilIdle();
  EXPECT_FALSE(dsp2->LeftBank().LimitsLadder());
  EXPECT_FALSE(dsp2->RightBank().LimitsLadder());
  // The type change left the state at zero, so another block is run to give Reset() something to
  // clear. Kind 8 and the switched-off limit must outlast the reset.
  block = SignalBlock(64);
  Process(*dsp2, block);
  dsp2->Reset();
  EXPECT_EQ(dsp2->LeftBank().State(), (std::array<float, TFilterBank2::kStateSize>{}));
  EXPECT_EQ(dsp2->LeftBank().FilterType(), 8);
  EXPECT_FALSE(dsp2->LeftBank().LimitsLadder());
}

TEST_F(LegacyFilterDeviceTest, TheRampsCoverTheirInertiaPerStepAndBothChannelsAlike) {
  const struct {
    int mRate;
    int mFrames;
    double mCovered;
  } cases[] = {
      // 1 − (1 − 2^-7)^128 and, at twice the rate, the same over twice the frames.
      {44100, 128, 0.6336},
      {88200, 256, 0.6336},
      {88200, 128, 0.3946},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mRate);
    SCOPED_TRACE(c.mFrames);
    // The factor is 1 at 44100 and 0.5 at 88200, which halves each step. It is set before the
    // devices are made. With half steps, 128 frames cover only about 0.394 of the way, and twice
    // the frames are needed to reach about 0.633.
    SetRampRateFactor(44100.0f / static_cast<float>(c.mRate));
    const TPtr<TFilter1Device> filter1 = NewFilter1();
    const TPtr<TFilter2Device> filter2 = NewFilter2();
    filter1->Inertia().mValue = kLegacyFilterInertiaMaximum;
    filter2->Inertia().mValue = kLegacyFilterInertiaMaximum;
    PumpUntilIdle();
    const TPtr<TFilter1DspDevice> dsp1 = CreateDspAs<TFilter1DspDevice>(*filter1);
    const TPtr<TFilter2DspDevice> dsp2 = CreateDspAs<TFilter2DspDevice>(*filter2);
    // Cutoff falls from 127 to 0 and resonance rises from 0 to 100. The covered share is therefore
    // (127 - current) / 127 for the one and current / 100 for the other.
    filter1->Cutoff().mValue = 0.0f;
    filter1->Resonance().mValue = 100.0f;
    filter2->Cutoff().mValue = 0.0f;
    filter2->Resonance().mValue = 100.0f;
    PumpUntilIdle();
    TLegacyFilterDspDevice<TFilterBank1>& first = *dsp1;
    TLegacyFilterDspDevice<TFilterBank2>& second = *dsp2;
    // One frame shows the size of a single step: 127 * 0.0078125 = 0.9921875 at 44100, and half of
    // that at 88200.
    TKitStereo one = SignalBlock(1);
    Process(first, one);
    EXPECT_FLOAT_EQ(127.0f - first.CutoffRamp().mCurrent, 127.0f * 0.0078125f * (44100.0f / c.mRate));
    // Filter has already run one frame, so it gets one less here. Filter 2 runs all its frames in
    // one block, and both must end at the same share.
    TKitStereo block1 = SignalBlock(c.mFrames - 1);
    TKitStereo block2 = SignalBlock(c.mFrames);
    Process(first, block1);
    Process(second, block2);
    EXPECT_NEAR((127.0 - first.CutoffRamp().mCurrent) / 127.0, c.mCovered, 0.001);
    EXPECT_NEAR((127.0 - second.CutoffRamp().mCurrent) / 127.0, c.mCovered, 0.001);
    EXPECT_NEAR(second.ResonanceRamp().mCurrent / 100.0, c.mCovered, 0.001);
    // Both sides had the same input, so equal output means they used the same ramp values frame by
    // frame. A ramp moved on separately for each channel would pull them apart.
    EXPECT_EQ(block1.mLeft, block1.mRight);
    EXPECT_EQ(block2.mLeft, block2.mRight);
  }
  // The factor is not tied to a device and the last case leaves it at 0.5, so it is put back for
  // the tests that follow.
  SetRampRateFactor(1.0f);
}

TEST_F(LegacyFilterDeviceTest, Filter2KeepsRunningForAFifthOfASecond) {
  const TPtr<TFilter2Device> filter2 = NewFilter2();
  const TPtr<TFilter2DspDevice> dsp = CreateDspAs<TFilter2DspDevice>(*filter2);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  EXPECT_EQ(dsp->TailLength(), TFilter2DspDevice::TailFrames(dsp->SampleRate()));
  // A fifth of the rate in frames: 48000 / 5 = 9600 and 44100 / 5 = 8820. The tail has to be
  // worked out again when the rate changes, since the device is not made anew.
  for (const auto& [rate, tail] : {std::pair{48000, 9600}, std::pair{44100, 8820}, std::pair{96000, 19200}}) {
    SCOPED_TRACE(rate);
    dsp->ChangeSampleRate(rate);
    EXPECT_EQ(dsp->TailLength(), tail);
  }
  const TPtr<TFilter1Device> filter1 = NewFilter1();
  EXPECT_EQ(CreateDspAs<TFilter1DspDevice>(*filter1)->SleepMode(), TDspDevice::kSleepAtOnce);
}

TEST_F(LegacyFilterDeviceTest, OldFilterChunksInBothByteOrders) {
  struct TFilter1Case {
    const char* mFixture;
    TChunkLayout mLayout;
    bool mActive;
    float mType;
    float mCutoff;
    float mResonance;
    float mInertia;
    int mPage;
  };
  // After the name come the active byte, type, resonance, cutoff and inertia, then two bytes with
  // no effect checked here. The cutoff of 200 lies beyond the range and loads as 127. No page is
  // stored, so type 13 has to give page 2.
  const auto named = [](const char* name, uint8_t active) {
    return TChunkLayout{TChunkField::Name(name),   TChunkField::Byte(active),  TChunkField::Int32(13),
                        TChunkField::Float(20.0f), TChunkField::Float(200.0f), TChunkField::Float(0.001f),
                        TChunkField::Byte(0),      TChunkField::Byte(0)};
  };
  // Here the resonance is an integer, 64, and the page is the last byte of the chunk. Code 0 loads
  // as type 0, while the other codes tried below all load as type 19.
  const auto unnamed = [](int32_t code, uint8_t page) {
    return TChunkLayout{TChunkField::Byte(1),      TChunkField::Int32(code),   TChunkField::Int32(64),
                        TChunkField::Float(90.0f), TChunkField::Float(0.002f), TChunkField::Byte(0),
                        TChunkField::Byte(0),      TChunkField::Byte(0),       TChunkField::Int32(0),
                        TChunkField::Int32(0),     TChunkField::Byte(page)};
  };
  std::vector<TFilter1Case> cases = {
      {"filter01", named("Filter01", 1), true, 13.0f, 127.0f, 20.0f, 0.001f, 2},
      {"filter00", named("Filter00", 0), false, 13.0f, 127.0f, 20.0f, 0.001f, 2},
      {"unnamed-code-0", unnamed(0, 1), true, 0.0f, 90.0f, 64.0f, 0.002f, 1},
  };
  // The order must match codeFixtures below, which is joined to these cases by position, starting
  // at index 3 after the three written out above.
  for (const int code : {1, 7, 8, 9, 10, 16, 21, 26, -1}) {
    cases.push_back({"", unnamed(code, 3), true, 19.0f, 90.0f, 64.0f, 0.002f, 3});
  }
  const char* codeFixtures[] = {"unnamed-code-1",  "unnamed-code-7",  "unnamed-code-8",
                                "unnamed-code-9",  "unnamed-code-10", "unnamed-code-16",
                                "unnamed-code-21", "unnamed-code-26", "unnamed-code--1"};
  for (int i = 0; i < 9; ++i) {
    cases[static_cast<std::size_t>(3 + i)].mFixture = codeFixtures[i];
  }
  for (const TChunkOrder order : kChunkOrders) {
    for (const TFilter1Case& c : cases) {
      SCOPED_TRACE(std::string(c.mFixture) + ", " + ChunkOrderName(order));
      const std::vector<uint8_t> bytes = FixtureChunk(c.mFixture, order);
      // The bytes packed by Python must equal those built from the layout. That also makes the
      // cuts below, which are made from the layout, cuts of the same chunk.
      EXPECT_EQ(bytes, ChunkBytes(c.mLayout, order));
      const TPtr<TFilter1Device> filter = NewFilter1();
      const TChunkReadResult result = ReadChunkBytes(*filter, bytes, order);
      EXPECT_EQ(result.mError, "");
      // The position must reach the end, so the trailing fields that set nothing are still
      // consumed.
      EXPECT_EQ(result.mPosition, result.mSize);
      EXPECT_EQ(filter->IsActive(), c.mActive);
      EXPECT_EQ(filter->Type().AudioValue().Value(), c.mType);
      EXPECT_EQ(filter->Cutoff().AudioValue().Value(), c.mCutoff);
      EXPECT_EQ(filter->Resonance().AudioValue().Value(), c.mResonance);
      EXPECT_EQ(filter->Inertia().AudioValue().Value(), c.mInertia);
      EXPECT_EQ(filter->mTypePage.Value(), c.mPage);
      // Reading sets the audio value at once; the parameter's own value follows only after the
      // pump.
      PumpUntilIdle();
      EXPECT_EQ(filter->Type().mValue.Value(), c.mType);
      // Cut anywhere, the name included: nothing changes.
      for (const int cut : {1, 5, 12, static_cast<int>(bytes.size()) - 1}) {
        SCOPED_TRACE(cut);
        const TPtr<TFilter1Device> fresh = NewFilter1();
        const TChunkReadResult cutShort = ReadChunk(*fresh, c.mLayout, order, cut);
        EXPECT_EQ(cutShort.mError, "Unexpected end of file!");
        EXPECT_TRUE(fresh->IsActive());
        EXPECT_EQ(fresh->Type().AudioValue().Value(), 3.0f);
        EXPECT_EQ(fresh->Cutoff().AudioValue().Value(), 127.0f);
        EXPECT_EQ(fresh->Resonance().AudioValue().Value(), 0.0f);
        EXPECT_EQ(fresh->Inertia().AudioValue().Value(), kLegacyFilterInertiaDefault);
        EXPECT_EQ(fresh->mTypePage.Value(), 0);
      }
    }
  }
}

TEST_F(LegacyFilterDeviceTest, OldFilter2ChunksAndTheirExtras) {
  // One byte and four fields of four bytes make 17. Resonance is stored before cutoff, the reverse
  // of the parameter order, so 33 belongs to the resonance and 50 to the cutoff.
  const TChunkLayout layout = {TChunkField::Byte(0), TChunkField::Int32(7), TChunkField::Float(33.0f),
                               TChunkField::Float(50.0f), TChunkField::Float(0.0078125f)};
  for (const TChunkOrder order : kChunkOrders) {
    SCOPED_TRACE(ChunkOrderName(order));
    const std::vector<uint8_t> bytes = FixtureChunk("filter2", order);
    EXPECT_EQ(bytes, ChunkBytes(layout, order));
    ASSERT_EQ(bytes.size(), 17u);
    const TPtr<TFilter2Device> filter = NewFilter2();
    const TChunkReadResult result = ReadChunkBytes(*filter, bytes, order);
    EXPECT_EQ(result.mError, "");
    EXPECT_EQ(result.mPosition, 17);
    EXPECT_FALSE(filter->IsActive());
    EXPECT_EQ(filter->Type().AudioValue().Value(), 7.0f);
    EXPECT_EQ(filter->Resonance().AudioValue().Value(), 33.0f);
    EXPECT_EQ(filter->Cutoff().AudioValue().Value(), 50.0f);
    EXPECT_EQ(filter->Inertia().AudioValue().Value(), 0.0078125f);
    // A new device starts with the limit on, yet reading this chunk turns it off. Only the extras
    // chunk can turn it on again.
    EXPECT_FALSE(filter->mLimitMoogFilterOutput.Value());
    PumpUntilIdle();
    EXPECT_EQ(filter->mTypePage.Value(), 1);
    EXPECT_EQ(filter->Cutoff().DisplayName().Value(), TString("Cutoff"));

    const struct {
      const char* mFixture;
      bool mLimit;
    } extras[] = {{"filter2-extras-on", true}, {"filter2-extras-off", false}};
    for (const auto& e : extras) {
      SCOPED_TRACE(e.mFixture);
      const std::vector<uint8_t> extrasBytes = FixtureChunk(e.mFixture, order);
      // Both extras go into the same filter, on first and then off, so each read has to replace
      // what the one before it left.
      const TChunkReadResult read = ReadChunkBytes(*filter, extrasBytes, order, kExtrasChunk);
      EXPECT_EQ(read.mError, "");
      EXPECT_EQ(read.mPosition, 23);
      EXPECT_EQ(filter->mLimitMoogFilterOutput.Value(), e.mLimit);
    }
    // No extras: the limit goes off and nothing is read.
    filter->mLimitMoogFilterOutput = true;
    const TChunkReadResult none =
        ReadChunk(*filter, {TChunkField::Byte(1), TChunkField::Byte(2)}, order, 0, kExtrasChunk);
    // A position of 0 means that the two bytes, which do not form the extras name, stay unread for
    // whoever reads next.
    EXPECT_EQ(none.mPosition, 0);
    EXPECT_FALSE(filter->mLimitMoogFilterOutput.Value());
    // The extras byte missing after its name.
    const TChunkReadResult cutExtras = ReadChunk(
        *filter, {TChunkField::Name("Filter2DeviceExtras00"), TChunkField::Byte(1)}, order, 1, kExtrasChunk);
    EXPECT_EQ(cutExtras.mError, "Unexpected end of file!");

    for (const int cut : {1, 4, 9, 16}) {
      SCOPED_TRACE(cut);
      const TPtr<TFilter2Device> fresh = NewFilter2();
      const TChunkReadResult cutShort = ReadChunk(*fresh, layout, order, cut);
      EXPECT_EQ(cutShort.mError, "Unexpected end of file!");
      EXPECT_TRUE(fresh->IsActive());
      EXPECT_EQ(fresh->Type().AudioValue().Value(), 3.0f);
      EXPECT_EQ(fresh->Cutoff().AudioValue().Value(), 127.0f);
      EXPECT_TRUE(fresh->mLimitMoogFilterOutput.Value());
    }
  }
  // Values beyond the ranges come in limited.
  const TPtr<TFilter2Device> odd = NewFilter2();
  // The fields are active, type, resonance, cutoff and inertia. Resonance -5 rises to 0 and
  // inertia 1 drops to the maximum. NaN fails ordinary range comparisons, so the cutoff needs care
  // of its own to end at 0.
  ReadChunk(*odd,
            {TChunkField::Byte(1), TChunkField::Int32(99), TChunkField::Float(-5.0f),
             TChunkField::Float(std::nanf("")), TChunkField::Float(1.0f)},
            kChunkNative);
  EXPECT_EQ(odd->Resonance().AudioValue().Value(), 0.0f);
  EXPECT_EQ(odd->Cutoff().AudioValue().Value(), 0.0f);
  EXPECT_EQ(odd->Inertia().AudioValue().Value(), kLegacyFilterInertiaMaximum);
}

TEST_F(LegacyFilterDeviceTest, ProcessingAllocatesNothingSettledOrRamping) {
  const TPtr<TFilter1Device> filter1 = NewFilter1();
  const TPtr<TFilter2Device> filter2 = NewFilter2();
  const TPtr<TFilter1DspDevice> dsp1 = CreateDspAs<TFilter1DspDevice>(*filter1);
  const TPtr<TFilter2DspDevice> dsp2 = CreateDspAs<TFilter2DspDevice>(*filter2);
  // Nothing has changed since the audio sides were made, so this measures the settled path. The
  // cutoff edit below then sends both filters down the ramping path.
  EXPECT_EQ(ProcessingAllocations(*dsp1, 256), 0);
  EXPECT_EQ(ProcessingAllocations(*dsp2, 256), 0);
  filter1->Cutoff().mValue = 10.0f;
  filter2->Cutoff().mValue = 10.0f;
  PumpUntilIdle();
  // Without a ramp under way the next measurement would only repeat the settled case, so the test
  // stops here if there is none.
  ASSERT_TRUE(dsp1->CutoffRamp().IsRamping());
  EXPECT_EQ(ProcessingAllocations(*dsp1, 256), 0);
  EXPECT_EQ(ProcessingAllocations(*dsp2, 256), 0);
  // The delay measured with an impulse has to agree with the latency the device reports.
  EXPECT_EQ(ImpulseDelay(*dsp1, false), dsp1->LatencyInSamples());
  EXPECT_EQ(dsp2->LatencyInSamples(), 0);
}

// A cutoff swept over the kit's noise through four kinds: Moog low-pass, Moog high-pass,
// EQ +6 dB and the low distortion.
TKitChainSetup SweptFilterSetup(const char* typeName) {
  TKitChainSetup setup;
  setup.mTypeName = typeName;
  setup.mSignal = kKitNoise;
  // Parameter indices: 1 Cutoff, 2 Resonance, 3 Inertia, 4 Type.
  setup.mConfigure = [](TFilterDevice& device) {
    // Parameters are reached by index because this setup serves both filters, which share these
    // positions. The maximum inertia makes the ramps as fast as they can be.
    device.ParameterAt(3)->mValue = kLegacyFilterInertiaMaximum;
    device.ParameterAt(1)->mValue = 30.0f;
    device.ParameterAt(2)->mValue = 40.0f;
  };
  const auto set = [](int index, float value) {
    // Index and value are captured by copy, since the edits run long after this call has returned.
    return [index, value](TFilterDevice& device) { device.ParameterAt(index)->mValue = value; };
  };
  // The type goes from the initial 3 to 7, 12 and 15, with one cutoff edit under each, so each of
  // the four kinds is also heard while its cutoff moves. The type changes exercise both ways of
  // treating old state: kept in Filter, cleared in Filter 2.
  setup.mEdits = {
      {1, set(1, 90.0f)}, {3, set(4, 7.0f)},  {4, set(1, 20.0f)},   {7, set(4, 12.0f)},
      {8, set(1, 70.0f)}, {9, set(4, 15.0f)}, {10, set(1, 110.0f)},
  };
  return setup;
}

TEST_F(LegacyFilterDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  // The two filters run the same sweep but have a golden file each, since their output is not
  // expected to match.
  for (const auto& [typeName, golden] :
       {std::pair{"Filter1Device", "Filter1"}, std::pair{"Filter2Device", "Filter2"}}) {
    SCOPED_TRACE(typeName);
    const std::vector<float> rendered = ExpectChainRunsAlike(SweptFilterSetup(typeName), golden);
    // An empty result would mean that nothing was rendered, so agreement between the runs would
    // say nothing.
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
