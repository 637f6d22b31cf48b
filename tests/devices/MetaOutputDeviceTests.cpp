// The "*Vivuz", the "*XY Pad" and the "*Meta Mixer": their parameter and element tables,
// their curves, and when and what they send through their links.

#include "devices/meta/MetaMixerDspDevice.h"
#include "devices/meta/MetaOutputSending.h"
#include "devices/meta/MetaSignalScaling.h"
#include "devices/meta/VivuzDspDevice.h"
#include "devices/meta/XYPadDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/MetaMixerDevice.h"
#include "model/devices/meta/VivuzDevice.h"
#include "model/devices/meta/XYPadDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/player/MetaDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks three devices that turn input values into changes of other devices' parameters. The first
// group works on the documents alone: parameter tables, order of the saved elements, round trips,
// presets and resets. The second group calls the curve functions directly. The last group puts the
// audio devices into real chains, aims their links at spy devices, marks the spies with a known
// value and looks at which marks are gone. An input change is sent at once while a link change
// waits for the next tick, so those tests tick once after their set-up and mark the spies before
// the step they examine.
std::string MetaOutputUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class MetaOutputDeviceTest : public NativeDeviceKitTest {
protected:
  // One expected parameter. The default of a link index is -1, which lies below its range of 0 to
  // 255 and means that no destination is chosen. A slot of -1 means that the parameter has no
  // automation slot.
  struct TParameterRow {
    int mIndex;
    const char* mName;
    float mDefault;
    int mSlot;
  };
  // Link indices run 0 .. 255, every other parameter 0 .. 1.
  static float ExpectedMaximum(const char* name) {
    // The maximum follows from a word in the name: "Out1 Track" gives 255, "Out1 Min" gives 1. A
    // new index parameter whose name has none of these words would be expected to end at 1.
    const std::string text(name);
    const bool index = text.find("Track") != std::string::npos || text.find("Effect") != std::string::npos ||
                       text.find("Parameter") != std::string::npos;
    return index ? 255.0f : 1.0f;
  }
  static void ExpectParameters(TFilterDevice& device, int count, const std::vector<TParameterRow>& rows) {
    // The rows are only samples of the table, so the total is checked as well. A wrong total
    // leaves this helper at once, before ParameterAt is asked for an index that may not exist.
    ASSERT_EQ(device.ParameterCount(), count);
    for (const TParameterRow& row : rows) {
      SCOPED_TRACE(row.mName);
      TFilterDeviceParameter& parameter = *device.ParameterAt(row.mIndex);
      EXPECT_EQ(MetaOutputUtf8(parameter.DisplayName().Value()), row.mName);
      EXPECT_EQ(parameter.DefaultValue(), row.mDefault);
      EXPECT_EQ(parameter.AutomationSlot(), row.mSlot);
      EXPECT_EQ(parameter.ValueRange().Min(), 0.0f);
      EXPECT_EQ(parameter.ValueRange().Max(), ExpectedMaximum(row.mName));
    }
    // This runs over all the parameters, also those without a row, except the one at index 0.
    for (int index = 1; index < count; ++index) {
      EXPECT_EQ(device.ParameterAt(index)->AppliedImmediately(), 1) << index;
    }
  }
  // The names of the elements after "IsActive", in order.
  std::vector<std::string> ElementsAfterActive(TFilterDevice& device, const std::string& file, int count) {
    const std::string path = WrittenXml(device, file);
    std::vector<std::string> names;
    // XPath counts positions from 1, so the loop does too.
    for (int index = 1; index <= count; ++index) {
      names.push_back(XmlValue(path, "name(/*/IsActive/following-sibling::*[" + std::to_string(index) + "])"));
    }
    return names;
  }
  // Round trip, then a preset without destinations but with ranges and curves.
  void ExpectRoundTripAndPreset(TFilterDevice& device, const std::string& file, const char* dropped,
                                const char* kept) {
    const TPtr<TFilterDevice> copy = RoundTrip(device);
    ASSERT_TRUE(copy);
    EXPECT_EQ(SavedXml(*copy), SavedXml(device));
    // Stripping works on the copy, after the comparison. The caller's device keeps its
    // destinations and can still be tested afterwards.
    copy->StripForPresetData(TFilterDevice::kStripForPresetFile);
    const std::string preset = WrittenXml(*copy, file);
    EXPECT_EQ(XmlValue(preset, std::string("count(/*/") + dropped + ")"), "0");
    EXPECT_EQ(XmlValue(preset, std::string("count(/*/") + kept + ")"), "1");
  }
};

