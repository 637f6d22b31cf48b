// Instrument macros send their value through each mapping's curve and range to a parameter of
// a sample effect chain's device or of a sample modulation device, at once while the chains
// process, else at the value's sample position; changed mappings apply at the next tick; the
// global properties track whether any macro is mapped and take MIDI control changes.

#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMacroParameter.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// An instrument with a modulation set (its mixer at device 0) and, unless asked otherwise, one
// sample effect chain whose audio side holds a spy device at index 0.
class PlayerInstrumentMacroParameterTest : public PlayerEngineTest {
protected:
  void Build(bool withChain = true) {
    mpInstrument = AppendInstrument(Song(), u"Macros");
    // The set and the chain go into the document before the engine is made, so their audio sides
    // are there when the spy is inserted and the mappings are resolved.
    mpInstrument->SampleGenerator().InsertModulationSet(0);
    if (withChain) {
      mpInstrument->SampleGenerator().InsertDeviceChain(0);
    }
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    mpSpyDocument = TPtr<TSpyDspDocument>(new TSpyDspDocument());
    if (withChain) {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // The spy is inserted on the audio side alone, directly into the played chain. The fixture
      // keeps a plain pointer to it, which is good for as long as the engine lives.
      mpSpy = new TSpyDspDevice(mpSpyDocument.Get(), TDspDevice::kSleepAtOnce);
      Played().SampleGenerator().DeviceChain(0)->InsertDevice(mpSpy, 0);
    }
  }
  // The order matters: the plain spy pointer is dropped before the engine goes, and the spy's
  // document is released only after the engine is gone and the pending work has run, because the
  // spy was built on that document.
  void TearDown() override {
    mpSpy = nullptr;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mpSpyDocument = nullptr;
    PlayerEngineTest::TearDown();
  }

  // Build() appends its instrument, so the last index is the right one even if the song already
  // holds others.
  int InstrumentIndex() const { return Song().Instruments().Count() - 1; }
  TPlayerInstrument& Played() const { return *mpEngine->PlayerSong().Instrument(InstrumentIndex()); }
  TPlayerInstrumentGlobalProperties& Properties() const { return Played().GlobalProperties(); }
  TInstrumentMacroParameter& MacroDocument(int index) const {
    return *mpInstrument->GlobalProperties().GetMacro(index);
  }
  // The type is a plain int so that a test can pass a value that names no target. The macro takes
  // the mapping; the returned pointer is for editing it later, and such an edit needs its own pump
  // to reach the audio side.
  TInstrumentParameterMapping* AddMapping(int macro, int type, int chain, int device, int parameter, float min = 0.0f,
                                          float max = 1.0f,
                                          TAudioTypes::TSignalScaling scaling = TAudioTypes::kSignalScalingLinear) {
    auto* mapping = new TInstrumentParameterMapping();
    mapping->mDestChainType.SetEnumValue(static_cast<TInstrumentParameterMapping::TTargetChain>(type));
    mapping->mDestChainIndex = chain;
    mapping->mDestDeviceIndex = device;
    mapping->mDestParameterIndex = parameter;
    mapping->mMin = min;
    mapping->mMax = max;
    mapping->mScaling.SetEnumValue(scaling);
    MacroDocument(macro).AddMapping(mapping);
    PumpUntilIdle();
    return mapping;
  }
  // The spy's "Amount" as the audio side sees it.
  float SpyAmount() const { return mpSpyDocument->Amount().NormalizedAudioValue(); }
  TFilterDeviceParameter& MixerParameter() const {
    return *mpInstrument->SampleGenerator().ModulationSets().At(0)->GetDevice(0)->ParameterAt(kMixerParameter);
  }
  // Moves macro `index` on the Audio role with the engine at the frame position.
  void Move(int index, float value, int framePosition, int lineDelay = 0) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The position decides how a value is sent, so it is set before the macro moves: -1 stands for
    // chains that are processing, 0 for the start of a block, and a larger number for frames
    // already done. It goes back to 0 so that later calls do not inherit it.
    mpEngine->mSamplesDoneInBlock = framePosition;
    Properties().MacroAt(index)->SetValueWithDelay(value, lineDelay);
    mpEngine->mSamplesDoneInBlock = 0;
  }

  static constexpr int kSampleDsp = TInstrumentParameterMapping::kTargetChainSampleDsp;
  static constexpr int kModulationSet = TInstrumentParameterMapping::kTargetChainModulationSet;
  static constexpr int kAmount = TSpyDspDocument::kAmountIndex;
  static constexpr int kMixerParameter = 1;

  TKorvaneInstrument* mpInstrument = nullptr;
  TPlayerEngine* mpEngine = nullptr;
  TPtr<TSpyDspDocument> mpSpyDocument;
  TSpyDspDevice* mpSpy = nullptr;
};

