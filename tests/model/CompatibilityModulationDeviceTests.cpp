/*
 * Checks how a modulation device in the old combined form is split into separate envelope, LFO and
 * operand devices, and how such an old device is filled and read. Tests of the upgrade put a
 * compatibility device into a set, give it values, call UpgradeDevices on the set and then look at
 * the devices after the Mixer. Other tests work on devices outside a set, assigning from separate
 * devices or loading saved text. Upgrading takes the old device out of its set, so the results are
 * read from the set and not through the old pointer.
 */
#include "base/core/WeakPtr.h"
#include "document/DocumentRoot.h"
#include "model/devices/Envelope.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationFrequencyBeatsConverter.h"
#include "tests/model/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TCompatibilityDeviceTest = ModulationTest;

// Formats the current value with the parameter's own converter and range, so the result depends on
// the converter the device has at that moment.
std::string ShownText(const TFilterDeviceParameter& parameter) {
  return SongUtf8(parameter.ValueConverter()->ValueToString(parameter.mValue.Value(), parameter.ValueRange()));
}

}  // namespace

class TCompatibilityUpgradeTest : public TCompatibilityDeviceTest {
protected:
  void SetUp() override {
    // The base fixture goes first because the set is appended to its instrument.
    TCompatibilityDeviceTest::SetUp();
    mpOld = AppendSet(*mpInstrument);
  }
  // A compatibility device at the target of the old set, as the converters of old files put it.
  TSampleCompatibilityModulationDevice* AddOld(int target) {
    const TPtr<TSampleCompatibilityModulationDevice> device(new TSampleCompatibilityModulationDevice());
    mpOld->InsertDeviceAtTarget(device.Get(), target);
    // The local TPtr ends with this return, so the set is what keeps the device alive for the
    // caller. The pointer must not be used once an upgrade has removed the device and the posted
    // release has run.
    return device.Get();
  }
  // The type names and targets of the old set's devices after the Mixer.
  std::vector<std::string> Kinds() const {
    // Index 0 is the Mixer, so the walk starts at 1. The unchecked cast relies on the devices
    // after it being modulation devices. An LFO at the pitch target reads "LFO@Pitch".
    std::vector<std::string> kinds;
    for (int i = 1; i < mpOld->DeviceCount(); ++i) {
      const auto* device = static_cast<const TSampleModulationDevice*>(mpOld->GetDevice(i));
      kinds.push_back(SongUtf8(device->DeviceName()) + "@" + SongUtf8(device->mTarget.ToString()));
    }
    return kinds;
  }

  TSampleModulationSet* mpOld = nullptr;
};

TEST_F(TCompatibilityUpgradeTest, APitchLfoBecomesOneSyncedBipolarLfo) {
  TSampleCompatibilityModulationDevice* old = AddOld(kPitch);
  old->mLfo1Mode = TInstrumentTypes::kModulationLfoPulse;
  old->Lfo1Amplitude().mValue = 127.0f;
  old->Lfo1Frequency().mValue = 32.0f;
  old->Lfo1Dephase().mValue = 90.0f;
  {
    // The upgrade runs inside one undo step, and the braces close that step before the undo name
    // is read at the end of the test.
    const TManeuverScope step(mpSong.Get());
    mpOld->UpgradeDevices();
  }
  ASSERT_EQ(Kinds(), std::vector<std::string>{"LFO@Pitch"});
  const auto* lfo = static_cast<const TSampleLfoModulationDevice*>(mpOld->GetDevice(1));
  EXPECT_EQ(lfo->mOperator.Value(), TInstrumentTypes::kModulationOperatorAdd);
  EXPECT_TRUE(lfo->mBipolar.Value());
  EXPECT_TRUE(lfo->mTempoSynced.Value());
  EXPECT_EQ(lfo->mMode.Value(), TInstrumentTypes::kModulationLfoPulse);
  // 1524 is 12 * 127, so the old full amplitude of 127 comes out as 1/12, about 0.0833.
  EXPECT_NEAR(lfo->Amplitude().mValue.Value(), 127.0f / 1524.0f, 1e-6f);
  EXPECT_EQ(lfo->Dephase().mValue.Value(), 90.0f);
  // 32 * 24 / 256 = 3 degrees per unit: 360 / 3 / 256 beats per cycle.
  EXPECT_NEAR(lfo->FrequencyDisplayValue(), 3.0f, 1e-3f);
  // 360 / 3 / 256 is 0.46875, which the converter rounds to three decimals.
  EXPECT_EQ(ShownText(lfo->Frequency()), "0.469 beats");
  EXPECT_FALSE(mpOld->HasCompatibilityDevices());
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Upgrade modulation devices");
}

