/*
 * Checks the modulation device kinds for their fresh values, the texts they show and what tempo
 * sync does to their times and speeds. The fixture supplies a song at 120 BPM with one modulation
 * set, AddAt puts a device of the wanted kind at a target, and a test then changes a flag, a value
 * or the tempo. Results are read at three levels: the stored parameter value, the display value in
 * the current unit, and the text. At the fixture's tempo one beat is 500 ms or 256 display units,
 * which most of the expected beat counts rest on.
 */
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationFrequencyBeatsConverter.h"
#include "tests/model/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TModulationKindTest = ModulationTest;

// Asks the parameter for its converter on every call, because the sync flag decides which
// converter is in place. A converter kept from before SetTempoSynced would go on showing the old
// unit.
std::string ShownText(const TFilterDeviceParameter& parameter) {
  return SongUtf8(parameter.ValueConverter()->ValueToString(parameter.mValue.Value(), parameter.ValueRange()));
}

}  // namespace

TEST_F(TModulationKindTest, AFreshAhdsrShowsItsTimesAndConvertsThemWhenSynced) {
  // The class in the cast has to be the one that RegisterModulationTestKinds files under this type
  // name.
  TSampleAhdsrModulationDevice* ahdsr =
      static_cast<TSampleAhdsrModulationDevice*>(AddAt(*mpSet, u"AHDSR", kVolume, "a"));
  // Stored times lie on a cubic curve over 60000 ms. 0.1185631 cubed is 1/600, which gives 100 ms;
  // 0.3218298 cubed is 1/30, which gives 2000 ms; 0.2554365 cubed is 1/60, which gives 1000 ms.
  EXPECT_NEAR(ahdsr->Attack().mValue.Value(), 0.1185631f, 1e-6f);
  EXPECT_NEAR(ahdsr->Decay().mValue.Value(), 0.3218298f, 1e-6f);
  EXPECT_NEAR(ahdsr->Release().mValue.Value(), 0.2554365f, 1e-6f);
  EXPECT_EQ(ShownText(ahdsr->Attack()), "100 ms");
  EXPECT_EQ(ShownText(ahdsr->Hold()), "0.0 ms");
  EXPECT_EQ(ShownText(ahdsr->Decay()), "2.000 s");
  EXPECT_EQ(ShownText(ahdsr->Release()), "1.000 s");
  EXPECT_EQ(ShownText(ahdsr->Sustain()), "0.500");
  EXPECT_EQ(ShownText(ahdsr->AttackScaling()), "0.000");
  EXPECT_EQ(ahdsr->Attack().Flags(), 12);

  ahdsr->SetTempoSynced(true);
  // Once synced, the display value counts 256ths of a beat instead of milliseconds: 100 ms of a
  // 500 ms beat is 0.2 beats, and 0.2 * 256 is 51.2.
  EXPECT_NEAR(ahdsr->TimeDisplayValue(ahdsr->Attack()), 51.2f, 0.01f);
  EXPECT_EQ(ShownText(ahdsr->Attack()), "0.200 beats");
  EXPECT_EQ(ShownText(ahdsr->Decay()), "4.000 beats");
  ahdsr->SetTempoSynced(false);
  EXPECT_NEAR(ahdsr->TimeDisplayValue(ahdsr->Attack()), 100.0f, 0.01f);
  EXPECT_EQ(ShownText(ahdsr->Release()), "1.000 s");

  // At 60 BPM, 100 ms are a tenth of a beat; setting the flag without SetTempoSynced (a read
  // document, an undo) converts nothing and reads the stored value in beats.
  mpSong->GlobalSongData().mBeatsPerMin = 60.0f;
  // The tempo has to differ from 120 BPM here. At 120 BPM the full 60000 ms equal the synced
  // range's 120 beats, so converting leaves the stored value as it was and could not be told from
  // not converting. The bare flag therefore still gives 0.2 beats.
  const float attack = ahdsr->Attack().mValue.Value();
  ahdsr->mTempoSynced = true;
  EXPECT_EQ(ahdsr->Attack().mValue.Value(), attack);
  EXPECT_EQ(ShownText(ahdsr->Attack()), "0.200 beats");
  // Clearing the flag directly makes the untouched value read as 100 ms again, so the real
  // conversion that follows starts from there and gives 0.1 beats.
  ahdsr->mTempoSynced = false;
  ahdsr->SetTempoSynced(true);
  EXPECT_EQ(ShownText(ahdsr->Attack()), "0.100 beats");
}

