// The envelope device's time converters: milliseconds switching to seconds with the bare
// number read in the unit shown last, and ticks shown as beats and ticks, or plain ticks on
// an old engine.

#include "views/modulation/SampleEnvelopeModulationDeviceConverters.h"

#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"

namespace {

using EnvelopeTimeConverterTest = ModulationDeviceViewTest;

// Both ranges are handed to the constructor and to each call, but the converters do not clamp to
// them: 9.96 ms shows as it is below 256, and "3:128" parses to 896 ticks above 64.
const TRange<float> kMsRange(256.0f, 16384.0f);
const TRange<float> kTicksRange(1.0f, 64.0f);

std::string Shown(const TValueConverter<float>& converter, float value, const TRange<float>& range) {
  return DeviceViewUtf8(converter.ValueToString(value, range));
}

// The unit and the decimals are chosen on the value before it is rounded. So 999.9 is still below
// 1000 and reads "1000 ms", and 9.96 is still below 10 and keeps its one decimal as "10.0 ms".
TEST_F(EnvelopeTimeConverterTest, MillisecondsSwitchToSecondsFromOneSecondOn) {
  const TPtr<TSampleEnvelopeModulationDeviceMsConverter> ms = new TSampleEnvelopeModulationDeviceMsConverter(kMsRange);
  EXPECT_EQ(DeviceViewUtf8(ms->Unit()), "ms");
  EXPECT_EQ(ms->mSmallStep, 100.0f);
  EXPECT_EQ(ms->mLargeStep, 1000.0f);
  EXPECT_FALSE(ms->ShowedSeconds());
  const std::pair<float, const char*> cases[] = {{999.9f, "1000 ms"}, {1000.0f, "1.000 s"}, {9999.0f, "9.999 s"},
                                                 {10000.0f, "10.00 s"}, {9.96f, "10.0 ms"},  {12.3f, "12 ms"},
                                                 {1500.0f, "1.500 s"},  {0.0f, "0.0 ms"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(Shown(*ms, value, kMsRange), text) << value;
  }
}

// ValueToString leaves a trace in the converter: it remembers whether it last showed seconds, and
// StringToValue reads a number without a unit accordingly. Order therefore matters here, and the
// two discarded ValueToString results are called for that effect.
TEST_F(EnvelopeTimeConverterTest, TypedTimesTakeTheirUnitOrTheOneShownLast) {
  const TPtr<TSampleEnvelopeModulationDeviceMsConverter> ms = new TSampleEnvelopeModulationDeviceMsConverter(kMsRange);
  float value = 0.0f;
  ms->ValueToString(1500.0f, kMsRange);
  EXPECT_TRUE(ms->ShowedSeconds());
  ASSERT_TRUE(ms->StringToValue(value, TString(u"3"), kMsRange));
  EXPECT_EQ(value, 3000.0f);
  ms->ValueToString(50.0f, kMsRange);
  EXPECT_FALSE(ms->ShowedSeconds());
  ASSERT_TRUE(ms->StringToValue(value, TString(u"3"), kMsRange));
  EXPECT_EQ(value, 3.0f);
  // The last value shown was 50 ms, so the entries in seconds prove that a typed unit wins over
  // the remembered one. Letter case, outer blanks and a decimal comma are accepted too.
  const std::pair<const char16_t*, float> withUnits[] = {
      {u"1.5 S", 1500.0f}, {u"40 MS", 40.0f}, {u" 2s ", 2000.0f}, {u"250 ms", 250.0f}, {u"0,5 s", 500.0f}};
  for (const auto& [text, expected] : withUnits) {
    ASSERT_TRUE(ms->StringToValue(value, TString(text), kMsRange)) << DeviceViewUtf8(TString(text));
    EXPECT_EQ(value, expected) << DeviceViewUtf8(TString(text));
  }
  for (const char16_t* refused : {u"", u"ms", u"long", u"s3"}) {
    // A marker value that no parse gives, to show that refused text leaves the caller's value
    // alone.
    value = 77.0f;
    EXPECT_FALSE(ms->StringToValue(value, TString(refused), kMsRange)) << DeviceViewUtf8(TString(refused));
    EXPECT_EQ(value, 77.0f);
  }
}

// From this engine version's view a beat has 256 ticks, so 896 = 3 * 256 + 128 shows as "3:128
// beats". Fractions of a tick are cut off: 256.7 shows as "1:0".
TEST_F(EnvelopeTimeConverterTest, TicksShowAsBeatsAndTicks) {
  mSong->GlobalSongData().mPlaybackEngineVersion = 6;
  const TPtr<TSampleEnvelopeModulationDeviceTicksToBeatsConverter> ticks =
      new TSampleEnvelopeModulationDeviceTicksToBeatsConverter(kTicksRange);
  const std::pair<float, const char*> shown[] = {
      {896.0f, "3:128 beats"}, {768.0f, "3:0 beats"}, {255.0f, "0:255 beats"}, {256.7f, "1:0 beats"}};
  for (const auto& [value, text] : shown) {
    EXPECT_EQ(Shown(*ticks, value, kTicksRange), text) << value;
  }
  // A lone number counts beats. The tick part is held at one beat, so "3:300" gives 768 + 256 =
  // 1024 and not 1068.
  const std::pair<const char16_t*, float> typed[] = {{u"3:128", 896.0f}, {u"3:50", 818.0f},   {u"3", 768.0f},
                                                     {u"3:0", 768.0f},   {u"3:300", 1024.0f}, {u"3.5", 771.0f},
                                                     {u"2:10 beats", 522.0f}};
  for (const auto& [text, expected] : typed) {
    float value = 0.0f;
    ASSERT_TRUE(ticks->StringToValue(value, TString(text), kTicksRange)) << DeviceViewUtf8(TString(text));
    EXPECT_EQ(value, expected) << DeviceViewUtf8(TString(text));
  }
  float value = 5.0f;
  EXPECT_FALSE(ticks->StringToValue(value, TString(u"beats"), kTicksRange));
  EXPECT_EQ(value, 5.0f);
  // The step calls return the size of the step, not the stepped value: 32 ticks for a small and
  // 256, one beat, for a large one.
  EXPECT_EQ(ticks->StepUp(100.0f, kTicksRange), 32.0f);
  EXPECT_EQ(ticks->LargeStepDown(100.0f, kTicksRange), 256.0f);
}

TEST_F(EnvelopeTimeConverterTest, AnOldEngineCountsPlainTicks) {
  mSong->GlobalSongData().mPlaybackEngineVersion = 2;
  const TPtr<TSampleEnvelopeModulationDeviceTicksToBeatsConverter> ticks =
      new TSampleEnvelopeModulationDeviceTicksToBeatsConverter(kTicksRange);
  // Display cuts the fraction off, while typed text further down keeps it: 96.9 shows as 96, but
  // "96.7" is stored as 96.7.
  EXPECT_EQ(Shown(*ticks, 96.0f, kTicksRange), "96 ticks");
  EXPECT_EQ(Shown(*ticks, 96.9f, kTicksRange), "96 ticks");
  float value = 0.0f;
  ASSERT_TRUE(ticks->StringToValue(value, TString(u"96.7"), kTicksRange));
  EXPECT_FLOAT_EQ(value, 96.7f);
  EXPECT_EQ(ticks->StepDown(10.0f, kTicksRange), 1.0f);
  EXPECT_EQ(ticks->LargeStepUp(10.0f, kTicksRange), 24.0f);
  // The same converter object changes its format here, so the version is looked up at each call
  // and not kept from construction. Version 3 already counts in beats.
  mSong->GlobalSongData().mPlaybackEngineVersion = 3;
  EXPECT_EQ(Shown(*ticks, 96.0f, kTicksRange), "0:96 beats");
}

}  // namespace
