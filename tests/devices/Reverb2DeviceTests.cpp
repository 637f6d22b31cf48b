// The "reVoduri": its parameters and saved members, its quality setups and their delays, its
// tables, pre-delay and decay, what clears its tail, its extras chunk in both byte orders,
// out-of-table values from files and its run through chains with any slave count.

#include "devices/delay_reverb/Reverb2DspDevice.h"
#include "devices/delay_reverb/VelkoVerb.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/Reverb2Device.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::string Reverb2Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Devices come from the kit by type name, and each DSP starts at 44100 Hz. The sample counts in
// the tests below, such as 441 for 10 ms, depend on that rate.
class Reverb2DeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TReverb2Device> NewReverb2() { return CreateAs<TReverb2Device>("Reverb2Device"); }
  static TPtr<TReverb2DspDevice> NewReverb2Dsp(TReverb2Device& reverb) {
    TPtr<TReverb2DspDevice> dsp = CreateDspAs<TReverb2DspDevice>(reverb);
    // A failed creation skips the rate change and returns null, so the caller's ASSERT_TRUE
    // reports it instead of a crash here. The rate is changed under the audio thread role, which
    // the scope gives up again on leaving the block.
    if (dsp) {
      const TScopedThreadRole audio(kThreadRoleAudio);
      dsp->ChangeSampleRate(44100);
    }
    return dsp;
  }
  // The index of the first output sample that is not 0 after an impulse, -1 when none.
  static int FirstSound(TReverb2DspDevice& dsp, int frames) {
    // The block is processed in place and only its left side gets the impulse. The index counts
    // from the impulse only if the dry mix is 0 and no older tail is ringing: dry signal would
    // give 0 at once, and a leftover tail some earlier index.
    TKitStereo block(frames, 0.0f, 0.0f);
    block.mLeft[0] = 10000.0f;
    Process(dsp, block);
    for (int i = 0; i < frames; ++i) {
      if (block.mLeft[static_cast<std::size_t>(i)] != 0.0f) {
        return i;
      }
    }
    return -1;
  }
  // The largest left magnitude of `frames` silent frames.
  static float SilentPeak(TReverb2DspDevice& dsp, int frames) {
    // Reading the tail also moves the device forward by `frames`, so a caller can use this to let
    // time pass and ignore the result.
    TKitStereo block(frames, 0.0f, 0.0f);
    Process(dsp, block);
    float peak = 0.0f;
    for (const float sample : block.mLeft) {
      peak = std::max(peak, std::fabs(sample));
    }
    return peak;
  }
};

