/*
 * Checks the converters that turn a parameter value between 0 and 1 into a display value and a
 * text, and back again. Most tests choose a display value, find the parameter value that shows it,
 * and compare the text that value produces. The curves are checked first, then the unit rules for
 * milliseconds, beats and LFO cycles built on them. Two converters depend on more than their
 * arguments: the millisecond one remembers the unit it showed last, and the beats one follows the
 * current song.
 */
#include "model/modulation/ExponentialValueConverter.h"
#include "model/modulation/LogarithmicValueConverter.h"
#include "model/modulation/SampleModulationBeatsConverter.h"
#include "model/modulation/SampleModulationFrequencyBeatsConverter.h"
#include "model/modulation/SampleModulationMsConverter.h"
#include "model/GlobalSongData.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The range of the stored parameter, as opposed to the display range each converter is constructed
// with.
const TRange<float> kConverterUnitRange(0.0f, 1.0f);

class ModulationValueConverterTest : public SongTest {
protected:
  // On a millisecond converter this call also sets the unit that a later typed number without a
  // unit takes.
  static std::string Text(const TValueConverter<float>& converter, float value) {
    return SongUtf8(converter.ValueToString(value, kConverterUnitRange));
  }
  // The parameter value that shows the display value.
  static float ValueShowing(const TValueConverter<float>& converter, float display) {
    return converter.FromDisplayValue(display, kConverterUnitRange);
  }
};

}  // namespace

TEST_F(ModulationValueConverterTest, TheLogarithmicCurveSpansItsDisplayRange) {
  const TLogarithmicValueConverter<float> hertz(TRange<float>(1.0f / 512.0f, 20.0f), TString(u"Hz"), TString(),
                                                TString(u"%.3g"), TString(u"%g"));
  EXPECT_FLOAT_EQ(hertz.ToDisplayValue(0.0f, kConverterUnitRange), 1.0f / 512.0f);
  EXPECT_FLOAT_EQ(hertz.ToDisplayValue(1.0f, kConverterUnitRange), 20.0f);
  // The curve is bottom + span * (100^v - 1) / 99. For v = 0.5185398 the power is about 10.89, so
  // the value lies about a tenth of the way up, at 2 Hz.
  EXPECT_NEAR(hertz.ToDisplayValue(0.5185398f, kConverterUnitRange), 2.0f, 1e-4f);
  // The middle shows 9/99 of the way.
  EXPECT_NEAR(hertz.ToDisplayValue(0.5f, kConverterUnitRange), 1.0f / 512.0f + (20.0f - 1.0f / 512.0f) * 9.0f / 99.0f,
              1e-4f);
  EXPECT_NEAR(ValueShowing(hertz, 2.0f), 0.5185398f, 1e-6f);
  // Below the display range: the parameter minimum.
  EXPECT_EQ(ValueShowing(hertz, 0.0f), 0.0f);
  EXPECT_EQ(ValueShowing(hertz, -3.0f), 0.0f);
  EXPECT_EQ(Text(hertz, 0.5185398f), "2 Hz");
}

TEST_F(ModulationValueConverterTest, TheExponentialCurveAndItsInverse) {
  const TExponentialValueConverter<float> cubic(TRange<float>(0.0f, 60000.0f), TString(), TString(), TString(u"%.3f"),
                                                TString(u"%g"), 3.0);
  // The exponent 3 gives 0.5 cubed * 60000 = 7500. The inverse takes the cube root of 7500 / 60000
  // = 0.125 and returns to 0.5.
  EXPECT_FLOAT_EQ(cubic.ToDisplayValue(0.5f, kConverterUnitRange), 7500.0f);
  EXPECT_FLOAT_EQ(cubic.ToDisplayValue(1.0f, kConverterUnitRange), 60000.0f);
  EXPECT_NEAR(ValueShowing(cubic, 7500.0f), 0.5f, 1e-6f);
  // A display value below the bottom is the minimum, never NaN.
  for (const float below : {0.0f, -1.0f, -60000.0f}) {
    SCOPED_TRACE(below);
    // A negative base raised to a fractional power gives NaN in std::pow, so the inverse has to
    // deal with values below the bottom before taking the root.
    const float value = ValueShowing(cubic, below);
    EXPECT_FALSE(std::isnan(value));
    EXPECT_EQ(value, 0.0f);
  }
}

