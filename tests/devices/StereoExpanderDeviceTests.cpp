// The "Stereo Expander": its width and surround stages, its converter texts, its old chunk in
// both byte orders, its saved members and its runs through chains with any slave count.

#include "devices/utility/StereoExpanderDspDevice.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/StereoExpanderDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the expander by running short blocks through it and comparing them with formulas or with
// a copy of the input. Width and surround are separate stages, so the tests of one leave the other
// at its neutral value: 0.5 for width, 0 for surround. NewSettledDsp sets the document up before
// it makes the DSP device and then snaps the ramps, so that the first frame already has the final
// values. Tests that need a ramp or a rising surround change the value afterwards under the audio
// role. The rest covers texts, the old chunk, the saved form and whole chains.
class StereoExpanderDeviceTest : public NativeDeviceKitTest {
protected:
  // The surround's cutoff reads the curve tables, which the engine's start-up fills.
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }
  static TPtr<TStereoExpanderDevice> NewExpander() { return CreateAs<TStereoExpanderDevice>("StereoExpanderDevice"); }
  // A settled expander with the given values.
  static TPtr<TStereoExpanderDspDevice> NewSettledDsp(TStereoExpanderDevice& expander, float width, float surround,
                                                      TAudioTypes::TChannelMixMode mode) {
    expander.StereoWidth().mValue = width;
    expander.SurroundWidth().mValue = surround;
    expander.mMonoMixMode.SetEnumValue(mode);
    PumpUntilIdle();
    const TPtr<TStereoExpanderDspDevice> dsp = CreateDspAs<TStereoExpanderDspDevice>(expander);
    // Without the snap the gains could still be moving, and the comparisons frame by frame would
    // miss their formulas.
    dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
    return dsp;
  }
};

TEST_F(StereoExpanderDeviceTest, TheWidthMixesTowardsMonoOrWidensTheSide) {
  struct TWidthCase {
    const char* mName;
    float mWidth;
    TAudioTypes::TChannelMixMode mMode;
    // The expected output for one input frame. The lambdas in the table capture nothing, so they
    // convert to plain function pointers.
    float (*mLeft)(float l, float r);
    float (*mRight)(float l, float r);
  };
  // With mid (l + r) / 2 and side (l - r) / 2, full width triples the side. For 1000 and -300, mid
  // is 350 and side 650, so left is 350 + 1950 = 2300 = 2l - r and right is -1600. At width 0 both
  // sides get 350 with L+R. The mode picks the mono source and makes no difference at full width,
  // as the last row shows.
  const TWidthCase cases[] = {
      {"normal", 0.5f, TAudioTypes::kChannelMixLeftAndRight, [](float l, float r) { return l; },
       [](float l, float r) { return r; }},
      {"mono L+R", 0.0f, TAudioTypes::kChannelMixLeftAndRight, [](float l, float r) { return (l + r) / 2; },
       [](float l, float r) { return (l + r) / 2; }},
      {"mono L", 0.0f, TAudioTypes::kChannelMixLeft, [](float l, float r) { return l; },
       [](float l, float r) { return l; }},
      {"mono R", 0.0f, TAudioTypes::kChannelMixRight, [](float l, float r) { return r; },
       [](float l, float r) { return r; }},
      {"expanded", 1.0f, TAudioTypes::kChannelMixLeftAndRight, [](float l, float r) { return 2 * l - r; },
       [](float l, float r) { return 2 * r - l; }},
      {"expanded, mode L", 1.0f, TAudioTypes::kChannelMixLeft, [](float l, float r) { return 2 * l - r; },
       [](float l, float r) { return 2 * r - l; }},
  };
  // Read in pairs with the next line. The last pair is equal on both sides and so has no side
  // signal: it must come out unchanged at any width.
  const float lefts[] = {1000.0f, -250.5f, 0.0f, 32767.0f};
  const float rights[] = {-300.0f, 125.25f, 7.0f, 32767.0f};
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TStereoExpanderDevice> expander = NewExpander();
    const TPtr<TStereoExpanderDspDevice> dsp = NewSettledDsp(*expander, c.mWidth, 0.0f, c.mMode);
    TKitStereo block(4, 0.0f, 0.0f);
    block.mLeft.assign(std::begin(lefts), std::end(lefts));
    block.mRight.assign(std::begin(rights), std::end(rights));
    Process(*dsp, block);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(block.mLeft[i], c.mLeft(lefts[i], rights[i]), 0.01f) << i;
      EXPECT_NEAR(block.mRight[i], c.mRight(lefts[i], rights[i]), 0.01f) << i;
    }
  }
}