TEST_F(Reverb2DeviceTest, ParametersAndXmlFollowTheirOrder) {
  const TPtr<TReverb2Device> reverb = NewReverb2();
  ASSERT_TRUE(reverb);
  EXPECT_EQ(Reverb2Utf8(TReverb2Device::DisplayName()), "reVoduri");
  EXPECT_EQ(Reverb2Utf8(reverb->DeviceName()), "reVoduri");
  struct TParameterCase {
    const char* mName;
    const char* mElement;
    float mMinimum;
    float mMaximum;
    float mDefault;
    const char* mDefaultText;
  };
  // Case i belongs to ParameterAt(i + 1): there are six parameters for five cases, and the one at
  // index 0 is not in the table. A null text means that the shown text is not compared.
  const TParameterCase cases[] = {
      {"Duration", "reVoduriTime", 1.0f, 99.0f, 15.0f, "1514 ms"},
      {"LP Filter", "LPFilter", 10.0f, 5000.0f, 4000.0f, "4000 Hz"},
      {"Predelay", "PreDelay", 0.0f, 249.0f, 10.0f, "10 ms"},
      {"Dry Mix", "DryMix", 0.0f, 1.0f, 1.0f, nullptr},
      {"Wet Mix", "Send", 0.0f, 1.0f, 0.4f, nullptr},
  };
  ASSERT_EQ(reverb->ParameterCount(), 6);
  EXPECT_EQ(reverb->mQualitySetup.Value(), 1);
  // 2 is not the default, so the file and the copy below can only show it if the member is really
  // saved and loaded.
  reverb->mQualitySetup.SetValue(2);
  const std::string path = WrittenXml(*reverb, "reverb2.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "Reverb2Device");
  EXPECT_EQ(XmlValue(path, "string(/*/QualitySetup)"), "2");
  EXPECT_EQ(XmlValue(path, "name(/*/QualitySetup/following-sibling::*[1])"), "reVoduriTime");
  EXPECT_EQ(XmlValue(path, "name(/*/QualitySetup/preceding-sibling::*[1])"), "IsActive");
  for (int i = 0; i < 5; ++i) {
    const TParameterCase& c = cases[i];
    SCOPED_TRACE(c.mName);
    TFilterDeviceParameter* parameter = reverb->ParameterAt(i + 1);
    EXPECT_EQ(Reverb2Utf8(parameter->KeyName()), c.mName);
    EXPECT_EQ(parameter->ValueRange().Min(), c.mMinimum);
    EXPECT_EQ(parameter->ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(parameter->DefaultValue(), c.mDefault);
    EXPECT_EQ(parameter->AutomationSlot(), i + 1);
    // The position among the siblings after QualitySetup is compared, not just the name, so this
    // fixes the order of the saved elements. Sibling 1 must be reVoduriTime and sibling 5 Send's
    // place in the table order.
    EXPECT_EQ(XmlValue(path, "name(/*/QualitySetup/following-sibling::*[" + std::to_string(i + 1) + "])"),
              c.mElement);
    if (c.mDefaultText) {
      EXPECT_EQ(ParameterText(*parameter, c.mDefault), c.mDefaultText);
    }
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*reverb);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*reverb));
  EXPECT_EQ(static_cast<TReverb2Device&>(*copy).mQualitySetup.Value(), 2);
}

TEST_F(Reverb2DeviceTest, QualitiesRunTheirStagesWithDelaysThatDifferLeftAndRight) {
  struct TQualityCase {
    int mQuality;
    int mSeries;
    int mCombs;
    float mLeftComb;
    float mRightComb;
    float mOutputDecay;  // per second of delay, the exponent of 10
  };
  const TQualityCase cases[] = {
      {0, 3, 3, 0.05175f, 0.05299f, -30.0f},
      {1, 4, 4, 0.05175f, 0.05299f, -30.0f},
      {2, 5, 6, 0.05175f, 0.05299f, -7.1428576f},
      // Only files give other numbers: they play as quality 0.
      {7, 3, 3, 0.05175f, 0.05299f, -30.0f},
      {-1, 3, 3, 0.05175f, 0.05299f, -30.0f},
  };
  for (const TQualityCase& c : cases) {
    SCOPED_TRACE(c.mQuality);
    const TPtr<TReverb2Device> reverb = NewReverb2();
    reverb->mQualitySetup.SetValue(c.mQuality);
    const TPtr<TReverb2DspDevice> dsp = NewReverb2Dsp(*reverb);
    ASSERT_TRUE(dsp);
    for (const TVelkoVerb* engine : {&dsp->LeftEngine(), &dsp->RightEngine()}) {
      // Only 1 and 2 are taken over as they are. The cases 7 and -1 must come out as 0, with the
      // stage counts of quality 0.
      EXPECT_EQ(engine->Quality(), c.mQuality == 1 || c.mQuality == 2 ? c.mQuality : 0);
      EXPECT_EQ(engine->SeriesAllPassCount(), c.mSeries);
      EXPECT_EQ(engine->CombCount(), c.mCombs);
      // The input is shared out among the combs: 1/3 each for three, 1/4 for four and 1/6 for six,
      // so that the shares add up to 1 whatever the quality.
      EXPECT_FLOAT_EQ(engine->CombInputGain(), 1.0f / static_cast<float>(c.mCombs));
      // The series all-passes have the indices 0 to mSeries - 1, so index mSeries is the output
      // all-pass behind them. Its decay depends on the quality, while all-pass 0 keeps the same
      // exponent in all cases.
      const float output = engine->AllPassDelay(c.mSeries);
      EXPECT_FLOAT_EQ(engine->AllPass(c.mSeries).mG, std::pow(10.0f, output * c.mOutputDecay));
      EXPECT_FLOAT_EQ(engine->AllPass(0).mG, std::pow(10.0f, engine->AllPassDelay(0) * -7.1428576f));
    }
    EXPECT_EQ(dsp->LeftEngine().CombDelay(0), c.mLeftComb);
    EXPECT_EQ(dsp->RightEngine().CombDelay(0), c.mRightComb);
    // The delay in samples is cut off, not rounded: 44100 * 0.05175 = 2282.2 gives 2282 on the
    // left, and 44100 * 0.05299 = 2336.9 gives 2336 on the right.
    EXPECT_EQ(dsp->LeftEngine().Comb(0).mWrite, static_cast<int>(44100.0f * c.mLeftComb));
    EXPECT_EQ(dsp->RightEngine().Comb(0).mWrite, static_cast<int>(44100.0f * c.mRightComb));
  }
}

