// The "ruRozera 2": its parameters and texts, its engine's buffers, delays, sections and
// gains, values from files beyond its tables, and its run through chains with any slave count.

#include "devices/delay_reverb/Reverb3DspDevice.h"
#include "devices/delay_reverb/VelkoVerb2.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/Reverb3Device.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Devices are tested at two levels: through the DSP with its parameters, and on a bare TVelkoVerb2
// where only the engine's own numbers matter.
class Reverb3DeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TReverb3Device> NewReverb3() { return CreateAs<TReverb3Device>("Reverb3Device"); }
  static TPtr<TReverb3DspDevice> NewReverb3Dsp(TReverb3Device& reverb) {
    return CreateDspAs<TReverb3DspDevice>(reverb);
  }
  // A device without dry signal whose gains sit on their targets.
  static TPtr<TReverb3DspDevice> NewWetOnlyDsp(TReverb3Device& reverb) {
    reverb.DryMix().mValue = 0.0f;
    const TPtr<TReverb3DspDevice> dsp = NewReverb3Dsp(reverb);
    // Gains glide to their targets, the wet one from 0.5 to 0.4 by default. Snapping them makes
    // the output constant in level from the first sample, which the comparisons between two
    // devices need.
    dsp->SnapRampables(TDspDevice::kSnapOnWakeUp);
    return dsp;
  }
  // The samples depend only on track, side and index, so two calls with the same arguments give
  // the same noise. Tests use this to feed two devices alike and compare their outputs.
  static TKitStereo NoiseBlock(int frames, int track = 0) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(track, 0, i);
      block.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(track, 1, i);
    }
    return block;
  }
  static int FirstNonZero(const std::vector<float>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (samples[i] != 0.0f) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

TEST_F(Reverb3DeviceTest, ParametersFollowTheirOrderAndRoundTripThroughXml) {
  const TPtr<TReverb3Device> reverb = NewReverb3();
  ASSERT_TRUE(reverb);
  EXPECT_EQ(reverb->DeviceName().ToStdString(TString::kEncodingUtf8), "ruRozera 2");
  EXPECT_EQ(TReverb3Device::DisplayName().ToStdString(TString::kEncodingUtf8), "ruRozera 2");
  EXPECT_EQ(CreateByDeviceName("ruRozera 2")->CppTypeName().ToStdString(TString::kEncodingUtf8), "TReverb3Device");
  struct TParameterCase {
    const char* mName;
    const char* mElement;
    float mMinimum, mMaximum, mDefault;
    TFilterDeviceParameter::TParameterPolarity mPolarity;
    float mProbe;
    const char* mText;
  };
  // A probe of -1 with an empty text means that no text is compared. Case i belongs to index and
  // slot i + 1, as the first of the ten parameters is not in the table.
  const TParameterCase cases[] = {
      {"Duration", "reVoduriTime", 1.0f, 99.0f, 30.0f, TFilterDeviceParameter::kUnipolar, 99.0f, "10000 ms"},
      {"Predelay", "PreDelay", 0.0f, 249.0f, 10.0f, TFilterDeviceParameter::kUnipolar, 249.0f, "250 ms"},
      {"Low Cut", "LPFilter", 10.0f, 5000.0f, 4000.0f, TFilterDeviceParameter::kUnipolar, 4000.0f, "4000 Hz"},
      {"Low Gain", "LPGain", -18.0f, 18.0f, 0.0f, TFilterDeviceParameter::kBipolar, -6.0f, "-6.000 dB"},
      {"Color", "Color", 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kUnipolar, 0.1f, "750 Hz"},
      {"Width", "Width", 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kBipolar, 0.5f, "Normal"},
      {"Pan", "Pan", 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kBipolar, 0.5f, "Center"},
      {"Wet Mix", "WetMix", 0.0f, 1.0f, 0.4f, TFilterDeviceParameter::kUnipolar, -1.0f, ""},
      {"Dry Mix", "DryMix", 0.0f, 1.0f, 1.0f, TFilterDeviceParameter::kUnipolar, -1.0f, ""},
  };
  ASSERT_EQ(reverb->ParameterCount(), 10);
  // Values other than the defaults, so that the file and the round trip show saved values rather
  // than ones the constructor set.
  reverb->Duration().mValue = 55.0f;
  reverb->LowGain().mValue = -3.5f;
  const std::string path = WrittenXml(*reverb, "reverb3.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "Reverb3Device");
  EXPECT_EQ(XmlValue(path, "string(/*/reVoduriTime/Value)"), "55");
  EXPECT_EQ(XmlValue(path, "string(/*/LPGain/Value)"), "-3.5");
  for (int i = 0; i < 9; ++i) {
    const TParameterCase& c = cases[i];
    SCOPED_TRACE(c.mName);
    TFilterDeviceParameter* parameter = reverb->ParameterAt(i + 1);
    EXPECT_EQ(parameter->KeyName().ToStdString(TString::kEncodingUtf8), c.mName);
    EXPECT_EQ(parameter->ValueRange().Min(), c.mMinimum);
    EXPECT_EQ(parameter->ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(parameter->DefaultValue(), c.mDefault);
    EXPECT_EQ(parameter->Polarity(), c.mPolarity);
    EXPECT_EQ(reverb->GetParameterBySlot(i + 1), parameter);
    // This checks that the element is there exactly once under the root; its position is not
    // compared.
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + c.mElement + ")"), "1");
    // Low Gain is probed at -6, so a negative probe alone must not skip the text. Only a negative
    // probe together with an empty text does.
    if (c.mProbe >= 0.0f || c.mText[0] != 0) {
      EXPECT_EQ(ParameterText(*parameter, c.mProbe), c.mText);
    }
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*reverb);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*reverb));
}