TEST_F(TCompatibilityUpgradeTest, AVolumeDeviceWithBothLfosEndsTheVolumeRunWithOperandsAndLfos) {
  // Nothing is switched on in this second device, so the upgrade removes it and leaves nothing at
  // Pitch in the list below.
  const TPtr<TSampleCompatibilityModulationDevice> pitch(new TSampleCompatibilityModulationDevice());
  TSampleCompatibilityModulationDevice* old = AddOld(kVolume);
  mpOld->InsertDeviceAtTarget(pitch.Get(), kPitch);
  old->mLfo1Mode = TInstrumentTypes::kModulationLfoSin;
  old->mLfo2Mode = TInstrumentTypes::kModulationLfoSaw;
  old->Lfo2Amplitude().mValue = 63.5f;
  mpOld->UpgradeDevices();
  // Each LFO gets an operand in front of it, so the first pair sits at indexes 1 and 2 and the
  // second at 3 and 4.
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"Operand@Volume", "LFO@Volume", "Operand@Volume", "LFO@Volume"}));
  const auto* operand = static_cast<const TSampleOperandModulationDevice*>(mpOld->GetDevice(1));
  EXPECT_EQ(operand->Value().mValue.Value(), 0.5f);
  EXPECT_EQ(operand->mOperator.Value(), TInstrumentTypes::kModulationOperatorMultiply);
  const auto* second = static_cast<const TSampleLfoModulationDevice*>(mpOld->GetDevice(4));
  EXPECT_EQ(second->mMode.Value(), TInstrumentTypes::kModulationLfoSaw);
  // The old amplitude is divided by 127 here: 63.5 / 127 = 0.5. The pitch target in the test above
  // uses a divisor twelve times as large.
  EXPECT_FLOAT_EQ(second->Amplitude().mValue.Value(), 0.5f);
}