TEST_F(MetaOutputDeviceTest, VivuzTables) {
  const TPtr<TFilterDevice> device = CreateByTypeName("VivuzDevice");
  ASSERT_TRUE(device);
  auto& vivuz = static_cast<TVivuzDevice&>(*device);
  EXPECT_EQ(MetaOutputUtf8(vivuz.DisplayName()), "*Vivuz");
  EXPECT_EQ(MetaOutputUtf8(vivuz.ShortName()), "*Vivuz");
  // Link(2) is the third output, since links count from 0. Its destination must leave the short
  // name as it was, and it also gives the preset check further down a set destination to drop.
  vivuz.Link(2).Effect().mValue = 1.0f;
  vivuz.UpdateDisplayName();
  EXPECT_EQ(MetaOutputUtf8(vivuz.ShortName()), "*Vivuz");
  // The total is index 0, the input and nine outputs of five parameters: 2 + 9 x 5 = 47. Slots
  // equal the index up to 35 and end there, in the middle of output 7, so its Min has a slot and
  // its Max has none.
  ExpectParameters(vivuz, 47,
                   {{1, "Input", 0.5f, 1},
                    {2, "Out1 Track", -1.0f, 2},
                    {3, "Out1 Effect", -1.0f, 3},
                    {4, "Out1 Parameter", -1.0f, 4},
                    {5, "Out1 Min", 0.0f, 5},
                    {6, "Out1 Max", 1.0f, 6},
                    {7, "Out2 Track", -1.0f, 7},
                    {35, "Out7 Min", 0.0f, 35},
                    {36, "Out7 Max", 1.0f, -1},
                    {46, "Out9 Max", 1.0f, -1}});
  EXPECT_EQ(vivuz.Input().Polarity(), TFilterDeviceParameter::kUnipolar);
  // The 14 elements are two of the device itself and six for each of the first two outputs.
  // Scaling is saved with each output although it is not among the parameters.
  const std::vector<std::string> elements = ElementsAfterActive(vivuz, "vivuz.xml", 14);
  EXPECT_EQ(elements, (std::vector<std::string>{"InputValue", "VisiblePages", "Out1DestTrack", "Out1DestEffect",
                                                "Out1DestParameter", "Out1Min", "Out1Max", "Out1Scaling",
                                                "Out2DestTrack", "Out2DestEffect", "Out2DestParameter", "Out2Min",
                                                "Out2Max", "Out2Scaling"}));
  const std::string path = WrittenXml(vivuz, "vivuz.xml");
  EXPECT_EQ(XmlValue(path, "name(/*/*[last()])"), "Out9Scaling");
  EXPECT_EQ(XmlValue(path, "string(/*/VisiblePages)"), "1");

  // These values differ from the defaults, so a member that is lost in saving or loading changes
  // the XML of the copy.
  vivuz.mVisiblePages.SetValue(2);
  vivuz.Link(8).mScaling.SetEnumValue(TAudioTypes::kSignalScalingExpSlow);
  vivuz.Link(2).Max().mValue = 0.25f;
  vivuz.Input().mValue = 0.75f;
  ExpectRoundTripAndPreset(vivuz, "vivuzPreset.xml", "Out3DestEffect", "Out3Max");
  vivuz.ResetPropertiesToDefaults();
  // The reset takes the scalings of this device back to linear; the XY pad keeps its own.
  EXPECT_EQ(vivuz.Link(8).mScaling.Value(), TAudioTypes::kSignalScalingLinear);
}