TEST_F(StereoExpanderDeviceTest, SurroundTurnsTheLeftPolarityAboveItsCutoff) {
  struct TCutoffCase {
    float mSurround;
    double mCutoff;
  };
  // More surround means a lower cutoff. The last row lies above the range and has to act like 1.0.
  const TCutoffCase cases[] = {{1.0f, 4.41}, {0.75f, 481.6}, {0.5f, 2004.5}, {0.25f, 6820.5}, {0.1f, 13830.4},
                               {0.01f, 21047.6}, {1.5f, 4.41}};
  for (const TCutoffCase& c : cases) {
    SCOPED_TRACE(c.mSurround);
    const TPtr<TStereoExpanderDevice> expander = NewExpander();
    const TPtr<TStereoExpanderDspDevice> dsp = NewSettledDsp(*expander, 0.5f, c.mSurround, TAudioTypes::kChannelMixLeftAndRight);
    // A tone well above the cutoff comes out turned on the left, unchanged on the right.
    TKitStereo block(4096, 0.0f, 0.0f);
    // Eight times the cutoff where that fits below 20 kHz: 481.6 gives 3852.8 Hz, while 6820.5
    // would give 54564 and is held at 20000.
    const double tone = std::min(c.mCutoff * 8.0, 20000.0);
    for (int i = 0; i < block.Frames(); ++i) {
      block.mLeft[i] = block.mRight[i] = static_cast<float>(1000.0 * std::sin(2.0 * M_PI * tone * i / 44100.0));
    }
    // Process overwrites the block, so the input is kept for the comparison.
    const std::vector<float> input = block.mLeft;
    Process(*dsp, block);
    // The filter raises cutoffs below 0.0001 of the rate to that.
    EXPECT_NEAR(std::max(dsp->SurroundFilter().mFrequency, 4.41), c.mCutoff, c.mCutoff * 0.001 + 0.01);
    double correlation = 0.0;
    double power = 0.0;
    // The first half of the block is left out, as the filter is still settling there.
    for (int i = 2048; i < block.Frames(); ++i) {
      correlation += block.mLeft[i] * input[i];
      power += input[i] * input[i];
      EXPECT_NEAR(block.mRight[i], input[i], 0.01f) << i;
    }
    // The turn is complete only far above the cutoff. Surround 0.5 gives 16036 Hz against 4 x
    // 2004.5 = 8018 and is checked; 0.25 is held at 20000 against 27282 and is not. A ratio of 1
    // would mean unchanged and -1 fully turned, so -0.8 leaves room for a rest of phase shift.
    if (tone > c.mCutoff * 4.0) {
      EXPECT_LT(correlation / power, -0.8);
    }
  }
}

TEST_F(StereoExpanderDeviceTest, ARisingSurroundStartsFromACleanFilter) {
  const TPtr<TStereoExpanderDevice> expander = NewExpander();
  const TPtr<TStereoExpanderDspDevice> dsp = NewSettledDsp(*expander, 0.5f, 0.0f, TAudioTypes::kChannelMixLeftAndRight);
  TKitStereo block(256, 1000.0f, -1000.0f);
  Process(*dsp, block);
  // At 0 the filter follows the signal silently.
  EXPECT_EQ(block.mLeft.back(), 1000.0f);
  // Shows that the state is filled, or the zero found below would prove nothing.
  EXPECT_NE(dsp->SurroundFilter().mS2[0], 0.0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    expander->SurroundWidth().AudioValue().SetValue(0.5f);
  }
  // A block of no frames lets the device run without taking in samples. With real frames the
  // filter would fill up again before its state could be read.
  TKitStereo none(0, 0.0f, 0.0f);
  Process(*dsp, none);
  EXPECT_EQ(dsp->SurroundFilter().mS2[0], 0.0);
  EXPECT_EQ(dsp->SurroundFilter().mS1[1], 0.0);
}

TEST_F(StereoExpanderDeviceTest, TheConverterNamesItsPointsAndReadsTheWords) {
  const TPtr<TStereoExpanderDevice> expander = NewExpander();
  const TPtr<TValueConverter<float>> converter = expander->StereoWidth().ValueConverter();
  const TRange<float> range(0.0f, 1.0f);
  const TStereoExpanderConverter plain;
  // The names cover a small stretch around their points, so 0.005 is still Mono and 0.505 still
  // Normal.
  EXPECT_EQ(converter->ValueToString(0.005f, range), TString(u"Mono"));
  EXPECT_EQ(converter->ValueToString(0.505f, range), TString(u"Normal"));
  EXPECT_EQ(converter->ValueToString(1.0f, range), TString(u"Expanded"));
  // The qualified call goes past the override to the base class: away from the named points the
  // text has to be the ordinary one.
  EXPECT_EQ(converter->ValueToString(0.75f, range), plain.TValueConverter<float>::ValueToString(0.75f, range));
  EXPECT_EQ(converter->ValueToString(0.75f, range).ToStdString(TString::kEncodingUtf8), "50.000");
  struct TTextCase {
    const char16_t* mText;
    bool mOk;
    float mValue;
  };
  // The words count in any case and within other text, and mono wins over normal when both are
  // there. The number reads as the width beyond 0.5: 50 gives 0.5 + 0.5 x 0.5 = 0.75.
  const TTextCase cases[] = {{u"MoNo", true, 0.0f},       {u"quite normal", true, 0.5f},
                             {u"EXPANDED!", true, 1.0f},  {u"normal mono", true, 0.0f},
                             {u"50", true, 0.75f},       {u"wide", false, 0.0f}};
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(TString(c.mText).ToStdString(TString::kEncodingUtf8));
    float value = -1.0f;
    EXPECT_EQ(converter->StringToValue(value, TString(c.mText), range), c.mOk);
    if (c.mOk) {
      EXPECT_NEAR(value, c.mValue, 1e-6f);
    }
  }
}