TEST_F(TModulationKindTest, TimesThatLeaveTheSyncedRangeAreClamped) {
  TSampleAhdsrModulationDevice* ahdsr =
      static_cast<TSampleAhdsrModulationDevice*>(AddAt(*mpSet, u"AHDSR", kVolume, "a"));
  // 60 s at 60 BPM is 60 beats = 15360 units: inside; at 1000 BPM it is 256000 units: clamped.
  ahdsr->Decay().mValue = 1.0f;
  mpSong->GlobalSongData().mBeatsPerMin = 1000.0f;
  ahdsr->SetTempoSynced(true);
  // The synced range ends at 30720 units, or 120 beats. The 1000 beats asked for stop there, so
  // the stored value stays at its maximum and the original 60 s cannot be recovered from it.
  EXPECT_EQ(ahdsr->Decay().mValue.Value(), 1.0f);
  EXPECT_EQ(ShownText(ahdsr->Decay()), "120.0 beats");
}

TEST_F(TModulationKindTest, AnLfoKeepsItsSpeedAcrossTheSync) {
  TSampleLfoModulationDevice* lfo = static_cast<TSampleLfoModulationDevice*>(AddAt(*mpSet, u"LFO", kPitch, "l"));
  // The speed follows the logarithmic curve from 1/512 to 20 Hz that the converter tests check,
  // where 0.5185398 shows 2 Hz.
  EXPECT_NEAR(lfo->Frequency().mValue.Value(), 0.5185398f, 1e-6f);
  EXPECT_NEAR(lfo->FrequencyDisplayValue(), 2.0f, 1e-4f);
  EXPECT_EQ(ShownText(lfo->Frequency()), "2 Hz");
  EXPECT_EQ(ShownText(lfo->Dephase()), "0.000 \u00b0");
  EXPECT_EQ(lfo->mOperator.Value(), TInstrumentTypes::kModulationOperatorAdd);
  EXPECT_TRUE(lfo->mBipolar.Value());

  // Delay is set through its own converter so that the test can name 500 ms without knowing the
  // curve. At 120 BPM that is exactly one beat.
  lfo->Delay().mValue = lfo->Delay().ValueConverter()->FromDisplayValue(500.0f, lfo->Delay().ValueRange());
  lfo->SetTempoSynced(true);
  // Two cycles a second at two beats a second make one beat per cycle. Speed is shown as the
  // length of a cycle, so a larger beat count means a slower LFO.
  EXPECT_EQ(ShownText(lfo->Frequency()), "1.000 beats");
  EXPECT_EQ(ShownText(lfo->Delay()), "1.000 beats");
  lfo->SetTempoSynced(false);
  EXPECT_NEAR(lfo->FrequencyDisplayValue(), 2.0f, 1e-3f);
  EXPECT_NEAR(lfo->DelayDisplayValue(), 500.0f, 0.05f);
}

TEST_F(TModulationKindTest, TheSlowestLfoMeetsTheSlowestSyncedSpeed) {
  TSampleLfoModulationDevice* lfo = static_cast<TSampleLfoModulationDevice*>(AddAt(*mpSet, u"LFO", kPitch, "l"));
  // The slowest free speed is 1/512 Hz, a cycle of 512 seconds. At 240 BPM that is 2048 beats,
  // beyond the synced limit, and is clamped to 1024; at 120 BPM it is exactly 1024. Both tempos
  // must end at the stored minimum.
  for (const float tempo : {240.0f, 120.0f}) {
    SCOPED_TRACE(tempo);
    mpSong->GlobalSongData().mBeatsPerMin = tempo;
    // The second pass finds the device still synced from the first. Sync goes off before 0 is
    // stored so that 0 means 1/512 Hz and the next call has something to convert.
    lfo->SetTempoSynced(false);
    lfo->Frequency().mValue = 0.0f;
    lfo->SetTempoSynced(true);
    EXPECT_NEAR(lfo->Frequency().mValue.Value(), 0.0f, 1e-6f);
    EXPECT_EQ(ShownText(lfo->Frequency()), "1024 beats");
  }
}

TEST_F(TModulationKindTest, ResettingASyncedLfoConvertsItBackAndKeepsItsTargetDefaults) {
  TSampleLfoModulationDevice* lfo = static_cast<TSampleLfoModulationDevice*>(AddAt(*mpSet, u"LFO", kVolume, "l"));
  lfo->SetTempoSynced(true);
  lfo->mMode.SetEnumValue(TInstrumentTypes::kModulationLfoRandom);
  // The reset has to leave flag and speed in agreement: the flag is off and the speed reads 2 Hz,
  // not a beat value taken as hertz. Operator and polarity must come back as an LFO at this target
  // has them.
  lfo->ResetPropertiesToDefaults();
  EXPECT_FALSE(lfo->mTempoSynced.Value());
  EXPECT_NEAR(lfo->FrequencyDisplayValue(), 2.0f, 1e-3f);
  EXPECT_EQ(lfo->mMode.Value(), TInstrumentTypes::kModulationLfoSin);
  EXPECT_EQ(lfo->mOperator.Value(), TInstrumentTypes::kModulationOperatorAdd);
  EXPECT_TRUE(lfo->mBipolar.Value());
}