TEST_F(Reverb3DeviceTest, TheColourConverterShowsAndReadsFrequencies) {
  const TVelkoverbColorConverter converter;
  const TRange<float> range(0.0f, 1.0f);
  struct TShowCase {
    float mValue;
    const char* mText;
  };
  // The text is 500 + 2500 * value in Hz, so 0.1 gives 750. Only exactly 0 is "Off": 0.00001
  // already shows 500 Hz.
  for (const TShowCase& c : {TShowCase{0.0f, "Off"}, {0.1f, "750 Hz"}, {0.00001f, "500 Hz"}, {1.0f, "3000 Hz"}}) {
    EXPECT_EQ(converter.ValueToString(c.mValue, range).ToStdString(TString::kEncodingUtf8), c.mText) << c.mValue;
  }
  struct TReadCase {
    const char* mText;
    bool mRead;
    float mValue;
  };
  // Reading reverses the formula: (1000 - 500) / 2500 = 0.2. 4000 Hz gives 1.4, as the converter
  // does not hold the result inside the range. "off" counts in upper or lower case and also behind
  // other words.
  const TReadCase reads[] = {
      {"off", true, 0.0f}, {"Colour OFF", true, 0.0f}, {"1000", true, 0.2f},
      {"4000 Hz", true, 1.4f}, {"abc", false, 0.75f},
  };
  for (const TReadCase& c : reads) {
    SCOPED_TRACE(c.mText);
    // No successful case yields 0.75, so finding it again after "abc" shows that a failed read
    // leaves the value alone.
    float value = 0.75f;
    EXPECT_EQ(converter.StringToValue(value, TString(c.mText, TString::kEncodingUtf8), range), c.mRead);
    EXPECT_FLOAT_EQ(value, c.mValue);
  }
}

