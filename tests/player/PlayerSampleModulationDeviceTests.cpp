// The audio side of the modulation devices following their documents: parameters' audio
// values, converted times (one at a time, all at once on a change of tempo sync), the target
// copied once, envelope snapshots, the stepper's reset and shared step, the display providers
// in the documents' taps, and the allocation-free handlers of the Audio role.

#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDeviceNonContinousParameter.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationProcessor.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerModulationSetTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TDeviceProcessors = TPlayerSampleModulationProcessor;
constexpr int kDeviceVolume = TInstrumentTypes::kModulationTargetVolume;
constexpr int kDevicePitch = TInstrumentTypes::kModulationTargetPitch;

// The instrument's first set, headed by its mixer, then the devices.
class PlayerSampleModulationDeviceTest : public PlayerModulationSetTest {
protected:
  TSampleModulationSet& Start(const std::vector<TSampleModulationDevice*>& devices) {
    TSampleModulationSet& set = AddSet(devices);
    PlayerModulationSetTest::Start();
    return set;
  }
  TPlayerSampleModulationSet& Set() const { return PlayerModulationSetTest::Set(0); }
  template <class TDevice>
  TDevice& Mirror(int index) const {
    return Device<TDevice>(0, index);
  }
};

TEST_F(PlayerSampleModulationDeviceTest, MembersFollowTheParametersAudioValues) {
  auto* lfo = NewModulationDocumentDevice<TSampleLfoModulationDevice>(kDevicePitch);
  TSampleModulationSet& set = Start({lfo});
  auto& mixer = Mirror<TPlayerSampleMixerModulationDevice>(0);
  auto& audio = Mirror<TPlayerSampleLfoModulationDevice>(1);
  const auto& mixerDocument = static_cast<TSampleMixerModulationDevice&>(*set.Devices().At(0));
  EXPECT_FLOAT_EQ(mixer.mCutoff, mixerDocument.Cutoff().AudioValue().Value());
  EXPECT_EQ(audio.mTarget, kDevicePitch);
  ASSERT_EQ(audio.ParameterCount(), lfo->ParameterCount());
  EXPECT_EQ(audio.Parameter(1), lfo->ParameterAt(1));

  {
    // Automation and pattern commands set the audio value on the Audio role: the mirror has it
    // at once, before the editor value follows.
    const TScopedThreadRole role(kThreadRoleAudio);
    lfo->Amplitude().AudioValue().SetValue(0.3f);
    lfo->Frequency().AudioValue().SetValue(1.0f);
    lfo->IsActiveParameter()->AudioValue().SetValue(0.0f);
    EXPECT_FLOAT_EQ(audio.mAmplitude, 0.3f);
    EXPECT_NEAR(audio.mFrequency, 20.0f, 1e-3f);
    EXPECT_FALSE(audio.IsActive());
  }
  // An editor change reaches the audio value and through it the mirror.
  lfo->Dephase().mValue = 0.5f;
  lfo->mMode.SetEnumValue(TInstrumentTypes::kModulationLfoRandom);
  lfo->mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorMultiply);
  lfo->mBipolar = !audio.mBipolar;
  PumpUntilIdle();
  EXPECT_EQ(audio.mBipolar, lfo->mBipolar.Value());
  EXPECT_FLOAT_EQ(audio.mDephase, 0.5f);
  EXPECT_EQ(audio.mMode, TInstrumentTypes::kModulationLfoRandom);
  EXPECT_EQ(audio.mOperator, TInstrumentTypes::kModulationOperatorMultiply);
  // Synced, the speed counts degrees per modulation tick (the top of the beats range).
  lfo->mTempoSynced = true;
  PumpUntilIdle();
  EXPECT_TRUE(audio.mTempoSynced);
  EXPECT_NEAR(audio.mFrequency, 14.0625f, 1e-3f);
}

TEST_F(PlayerSampleModulationDeviceTest, TempoSyncSwitchesAllFourAhdsrTimesAtOnce) {
  auto* ahdsr = NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kDeviceVolume);
  SetSongTiming(120.0f, 4);
  Start({ahdsr});
  auto& audio = Mirror<TPlayerSampleAhdsrModulationDevice>(1);
  // The defaults in milliseconds.
  EXPECT_NEAR(audio.mAttack, 100.0f, 0.5f);
  EXPECT_NEAR(audio.mHold, 0.0f, 1e-3f);
  EXPECT_NEAR(audio.mDecay, 2000.0f, 5.0f);
  EXPECT_NEAR(audio.mRelease, 1000.0f, 2.5f);
  ahdsr->Sustain().mValue = 0.25f;
  PumpUntilIdle();
  EXPECT_FLOAT_EQ(audio.mSustain, 0.25f);

  // The switch alone: the parameters keep their values, all four times come through the beats
  // converter in the same handler.
  ahdsr->Hold().mValue = 0.5f;
  PumpUntilIdle();
  const float holdMs = audio.mHold;
  ahdsr->mTempoSynced = true;
  PumpUntilIdle();
  EXPECT_FLOAT_EQ(audio.mAttack, ahdsr->AudioTimeValue(ahdsr->Attack(), true));
  EXPECT_FLOAT_EQ(audio.mHold, ahdsr->AudioTimeValue(ahdsr->Hold(), true));
  EXPECT_FLOAT_EQ(audio.mDecay, ahdsr->AudioTimeValue(ahdsr->Decay(), true));
  EXPECT_FLOAT_EQ(audio.mRelease, ahdsr->AudioTimeValue(ahdsr->Release(), true));
  EXPECT_NE(audio.mHold, holdMs);

  // Switching back through the document converts the values so that they stand for the same
  // time: 100 ms at 120 BPM are 0.2 beats, 51.2 units of 1/256 beat.
  ahdsr->SetTempoSynced(false);
  PumpUntilIdle();
  EXPECT_NEAR(audio.mAttack, 100.0f, 0.5f);
  ahdsr->SetTempoSynced(true);
  PumpUntilIdle();
  EXPECT_TRUE(audio.mTempoSynced);
  EXPECT_NEAR(audio.mAttack, 51.2f, 0.5f);
  EXPECT_NEAR(audio.mDecay, 1024.0f, 5.0f);
  EXPECT_NEAR(audio.mRelease, 512.0f, 2.5f);
}