TEST_F(TCompatibilityUpgradeTest, AnActiveEnvelopeMovesIntoBeatUnits) {
  TSampleCompatibilityModulationDevice* old = AddOld(kCutoff);
  old->mEnvelopeIsActive = true;
  old->Envelope().AddPoint(0, 0.0f, 0.0f);
  // The last position of the default length 72, so the point lies at the very end of the old
  // envelope.
  old->Envelope().AddPoint(71, 1.0f, 0.0f);
  old->mEnvelopeSustainIsActive = true;
  old->mEnvelopeSustainPos = 24;
  old->mEnvelopeLoopStart = 12;
  old->mEnvelopeLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  old->EnvelopeDecay().mValue = 1000.0f;
  mpOld->UpgradeDevices();
  ASSERT_EQ(Kinds(), std::vector<std::string>{"Envelope@Cutoff"});
  const auto* envelope = static_cast<const TSampleEnvelopeModulationDevice*>(mpOld->GetDevice(1));
  EXPECT_TRUE(envelope->mTempoSynced.Value());
  EXPECT_EQ(envelope->mOperator.Value(), TInstrumentTypes::kModulationOperatorMultiply);
  EXPECT_FALSE(envelope->mBipolar.Value());
  EXPECT_EQ(envelope->Envelope().mLength.Value(), 768);
  ASSERT_EQ(envelope->Envelope().PointCount(), 2);
  // The point at 71 comes out as 710, while the loop end, also at 71, comes out as 757 below.
  // Points and positions go through different factors.
  EXPECT_EQ(envelope->Envelope().PointAt(1).mTime, 710);
  EXPECT_EQ(envelope->Envelope().mPlayMode.Value(), TEnvelope::kCurves);
  EXPECT_TRUE(envelope->mSustainIsActive.Value());
  // Positions scale with the length, by 768 / 72: the sustain at 24 becomes 256 and the loop start
  // at 12 becomes 128. The loop end was left at its default of 71, which gives 757.33 and is cut
  // to 757.
  EXPECT_EQ(envelope->mSustainPos.Value(), 256);
  EXPECT_EQ(envelope->mLoopStart.Value(), 128);
  EXPECT_EQ(envelope->mLoopEnd.Value(), 757);
  EXPECT_EQ(envelope->mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_NEAR(envelope->Decay().mValue.Value(), 187.0f, 1e-3f);
  EXPECT_EQ(mpOld->GetMixerDevice()->Cutoff().mValue.Value(), 127.0f);
  EXPECT_EQ(mpOld->GetMixerDevice()->Resonance().mValue.Value(), 63.5f);
}

TEST_F(TCompatibilityUpgradeTest, AFollowerOnlyDeviceVanishesAndLivesUntilTheGuiRoleRan) {
  TSampleCompatibilityModulationDevice* old = AddOld(kResonance);
  old->mAutoAmpIsActive = true;
  // A weak pointer does not keep the device alive, so it shows when the last owner lets go.
  const TWeakPtr<TSampleCompatibilityModulationDevice> watched(old);
  mpOld->UpgradeDevices();
  // The follower gets no successor device, so a set that held just this one ends up empty.
  EXPECT_EQ(Kinds(), std::vector<std::string>{});
  EXPECT_TRUE(mpOld->IsEmpty());
  // Removed from the set, but the posted release has not run yet.
  EXPECT_NE(watched.Get(), nullptr);
  // Runs the posted work, which holds the last reference to the old device.
  PumpUntilIdle();
  EXPECT_EQ(watched.Get(), nullptr);
}

TEST_F(TCompatibilityUpgradeTest, ThePositionsOfTheOldEnvelopeStayInsideIt) {
  TSampleCompatibilityModulationDevice* old = AddOld(kVolume);
  old->mEnvelopeSustainPos = 60;
  old->mEnvelopeLoopStart = 50;
  // Shortening the envelope pulls the positions in at once. With length 40 the last position is
  // 39, where sustain (60) and loop end (71) land. The loop start (50) stops at 38, so the loop
  // keeps at least one step.
  old->Envelope().mLength = 40;
  EXPECT_EQ(old->mEnvelopeSustainPos.Value(), 39);
  EXPECT_EQ(old->mEnvelopeLoopStart.Value(), 38);
  EXPECT_EQ(old->mEnvelopeLoopEnd.Value(), 39);
  old->mEnvelopeIsActive = true;
  old->mLfo1Mode = 1;
  old->mAutoAmpIsActive = true;
  old->ResetPropertiesToDefaults();
  EXPECT_FALSE(old->mEnvelopeIsActive.Value());
  // -1 is the mode of an LFO that is off; modes from 0 up select a shape.
  EXPECT_EQ(old->mLfo1Mode.Value(), -1);
  EXPECT_FALSE(old->mAutoAmpIsActive.Value());
  // The reset undoes the shortened length too, and the loop end goes back to the last position, 72
  // - 1 = 71.
  EXPECT_EQ(old->Envelope().mLength.Value(), 72);
  EXPECT_EQ(old->Envelope().mPlayMode.Value(), TEnvelope::kCurves);
  EXPECT_EQ(old->mEnvelopeLoopEnd.Value(), 71);
  EXPECT_EQ(old->ReadFirstMonitorTap(), 0.0f);
}

TEST_F(TCompatibilityDeviceTest, AssigningFromSeparateDevicesFillsTheOldSettings) {
  const TPtr<TSampleEnvelopeModulationDevice> envelope(new TSampleEnvelopeModulationDevice());
  envelope->Envelope().AddPoint(5, 0.5f, 0.0f);
  envelope->mSustainIsActive = true;
  envelope->mSustainPos = 4;
  envelope->Decay().mValue = 12.0f;
  const TPtr<TSampleLfoModulationDevice> first(new TSampleLfoModulationDevice());
  first->mMode.SetEnumValue(TInstrumentTypes::kModulationLfoSaw);
  first->Amplitude().mValue = 0.75f;
  const TPtr<TSampleLfoModulationDevice> second(new TSampleLfoModulationDevice());
  // Switched off through its active parameter while its mode keeps the default, so the expected -1
  // can come from the inactive state alone.
  second->IsActiveParameter()->mValue = 0.0f;
  const TPtr<TSampleAutoAmpModulationDevice> follower(new TSampleAutoAmpModulationDevice());
  follower->Attack().mValue = 33.0f;

  const TPtr<TSampleCompatibilityModulationDevice> old(new TSampleCompatibilityModulationDevice());
  // Values are taken over unscaled, unlike in the upgrade: the decay stays 12, the amplitude 0.75
  // and the point time 5.
  old->AssignFromEnvelopeAndLfos(envelope.Get(), first.Get(), second.Get());
  EXPECT_TRUE(old->mEnvelopeIsActive.Value());
  EXPECT_TRUE(old->mEnvelopeSustainIsActive.Value());
  EXPECT_EQ(old->mEnvelopeSustainPos.Value(), 4);
  EXPECT_EQ(old->EnvelopeDecay().mValue.Value(), 12.0f);
  ASSERT_EQ(old->Envelope().PointCount(), 1);
  EXPECT_EQ(old->Envelope().PointAt(0).mTime, 5);
  EXPECT_EQ(old->mLfo1Mode.Value(), TInstrumentTypes::kModulationLfoSaw);
  EXPECT_EQ(old->Lfo1Amplitude().mValue.Value(), 0.75f);
  // An inactive LFO is off.
  EXPECT_EQ(old->mLfo2Mode.Value(), -1);

  // Set to a shape first, so that the -1 below must come from the call. The follower variant takes
  // no second LFO and has to switch it off itself.
  old->mLfo2Mode = 2;
  old->AssignFromEnvelopeLfoAndFollower(nullptr, first.Get(), follower.Get());
  EXPECT_EQ(old->mLfo2Mode.Value(), -1);
  EXPECT_TRUE(old->mAutoAmpIsActive.Value());
  EXPECT_EQ(old->AutoAmpAttack().mValue.Value(), 33.0f);
  old->mLfo2Mode = 2;
  // Null is allowed for all three sources, and the second LFO is still switched off.
  old->AssignFromEnvelopeLfoAndFollower(nullptr, nullptr, nullptr);
  EXPECT_EQ(old->mLfo2Mode.Value(), -1);
}

TEST_F(TCompatibilityDeviceTest, ReadingAnOldDeviceReplacesItsDefaultPoints) {
  const TPtr<TSampleCompatibilityModulationDevice> source(new TSampleCompatibilityModulationDevice());
  source->Envelope().AddPoint(9, 0.25f, 0.0f);
  source->mLfo1Mode = 3;
  const TPtr<TSampleCompatibilityModulationDevice> read(new TSampleCompatibilityModulationDevice());
  // This point has to be gone after loading. If reading added to the existing points, the count
  // below would be 2 instead of 1.
  read->Envelope().AddPoint(1, 1.0f, 0.0f);
  LoadText(*read, SavedText(*source, 0));
  ASSERT_EQ(read->Envelope().PointCount(), 1);
  EXPECT_EQ(read->Envelope().PointAt(0).mTime, 9);
  EXPECT_EQ(read->mLfo1Mode.Value(), 3);
  EXPECT_FALSE(read->HasTempoSync());
}