TEST_F(Reverb3DeviceTest, BuffersFollowTheRateAndASameRateKeepsTheTail) {
  struct TRateCase {
    int mRate;
    std::size_t mLines;
    std::size_t mAllpasses;
  };
  // The longest pre-delay must fit: 249 ms are 11952 samples at 48000, which 16384 can hold, but
  // 23904 at 96000, which needs 32768.
  for (const TRateCase& c : {TRateCase{44100, 16384, 1024}, {48000, 16384, 1024}, {96000, 32768, 2048}}) {
    SCOPED_TRACE(c.mRate);
    TVelkoVerb2 engine(c.mRate);
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_EQ(engine.Channel(channel).mPreDelay.mBuffer.size(), c.mLines);
      for (const TVelkoVerb2::TCombFilter& comb : engine.Channel(channel).mCombs) {
        EXPECT_EQ(comb.mBuffer.size(), c.mLines);
        EXPECT_EQ(comb.mGains[0], 0.0f);
      }
      for (const TVelkoVerb2::TAllpassFilter& allpass : engine.Channel(channel).mAllpasses) {
        EXPECT_EQ(allpass.mBuffer.size(), c.mAllpasses);
      }
    }
    // The delay is cut to whole samples: 44100 * 0.04175 = 1841.2 gives 1841.
    EXPECT_EQ(engine.Channel(0).mCombs[0].mWrite, static_cast<uint32_t>(static_cast<float>(c.mRate) * 0.04175f));
  }

  TVelkoVerb2 engine(44100);
  TKitStereo block = NoiseBlock(512);
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  engine.Process(block.mLeft.data(), block.mRight.data(), block.Frames(), sumLeft, sumRight);
  // A copy, because the engine goes on changing its own buffer. The noise processed before makes
  // it differ from a cleared line.
  const std::vector<float> line = engine.Channel(0).mPreDelay.mBuffer;
  engine.SetSampleRate(44100);
  EXPECT_EQ(engine.Channel(0).mPreDelay.mBuffer, line);
  engine.SetSampleRate(48000);
  // 48000 uses the same buffer size as 44100, so the size alone would not show the change; the
  // contents have to be zeroed.
  EXPECT_EQ(engine.Channel(0).mPreDelay.mBuffer, std::vector<float>(16384, 0.0f));
}

TEST_F(Reverb3DeviceTest, PredelayZeroStillDelaysByOneSample) {
  struct TDelayCase {
    float mPredelay;
    int mSamples;
  };
  const int shortestComb = static_cast<int>(44100.0f * 0.04175f);
  // The delay is cut to whole samples and is at least 1: 249 ms are 10980.9 samples and give
  // 10980.
  for (const TDelayCase& c : {TDelayCase{0.0f, 1}, {10.0f, 441}, {249.0f, 10980}}) {
    SCOPED_TRACE(c.mPredelay);
    const TPtr<TReverb3Device> reverb = NewReverb3();
    reverb->PreDelay().mValue = c.mPredelay;
    const TPtr<TReverb3DspDevice> dsp = NewWetOnlyDsp(*reverb);
    EXPECT_EQ(dsp->Engine().PreDelaySamples(), c.mSamples);
    // The latest echo comes at 10980 + 1841 = 12821, so 16384 frames are enough for all cases.
    TKitStereo block(16384, 0.0f, 0.0f);
    block.mLeft[0] = 10000.0f;
    Process(*dsp, block);
    // The input leaves the line after the pre-delay and the shortest comb.
    EXPECT_EQ(FirstNonZero(block.mLeft), c.mSamples + shortestComb);
  }
}