TEST_F(Reverb2DeviceTest, TablesFollowTheRateAndValuesStayInsideThem) {
  const TPtr<TReverb2Device> reverb = NewReverb2();
  const TPtr<TReverb2DspDevice> dsp = NewReverb2Dsp(*reverb);
  ASSERT_TRUE(dsp);
  const TVelkoVerb& left = dsp->LeftEngine();
  const float d = left.CombDelay(0);
  // Entry 0 is set apart because the formula for the other entries divides by the index.
  EXPECT_EQ(left.Comb(0).mGains[0], 0.0f);
  // Index 15 loses 30 / 15 = 2 powers of ten per second, which is 60 dB in 1.5 s. For the comb
  // delay of 0.05175 s this gives 10^-0.1035, about 0.788 per pass.
  EXPECT_FLOAT_EQ(left.Comb(0).mGains[15], std::pow(10.0f, (-30.0f / 15.0f) * d));
  EXPECT_FLOAT_EQ(left.LowpassCoefficient(1000), 1000.0f * (6.28319f / 44100.0f));
  // The usable entries begin at 10, the lowest value of the LP Filter parameter. The ones below
  // hold 0, which is why the value 2.5 further down must be raised to 10.
  EXPECT_EQ(left.LowpassCoefficient(9), 0.0f);

  struct TValueCase {
    const char* mName;
    TFilterDeviceParameter* mParameter;
    float mValue;
    int mReverbTime;
    int mLowpass;
  };
  // Values are cut to whole indices and then held inside the tables, 0 to 99 for the duration and
  // 10 to 4999 for the filter. The filter's own maximum of 5000 already lies one past the last
  // entry, so the hold is needed for ordinary settings too.
  const TValueCase cases[] = {
      {"Duration 15.9 acts as 15", &reverb->Duration(), 15.9f, 15, 4000},
      {"Duration 250 stays in the gain table", &reverb->Duration(), 250.0f, 99, 4000},
      {"Duration -3", &reverb->Duration(), -3.0f, 0, 4000},
      {"LP Filter 5000 takes 4999", &reverb->LPFilter(), 5000.0f, 0, 4999},
      {"LP Filter 2.5", &reverb->LPFilter(), 2.5f, 0, 10},
      {"LP Filter 123.7", &reverb->LPFilter(), 123.7f, 0, 123},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.mName);
    SetAudioValue(*c.mParameter, c.mValue);
    // Only the column of the parameter that was changed is compared; the other one has no meaning
    // for the case.
    if (c.mParameter == &reverb->Duration()) {
      EXPECT_EQ(left.ReverbTime(), c.mReverbTime);
      EXPECT_EQ(dsp->RightEngine().ReverbTime(), c.mReverbTime);
    } else {
      EXPECT_EQ(left.Lowpass(), c.mLowpass);
    }
  }

  struct TRateCase {
    int mRate;
    int mStored;
    float mCoefficient;
  };
  const TRateCase rates[] = {
      {22050, 22050, 1000.0f * 0.00014247595f},
      {48000, 48000, 1000.0f * (6.28319f / 48000.0f)},
      {384000, 192000, 1000.0f * (6.28319f / 192000.0f)},
  };
  for (const TRateCase& c : rates) {
    SCOPED_TRACE(c.mRate);
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ChangeSampleRate(c.mRate);
    EXPECT_EQ(left.SampleRate(), c.mStored);
    EXPECT_FLOAT_EQ(left.LowpassCoefficient(1000), c.mCoefficient);
    for (int comb = 0; comb < left.CombCount(); ++comb) {
      // The write position grows with the rate, for comb 0 from 2282 at 44100 to about 9936 at
      // 192000, and must stay an index into a buffer whose size does not grow with it.
      EXPECT_LT(left.Comb(comb).mWrite, TVelkoVerb::kCombSize);
    }
  }
}