TEST_F(MetaOutputDeviceTest, XYPadTables) {
  const TPtr<TFilterDevice> device = CreateByTypeName("XYPadDevice");
  ASSERT_TRUE(device);
  auto& pad = static_cast<TXYPadDevice&>(*device);
  EXPECT_EQ(MetaOutputUtf8(pad.DisplayName()), "*XY Pad");
  pad.Link(0).Effect().mValue = 1.0f;
  pad.UpdateDisplayName();
  EXPECT_EQ(MetaOutputUtf8(pad.ShortName()), "*XY");
  // The total is index 0, two axes and two outputs of five parameters: 3 + 2 x 5 = 13. Here the
  // sampled slots all equal their index.
  ExpectParameters(pad, 13,
                   {{1, "X-Axis", 0.5f, 1},
                    {2, "Y-Axis", 0.5f, 2},
                    {3, "Out1 Track", -1.0f, 3},
                    {7, "Out1 Max", 1.0f, 7},
                    {8, "Out2 Track", -1.0f, 8},
                    {12, "Out2 Max", 1.0f, 12}});
  EXPECT_EQ(pad.ValueX().Polarity(), TFilterDeviceParameter::kBipolar);
  EXPECT_EQ(pad.ValueY().Polarity(), TFilterDeviceParameter::kBipolar);
  EXPECT_EQ(ElementsAfterActive(pad, "pad.xml", 18),
            (std::vector<std::string>{"SlidersVisible", "ResetOnRelease", "ResetSnapBackValueX", "ResetSnapBackValueY",
                                      "ValueX", "ValueY", "Out1DestTrack", "Out1DestEffect", "Out1DestParameter",
                                      "Out1Min", "Out1Max", "Out1Scaling", "Out2DestTrack", "Out2DestEffect",
                                      "Out2DestParameter", "Out2Min", "Out2Max", "Out2Scaling"}));

  // Every value set here differs from its default, so the checks after the reset can tell a member
  // that was reset from one that was left alone.
  pad.mResetOnRelease.SetValue(true);
  pad.mResetSnapBackValueX.SetValue(0.25f);
  pad.mResetSnapBackValueY.SetValue(0.75f);
  pad.mSlidersVisible.SetValue(false);
  pad.XAxisSetupShown().SetValue(false);
  pad.Link(1).mScaling.SetEnumValue(TAudioTypes::kSignalScalingExpFast);
  ExpectRoundTripAndPreset(pad, "padPreset.xml", "Out2DestParameter", "Out2Scaling");
  pad.ResetPropertiesToDefaults();
  EXPECT_FALSE(pad.mResetOnRelease.Value());
  EXPECT_EQ(pad.mResetSnapBackValueX.Value(), 0.5f);
  EXPECT_EQ(pad.mResetSnapBackValueY.Value(), 0.5f);
  EXPECT_FALSE(pad.mSlidersVisible.Value()) << "the view option stays";
  EXPECT_FALSE(pad.XAxisSetupShown().Value());
  EXPECT_EQ(pad.Link(1).mScaling.Value(), TAudioTypes::kSignalScalingExpFast) << "the scalings stay";
}

TEST_F(MetaOutputDeviceTest, MetaMixerTables) {
  const TPtr<TFilterDevice> device = CreateByTypeName("MetaMixerDevice");
  ASSERT_TRUE(device);
  auto& mixer = static_cast<TMetaMixerDevice&>(*device);
  EXPECT_EQ(MetaOutputUtf8(mixer.DisplayName()), "*Meta Mixer");
  mixer.UpdateDisplayName();
  // The short name of the mixer names its destination, and without one it ends in "None".
  EXPECT_EQ(MetaOutputUtf8(mixer.ShortName()), "*MMix>None");
  // The total is index 0, five link parameters, three inputs and three weights: 1 + 5 + 3 + 3 =
  // 12.
  ExpectParameters(mixer, 12,
                   {{1, "Dest. Track", -1.0f, 1},
                    {5, "Dest. Max", 1.0f, 5},
                    {6, "Input A", 0.0f, 6},
                    {8, "Input C", 0.0f, 8},
                    {9, "Weight A", 0.5f, 9},
                    {11, "Weight C", 0.5f, 11}});
  // Both kinds run from 0 to 1 and are shown times 100, but only the inputs carry a percent sign.
  EXPECT_EQ(ParameterText(mixer.InputParameter(0), 0.5f), "50.000 %");
  EXPECT_EQ(ParameterText(mixer.WeightParameter(2), 0.25f), "25.000");
  // The scaling comes before the other link elements here, while in the other two devices it
  // follows Max.
  EXPECT_EQ(ElementsAfterActive(mixer, "mixer.xml", 12),
            (std::vector<std::string>{"DestScaling", "DestTrack", "DestEffect", "DestParameter", "DestMin", "DestMax",
                                      "InputA", "InputB", "InputC", "WeightA", "WeightB", "WeightC"}));
  mixer.InputParameter(1).mValue = 0.3f;
  mixer.WeightParameter(2).mValue = 0.9f;
  mixer.Link(0).mScaling.SetEnumValue(TAudioTypes::kSignalScalingLogSlow);
  ExpectRoundTripAndPreset(mixer, "mixerPreset.xml", "DestTrack", "DestScaling");
}