TEST_F(Reverb3DeviceTest, TheLowSectionBoostsOrCutsAndClearsWhenItChangesSign) {
  const TPtr<TReverb3Device> flat = NewReverb3();
  const TPtr<TReverb3DspDevice> flatDsp = NewWetOnlyDsp(*flat);
  TKitStereo plain = NoiseBlock(6000);
  Process(*flatDsp, plain);

  const TPtr<TReverb3Device> boosted = NewReverb3();
  boosted->LowGain().mValue = 6.0f;
  const TPtr<TReverb3DspDevice> boostedDsp = NewWetOnlyDsp(*boosted);
  // 6 dB are a factor of 10^(6 / 20), about 1.995. The section adds to the signal that is already
  // there, so its own gain is one less, about 0.995.
  const float gain = std::pow(10.0f, 0.3f) - 1.0f;
  EXPECT_FLOAT_EQ(boostedDsp->Engine().ShelfGain(), gain);
  EXPECT_FLOAT_EQ(boostedDsp->Engine().LowCoefficient(), 2.0f * static_cast<float>(M_PI) * 70.0f / 44100.0f);
  TKitStereo boost = NoiseBlock(6000);
  Process(*boostedDsp, boost);
  // The boost adds the plain wet signal one-pole lowpassed at 70 Hz, at 10^0.3 - 1.
  float state = 0.0f;
  const float coefficient = 439.823f / 44100.0f;
  float largest = 0.0f;
  for (std::size_t i = 0; i < plain.mLeft.size(); ++i) {
    // The state is used before it is updated, so the added part lags by one sample. Swapping this
    // line with the next would compare against a different filter.
    const float expected = plain.mLeft[i] + state * gain;
    state = state + (plain.mLeft[i] - state) * coefficient;
    // The tolerance is a thousandth of the expected value, but never below 0.001, so samples near
    // 0 do not fail on rounding.
    ASSERT_NEAR(boost.mLeft[i], expected, 1e-3f * std::max(1.0f, std::fabs(expected))) << i;
    largest = std::max(largest, std::fabs(boost.mLeft[i] - plain.mLeft[i]));
  }
  // Makes sure that the boost is really audible in the output, as the comparison above would say
  // little if it were tiny.
  EXPECT_GT(largest, 1.0f);

  TVelkoVerb2& engine = boostedDsp->Engine();
  // The boost has left something in its state, so a later 0 there can only come from clearing.
  EXPECT_NE(engine.Channel(0).mShelf, 0.0f);
  engine.SetLowGain(-18.0f);
  // A cut uses its own coefficient, about 0.064 at -18 dB, against about 0.010 for the boost.
  EXPECT_NEAR(engine.LowCoefficient(), 2840.0f / 44100.0f, 1e-3f);
  EXPECT_EQ(engine.Channel(0).mLowCut[0], 0.0f);
  // The cut has to run first, as its state is still 0 and keeping or clearing it could not be told
  // apart.
  TKitStereo more = NoiseBlock(1000, 1);
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  engine.Process(more.mLeft.data(), more.mRight.data(), more.Frames(), sumLeft, sumRight);
  EXPECT_NE(engine.Channel(0).mLowCut[0], 0.0f);
  engine.SetLowGain(-6.0f);  // the same sign keeps its state
  EXPECT_NE(engine.Channel(0).mLowCut[0], 0.0f);
  // 0 counts as a change of sign. Going from -18 to -6 directly kept the state, but the detour
  // over 0 must lose it, on both channels.
  engine.SetLowGain(0.0f);
  engine.SetLowGain(-6.0f);  // from 0 it starts cleared
  EXPECT_EQ(engine.Channel(0).mLowCut[0], 0.0f);
  EXPECT_EQ(engine.Channel(1).mLowCut[1], 0.0f);
  engine.SetLowGain(3.0f);
  EXPECT_EQ(engine.Channel(0).mShelf, 0.0f);
}

TEST_F(Reverb3DeviceTest, TheColourSectionFollowsItsAmount) {
  struct TColourCase {
    float mColor;
    float mAmount;
    float mFrequency;
  };
  // The amount is 54 * colour, held at 8: 0.148 gives 7.992, and 0.15 would give 8.1 and is held.
  // The frequency, 500 + 2500 * colour, goes on rising after that.
  for (const TColourCase& c : {TColourCase{0.0f, 0.0f, 500.0f}, {0.1f, 5.4f, 750.0f}, {0.148f, 7.992f, 870.0f},
                               {0.15f, 8.0f, 875.0f}, {1.0f, 8.0f, 3000.0f}}) {
    SCOPED_TRACE(c.mColor);
    TVelkoVerb2 engine(44100);
    engine.SetColor(c.mColor);
    EXPECT_NEAR(engine.ColorAmount(), c.mAmount, 1e-4f);
    EXPECT_FLOAT_EQ(engine.ColorFrequency(), c.mFrequency);
  }
  // Colour on changes the wet signal; off leaves it as without the section.
  std::vector<float> outputs[2];
  for (const float color : {0.0f, 0.5f}) {
    const TPtr<TReverb3Device> reverb = NewReverb3();
    reverb->Color().mValue = color;
    const TPtr<TReverb3DspDevice> dsp = NewWetOnlyDsp(*reverb);
    // Both devices get the same noise, so only the colour can make the outputs differ.
    TKitStereo block = NoiseBlock(4000);
    Process(*dsp, block);
    outputs[color > 0.0f ? 1 : 0] = block.mLeft;
  }
  EXPECT_NE(outputs[0], outputs[1]);
}

