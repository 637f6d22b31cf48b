// "EQ 10": its bands, names, ranges, saved members, old chunks and chain runs.

#include "devices/eq/Eq10DspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq10Device.h"
#include "tests/devices/EqBandsTestSupport.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the ten-band equalizer from its parameter list to its rendered sound. The tests set
// values on the model, pump until the changes have arrived and then read names, saved XML or the
// output of a DSP device built from the model. Bands count from 0 in code and in saved member
// names, but from 1 in the names shown to the user. Chunk reading is checked by a helper that
// works on the common base of the band equalizers.
class Eq10DeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TEq10Device> NewEq10() { return CreateAs<TEq10Device>("Eq10Device"); }
  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
};

TEST_F(Eq10DeviceTest, TenBandsWithTheirNamesDefaultsAndRanges) {
  const TPtr<TEq10Device> eq = NewEq10();
  ASSERT_TRUE(eq);
  EXPECT_EQ(eq->DeviceName(), TString("EQ 10"));
  EXPECT_EQ(eq->DocumentTypeName(), TString("Eq10Device"));
  EXPECT_EQ(eq->BandCount(), 10);
  EXPECT_EQ(eq->mInputMode.EnumValue(), TEq10Device::kInputLeftPlusRight);
  // These key names are compared apart from the display names, which carry the band number and the
  // current frequency.
  const char* const creationNames[] = {"50 Hz",   "100 Hz",  "300 Hz",  "600 Hz",   "1200 Hz",
                                       "2000 Hz", "3000 Hz", "5000 Hz", "10000 Hz", "15000 Hz"};
  const char* const names[] = {"Gain 1 (50 Hz)",    "Gain 2 (100 Hz)",   "Gain 3 (300 Hz)",   "Gain 4 (600 Hz)",
                               "Gain 5 (1.20 kHz)", "Gain 6 (2.00 kHz)", "Gain 7 (3.00 kHz)", "Gain 8 (5.00 kHz)",
                               "Gain 9 (10.00 kHz)", "Gain 10 (15.00 kHz)"};
  // One parameter comes before the bands, then ten gains, ten frequencies and ten bandwidths: 1 +
  // 3 x 10 = 31. The gains therefore start at index 1, the frequencies at 11 and the bandwidths at
  // 21.
  ASSERT_EQ(eq->ParameterCount(), 31);
  for (int band = 0; band < 10; ++band) {
    SCOPED_TRACE(band);
    EXPECT_EQ(Utf8(eq->Gain(band).KeyName()), creationNames[band]);
    EXPECT_EQ(Utf8(eq->Gain(band).DisplayName().Value()), names[band]);
    EXPECT_EQ(Utf8(eq->Frequency(band).KeyName()), "Frequency " + std::to_string(band + 1));
    EXPECT_EQ(Utf8(eq->BandWidth(band).KeyName()), "Bandwidth " + std::to_string(band + 1));
    EXPECT_EQ(eq->Gain(band).AudioValue().Value(), 0.0f);
    EXPECT_EQ(eq->Frequency(band).AudioValue().Value(), TEq10Device::kDefaultFrequencies[band]);
    EXPECT_EQ(eq->BandWidth(band).AudioValue().Value(), TEq10Device::kDefaultBandWidths[band]);
    EXPECT_EQ(eq->ParameterAt(1 + band), &eq->Gain(band));
    EXPECT_EQ(eq->ParameterAt(11 + band), &eq->Frequency(band));
    EXPECT_EQ(eq->ParameterAt(21 + band), &eq->BandWidth(band));
  }
  // The seventh default is not a round number, although its names say 3000 Hz and 3.00 kHz.
  // Pinning it here catches a change of the table itself, which the comparison in the loop would
  // miss.
  EXPECT_EQ(eq->Frequency(6).AudioValue().Value(), 3000.25f);
  // The shelves take slopes up to 1, the peaking bands octaves up to 4.
  struct TRangeCase {
    int mBand;
    float mMaximum;
  };
  for (const TRangeCase c : {TRangeCase{0, 1.0f}, TRangeCase{1, 4.0f}, TRangeCase{8, 4.0f}, TRangeCase{9, 1.0f}}) {
    SCOPED_TRACE(c.mBand);
    EXPECT_EQ(eq->BandWidth(c.mBand).ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(eq->BandWidth(c.mBand).ValueRange().Min(), 0.0001f);
  }
  // A gain's display name follows the frequency of its own band; the neighbour's name must stay as
  // it was.
  eq->Frequency(9).mValue = 16000.0f;
  PumpUntilIdle();
  EXPECT_EQ(Utf8(eq->Gain(9).DisplayName().Value()), "Gain 10 (16.00 kHz)");
  EXPECT_EQ(Utf8(eq->Gain(8).DisplayName().Value()), "Gain 9 (10.00 kHz)");
}

TEST_F(Eq10DeviceTest, AFlatDevicePassesBothChannelsBitForBit) {
  const TPtr<TEq10Device> eq = NewEq10();
  const TPtr<TEq10DspDevice> dsp = CreateDspAs<TEq10DspDevice>(*eq);
  ASSERT_TRUE(dsp);
  TKitStereo block(300, 0.0f, 0.0f);
  for (int i = 0; i < 300; ++i) {
    block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(0, 0, i);
    block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(0, 1, i);
  }
  // Process() overwrites the block, so the input is copied first. The comparison is exact: with
  // all gains at 0 dB even a rounding difference fails.
  const TKitStereo input = block;
  Process(*dsp, block);
  EXPECT_EQ(block.mLeft, input.mLeft);
  EXPECT_EQ(block.mRight, input.mRight);
}

TEST_F(Eq10DeviceTest, SavedMembersRoundTrip) {
  const TPtr<TEq10Device> eq = NewEq10();
  eq->mInputMode.SetEnumValue(TEq10Device::kInputSide);
  eq->Gain(7).mValue = -4.5f;
  eq->Frequency(3).mValue = 750.0f;
  eq->BandWidth(5).mValue = 0.5f;
  eq->mVisualizationMode.SetEnumValue(TEq10Device::kSlidersOnly);
  PumpUntilIdle();
  const std::string path = WrittenXml(*eq, "Eq10.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "Eq10Device");
  EXPECT_EQ(XmlValue(path, "string(/*/InputMode)"), "S");
  // Saved member names count from 0, so Gain9 is the tenth band and a Gain10 must not exist.
  EXPECT_EQ(XmlValue(path, "string(/*/Gain9/Value)"), "0");
  EXPECT_EQ(XmlValue(path, "string(/*/Frequency6/Value)"), "3000.25");
  EXPECT_EQ(XmlValue(path, "string(/*/BandWidth9/Value)"), "1");
  EXPECT_EQ(XmlValue(path, "count(/*/Gain10)"), "0");
  const TPtr<TFilterDevice> copy = RoundTrip(*eq);
  ASSERT_TRUE(copy);
  PumpUntilIdle();
  // Comparing the whole saved text also covers members that are not checked one by one below.
  EXPECT_EQ(SavedXml(*copy), SavedXml(*eq));
  auto& loaded = static_cast<TEq10Device&>(*copy);
  EXPECT_EQ(loaded.mInputMode.EnumValue(), TEq10Device::kInputSide);
  EXPECT_EQ(loaded.Gain(7).mValue.Value(), -4.5f);
  // The changed frequency has to reach the gain's name in the loaded copy too, not only its own
  // value.
  EXPECT_EQ(Utf8(loaded.Gain(3).DisplayName().Value()), "Gain 4 (750 Hz)");
  EXPECT_EQ(loaded.BandWidth(5).mValue.Value(), 0.5f);
  EXPECT_EQ(loaded.mVisualizationMode.EnumValue(), TEq10Device::kSlidersOnly);
}

TEST_F(Eq10DeviceTest, OldChunksInBothByteOrders) {
  // The third entry of a case is the number of bytes cut off the end, the last one the number of
  // gains left whole. Cutting 14 bytes removes three gains of 4 bytes and half of the seventh,
  // which leaves 6; cutting 1 byte spoils only the tenth and leaves 9.
  ExpectEqChunksRead("EQ10_00", TEq10Device::kBandCount, TEq10Device::kDefaultFrequencies, TEq10Device::kDefaultBandWidths,
                     {
                         {"named", true, 0, false, 10},
                         {"plain", false, 0, true, 10},
                         {"named, cut in the seventh gain", true, 14, false, 6},
                         {"plain, cut in the last gain", false, 1, true, 9},
                     },
                     [this](const TChunkLayout& layout, TChunkOrder order, int cut, TChunkReadResult& result) {
                       const TPtr<TEq10Device> eq = NewEq10();
                       result = ReadChunk(*eq, layout, order, cut);
                       // The device goes back as its base type and the read result through the
                       // reference, since the helper needs both. The returned pointer keeps the
                       // device in use after the local one is gone.
                       return TPtr<TEqBandsDevice>(eq.Get());
                     });
}

TEST_F(Eq10DeviceTest, ProcessingAllocatesNothingInAnyMode) {
  for (int mode = 0; mode < 6; ++mode) {
    SCOPED_TRACE(mode);
    const TPtr<TEq10Device> eq = NewEq10();
    eq->mInputMode.SetValue(mode);
    // One raised band keeps the equalizer from being flat while allocations are counted.
    eq->Gain(8).mValue = 4.0f;
    PumpUntilIdle();
    const TPtr<TEq10DspDevice> dsp = CreateDspAs<TEq10DspDevice>(*eq);
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    // The second count covers the state after a resume, which the first run does not reach.
    dsp->OnResumed();
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  }
}

TEST_F(Eq10DeviceTest, ChainsWithAlternatingBandsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "Eq10Device";
  setup.mConfigure = [](TFilterDevice& device) {
    auto& eq = static_cast<TEq10Device&>(device);
    for (int band = 0; band < 10; ++band) {
      // Even bands are raised and odd ones lowered by 6 dB, so every band has a gain other than 0.
      eq.Gain(band).mValue = band % 2 == 0 ? 6.0f : -6.0f;
    }
  };
  // One edit shifts a lowered band from 2000 to 2500 Hz, the other switches the input mode, so
  // both kinds of change happen in the middle of the run.
  setup.mEdits = {
      {4, [](TFilterDevice& device) { static_cast<TEq10Device&>(device).Frequency(5).mValue = 2500.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TEq10Device&>(device).mInputMode.SetValue(4); }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Eq10");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