TEST_F(Reverb2DeviceTest, PredelayPlacesTheFirstEchoAndMovesWithoutClearing) {
  const TPtr<TReverb2Device> reverb = NewReverb2();
  // These values are set before the DSP is created, so that it starts with them. Without dry
  // signal the first sound is the first echo.
  reverb->DryMix().mValue = 0.0f;
  reverb->Send().mValue = 1.0f;
  reverb->mQualitySetup.SetValue(0);
  reverb->PreDelay().mValue = 0.0f;
  const TPtr<TReverb2DspDevice> dsp = NewReverb2Dsp(*reverb);
  ASSERT_TRUE(dsp);
  // Predelay 0: the pre-delay passes the current sample, so the shortest comb speaks first.
  EXPECT_EQ(dsp->LeftEngine().PreDelayWrite(), dsp->LeftEngine().PreDelayRead());
  const int shortest = static_cast<int>(44100.0f * 0.05175f);
  EXPECT_EQ(FirstSound(*dsp, 4096), shortest);

  SetAudioValue(reverb->PreDelay(), 10.0f);
  {
    // The first impulse is still ringing in the combs. Without this reset FirstSound would find
    // that tail instead of the new echo.
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  // 10 ms are 441 samples, so the echo moves from 2282 to 2723, still well inside the 4096 frames
  // searched.
  EXPECT_EQ(FirstSound(*dsp, 4096), shortest + 441);
  // Moving the pre-delay keeps what the line holds.
  const TPtr<TReverb2DspDevice> moved = NewReverb2Dsp(*reverb);
  // 100 frames are far fewer than the 2282 samples of the shortest comb, so the impulse is still
  // inside the device when the pre-delay moves. If the move cleared the line and combs, the silent
  // frames afterwards would stay at 0.
  TKitStereo impulse(100, 0.0f, 0.0f);
  impulse.mLeft[0] = 10000.0f;
  Process(*moved, impulse);
  SetAudioValue(reverb->PreDelay(), 20.0f);
  // 20 ms are 882 samples. The mask wraps the position in a ring of 65536 entries, as the read
  // position may be close to its end.
  EXPECT_EQ(moved->LeftEngine().PreDelayWrite(), (moved->LeftEngine().PreDelayRead() + 882) & 65535);
  EXPECT_GT(SilentPeak(*moved, 4096), 0.0f);
}

TEST_F(Reverb2DeviceTest, DurationSetsTheDecayAndQualityOrRateClearTheTail) {
  struct TDecayCase {
    float mDuration;
    bool mAudibleAt1500Ms;
  };
  // Duration 15 reaches -60 dB after about 1.5 s. At 99 the loss is only 30 / 99 powers of ten per
  // second, so about a third of the level is left at that time.
  for (const TDecayCase c : {TDecayCase{15.0f, false}, TDecayCase{99.0f, true}}) {
    SCOPED_TRACE(c.mDuration);
    const TPtr<TReverb2Device> reverb = NewReverb2();
    reverb->DryMix().mValue = 0.0f;
    reverb->Send().mValue = 1.0f;
    reverb->Duration().mValue = c.mDuration;
    const TPtr<TReverb2DspDevice> dsp = NewReverb2Dsp(*reverb);
    ASSERT_TRUE(dsp);
    TKitStereo burst(2048, 0.0f, 0.0f);
    for (int i = 0; i < 2048; ++i) {
      burst.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, i);
    }
    Process(*dsp, burst);
    const float early = SilentPeak(*dsp, 4410);
    // Called only to let time pass. 2048 + 4410 + 57487 frames have then gone by, so the next
    // window of 4410 is centred on frame 66150, which is 1.5 s after the start of the burst.
    SilentPeak(*dsp, 44100 * 3 / 2 - 2048 - 4410 - 2205);
    const float late = SilentPeak(*dsp, 4410);
    EXPECT_GT(early, 100.0f);
    // 60 dB below the early tail after the decay time.
    EXPECT_EQ(late > early / 1000.0f, c.mAudibleAt1500Ms) << early << " " << late;
  }

  const TPtr<TReverb2Device> reverb = NewReverb2();
  reverb->DryMix().mValue = 0.0f;
  const TPtr<TReverb2DspDevice> dsp = NewReverb2Dsp(*reverb);
  // The device is filled anew on each call, so a change that clears the tail does not leave the
  // next one with nothing to clear. The quality is set on the model, so pending work is run before
  // the tail is read.
  const auto ringAndRead = [&](const std::function<void()>& change) {
    TKitStereo burst = FixtureBlock(4096);
    Process(*dsp, burst);
    change();
    PumpUntilIdle();
    return SilentPeak(*dsp, 2048);
  };
  EXPECT_GT(ringAndRead([] {}), 1.0f);
  // Setting the rate it already has must keep the tail. This has to come before the change to
  // 48000, because the DSP is shared by all calls and keeps its new rate.
  EXPECT_GT(ringAndRead([&] {
              const TScopedThreadRole audio(kThreadRoleAudio);
              dsp->ChangeSampleRate(44100);
            }),
            1.0f);
  // Exactly 0 is expected: a cleared device gives no sound at all for silent input, while a tail
  // that is merely fading would leave small values.
  EXPECT_EQ(ringAndRead([&] {
              const TScopedThreadRole audio(kThreadRoleAudio);
              dsp->ChangeSampleRate(48000);
            }),
            0.0f);
  EXPECT_EQ(ringAndRead([&] { reverb->mQualitySetup.SetValue(2); }), 0.0f);
  EXPECT_EQ(dsp->LeftEngine().Quality(), 2);
  EXPECT_EQ(ringAndRead([&] {
              const TScopedThreadRole audio(kThreadRoleAudio);
              dsp->Reset();
            }),
            0.0f);
}