TEST_F(PlayerInstrumentMacroParameterTest, TheMappingShapesTheMacroThroughCurveAndRange) {
  struct TCase {
    float mMin;
    float mMax;
    TAudioTypes::TSignalScaling mScaling;
    float mMacro;
    float mExpected;
  };
  // The macro goes through the curve first, then into the range. The first row runs the range
  // backwards: 0.8 - 0.6 * 0.25 = 0.65. The fast curve gives 1/15 at the middle, so a range of 0.5
  // to 1 gives about 0.533. In the last row -1 + 4 * 0.75 = 2, which is clamped to 1.
  const TCase cases[] = {
      {0.8f, 0.2f, TAudioTypes::kSignalScalingLinear, 0.25f, 0.8f - 0.6f * 0.25f},
      {0.8f, 0.2f, TAudioTypes::kSignalScalingLinear, 1.0f, 0.2f},
      {0.0f, 1.0f, TAudioTypes::kSignalScalingExpFast, 0.5f, 1.0f / 15.0f},
      {0.5f, 1.0f, TAudioTypes::kSignalScalingExpFast, 0.5f, 0.5f + 0.5f / 15.0f},
      // Beyond 0 .. 1 the result is clamped.
      {-1.0f, 3.0f, TAudioTypes::kSignalScalingLinear, 0.75f, 1.0f},
  };
  Build();
  // One mapping is reshaped for each row, so the rows also show that edited ranges and curves
  // reach the audio side.
  TInstrumentParameterMapping* mapping = AddMapping(0, kSampleDsp, 0, 0, kAmount);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mMacro);
    mapping->mMin = c.mMin;
    mapping->mMax = c.mMax;
    mapping->mScaling.SetEnumValue(c.mScaling);
    PumpUntilIdle();
    // Only a moved macro notifies.
    Move(0, 0.0f, -1);
    // Rows three and four both use 0.5; without the step through 0 the macro would not move in the
    // fourth and nothing would be sent. Position -1 makes the value arrive at once, so it can be
    // read straight away.
    Move(0, c.mMacro, -1);
    EXPECT_NEAR(SpyAmount(), c.mExpected, 1e-5f);
    // The mapping remembers the value after curve, range and clamping, not the macro's own value.
    EXPECT_NEAR(Properties().MacroAt(0)->Mapping(0).mLastValue, c.mExpected, 1e-5f);
  }
}