TEST(MetaOutputCurveTest, TheVivuzCurveAtItsReferencePoints) {
  struct TCase {
    int mScaling;
    float mValues[3];
  };
  // Expected outputs at the inputs 0.25, 0.5 and 0.75. The slow exponential curve is (16^v - 1) /
  // 15: an input of 0.5 gives (4 - 1) / 15 = 0.2. The fast one squares the input first, so 0.5
  // becomes 0.25 and gives (2 - 1) / 15 = 0.0667.
  const TCase cases[] = {
      {TAudioTypes::kSignalScalingLogFast, {0.6783f, 0.8192f, 0.9193f}},
      {TAudioTypes::kSignalScalingLogSlow, {0.4784f, 0.6783f, 0.8468f}},
      {TAudioTypes::kSignalScalingLinear, {0.25f, 0.5f, 0.75f}},
      {TAudioTypes::kSignalScalingExpSlow, {0.0667f, 0.2f, 0.4667f}},
      {TAudioTypes::kSignalScalingExpFast, {0.0126f, 0.0667f, 0.2505f}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mScaling);
    EXPECT_EQ(MetaOutputCurve(0.0f, c.mScaling), 0.0f);
    EXPECT_NEAR(MetaOutputCurve(1.0f, c.mScaling), 1.0f, 1e-6f);
    for (int i = 0; i < 3; ++i) {
      // The table has four decimals, so the tolerance is half a unit of the last one.
      EXPECT_NEAR(MetaOutputCurve(0.25f * static_cast<float>(i + 1), c.mScaling), c.mValues[i], 0.00005f);
    }
    // Input 0 and 1 give Min and Max, and every output stays in 0 .. 1.
    EXPECT_EQ(MetaOutputValue(0.0f, c.mScaling, 0.3f, 0.8f), 0.3f);
    EXPECT_NEAR(MetaOutputValue(1.0f, c.mScaling, 0.3f, 0.8f), 0.8f, 1e-6f);
    // The range may pass 1, the output may not: 0.2 + 1 x 1.3 = 1.5 is limited to 1. In the next
    // line the whole range is negative and the output becomes 0.
    EXPECT_EQ(MetaOutputValue(1.0f, c.mScaling, 0.2f, 1.5f), 1.0f);
    EXPECT_EQ(MetaOutputValue(0.5f, c.mScaling, -0.5f, -0.1f), 0.0f);
  }
  // Min above Max turns the direction round: 1 + 0.3 x (0 - 1) = 0.7.
  EXPECT_FLOAT_EQ(MetaOutputValue(0.3f, TAudioTypes::kSignalScalingLinear, 1.0f, 0.0f), 0.7f);
  EXPECT_EQ(MetaOutputValue(0.3f, TAudioTypes::kSignalScalingExpFast, 0.4f, 0.4f), 0.4f);
}

// Each device keeps its own arithmetic of the curve: at some inputs the three forms differ in
// the last bit, and each device's value is its own form's.
TEST(MetaOutputCurveTest, EachDeviceKeepsItsOwnFormOfTheCurve) {
  // This is the exponent of the fast exponential curve, so all three forms calculate the same
  // function.
  const float exponent = 2.0f;
  float differing = -1.0f;
  // The search stops at the first input where all three results differ; -1 stands for none found.
  // Such an input is needed because elsewhere a device using another's form would still pass.
  for (int step = 1; step < 1000 && differing < 0.0f; ++step) {
    const float v = static_cast<float>(step) / 1000.0f;
    const float vivuz = MetaOutputCurve(v, TAudioTypes::kSignalScalingExpFast);
    const float follower = ScaleSignalSpan(v, exponent);
    // With the weights 1, 0, 0 the mix is just the first input, which leaves only the curve to
    // compare.
    const float inputs[3] = {v, 0.0f, 0.0f};
    const float weights[3] = {1.0f, 0.0f, 0.0f};
    const float mixer = TMetaMixerDspDevice::Mix(inputs, weights, exponent);
    if (vivuz != follower && vivuz != mixer && follower != mixer) {
      differing = v;
    }
  }
  ASSERT_GT(differing, 0.0f) << "no input where the three forms differ";
  const double ln16 = 2.772588722239781;
  const double vv = differing;
  // This form squares in double precision and subtracts a double constant. The two below square in
  // float first; one then subtracts exp(0) / 15 and the other 1/15 rounded to float. The
  // comparisons are exact, so merging the forms or changing a type breaks them.
  EXPECT_EQ(MetaOutputCurve(differing, TAudioTypes::kSignalScalingExpFast),
            static_cast<float>(std::exp(std::pow(vv, 2.0) * ln16) / 15.0 - 0.06666666666666667));
  const float powered = std::pow(differing, exponent);
  EXPECT_EQ(ScaleSignalSpan(differing, exponent),
            static_cast<float>(std::exp(static_cast<double>(powered) * ln16) / 15.0 - std::exp(0.0) / 15.0));
  const float inputs[3] = {differing, 0.0f, 0.0f};
  const float weights[3] = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(TMetaMixerDspDevice::Mix(inputs, weights, exponent),
            static_cast<float>(std::exp(static_cast<double>(powered) * ln16) / 15.0 -
                               static_cast<double>(static_cast<float>(1.0 / 15.0))));
}