TEST_F(Reverb2DeviceTest, ExtrasChunkSetsTheQuality) {
  for (const TChunkOrder order : kChunkOrders) {
    SCOPED_TRACE(ChunkOrderName(order));
    const TChunkLayout layout = {TChunkField::Name("AReverb2DocumentExtras00"), TChunkField::Int32(2)};
    const TPtr<TReverb2Device> reverb = NewReverb2();
    const TChunkReadResult result = ReadChunk(*reverb, layout, order, 0, kExtrasChunk);
    EXPECT_EQ(result.mError, "");
    // 24 characters of the name, one more byte that goes with it and 4 bytes of the integer make
    // 29, the same in both byte orders.
    EXPECT_EQ(result.mPosition, 29);
    EXPECT_EQ(reverb->mQualitySetup.Value(), 2);

    // Another chunk's name: the position is restored and nothing changes.
    const TPtr<TReverb2Device> other = NewReverb2();
    const TChunkReadResult skipped =
        ReadChunk(*other, {TChunkField::Name("AReverb2DocumentExtras01"), TChunkField::Int32(2)}, order, 0,
                  kExtrasChunk);
    EXPECT_EQ(skipped.mError, "");
    EXPECT_EQ(skipped.mPosition, 0);
    EXPECT_EQ(other->mQualitySetup.Value(), 1);

    const TPtr<TReverb2Device> cut = NewReverb2();
    // The read fails before the quality is assigned, so the member keeps its default of 1 and
    // never takes a half-read number.
    EXPECT_EQ(ReadChunk(*cut, layout, order, 2, kExtrasChunk).mError, "Unexpected end of file!");
    EXPECT_EQ(cut->mQualitySetup.Value(), 1);
  }
  // The device has no main chunk: the base reader reads nothing.
  const TPtr<TReverb2Device> reverb = NewReverb2();
  EXPECT_EQ(ReadChunk(*reverb, {TChunkField::Int32(2)}, kChunkNative).mPosition, 0);
}