TEST_F(Reverb3DeviceTest, WidthAndPanPlaceTheWetSignal) {
  struct TPlaceCase {
    const char* mName;
    float mWidth;
    float mPan;
  };
  for (const TPlaceCase& c : {TPlaceCase{"normal", 0.5f, 0.5f}, {"mono", 0.0f, 0.5f}}) {
    SCOPED_TRACE(c.mName);
    const TPtr<TReverb3Device> reverb = NewReverb3();
    reverb->Width().mValue = c.mWidth;
    reverb->Pan().mValue = c.mPan;
    const TPtr<TReverb3DspDevice> dsp = NewWetOnlyDsp(*reverb);
    // In the centre both gains are 1, and at an end one is the root of 2 and the other 0, so their
    // squares add up to 2 in each position tested here.
    EXPECT_FLOAT_EQ(dsp->Engine().LeftPanGain().mCurrent, 1.0f);
    EXPECT_FLOAT_EQ(dsp->Engine().RightPanGain().mCurrent, 1.0f);
    TKitStereo block(6000, 0.0f, 0.0f);
    // Only the left side gets a signal. Sound on the right can then come only from the width,
    // which at 0 puts the same samples on both sides.
    for (int i = 0; i < 6000; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, i);
    }
    Process(*dsp, block);
    if (c.mWidth == 0.5f) {
      // Unchanged: the right path got no input, so nothing reaches the right side.
      EXPECT_EQ(block.mRight, std::vector<float>(6000, 0.0f));
      EXPECT_GT(FirstNonZero(block.mLeft), 0);
    } else {
      EXPECT_EQ(block.mLeft, block.mRight);
      EXPECT_GT(FirstNonZero(block.mRight), 0);
    }
  }
  TVelkoVerb2 engine(44100);
  engine.SetPan(0.0f);
  // SetPan moves the targets only; the current gains follow while processing, so the targets are
  // what can be read here.
  EXPECT_FLOAT_EQ(engine.LeftPanGain().mTarget, 1.4142135f);
  EXPECT_EQ(engine.RightPanGain().mTarget, 0.0f);
  // A position from a file beyond 0..1 is held at the end it passed, never a root of a
  // negative number.
  engine.SetPan(1.5f);
  EXPECT_EQ(engine.LeftPanGain().mTarget, 0.0f);
  EXPECT_FLOAT_EQ(engine.RightPanGain().mTarget, 1.4142135f);
  engine.SetPan(-2.0f);
  EXPECT_FLOAT_EQ(engine.LeftPanGain().mTarget, 1.4142135f);
  EXPECT_EQ(engine.RightPanGain().mTarget, 0.0f);
}

TEST_F(Reverb3DeviceTest, TheWetGainStartsAtAHalfAndGlidesUnlessSnapped) {
  const TPtr<TReverb3Device> reverb = NewReverb3();
  // Created without NewWetOnlyDsp, which would snap the gain and hide its starting value and its
  // glide.
  const TPtr<TReverb3DspDevice> dsp = NewReverb3Dsp(*reverb);
  TRampable<float>& wet = dsp->Engine().WetGain();
  EXPECT_EQ(wet.mCurrent, 0.5f);
  EXPECT_FLOAT_EQ(wet.mTarget, 0.4f);
  TKitStereo block = NoiseBlock(64);
  Process(*dsp, block);
  // 64 frames are too few to arrive, so the gain must be strictly between start and target.
  EXPECT_LT(wet.mCurrent, 0.5f);
  EXPECT_GT(wet.mCurrent, 0.4f);
  dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
  EXPECT_EQ(wet.mCurrent, wet.mTarget);
  SetAudioValue(reverb->WetMix(), 0.9f);
  EXPECT_FLOAT_EQ(wet.mTarget, 0.9f);
  // The new value changes the target at once, while the gain itself stays where it was until the
  // next block is processed.
  EXPECT_FLOAT_EQ(wet.mCurrent, 0.4f);
}