// The three devices in track 1's chain; their outputs aimed at the spies of the five tracks.
class MetaOutputChainTest : public MetaDspDeviceTestBase {
protected:
  // The base goes first: the audio devices were made with plain pointers to these documents, so
  // the documents have to outlive the base's clean-up.
  void TearDown() override {
    MetaDspDeviceTestBase::TearDown();
    mDocuments.clear();
  }
  // Puts a new audio device at the end of the given chain, or of track 1's chain when none is
  // given. The document must come fresh from new, because mDocuments takes it over and keeps it
  // until TearDown. The returned reference is to the device in the chain.
  template <class TDsp, class TDocument>
  TDsp& Add(TDocument* document, TPlayerDspDeviceChain* chain = nullptr) {
    mDocuments.emplace_back(document);
    const TScopedThreadRole audio(kThreadRoleAudio);
    auto* device = new TDsp(document);
    TPlayerDspDeviceChain& into = chain ? *chain : Chain(1);
    into.InsertDevice(device, into.DeviceCount());
    return *device;
  }
  // Output `link` at the spy `spy` (0 .. 9: track spy / 2, device spy % 2).
  static void AimAt(TMetaDeviceLink& link, int spy) {
    // Spy 7, for example, is device 1 of track 3.
    SetValue(link.Track(), static_cast<float>(spy / 2));
    SetValue(link.Effect(), static_cast<float>(spy % 2));
    SetValue(link.Parameter(), static_cast<float>(TSpyDspDocument::kAmountIndex));
  }
  float SpyAmount(int spy) { return Amount(Spy(Chain(spy / 2), spy % 2)); }
  // Gives every spy a value that no test expects to be sent. A spy that still holds exactly 0.123
  // has received nothing since.
  void MarkSpies() {
    for (int spy = 0; spy < 10; ++spy) {
      SetValue(*Spy(Chain(spy / 2), spy % 2).Parameter(TSpyDspDocument::kAmountIndex), 0.123f);
    }
  }
  // Ticks come by hand, so a test can look at what is pending before anything is sent.
  static void TickIn(TDspDevice& dsp) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp.OnTick();
  }
  // The inner block ends the audio role before the pending work is pumped, so the two never
  // overlap.
  static void Bypass(TFilterDevice& document, bool bypassed) {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      document.SetActiveAudioValue(!bypassed);
    }
    PumpUntilIdle();
  }
  std::vector<TPtr<TFilterDevice>> mDocuments;
};

TEST_F(MetaOutputChainTest, VivuzSendsAllNineOnAnInputChangeAndFlaggedOnesAtTheTick) {
  auto* document = new TVivuzDevice();
  TVivuzDspDevice& vivuz = Add<TVivuzDspDevice>(document);
  for (int output = 0; output < 9; ++output) {
    AimAt(document->Link(output), output);
    // Min rises and Max falls with the output, so the last two outputs are inverted: output 8 runs
    // from 0.8 down to 0.6. Nine outputs also use each of the five scalings at least once.
    SetValue(document->Link(output).Min(), 0.1f * static_cast<float>(output));
    SetValue(document->Link(output).Max(), 1.0f - 0.05f * static_cast<float>(output));
    const TScopedThreadRole audio(kThreadRoleAudio);
    document->Link(output).mScaling.SetEnumValue(static_cast<TAudioTypes::TSignalScaling>(output % 5));
  }
  // The set-up has flagged outputs. This tick clears the flags, so what the spies receive below
  // comes from the input change alone.
  TickIn(vivuz);
  for (const float input : {0.0f, 1.0f, 0.5f}) {
    SCOPED_TRACE(input);
    MarkSpies();
    // No tick follows before the spies are read, so the sending has to happen inside this call.
    SetValue(document->Input(), input);
    for (int output = 0; output < 9; ++output) {
      const float minimum = 0.1f * static_cast<float>(output);
      const float maximum = 1.0f - 0.05f * static_cast<float>(output);
      // At the ends the expected value is the bound itself and does not depend on the curve
      // function; only 0.5 is calculated with it.
      const float expected = input == 0.0f   ? minimum
                             : input == 1.0f ? maximum
                                             : MetaOutputValue(input, output % 5, minimum, maximum);
      EXPECT_NEAR(SpyAmount(output), expected, 1e-6f) << output;
      EXPECT_FLOAT_EQ(document->Link(output).mCurrentOutputValue.load(), SpyAmount(output));
    }
  }

  // A link change flags only its output.
  TickIn(vivuz);
  MarkSpies();
  SetValue(document->Link(2).Max(), 0.3f);
  for (int output = 0; output < 9; ++output) {
    EXPECT_EQ(vivuz.Pending().IsPending(output), output == 2) << output;
  }
  TickIn(vivuz);
  for (int output = 0; output < 9; ++output) {
    // Compares two conditions: the mark must be gone for output 2 and still be there for every
    // other one.
    EXPECT_EQ(SpyAmount(output) == 0.123f, output != 2) << output;
  }
  EXPECT_NEAR(SpyAmount(2), MetaOutputValue(0.5f, 2, 0.2f, 0.3f), 1e-6f);

  // A resend request flags all; an output without a parameter sends nothing.
  SetValue(document->Link(4).Parameter(), -1.0f);
  MarkSpies();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    vivuz.ResendAllOutputs();
  }
  TickIn(vivuz);
  for (int output = 0; output < 9; ++output) {
    EXPECT_EQ(SpyAmount(output) == 0.123f, output == 4) << output;
  }
}