TEST_F(PlayerInstrumentMacroParameterTest, TargetsOutOfReachDoNothing) {
  struct TCase {
    int mType;
    int mChain;
    int mDevice;
    int mParameter;
  };
  // Each sample row breaks one index, just below or just past what the fixture builds, and the
  // modulation rows do so past the end. The last two rows use a target type that macros do not
  // send to here.
  const TCase cases[] = {
      {kSampleDsp, -1, 0, kAmount}, {kSampleDsp, 1, 0, kAmount},       {kSampleDsp, 0, -1, kAmount},
      {kSampleDsp, 0, 1, kAmount},  {kSampleDsp, 0, 0, -1},            {kSampleDsp, 0, 0, 2},
      {kModulationSet, 1, 0, 1},    {kModulationSet, 0, 3, 1},         {kModulationSet, 0, 0, 99},
      {TInstrumentParameterMapping::kTargetChainPhraseScript, 0, 0, 0}, {7, 0, 0, kAmount},
  };
  Build();
  const float mixerBefore = MixerParameter().AudioValue().Value();
  for (const TCase& c : cases) {
    // The eleven rows all hang on macro 1, so one move runs through the whole list and a bad
    // target has to be skipped without stopping the rest.
    AddMapping(1, c.mType, c.mChain, c.mDevice, c.mParameter);
  }
  // The three positions cover the immediate path, a delay from the start of a block and a delay on
  // top of frames already done. Two different values make sure the macro moves at each.
  for (const int framePosition : {-1, 0, 40}) {
    Move(1, 0.9f, framePosition, 64);
    Move(1, 0.1f, framePosition, 64);
  }
  EXPECT_FLOAT_EQ(SpyAmount(), 0.5f);
  EXPECT_FLOAT_EQ(MixerParameter().AudioValue().Value(), mixerBefore);
  // Unchanged values alone would not be enough, as a command could still be waiting; both
  // schedulers have to be empty too.
  EXPECT_TRUE(mpSpy->CommandScheduler().IsEmpty());
  EXPECT_TRUE(mpEngine->PlayerSong().MasterTrack()->Scheduler().IsEmpty());
  // Indices past the macro's list are ignored as well.
  const TScopedThreadRole audio(kThreadRoleAudio);
  Properties().MacroAt(1)->ApplyMapping(-1);
  // The count is the first index past the list, and -1 above is the last one before it.
  Properties().MacroAt(1)->ApplyMapping(Properties().MacroAt(1)->MappingCount());
  EXPECT_EQ(Properties().MacroAt(8), nullptr);
  EXPECT_EQ(Properties().MacroAt(-4), nullptr);
}

TEST_F(PlayerInstrumentMacroParameterTest, SampleDspTargetsFollowTheDevicesSchedulingInTheTimingStep) {
  Build();
  AddMapping(2, kSampleDsp, 0, 0, kAmount);
  const double samplesPerLine = mpEngine->TickTimeCounter().mSamplesPerLine;
  // A delay of 64 is a quarter of a line. More than 64 samples per line keeps that quarter above
  // 16 frames, the point below which a value is applied at once, so the delayed case below really
  // is delayed.
  ASSERT_GT(samplesPerLine, 64.0);
  // Below 16 frames: at once.
  Move(2, 0.25f, 10);
  EXPECT_FLOAT_EQ(SpyAmount(), 0.25f);
  EXPECT_TRUE(mpSpy->CommandScheduler().IsEmpty());
  // 40 frames into the block: on the device's 16-frame grid, 32 ahead.
  Move(2, 0.75f, 40);
  EXPECT_FLOAT_EQ(SpyAmount(), 0.25f);
  // 40 is rounded down to the 16-frame grid: 2 * 16 = 32.
  EXPECT_EQ(mpSpy->CommandScheduler().Distance(), 32);
  // Drops the waiting 0.75, so that the next distance is measured for the new command and the old
  // value cannot arrive later.
  mpSpy->CommandScheduler().Clear();
  // A quarter line later with delay 64.
  Move(2, 0.5f, 0, 64);
  EXPECT_FLOAT_EQ(SpyAmount(), 0.25f);
  // The fraction is cut off first, then the low four bits. With 5512.5 samples per line, for
  // example, a quarter is 1378.125, which becomes 1378 and then 1376.
  EXPECT_EQ(mpSpy->CommandScheduler().Distance(), static_cast<int>(std::trunc(samplesPerLine / 4.0)) & ~15);
  mpSpy->CommandScheduler().Clear();
  // While the chains process: at once, whatever the delay.
  Move(2, 1.0f, -1, 64);
  EXPECT_FLOAT_EQ(SpyAmount(), 1.0f);
  EXPECT_TRUE(mpSpy->CommandScheduler().IsEmpty());
  // The delay belongs to the one call; if it stayed behind, a later send from this macro would be
  // shifted by it.
  EXPECT_EQ(Properties().MacroAt(2)->LineDelay(), 0);
}