TEST_F(StereoExpanderDeviceTest, TheOldChunkSetsActiveAndWidthOnlyWhenWhole) {
  for (const TChunkOrder order : kChunkOrders) {
    // The chunk is a byte and a four-byte float. Cut by 1 it ends inside the float, cut by 4 right
    // after the byte.
    for (const int cut : {0, 1, 4}) {
      SCOPED_TRACE(std::string(ChunkOrderName(order)) + " cut " + std::to_string(cut));
      const TPtr<TStereoExpanderDevice> expander = NewExpander();
      const TChunkReadResult result =
          ReadChunk(*expander, {TChunkField::Byte(0), TChunkField::Float(1.25f)}, order, cut);
      EXPECT_EQ(result.mError, cut == 0 ? "" : "Unexpected end of file!");
      // On a cut chunk the device stays active although the byte holding 0 is still there: nothing
      // is applied until both fields have been read.
      EXPECT_EQ(expander->IsActive(), cut != 0);
      // A whole chunk brings its 1.25 through unchanged; a cut one leaves the default 0.5.
      EXPECT_EQ(expander->StereoWidth().AudioValue().Value(), cut == 0 ? 1.25f : 0.5f);
      // The old chunk knows neither surround nor mix mode, so both keep their defaults.
      EXPECT_EQ(expander->SurroundWidth().AudioValue().Value(), 0.0f);
      EXPECT_EQ(expander->mMonoMixMode.Value(), TAudioTypes::kChannelMixLeftAndRight);
    }
  }
}

TEST_F(StereoExpanderDeviceTest, TheDocumentSavesItsMembersAndProcessingAllocatesNothing) {
  const TPtr<TStereoExpanderDevice> expander = NewExpander();
  // Index 0 holds a further parameter, so width and surround start at 1.
  ASSERT_EQ(expander->ParameterCount(), 3);
  EXPECT_EQ(expander->ParameterAt(1), &expander->StereoWidth());
  EXPECT_EQ(expander->ParameterAt(2), &expander->SurroundWidth());
  expander->mMonoMixMode.SetEnumValue(TAudioTypes::kChannelMixRight);
  expander->StereoWidth().mValue = 0.25f;
  PumpUntilIdle();
  const std::string path = WrittenXml(*expander, "expander.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "StereoExpanderDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/MonoMixMode)"), "R") << SavedXml(*expander);
  EXPECT_EQ(XmlValue(path, "string(/*/StereoWidth/Value)"), "0.25") << SavedXml(*expander);
  EXPECT_EQ(XmlValue(path, "count(/*/SurroundWidth/Value)"), "1") << SavedXml(*expander);
  const TPtr<TFilterDevice> copy = RoundTrip(*expander);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*expander));

  const TPtr<TStereoExpanderDspDevice> dsp = CreateDspAs<TStereoExpanderDspDevice>(*expander);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    expander->SurroundWidth().AudioValue().SetValue(0.6f);
  }
  // Makes sure that the first count below is taken while the gain moves. The second, after the
  // snap, covers the settled state.
  EXPECT_TRUE(dsp->SurroundRamp().IsRamping());
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
}

TEST_F(StereoExpanderDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "StereoExpanderDevice";
  setup.mConfigure = [](TFilterDevice& device) { static_cast<TStereoExpanderDevice&>(device).StereoWidth().mValue = 0.8f; };
  // The edits build on each other: surround comes in first, then the width drops from widening to
  // nearly mono, and the mix mode changes last, when the width of 0.1 makes it audible.
  setup.mEdits = {
      {2, [](TFilterDevice& device) { static_cast<TStereoExpanderDevice&>(device).SurroundWidth().mValue = 0.7f; }},
      {4, [](TFilterDevice& device) { static_cast<TStereoExpanderDevice&>(device).StereoWidth().mValue = 0.1f; }},
      {8, [](TFilterDevice& device) {
         static_cast<TStereoExpanderDevice&>(device).mMonoMixMode.SetEnumValue(TAudioTypes::kChannelMixLeft);
       }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "StereoExpander");
  // Guards against a run that renders nothing and so matches trivially.
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