TEST_F(MetaOutputChainTest, ANewVivuzSendsEveryOutputOnItsFirstTick) {
  auto* document = new TVivuzDevice();
  document->Input().mValue = 0.25f;
  for (int output = 0; output < 9; ++output) {
    document->Link(output).Track().mValue = static_cast<float>(output / 2);
    document->Link(output).Effect().mValue = static_cast<float>(output % 2);
    document->Link(output).Parameter().mValue = static_cast<float>(TSpyDspDocument::kAmountIndex);
    document->Link(output).Min().mValue = 1.0f;
    document->Link(output).Max().mValue = 0.0f;
  }
  // The values were set on the document before any audio device existed. Pumping lets them settle
  // first, so the new device starts out with them.
  PumpUntilIdle();
  TVivuzDspDevice& vivuz = Add<TVivuzDspDevice>(document);
  MarkSpies();
  TickIn(vivuz);
  for (int output = 0; output < 9; ++output) {
    // 1 + 0.25 x (0 - 1) = 0.75 for every output.
    EXPECT_FLOAT_EQ(SpyAmount(output), 0.75f) << "Min 1, Max 0 sends 1 - input: " << output;
  }
  MarkSpies();
  TickIn(vivuz);
  EXPECT_EQ(SpyAmount(0), 0.123f) << "nothing is left pending";
}

TEST_F(MetaOutputChainTest, ABypassedVivuzSendsNothingAndDropsItsFlags) {
  auto* document = new TVivuzDevice();
  TVivuzDspDevice& vivuz = Add<TVivuzDspDevice>(document);
  AimAt(document->Link(0), 2);
  // Clears the flags of the set-up, so the flag found below can only come from the changes made
  // while bypassed.
  TickIn(vivuz);
  Bypass(*document, true);
  MarkSpies();
  SetValue(document->Input(), 0.9f);
  SetValue(document->Link(0).Max(), 0.5f);
  EXPECT_TRUE(vivuz.Pending().IsPending(0));
  TickIn(vivuz);
  EXPECT_EQ(SpyAmount(2), 0.123f);
  EXPECT_FALSE(vivuz.Pending().IsPending(0)) << "the flag met while bypassed is dropped";
  // Switching the device on again asks for every output, which then leaves with the values of
  // now.
  Bypass(*document, false);
  TickIn(vivuz);
  // Both changes made while bypassed count now: 0.9 of the way from 0 to the new Max of 0.5 is
  // 0.45.
  EXPECT_FLOAT_EQ(SpyAmount(2), 0.45f);

  // Inside a switched-off sub-chain device.
  TSubChainDspDevice& container = AddSubChain(3, 2);
  auto* inner = new TVivuzDevice();
  TVivuzDspDevice& innerVivuz = Add<TVivuzDspDevice>(inner, container.Chain(0));
  // Inside a sub-chain device the track index counts the chains of that device: track 1, effect 0
  // is the first device of container.Chain(1), not one of the song's track 1.
  SetValue(inner->Link(0).Track(), 1.0f);
  SetValue(inner->Link(0).Effect(), 0.0f);
  SetValue(inner->Link(0).Parameter(), static_cast<float>(TSpyDspDocument::kAmountIndex));
  TDspDevice& target = Spy(*container.Chain(1), 0);
  TickIn(innerVivuz);
  EXPECT_FLOAT_EQ(Amount(target), 0.5f);
  // Only the container is switched off; the inner device itself stays on. An input of 1 would send
  // 1, so a target that stays at 0.5 shows that the state of the container counts too.
  SetValue(*container.Document()->IsActiveParameter(), 0.0f);
  SetValue(inner->Input(), 1.0f);
  EXPECT_FLOAT_EQ(Amount(target), 0.5f);
}