TEST_F(PlayerInstrumentMacroParameterTest, AChangedMappingAppliesAtTheNextTick) {
  Build();
  TInstrumentParameterMapping* mapping = AddMapping(3, kSampleDsp, 0, 0, kAmount);
  Move(3, 1.0f, -1);
  ASSERT_FLOAT_EQ(SpyAmount(), 1.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // This tick uses up a change still pending from adding the mapping, so the tick further down
    // can only react to the edit of the maximum.
    mpEngine->PlayerSong().OnTick();
  }
  mapping->mMax = 0.4f;
  PumpUntilIdle();
  // The edit has reached the audio side by now, but the target keeps its value until a tick comes.
  EXPECT_FLOAT_EQ(SpyAmount(), 1.0f);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // With -1 the tick's value is applied at once instead of being scheduled, so it can be checked
  // right after. The macro stands at 1.0, so the new maximum of 0.4 is the result.
  mpEngine->mSamplesDoneInBlock = -1;
  mpEngine->PlayerSong().OnTick();
  mpEngine->mSamplesDoneInBlock = 0;
  EXPECT_FLOAT_EQ(SpyAmount(), 0.4f);
  EXPECT_FALSE(Properties().MacroAt(3)->Mapping(0).mChanged);
  // Applied once: a later tick leaves a value set meanwhile alone.
  mpSpyDocument->Amount().SetAudioValueNormalized(0.9f);
  // If the changed flag were still set, this tick would send 0.4 again and overwrite the 0.9.
  mpEngine->PlayerSong().OnTick();
  EXPECT_FLOAT_EQ(SpyAmount(), 0.9f);
}

TEST_F(PlayerInstrumentMacroParameterTest, ModulationValuesWaitInTheOutputTracksSchedulerWithChains) {
  Build();
  AddMapping(4, kModulationSet, 0, 0, kMixerParameter);
  // A modulation device is not given a scheduler of its own here; the value waits in that of the
  // track the instrument plays to, which is the master in this song.
  TCommandScheduler& master = mpEngine->PlayerSong().MasterTrack()->Scheduler();
  const float before = MixerParameter().NormalizedAudioValue();
  Move(4, 0.3f, 40);
  EXPECT_FLOAT_EQ(MixerParameter().NormalizedAudioValue(), before);
  // The same 16-frame grid as for effect devices: 40 becomes 32.
  EXPECT_EQ(master.Distance(), 32);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Two steps of 64 frames carry the scheduler well past the 32 the command waits for, so it has
    // run by the check below.
    master.Advance(64);
    master.Advance(64);
  }
  EXPECT_NEAR(MixerParameter().NormalizedAudioValue(), 0.3f, 1e-5f);
  // Between blocks with no delay: at once.
  Move(4, 0.6f, 0);
  EXPECT_NEAR(MixerParameter().NormalizedAudioValue(), 0.6f, 1e-5f);
  EXPECT_TRUE(master.IsEmpty());
}

TEST_F(PlayerInstrumentMacroParameterTest, ModulationValuesWaitInTheEnginesAutomationWithoutChains) {
  // With no effect chain in the instrument the value takes the other route, through the engine's
  // automation, so the master track's scheduler has to stay empty.
  Build(false);
  AddMapping(4, kModulationSet, 0, 0, kMixerParameter);
  const float before = MixerParameter().NormalizedAudioValue();
  Move(4, 0.3f, 40);
  // At 40 frames the value is held back here too; the unchanged parameter shows that it was queued
  // and not applied.
  EXPECT_FLOAT_EQ(MixerParameter().NormalizedAudioValue(), before);
  EXPECT_TRUE(mpEngine->PlayerSong().MasterTrack()->Scheduler().IsEmpty());
  // Under 16 frames the engine runs it at once.
  Move(4, 0.6f, 10);
  EXPECT_NEAR(MixerParameter().NormalizedAudioValue(), 0.6f, 1e-5f);
}