TEST_F(ModulationValueConverterTest, MillisecondTextsSwitchToSecondsAtOneSecond) {
  const TSampleModulationMsConverter ms(TRange<float>(0.0f, 60000.0f));
  struct TMsTextCase {
    float mMilliseconds;
    const char* mText;
    bool mSeconds;
  };
  // Milliseconds take one decimal below 10 and none from there on; seconds take three decimals
  // below 10 and two after. 999.96 rounds to 1000 in the text but stays in milliseconds, because
  // the time itself, not its rounded text, decides the unit.
  const std::vector<TMsTextCase> cases{
      {5.0f, "5.0 ms", false},      {9.94f, "9.9 ms", false},    {12.0f, "12 ms", false},
      {999.96f, "1000 ms", false},  {1000.0f, "1.000 s", true},  {1500.0f, "1.500 s", true},
      {9999.0f, "9.999 s", true},   {12000.0f, "12.00 s", true}, {60000.0f, "60.00 s", true},
  };
  for (const TMsTextCase& testCase : cases) {
    SCOPED_TRACE(testCase.mMilliseconds);
    EXPECT_EQ(Text(ms, ValueShowing(ms, testCase.mMilliseconds)), testCase.mText);
    // Reports the unit of the latest text, so it has to be read after the Text call above.
    EXPECT_EQ(ms.ShowedSeconds(), testCase.mSeconds);
  }
}

TEST_F(ModulationValueConverterTest, TypedTimesTakeTheirUnitOrTheOneShownLast) {
  const TSampleModulationMsConverter ms(TRange<float>(0.0f, 60000.0f));
  struct TTypedTimeCase {
    bool mShowSecondsFirst;
    const char16_t* mText;
    float mMilliseconds;
  };
  // A written unit wins over the remembered one, in either case and with blanks around it. A bare
  // 2 means 2000 ms after seconds were shown and 2 ms after milliseconds.
  const std::vector<TTypedTimeCase> cases{
      {true, u"2", 2000.0f},   {false, u"2", 2.0f},      {true, u"2 ms", 2.0f},   {false, u"2S", 2000.0f},
      {true, u"500MS", 500.0f}, {false, u" 3 s\t", 3000.0f}, {false, u"0.25 s", 250.0f},
  };
  for (const TTypedTimeCase& testCase : cases) {
    SCOPED_TRACE(SongUtf8(TString(testCase.mText)));
    // Called only for its effect on the converter: showing 1500 ms leaves seconds as the last
    // unit, showing 50 ms leaves milliseconds. It must come before the parsing.
    Text(ms, ValueShowing(ms, testCase.mShowSecondsFirst ? 1500.0f : 50.0f));
    float value = -1.0f;
    ASSERT_TRUE(ms.StringToValue(value, TString(testCase.mText), kConverterUnitRange));
    EXPECT_NEAR(ms.ToDisplayValue(value, kConverterUnitRange), testCase.mMilliseconds, 0.01f);
  }
  for (const char16_t* notANumber : {u"", u"ms", u"fast", u"s2"}) {
    SCOPED_TRACE(SongUtf8(TString(notANumber)));
    // A starting value that no parse would leave by chance; a refused text must return false and
    // keep it.
    float value = 0.75f;
    EXPECT_FALSE(ms.StringToValue(value, TString(notANumber), kConverterUnitRange));
    EXPECT_EQ(value, 0.75f);
  }
}