TEST_F(Reverb2DeviceTest, OutOfTableValuesFromAFilePlaySafely) {
  const TPtr<TReverb2Device> source = NewReverb2();
  source->LPFilter().mValue = 5000.0f;
  std::string text = SavedXml(*source);
  const std::string quality = "<QualitySetup>1</QualitySetup>";
  const std::size_t at = text.find(quality);
  // The replacement below needs a valid position: with npos std::string::replace would throw. The
  // written file is printed, to show how the element is spelled instead.
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, quality.size(), "<QualitySetup>7</QualitySetup>");
  const TPtr<TReverb2Device> reverb = NewReverb2();
  LoadText(*reverb, text);
  // The model keeps the numbers from the file unchanged. They are held inside the tables only when
  // the DSP takes them over, as 4999 and quality 0 below show.
  EXPECT_EQ(reverb->mQualitySetup.Value(), 7);
  EXPECT_EQ(reverb->LPFilter().AudioValue().Value(), 5000.0f);
  const TPtr<TReverb2DspDevice> dsp = NewReverb2Dsp(*reverb);
  ASSERT_TRUE(dsp);
  EXPECT_EQ(dsp->LeftEngine().Lowpass(), 4999);
  EXPECT_EQ(dsp->LeftEngine().Quality(), 0);
  TKitStereo block = FixtureBlock(8192);
  Process(*dsp, block);
  for (const float sample : block.mLeft) {
    // ASSERT stops at the first bad sample instead of reporting up to 8192 of them.
    ASSERT_TRUE(std::isfinite(sample));
  }
}

TEST_F(Reverb2DeviceTest, ProcessingAllocatesNothingAndOutputKeepsItAwake) {
  const TPtr<TReverb2Device> reverb = NewReverb2();
  const TPtr<TReverb2DspDevice> dsp = NewReverb2Dsp(*reverb);
  ASSERT_TRUE(dsp);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
}

TEST_F(Reverb2DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "Reverb2Device";
  setup.mSignal = kKitNoise;
  // Without pre-delay the first echo comes sooner, so more of the rendered signal is wet and takes
  // part in the comparison.
  setup.mConfigure = [](TFilterDevice& device) { static_cast<TReverb2Device&>(device).PreDelay().mValue = 0.0f; };
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TReverb2Device&>(device).LPFilter().mValue = 1200.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TReverb2Device&>(device).DryMix().mValue = 0.0f; }},
  };
  setup.mBlocks = 30;
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Reverb2");
  // Runs that render nothing would also be alike, so an empty result must fail.
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