TEST_F(MetaOutputChainTest, TheXYPadSendsBothAxesOnEveryMove) {
  auto* document = new TXYPadDevice();
  TXYPadDspDevice& pad = Add<TXYPadDspDevice>(document);
  // Without destinations nothing is sent, but both outputs show the pad.
  MarkSpies();
  SetValue(document->ValueX(), 0.25f);
  EXPECT_FLOAT_EQ(document->Link(0).mCurrentOutputValue.load(), 0.25f);
  // Moving X renews the shown value of Y as well, which is still its default of 0.5.
  EXPECT_FLOAT_EQ(document->Link(1).mCurrentOutputValue.load(), 0.5f);
  for (int spy = 0; spy < 10; ++spy) {
    EXPECT_EQ(SpyAmount(spy), 0.123f);
  }

  AimAt(document->Link(0), 3);
  AimAt(document->Link(1), 4);
  SetValue(document->Link(0).Min(), 0.2f);
  SetValue(document->Link(0).Max(), 0.6f);
  TickIn(pad);
  MarkSpies();
  SetValue(document->ValueX(), 0.5f);
  // Half of the range from 0.2 to 0.6: 0.2 + 0.5 x 0.4 = 0.4.
  EXPECT_FLOAT_EQ(SpyAmount(3), 0.4f);
  EXPECT_FLOAT_EQ(SpyAmount(4), 0.5f) << "moving X re-sends Y";
  MarkSpies();
  SetValue(document->ValueY(), 0.7f);
  EXPECT_FLOAT_EQ(SpyAmount(3), 0.4f) << "moving Y re-sends X";
  EXPECT_FLOAT_EQ(SpyAmount(4), 0.7f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    document->Link(0).mScaling.SetEnumValue(TAudioTypes::kSignalScalingExpSlow);
  }
  MarkSpies();
  // X is still 0.5, and the slow exponential curve turns that into (16^0.5 - 1) / 15 = 0.2 before
  // the range is applied.
  TickIn(pad);
  EXPECT_FLOAT_EQ(SpyAmount(3), 0.28f) << "0.2 + 0.4 x 0.2";
  EXPECT_EQ(SpyAmount(4), 0.123f) << "only the changed output";

  Bypass(*document, true);
  MarkSpies();
  const float shown = document->Link(0).mCurrentOutputValue.load();
  SetValue(document->ValueX(), 0.9f);
  EXPECT_EQ(SpyAmount(3), 0.123f);
  EXPECT_EQ(document->Link(0).mCurrentOutputValue.load(), shown) << "the output value stays";
}