TEST_F(PlayerSampleModulationDeviceTest, ANewTargetReachesTheMirrorOnlyByReinsertion) {
  TSampleModulationSet& set = Start({NewModulationDocumentDevice<TSampleLfoModulationDevice>(kDevicePitch)});
  const TPtr<TSampleModulationDevice> document(static_cast<TSampleModulationDevice*>(set.Devices().At(1)));
  document->mTarget.SetValue(kDeviceVolume);
  PumpUntilIdle();
  EXPECT_EQ(Set().Device(1)->mTarget, kDevicePitch);
  set.Devices().RemoveAt(1);
  PumpUntilIdle();
  ASSERT_EQ(Set().DeviceCount(), 1);
  set.Devices().InsertNode(document.Get(), 1);
  PumpUntilIdle();
  ASSERT_EQ(Set().DeviceCount(), 2);
  EXPECT_EQ(Set().Device(1)->mTarget, kDeviceVolume);
  EXPECT_EQ(Set().Device(1)->Document(), document.Get());
}

TEST_F(PlayerSampleModulationDeviceTest, StepperFollowsItsStepsAndResetsToAPatternValue) {
  auto* stepper = NewModulationDocumentDevice<TSampleStepperModulationDevice>(kDeviceVolume);
  Start({stepper});
  auto& audio = Mirror<TPlayerSampleStepperModulationDevice>(1);
  // New steps arrive as the snapshot of the envelope's change.
  stepper->Envelope().DeleteAllPoints();
  for (int step = 0; step < 8; ++step) {
    stepper->Envelope().AddPoint(step, static_cast<float>(step) / 10.0f);
  }
  PumpUntilIdle();
  ASSERT_EQ(audio.StepCount(), 8);
  ASSERT_EQ(audio.mEnvelope.PointCount(), 8u);

  TPlayerSampleModulationState owner;
  TDeviceProcessors::TSlot first;
  TDeviceProcessors::TSlot layered;
  first.Emplace(TDeviceProcessors::kStepper);
  layered.Emplace(TDeviceProcessors::kStepper);
  first.Get()->Bind(&audio, &owner, false, false, false);
  layered.Get()->Bind(&audio, &owner, false, false, false);
  const auto play = [&](int64_t stamp, int note) {
    owner.SetTriggerStamp(stamp);
    first.Get()->NoteOn(note, 127);
    layered.Get()->NoteOn(note, 127);
    float value = 1.0f;
    first.Get()->Process(TDeviceProcessors::kVoicePlaying, note, 127, 1.0, value);
    return value;
  };
  // The first note of a new stepper keeps step 0; two samples of the next note advance once, a
  // later stamp of the same note again.
  EXPECT_FLOAT_EQ(play(1, 60), 0.0f);
  EXPECT_FLOAT_EQ(play(2, 60), 0.1f);
  EXPECT_EQ(audio.Step(), 1);
  EXPECT_FLOAT_EQ(play(3, 60), 0.2f);
  EXPECT_EQ(audio.Step(), 2);

  {
    // A pattern command sets the reset on the Audio role: the last step, read once; the
    // parameter is idle again and the handler allocated nothing.
    const TScopedThreadRole role(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    stepper->Reset().AudioValue().SetValue(255.0f);
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  }
  EXPECT_EQ(audio.Step(), 7);
  EXPECT_TRUE(stepper->Reset().IsUnset());
  EXPECT_FLOAT_EQ(play(4, 62), 0.7f);
  EXPECT_EQ(audio.Step(), 7);
  EXPECT_FLOAT_EQ(play(5, 62), 0.0f);

  {
    const TScopedThreadRole role(kThreadRoleAudio);
    play(6, 64);
    stepper->Reset().AudioValue().SetValue(0.0f);
  }
  EXPECT_EQ(audio.Step(), 0);
  EXPECT_FLOAT_EQ(play(7, 65), 0.0f);
  EXPECT_FLOAT_EQ(play(8, 65), 0.1f);
  first.Get()->Unbind();
  layered.Get()->Unbind();
}

TEST_F(PlayerSampleModulationDeviceTest, ProvidersAnswerTheLastDisplayValueUntilTheirMirrorGoes) {
  auto* lfo = NewModulationDocumentDevice<TSampleLfoModulationDevice>(kDevicePitch);
  const TPtr<TSampleCompatibilityModulationDevice> compatibility(new TSampleCompatibilityModulationDevice());
  compatibility->mTarget.SetValue(kDeviceVolume);
  TSampleModulationSet& set = Start({lfo, compatibility.Get()});
  ASSERT_EQ(Set().DeviceCount(), 3);
  EXPECT_EQ(lfo->MonitorTap().Read(), 0.0f);
  TPtr<TPlayerSampleLfoModulationDevice> first(&Mirror<TPlayerSampleLfoModulationDevice>(1));
  first->mDisplay.Store(0.375f);
  EXPECT_EQ(lfo->MonitorTap().Read(), 0.375f);
  auto& old = Mirror<TPlayerSampleCompatibilityModulationDevice>(2);
  old.mLfoDisplays[0].Store(0.25f);
  old.mLfoDisplays[1].Store(0.5f);
  old.mAutoAmpDisplay.Store(0.75f);
  EXPECT_EQ(compatibility->MonitorTap(0).Read(), 0.25f);
  EXPECT_EQ(compatibility->MonitorTap(1).Read(), 0.5f);
  EXPECT_EQ(compatibility->MonitorTap(2).Read(), 0.75f);

  // Inserted again, the LFO gets a second mirror while a voice still holds the first: the new
  // one takes the tap, and the old one going leaves it there.
  const TPtr<TSampleModulationDevice> document(lfo);
  set.Devices().RemoveAt(1);
  PumpUntilIdle();
  set.Devices().InsertNode(document.Get(), 1);
  PumpUntilIdle();
  auto& second = Mirror<TPlayerSampleLfoModulationDevice>(1);
  ASSERT_NE(&second, first.Get());
  second.mDisplay.Store(0.125f);
  EXPECT_EQ(lfo->MonitorTap().Read(), 0.125f);
  first = nullptr;
  PumpUntilIdle();
  EXPECT_EQ(lfo->MonitorTap().Read(), 0.125f);

  // Removed for good, the provider answers 0 once the mirror is gone.
  set.Devices().RemoveAt(2);
  PumpUntilIdle();
  EXPECT_EQ(compatibility->MonitorTap(2).Read(), 0.0f);
}

TEST_F(PlayerSampleModulationDeviceTest, AudioRoleChangesAllocateNothing) {
  auto* ahdsr = NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kDeviceVolume);
  auto* lfo = NewModulationDocumentDevice<TSampleLfoModulationDevice>(kDevicePitch);
  TSampleModulationSet& set = Start({ahdsr, lfo});
  auto& mixer = static_cast<TSampleMixerModulationDevice&>(*set.Devices().At(0));
  auto& audio = Mirror<TPlayerSampleAhdsrModulationDevice>(1);
  const TScopedThreadRole role(kThreadRoleAudio);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  ahdsr->Attack().AudioValue().SetValue(0.0f);
  ahdsr->Release().AudioValue().SetValue(1.0f);
  lfo->Frequency().AudioValue().SetValue(0.0f);
  lfo->Delay().AudioValue().SetValue(1.0f);
  mixer.Volume().AudioValue().SetValue(0.5f);
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  EXPECT_NEAR(audio.mAttack, 0.0f, 1e-3f);
  EXPECT_NEAR(audio.mRelease, 60000.0f, 1.0f);
  EXPECT_NEAR(Mirror<TPlayerSampleLfoModulationDevice>(2).mFrequency, 0.001953125f, 1e-5f);
  EXPECT_NEAR(Mirror<TPlayerSampleLfoModulationDevice>(2).mDelay, 8000.0f, 1.0f);
  EXPECT_FLOAT_EQ(Mirror<TPlayerSampleMixerModulationDevice>(0).mVolume, 0.5f);
}

TEST_F(PlayerSampleModulationDeviceTest, AnInsertedDeviceIsMadeOnTheEditingThreadAndLinkedInWithoutAllocating) {
  TSampleModulationSet& set = Start({});
  auto* stepper = NewModulationDocumentDevice<TSampleStepperModulationDevice>(kDeviceVolume);
  set.Devices().AppendNode(stepper);
  int64_t allocated = -1;
  {
    // The insertion reaches the Audio role as a posted notification.
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    PumpRole(kThreadRoleAudio);
    allocated = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocated, 0);
  ASSERT_EQ(Set().DeviceCount(), 2);
  EXPECT_EQ(Set().Device(1)->Document(), stepper);
  EXPECT_EQ(Mirror<TPlayerSampleStepperModulationDevice>(1).StepCount(), TSampleStepperModulationDevice::kDefaultStepCount);
  PumpUntilIdle();
}

}  // namespace