TEST_F(PlayerInstrumentMacroParameterTest, ACommandWhoseModulationDeviceLeftSkipsIt) {
  Build();
  TPlayerSampleModulationSet* set = Played().SampleGenerator().ModulationSet(0);
  ASSERT_NE(set, nullptr);
  // This reference keeps the device alive after it leaves the set, so the test is about a device
  // that no longer belongs to a set, not about one that was destroyed.
  const TPtr<TPlayerSampleModulationDevice> device(set->Device(0));
  const TPtr<TPlayerMacroModulationAutomationCommand> command(
      new TPlayerMacroModulationAutomationCommand(device.Get(), nullptr, kMixerParameter, 0.25f));
  EXPECT_EQ(command->TargetParameter(), &MixerParameter());
  // A parameter index past the device's list gives null as the target, the same answer as for a
  // device that left.
  const TPtr<TPlayerMacroModulationAutomationCommand> outside(
      new TPlayerMacroModulationAutomationCommand(device.Get(), nullptr, 99, 0.25f));
  EXPECT_EQ(outside->TargetParameter(), nullptr);
  mpInstrument->SampleGenerator().ModulationSets().At(0)->Devices().RemoveAt(0);
  PumpUntilIdle();
  // The same command found its parameter a moment ago, so the target is looked up at each call and
  // not stored when the command is made.
  EXPECT_EQ(command->TargetParameter(), nullptr);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // There is nothing to compare afterwards: the test passes if running the command without a
  // target returns normally.
  command->Execute();
}

TEST_F(PlayerInstrumentMacroParameterTest, TheMappedFlagFollowsTheFirstAndTheLastMapping) {
  Build();
  EXPECT_FALSE(Properties().MacrosMapped());
  AddMapping(-2, kSampleDsp, 0, 0, kAmount);
  EXPECT_TRUE(Properties().MacrosMapped());
  AddMapping(5, kSampleDsp, 0, 0, kAmount);
  AddMapping(5, kSampleDsp, 0, 0, kAmount);
  // Empties macro -2 while macro 5 still has two mappings, so the flag may not fall just because
  // one macro lost its last one.
  MacroDocument(-2).Mappings().RemoveAt(0);
  PumpUntilIdle();
  EXPECT_TRUE(Properties().MacrosMapped());
  MacroDocument(5).Mappings().RemoveAt(1);
  PumpUntilIdle();
  EXPECT_TRUE(Properties().MacrosMapped());
  // This is the last mapping of the whole instrument, so now the flag has to go down.
  MacroDocument(5).Mappings().RemoveAt(0);
  PumpUntilIdle();
  EXPECT_FALSE(Properties().MacrosMapped());
  EXPECT_EQ(Properties().MacroAt(5)->MappingCount(), 0);
}