TEST_F(Reverb3DeviceTest, ValuesBeyondTheTablesFromAFileStayWithinThem) {
  std::ifstream in(std::string(LUMBO_TEST_DATA_DIR) + "/devices/Reverb3OutOfRange.xml");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const TPtr<TReverb3Device> edited = NewReverb3();
  LoadText(*edited, text.str());
  // The model keeps 5000 as loaded; the engine below holds it at 4999, the last entry of its
  // table.
  EXPECT_EQ(edited->LowCut().AudioValue().Value(), 5000.0f);
  const TPtr<TReverb3DspDevice> editedDsp = NewWetOnlyDsp(*edited);
  EXPECT_EQ(editedDsp->Engine().LowpassIndex(), 4999);
  EXPECT_EQ(editedDsp->Engine().DecayIndex(), 99);

  // This device is set directly to the values that the loaded one must act as. Both get the same
  // noise and are compared exactly, so any difference in how a value is held shows up as a
  // different sample.
  const TPtr<TReverb3Device> limit = NewReverb3();
  limit->LowCut().mValue = 4999.0f;
  limit->Duration().mValue = 99.0f;
  limit->PreDelay().mValue = 0.0f;
  limit->WetMix().mValue = 1.0f;
  const TPtr<TReverb3DspDevice> limitDsp = NewWetOnlyDsp(*limit);
  TKitStereo a = NoiseBlock(8000);
  TKitStereo b = NoiseBlock(8000);
  Process(*editedDsp, a);
  Process(*limitDsp, b);
  EXPECT_EQ(a.mLeft, b.mLeft);
  EXPECT_EQ(a.mRight, b.mRight);

  // Values below the tables, and no number, take their lowest entries.
  struct TIndexCase {
    float mValue;
    int mDecay;
    int mLowpass;
  };
  TVelkoVerb2 engine(44100);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values must be held before they become an index: converting 1e30 or NaN to an integer is
  // undefined in C++. The same number is held differently by each table, so 200 becomes 99 for the
  // decay but stays 200 for the lowpass.
  for (const TIndexCase& c : {TIndexCase{3.0f, 3, 10}, {-7.0f, 0, 10}, {200.0f, 99, 200}, {1e30f, 99, 4999},
                              {nan, 0, 10}}) {
    SCOPED_TRACE(c.mValue);
    engine.SetDecayIndex(c.mValue);
    engine.SetLowpassIndex(c.mValue);
    EXPECT_EQ(engine.DecayIndex(), c.mDecay);
    EXPECT_EQ(engine.LowpassIndex(), c.mLowpass);
  }
  EXPECT_FLOAT_EQ(engine.LowpassCoefficient(4999), 4999.0f * (6.28319f / 44100.0f));
}

TEST_F(Reverb3DeviceTest, ResetSilencesTheTailAndKeepsTheGains) {
  const TPtr<TReverb3Device> reverb = NewReverb3();
  const TPtr<TReverb3DspDevice> dsp = NewWetOnlyDsp(*reverb);
  TKitStereo noise = NoiseBlock(4000);
  Process(*dsp, noise);
  const uint32_t read = dsp->Engine().Channel(0).mCombs[2].mRead;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  // Reset empties the buffers but leaves the positions in them as they are.
  EXPECT_EQ(dsp->Engine().Channel(0).mCombs[2].mRead, read);
  // The gain must not fall back to its starting value of 0.5, or the level would glide again after
  // each reset.
  EXPECT_FLOAT_EQ(dsp->Engine().WetGain().mCurrent, 0.4f);
  TKitStereo silence(4000, 0.0f, 0.0f);
  Process(*dsp, silence);
  // The dry mix is 0 and the input silent, so anything other than exactly 0 would be left over
  // from the old tail.
  EXPECT_EQ(silence.mLeft, std::vector<float>(4000, 0.0f));
  EXPECT_EQ(silence.mRight, std::vector<float>(4000, 0.0f));
}