TEST_F(MetaOutputChainTest, TheMetaMixerMixesSendsAtOnceAndLinkChangesAtTheTick) {
  auto* document = new TMetaMixerDevice();
  TMetaMixerDspDevice& mixer = Add<TMetaMixerDspDevice>(document);
  AimAt(document->Link(0), 5);
  SetValue(document->Link(0).Min(), 0.2f);
  MarkSpies();
  // The mixer has a single link, so one dirty mark does the work of the per-output flags of the
  // Vivuz.
  EXPECT_TRUE(mixer.IsDirty());
  TickIn(mixer);
  EXPECT_FLOAT_EQ(SpyAmount(5), 0.2f) << "the defaults send Min";
  EXPECT_FALSE(mixer.IsDirty());

  // With Min back at 0 and Max at 1 the spy shows the mix itself in the checks that follow.
  SetValue(document->Link(0).Min(), 0.0f);
  TickIn(mixer);
  SetValue(document->WeightParameter(1), 0.0f);
  SetValue(document->WeightParameter(2), 0.0f);
  SetValue(document->WeightParameter(0), 1.0f);
  for (const float input : {0.0f, 0.37f, 1.0f}) {
    SetValue(document->InputParameter(0), input);
    EXPECT_EQ(SpyAmount(5), input) << "weights 1, 0, 0 follow input A exactly";
  }
  // All three weights are 0 now, so there is no total to divide by, and the mixer must send Min
  // instead of a value that is no number.
  SetValue(document->WeightParameter(0), 0.0f);
  EXPECT_EQ(SpyAmount(5), 0.0f) << "no weight: Min";

  SetValue(document->WeightParameter(0), 1.0f);
  SetValue(document->WeightParameter(1), 1.0f);
  // The mix is the weighted mean: (1 x 0 + 1 x 1) / 2 = 0.5. Input C has weight 0 and takes no
  // part.
  SetValue(document->InputParameter(0), 0.0f);
  SetValue(document->InputParameter(1), 1.0f);
  struct TCase {
    TAudioTypes::TSignalScaling mScaling;
    float mSent;
  };
  EXPECT_FLOAT_EQ(SpyAmount(5), 0.5f) << "linear";
  // Both results start from the mix of 0.5: the slow curve gives (4 - 1) / 15 = 0.2, the fast one
  // squares to 0.25 first and gives (2 - 1) / 15.
  const TCase cases[] = {{TAudioTypes::kSignalScalingExpSlow, 0.2f},
                         {TAudioTypes::kSignalScalingExpFast, 1.0f / 15.0f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mScaling);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      document->Link(0).mScaling.SetEnumValue(c.mScaling);
    }
    MarkSpies();
    EXPECT_EQ(SpyAmount(5), 0.123f) << "a scaling change waits for the tick";
    TickIn(mixer);
    EXPECT_NEAR(SpyAmount(5), c.mSent, 1e-6f);
  }
  // Min above Max inverts, and the result stays in 0 .. 1.
  SetValue(document->Link(0).Min(), 1.0f);
  SetValue(document->Link(0).Max(), 0.0f);
  TickIn(mixer);
  // The fast curve is still set from the last case, so the result is 1 + 1/15 x (0 - 1), about
  // 0.933.
  EXPECT_NEAR(SpyAmount(5), 1.0f - 1.0f / 15.0f, 1e-6f);
  SetValue(document->Link(0).Max(), -0.5f);
  // Inputs A and B are both 1 now, so the mix is 1 and would reach the Max of -0.5; the output
  // stops at 0.
  SetValue(document->InputParameter(0), 1.0f);
  EXPECT_EQ(SpyAmount(5), 0.0f);

  Bypass(*document, true);
  MarkSpies();
  SetValue(document->InputParameter(0), 0.5f);
  EXPECT_EQ(SpyAmount(5), 0.123f) << "an input change while bypassed";
  SetValue(document->Link(0).Min(), 0.0f);
  EXPECT_TRUE(mixer.IsDirty());
  TickIn(mixer);
  EXPECT_EQ(SpyAmount(5), 0.123f);
  EXPECT_FALSE(mixer.IsDirty()) << "a dirty mark met while bypassed is dropped";
}

TEST_F(MetaOutputChainTest, SendsAllocateNothing) {
  auto* vivuzDocument = new TVivuzDevice();
  TVivuzDspDevice& vivuz = Add<TVivuzDspDevice>(vivuzDocument);
  auto* padDocument = new TXYPadDevice();
  TXYPadDspDevice& pad = Add<TXYPadDspDevice>(padDocument);
  auto* mixerDocument = new TMetaMixerDevice();
  TMetaMixerDspDevice& mixer = Add<TMetaMixerDspDevice>(mixerDocument);
  for (int output = 0; output < 9; ++output) {
    AimAt(vivuzDocument->Link(output), output);
  }
  AimAt(padDocument->Link(0), 1);
  AimAt(padDocument->Link(1), 2);
  AimAt(mixerDocument->Link(0), 3);
  // These ticks deal with what the set-up left pending, so the count below covers only the sends
  // of the loop.
  TickIn(vivuz);
  TickIn(pad);
  TickIn(mixer);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    // The eight steps keep every index valid: the links used are 0 to 7 of nine, and the three
    // mixer inputs take turns.
    for (int step = 0; step < 8; ++step) {
      const float value = 0.1f * static_cast<float>(step);
      vivuzDocument->Input().AudioValue().SetValue(value);
      padDocument->ValueX().AudioValue().SetValue(value);
      mixerDocument->InputParameter(step % 3).AudioValue().SetValue(value);
      vivuzDocument->Link(step).Max().AudioValue().SetValue(value);
      // The resend requests make each tick send all outputs, so both ways of sending are measured:
      // at once on an input change, and at the tick.
      vivuz.ResendAllOutputs();
      pad.ResendAllOutputs();
      mixer.ResendAllOutputs();
      vivuz.OnTick();
      pad.OnTick();
      mixer.OnTick();
    }
  }
  // The check stands outside the realtime scope, because a failing expectation builds a message
  // and that allocates.
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

}  // namespace