TEST_F(PlayerInstrumentMacroParameterTest, ControlChangesMoveTheMacros) {
  Build();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Goes in through the song, not the properties, so the routing by instrument index is covered
  // too. The third argument is the phrase column, then come controller 75, which is macro 5, and
  // its value.
  mpEngine->PlayerSong().InstrumentController(InstrumentIndex(), 0, -1, 75, 127, 0, false);
  EXPECT_FLOAT_EQ(Properties().MacroAt(5)->NormalizedValue(), 1.0f);
  std::vector<float> before;
  for (int index = -3; index < 8; ++index) {
    before.push_back(Properties().MacroAt(index)->NormalizedValue());
  }
  mpEngine->PlayerSong().InstrumentController(InstrumentIndex(), 0, -1, 78, 0, 0, false);
  // Controller 70 would move macro 0, but phrase column 3 makes the instrument ignore it; 78 above
  // is ignored because it lies past the macro range.
  mpEngine->PlayerSong().InstrumentController(InstrumentIndex(), 0, 3, 70, 0, 0, false);
  for (int index = -3; index < 8; ++index) {
    // The list starts at macro -3, so macro 0 is found at position 3.
    EXPECT_FLOAT_EQ(Properties().MacroAt(index)->NormalizedValue(), before[static_cast<std::size_t>(index + 3)]);
  }
  mpEngine->PlayerSong().InstrumentController(InstrumentIndex(), 0, -1, 1, 127, 0, false);
  // Moves macro -1 with both data bytes at their maximum, so the reset below has a bend to take
  // back as well as the modulation wheel.
  mpEngine->PlayerSong().InstrumentPitchBend(InstrumentIndex(), 0, -1, 127, 127, 0);
  EXPECT_FLOAT_EQ(Properties().MacroAt(-2)->NormalizedValue(), 1.0f);
  mpEngine->PlayerSong().InstrumentController(InstrumentIndex(), 0, -1, 121, 0, 0, false);
  EXPECT_FLOAT_EQ(MacroDocument(-1).AudioValue().Value(), MacroDocument(-1).DefaultValue());
  EXPECT_FLOAT_EQ(MacroDocument(-2).AudioValue().Value(), MacroDocument(-2).DefaultValue());
}

// The inserting thread makes the audio-side mapping and, past the list's room, a larger list:
// the Audio role's half of each insertion only links them in.
TEST_F(PlayerInstrumentMacroParameterTest, InsertingMappingsAllocatesNothingOnTheAudioRole) {
  Build();
  TPlayerInstrumentMacroParameter& macro = *Properties().MacroAt(3);
  for (int count = 1; count <= 20; ++count) {
    auto* mapping = new TInstrumentParameterMapping();
    mapping->mDestChainType.SetEnumValue(static_cast<TInstrumentParameterMapping::TTargetChain>(kSampleDsp));
    mapping->mDestParameterIndex = kAmount;
    // Every other one in front, so that insertions land inside the list too.
    MacroDocument(3).Mappings().InsertNode(mapping, count % 2 == 0 ? 0 : count - 1);
    // The queued commands are run inside the measurement, with no pump before it; a pump would
    // carry out the audio half of the insertion uncounted.
    const int64_t allocations =
        AudioRoleAllocations([] { TThreadCommunicator::Instance()->ProcessCommands(); });
    EXPECT_EQ(allocations, 0) << count;
    ASSERT_EQ(macro.MappingCount(), count);
    // The count alone would not show a mapping linked in at the wrong place; the audio list has to
    // keep the order of the document's list.
    EXPECT_EQ(&macro.Mapping(count % 2 == 0 ? 0 : count - 1).Document(), mapping) << count;
    PumpUntilIdle();
  }
  EXPECT_TRUE(Properties().MacrosMapped());
}

TEST_F(PlayerInstrumentMacroParameterTest, ApplyingMappingsAllocatesNothing) {
  Build();
  AddMapping(6, kSampleDsp, 0, 0, kAmount);
  // A second mapping of the other kind, so one move goes through both ways of sending a value.
  AddMapping(6, kModulationSet, 0, 0, kMixerParameter);
  TPlayerInstrumentMacroParameter& macro = *Properties().MacroAt(6);
  const int64_t allocations = AudioRoleAllocations([&] {
    // The positions take in values applied at once as well as values that have to be queued, so
    // the commands for waiting values have to come without an allocation as well.
    for (const int framePosition : {-1, 0, 40}) {
      mpEngine->mSamplesDoneInBlock = framePosition;
      // Two different values, since a macro that does not move sends nothing and would leave the
      // measurement empty.
      macro.SetValueWithDelay(0.2f, 0);
      macro.SetValueWithDelay(0.7f, 64);
      macro.ApplyChangedMappings();
    }
    mpEngine->mSamplesDoneInBlock = 0;
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