TEST_F(ModulationValueConverterTest, BeatsDependOnTheSongsEngine) {
  const TSampleModulationBeatsConverter beats(TRange<float>(0.0f, 30720.0f));
  // Taken once, before a song exists, and reused throughout: the stored value stays the same and
  // only its reading in beats changes.
  const float showing512 = ValueShowing(beats, 512.0f);
  // Without a song a beat is 256 units.
  EXPECT_EQ(Text(beats, showing512), "2.000 beats");
  // The converter is not handed the song, though it must follow it from here on, including later
  // changes to the engine version.
  const TPtr<TKorvaneSong> song = NewSong();
  song->GlobalSongData().mPlaybackEngineVersion = 3;
  EXPECT_EQ(Text(beats, showing512), "2.000 beats");
  song->GlobalSongData().mPlaybackEngineVersion = 2;
  song->GlobalSongData().mTicksPerLine = 12;
  // With engine version 2 and 12 ticks per line a beat is 128 units, so 512 units read as 4 beats
  // instead of 2.
  EXPECT_EQ(Text(beats, showing512), "4.000 beats");
  float value = 0.0f;
  ASSERT_TRUE(beats.StringToValue(value, TString(u"1"), kConverterUnitRange));
  // Typing uses the same beat length as showing: one beat is 128 units here, while under version 6
  // below half a beat of 256 units gives the same 128.
  EXPECT_NEAR(beats.ToDisplayValue(value, kConverterUnitRange), 128.0f, 0.01f);
  song->GlobalSongData().mPlaybackEngineVersion = 6;
  ASSERT_TRUE(beats.StringToValue(value, TString(u"0.5 beats"), kConverterUnitRange));
  EXPECT_NEAR(beats.ToDisplayValue(value, kConverterUnitRange), 128.0f, 0.01f);
  value = 0.3f;
  EXPECT_FALSE(beats.StringToValue(value, TString(u"many"), kConverterUnitRange));
  EXPECT_EQ(value, 0.3f);
}

TEST_F(ModulationValueConverterTest, BeatCountsTakeFewerDecimalsAsTheyGrow) {
  struct TBeatCountCase {
    float mCount;
    const char* mText;
  };
  // Three decimals below 10, two below 100, one below 1000 and none above, with a case on each
  // side of every switch.
  const std::vector<TBeatCountCase> cases{
      {0.5f, "0.500 beats"}, {9.9994f, "9.999 beats"}, {10.0f, "10.00 beats"},  {99.5f, "99.50 beats"},
      {100.0f, "100.0 beats"}, {999.94f, "999.9 beats"}, {1000.0f, "1000 beats"}, {1024.0f, "1024 beats"},
  };
  for (const TBeatCountCase& testCase : cases) {
    SCOPED_TRACE(testCase.mCount);
    EXPECT_EQ(SongUtf8(TSampleModulationBeatsConverter::BeatCountText(TString(), testCase.mCount, TString(u"beats"))),
              testCase.mText);
  }
  // The first argument goes directly before the number, and without a unit no blank is left at the
  // end.
  EXPECT_EQ(SongUtf8(TSampleModulationBeatsConverter::BeatCountText(TString(u"~"), 2.0f, TString())), "~2.000");
}

TEST_F(ModulationValueConverterTest, LfoSpeedsShowAsBeatsPerCycle) {
  // The display value is 360 / (beats per cycle * 256), so one beat is 1.40625. The range runs
  // from 1024 beats at the bottom to a tenth of a beat at the top.
  const TSampleModulationFrequencyBeatsConverter speed(TRange<float>(0.001373291015625f, 14.0625f));
  EXPECT_EQ(Text(speed, ValueShowing(speed, 1.40625f)), "1.000 beats");
  EXPECT_EQ(Text(speed, ValueShowing(speed, 1.40625f / 16.0f)), "16.00 beats");
  EXPECT_EQ(Text(speed, 0.0f), "1024 beats");
  float value = 0.0f;
  ASSERT_TRUE(speed.StringToValue(value, TString(u"4"), kConverterUnitRange));
  EXPECT_NEAR(speed.ToDisplayValue(value, kConverterUnitRange), 360.0f / (4.0f * 256.0f), 1e-5f);
  // Zero or fewer beats per cycle has no speed to compute, since the count is a divisor. Such
  // input is accepted and gives the fastest speed, unlike text that is no number.
  for (const char16_t* fastest : {u"0", u"-2"}) {
    SCOPED_TRACE(SongUtf8(TString(fastest)));
    ASSERT_TRUE(speed.StringToValue(value, TString(fastest), kConverterUnitRange));
    EXPECT_FLOAT_EQ(value, 1.0f);
  }
  value = 0.4f;
  EXPECT_FALSE(speed.StringToValue(value, TString(u"slow"), kConverterUnitRange));
  EXPECT_EQ(value, 0.4f);
}