TEST_F(TModulationKindTest, BipolarDevicesShowTheirLevelsFromMinusOne) {
  TSampleOperandModulationDevice* operand =
      static_cast<TSampleOperandModulationDevice*>(AddAt(*mpSet, u"Operand", kVolume, "o"));
  EXPECT_EQ(operand->Value().mValue.Value(), 1.0f);
  EXPECT_EQ(ShownText(operand->Value()), "1.000");
  // Polarity changes only how the level reads. The stored 1.0 is the same before and after, while
  // its text moves from 1.000 to 0.000 and back.
  operand->mBipolar = true;
  EXPECT_EQ(operand->Value().mValue.Value(), 1.0f);
  EXPECT_EQ(ShownText(operand->Value()), "0.000");
  operand->mBipolar = false;
  EXPECT_EQ(ShownText(operand->Value()), "1.000");

  TSampleFaderModulationDevice* fader =
      static_cast<TSampleFaderModulationDevice*>(AddAt(*mpSet, u"Fader", kPanning, "f"));
  // Joined at Panning: bipolar from the start.
  EXPECT_EQ(ShownText(fader->From()), "1.000");
  EXPECT_EQ(ShownText(fader->To()), "-1.000");
  TSampleAhdsrModulationDevice* ahdsr =
      static_cast<TSampleAhdsrModulationDevice*>(AddAt(*mpSet, u"AHDSR", kPitch, "a"));
  // A fresh sustain reads 0.500 at Volume, as the first test shows, but 0.000 at Pitch.
  EXPECT_EQ(ShownText(ahdsr->Sustain()), "0.000");
}

TEST_F(TModulationKindTest, AFaderConvertsDurationAndDelay) {
  TSampleFaderModulationDevice* fader =
      static_cast<TSampleFaderModulationDevice*>(AddAt(*mpSet, u"Fader", kVolume, "f"));
  EXPECT_NEAR(fader->Duration().mValue.Value(), 0.3149803f, 1e-6f);
  EXPECT_EQ(ShownText(fader->Duration()), "1.000 s");
  EXPECT_EQ(fader->mScaling.Value(), TSampleFaderModulationDevice::kScalingLinear);
  EXPECT_NEAR(fader->DurationDisplayValue(), 1000.0f, 0.05f);
  fader->SetTempoSynced(true);
  EXPECT_EQ(ShownText(fader->Duration()), "2.000 beats");
  // The same duration in two units: 1000 ms before the sync, 2 beats * 256 = 512 after it. A delay
  // of zero stays zero in either unit.
  EXPECT_NEAR(fader->DurationDisplayValue(), 512.0f, 0.05f);
  EXPECT_EQ(fader->DelayDisplayValue(), 0.0f);
  fader->mScaling.SetEnumValue(TSampleFaderModulationDevice::kScalingExpFast);
  // Called while the fader is still synced, so the reset must both clear the flag and bring the
  // duration back to one second.
  fader->ResetPropertiesToDefaults();
  EXPECT_EQ(fader->mScaling.Value(), TSampleFaderModulationDevice::kScalingLinear);
  EXPECT_FALSE(fader->mTempoSynced.Value());
  EXPECT_EQ(ShownText(fader->Duration()), "1.000 s");
}

TEST_F(TModulationKindTest, TrackingDevicesShowWholeVelocitiesAndNoteNames) {
  TSampleVelocityTrackingModulationDevice* velocity =
      static_cast<TSampleVelocityTrackingModulationDevice*>(AddAt(*mpSet, u"Velocity Tracking", kVolume, "v"));
  EXPECT_EQ(ShownText(velocity->Min()), "0");
  EXPECT_EQ(ShownText(velocity->Max()), "127");
  // The quantized type goes with the whole numbers in the texts: velocities have no decimals, and
  // the key limits below read as note names.
  EXPECT_EQ(velocity->Min().ParameterType(), TFilterDeviceParameter::kQuantized);
  velocity->mMode.SetEnumValue(TSampleVelocityTrackingModulationDevice::kModeScale);
  velocity->ResetPropertiesToDefaults();
  EXPECT_EQ(velocity->mMode.Value(), TSampleVelocityTrackingModulationDevice::kModeClamp);

  TSampleKeyTrackingModulationDevice* key =
      static_cast<TSampleKeyTrackingModulationDevice*>(AddAt(*mpSet, u"Key Tracking", kPitch, "k"));
  EXPECT_EQ(ShownText(key->Min()), "C-0");
  EXPECT_EQ(ShownText(key->Max()), "B-9");
  EXPECT_TRUE(key->mBipolar.Value());
  EXPECT_FALSE(key->HasTempoSync());
}