TEST_F(Reverb3DeviceTest, SleepsAfterTwoSecondsUnlessItsOutputRings) {
  struct TFlagCase {
    const char* mName;
    float mSample;
    bool mRinging;
  };
  const TFlagCase cases[] = {
      {"silence", 0.0f, false},
      {"loud", 100.0f, true},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), true},
  };
  for (const TFlagCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TReverb3Device> reverb = NewReverb3();
    // Without wet signal the output follows the dry input, so the sample of the case decides alone
    // whether the device may sleep.
    reverb->WetMix().mValue = 0.0f;
    const TPtr<TReverb3DspDevice> dsp = NewReverb3Dsp(*reverb);
    EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->WakeUp();
    bool awake = true;
    // 800 blocks of 128 frames are 102400 frames, about 2.3 s at 44100 Hz and so just past the two
    // seconds. The block is built anew each time because processing overwrites it, and the loop
    // ends as soon as the device sleeps.
    for (int i = 0; i < 800 && awake; ++i) {
      TKitStereo block(128, c.mSample, c.mSample);
      dsp->ProcessBlock(false, block.mLeft.data(), block.mRight.data(), block.Frames());
      awake = dsp->IsAwake();
    }
    EXPECT_EQ(awake, c.mRinging);
  }
}

TEST_F(Reverb3DeviceTest, ProcessingAllocatesNothingAndABypassedDeviceIsNotProcessed) {
  const TPtr<TReverb3Device> reverb = NewReverb3();
  const TPtr<TReverb3DspDevice> dsp = NewReverb3Dsp(*reverb);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());

  const TPtr<TReverb3Device> bypassed = NewReverb3();
  bypassed->SetActiveAudioValue(false);
  const TPtr<TReverb3DspDevice> idle = NewReverb3Dsp(*bypassed);
  const TScopedThreadRole audio(kThreadRoleAudio);
  idle->WakeUp();
  TKitStereo block = NoiseBlock(256);
  const TKitStereo input = block;
  idle->ProcessBlock(true, block.mLeft.data(), block.mRight.data(), block.Frames());
  EXPECT_EQ(block.mLeft, input.mLeft);
  // The unchanged output alone would not show whether the engine ran and its result was dropped.
  // The position still at 0 shows that it took no input.
  EXPECT_EQ(idle->Engine().Channel(0).mPreDelay.mPosition, 0u);
}

TEST_F(Reverb3DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "Reverb3Device";
  setup.mSignal = kKitNoise;
  setup.mConfigure = [](TFilterDevice& device) {
    auto& reverb = static_cast<TReverb3Device&>(device);
    reverb.Duration().mValue = 20.0f;
    reverb.PreDelay().mValue = 2.0f;
    reverb.LowGain().mValue = 4.0f;
    reverb.WetMix().mValue = 0.8f;
  };
  // The edits change the sound while it is running. The low gain goes from 4 to -9, which swaps
  // the boost for the cut and clears its state, so this change in particular must land on the same
  // sample with any slave count.
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TReverb3Device&>(device).Color().mValue = 0.3f; }},
      {4, [](TFilterDevice& device) { static_cast<TReverb3Device&>(device).Width().mValue = 0.8f; }},
      {8, [](TFilterDevice& device) { static_cast<TReverb3Device&>(device).LowGain().mValue = -9.0f; }},
      {9, [](TFilterDevice& device) { static_cast<TReverb3Device&>(device).Pan().mValue = 0.2f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Reverb3");
  // An empty result would compare as alike without having tested anything.
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