TEST_F(TModulationKindTest, TheFollowerOffersSyncButConvertsNothing) {
  TSampleAutoAmpModulationDevice* follower =
      static_cast<TSampleAutoAmpModulationDevice*>(AddAt(*mpSet, u"Follower", kCutoff, "f"));
  EXPECT_TRUE(follower->HasTempoSync());
  follower->SetTempoSynced(true);
  // The follower accepts the flag, yet its stored numbers must be the same as without sync, unlike
  // the AHDSR, LFO and fader, which rescale theirs.
  EXPECT_EQ(follower->Attack().mValue.Value(), 20.0f);
  EXPECT_EQ(follower->Release().mValue.Value(), 80.0f);
  EXPECT_EQ(follower->Amount().mValue.Value(), 100.0f);
  EXPECT_EQ(follower->Amount().Polarity(), TFilterDeviceParameter::kBipolar);
  EXPECT_EQ(follower->mOperator.Value(), TInstrumentTypes::kModulationOperatorMultiply);
}

TEST_F(TModulationKindTest, KindsTellTheirNamesAndTempoSync) {
  struct TKindCase {
    const char16_t* mTypeName;
    const char* mShortName;
    bool mHasTempoSync;
  };
  // Nine of the eleven filed kinds; the Mixer and the compatibility kind are left out. A new kind
  // needs a row here as well as its entry in RegisterModulationTestKinds.
  const std::vector<TKindCase> cases{
      {u"Operand", "Op", false},  {u"Velocity Tracking", "Vel.", false}, {u"Key Tracking", "Key", false},
      {u"AHDSR", "AHDSR", true},  {u"Envelope", "Env.", true},           {u"Stepper", "Stepper", false},
      {u"LFO", "LFO", true},      {u"Fader", "Fader", true},             {u"Follower", "Follower", true},
  };
  for (const TKindCase& testCase : cases) {
    SCOPED_TRACE(SongUtf8(TString(testCase.mTypeName)));
    // Devices come straight from the factory, outside any set, so names and sync support are
    // checked independently of a target.
    const TPtr<TFilterDevice> device =
        TFilterDeviceFactory::Instance()->CreateDevice(TString(u"Modulation"), TString(testCase.mTypeName), false);
    auto* modulation = dynamic_cast<TSampleModulationDevice*>(device.Get());
    // Must stop the test on failure, since the lines below use the pointer.
    ASSERT_NE(modulation, nullptr);
    EXPECT_EQ(SongUtf8(modulation->ShortName()), testCase.mShortName);
    EXPECT_EQ(modulation->HasTempoSync(), testCase.mHasTempoSync);
    // Every parameter but on/off is a modulation parameter without an automation slot.
    for (int i = 1; i < modulation->ParameterCount(); ++i) {
      EXPECT_EQ(modulation->ParameterAt(i)->Flags(), 12) << SongUtf8(modulation->ParameterAt(i)->KeyName());
      EXPECT_EQ(modulation->ParameterAt(i)->AutomationSlot(), -1);
    }
  }
}

TEST_F(TModulationKindTest, ADeviceWrittenAndReadKeepsItsSettings) {
  TSampleLfoModulationDevice* lfo = static_cast<TSampleLfoModulationDevice*>(AddAt(*mpSet, u"LFO", kCutoff, "l"));
  lfo->mMode.SetEnumValue(TInstrumentTypes::kModulationLfoPulse);
  lfo->SetTempoSynced(true);
  lfo->Amplitude().mValue = 0.25f;
  // The reading device starts with fresh defaults and belongs to no set, so the pulse mode, the
  // sync flag and the amplitude of 0.25 can only come from the text.
  const TPtr<TSampleLfoModulationDevice> read(new TSampleLfoModulationDevice());
  LoadText(*read, SavedText(*lfo, 0));
  EXPECT_EQ(read->mMode.Value(), TInstrumentTypes::kModulationLfoPulse);
  EXPECT_TRUE(read->mTempoSynced.Value());
  EXPECT_EQ(read->Amplitude().mValue.Value(), 0.25f);
  EXPECT_EQ(read->Frequency().mValue.Value(), lfo->Frequency().mValue.Value());
  // The converters follow the flag that was read.
  EXPECT_EQ(ShownText(read->Frequency()), "1.000 beats");
}
