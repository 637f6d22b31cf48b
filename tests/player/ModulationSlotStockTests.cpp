// The song's modulation slot stock: voices hold storage for the processors their song's sets
// need, a set that grows past the stock's capacity gets room in every voice before its device
// reaches the audio side, and a voice that claims the larger storage on the audio thread
// allocates nothing and runs exactly as a voice with room for a full set.

#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "player/modulation/ModulationSlotStock.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "player/song/PlayerNoteColumnPool.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "tests/player/PlayerModulationSetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kVolume = TInstrumentTypes::kModulationTargetVolume;
constexpr int kPanning = TInstrumentTypes::kModulationTargetPanning;
constexpr int kPitch = TInstrumentTypes::kModulationTargetPitch;
constexpr int kCutoff = TInstrumentTypes::kModulationTargetCutoff;
constexpr int kDrive = TInstrumentTypes::kModulationTargetDrive;

class ModulationSlotStockTest : public PlayerModulationSetTest {
protected:
  TModulationSlotStock& Stock() const { return *mpEngine->PlayerSong().ModulationSlots(); }
  // Ten devices over five targets, past the default capacity.
  static void Grow(TSampleModulationSet& document) {
    document.Devices().AppendNode(NewModulationDocumentDevice<TSampleLfoModulationDevice>(kPitch));
    document.Devices().AppendNode(NewModulationDocumentDevice<TSampleFaderModulationDevice>(kVolume));
    document.Devices().AppendNode(NewModulationDocumentDevice<TSampleKeyTrackingModulationDevice>(kPanning));
    document.Devices().AppendNode(NewModulationDocumentDevice<TSampleVelocityTrackingModulationDevice>(kVolume));
    document.Devices().InsertNode(NewModulationDocumentDevice<TSampleOperandModulationDevice>(kCutoff), 1);
    document.Devices().AppendNode(NewModulationDocumentDevice<TSampleEnvelopeModulationDevice>(kDrive));
    document.Devices().AppendNode(NewModulationDocumentDevice<TSampleLfoModulationDevice>(kCutoff));
    document.Devices().AppendNode(NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kPanning));
    document.Devices().AppendNode(NewModulationDocumentDevice<TSampleOperandModulationDevice>(kPitch));
  }
  // Runs both states through the same note (and a glide onto itself) and expects the same
  // values at every tick.
  static void ExpectSameRun(TPlayerSampleModulationState& state, TPlayerSampleModulationState& full) {
    for (int target = 0; target < TPlayerSampleModulationState::kTargetCount; ++target) {
      ASSERT_EQ(state.List(target).Count(), full.List(target).Count()) << target;
    }
    for (int tick = 0; tick < 96; ++tick) {
      const int voiceState = tick < 64 ? 0 : 3;
      float volume = 1.0f, panning = 0.0f, pitch = 0.0f;
      float fullVolume = 1.0f, fullPanning = 0.0f, fullPitch = 0.0f;
      state.ProcessTick(voiceState, 60, 100, 1.0, volume, panning, pitch);
      full.ProcessTick(voiceState, 60, 100, 1.0, fullVolume, fullPanning, fullPitch);
      ASSERT_EQ(volume, fullVolume) << tick;
      ASSERT_EQ(panning, fullPanning) << tick;
      ASSERT_EQ(pitch, fullPitch) << tick;
      ASSERT_EQ(state.CutoffRamp().mTarget, full.CutoffRamp().mTarget) << tick;
      ASSERT_EQ(state.DriveRamp().mTarget, full.DriveRamp().mTarget) << tick;
    }
  }
};

}  // namespace

TEST_F(ModulationSlotStockTest, CapacitiesAreMultiplesOfFourFromTheDefaultToAFullSet) {
  EXPECT_EQ(TModulationSlotStock::CapacityFor(0), TModulationSlotStock::kDefaultCapacity);
  EXPECT_EQ(TModulationSlotStock::CapacityFor(4), 4);
  EXPECT_EQ(TModulationSlotStock::CapacityFor(5), 8);
  EXPECT_EQ(TModulationSlotStock::CapacityFor(70), 72);
  EXPECT_EQ(TModulationSlotStock::CapacityFor(500), TModulationSlotStock::kFullCapacity);
}

TEST_F(ModulationSlotStockTest, TheSongsVoicesHoldTheDefaultCapacityAndAStateWithoutAStockAFullSet) {
  AddSet({NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume)});
  Start();
  EXPECT_EQ(Stock().Capacity(), TModulationSlotStock::kDefaultCapacity);
  // Every column of the pool and of the tracks' column players counts its voices.
  EXPECT_GE(Stock().LiveStorageCount(), TPlayerNoteColumnPool::kInitialBlocks *
                                            TPlayerNoteColumnPool::kColumnsPerBlock * TPlayerNoteColumn::kVoiceCount);
  EXPECT_EQ(Stock().UnclaimedCount(), 0);
  TPlayerSampleModulationState state(&Stock());
  EXPECT_EQ(state.SlotCapacity(), TModulationSlotStock::kDefaultCapacity);
  const TPlayerSampleModulationState full;
  EXPECT_EQ(full.SlotCapacity(), TModulationSlotStock::kFullCapacity);
}

TEST_F(ModulationSlotStockTest, ASetGrownPastTheCapacityRunsAsWithRoomForAFullSetAndAllocatesNothing) {
  TSampleModulationSet& document = AddSet({NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume)});
  Start();
  TPlayerSampleModulationState state(&Stock());
  TPlayerSampleModulationState full;
  const int live = Stock().LiveStorageCount();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    state.Attach(&Set(0), 60, 100, false, true, nullptr);
  }
  EXPECT_EQ(state.SlotCapacity(), TModulationSlotStock::kDefaultCapacity);

  Grow(document);
  PumpUntilIdle();
  ASSERT_EQ(Set(0).DeviceCount(), 11);
  // Room for ten processors: a batch of twelve-slot storages, one for every voice counted.
  EXPECT_EQ(Stock().Capacity(), 12);
  EXPECT_EQ(Stock().UnclaimedCount(), live);

  const int64_t allocations = AudioRoleAllocations([&] {
    state.Attach(&Set(0), 60, 100, false, true, nullptr);
    full.Attach(&Set(0), 60, 100, false, true, nullptr);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(state.SlotCapacity(), 12);
  EXPECT_EQ(Stock().UnclaimedCount(), live - 1);
  int64_t runAllocations = 0;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    ExpectSameRun(state, full);
    // A glide onto the voice itself keeps the running processors in the same storage.
    state.Attach(&Set(0), 62, 100, false, false, &state);
    full.Attach(&Set(0), 62, 100, false, false, &full);
    ExpectSameRun(state, full);
    runAllocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(runAllocations, 0);
  EXPECT_EQ(Stock().UnclaimedCount(), live - 1);
  // The default storage given up went to the retired stack; the next growth frees it.
  Stock().FreeRetired();
  state.Detach();
  full.Detach();
}

// An engine plays a note of a set grown after it started, its voices having claimed room for a
// full set; a fresh engine plays it after the same growth at the capacity the set needs: the
// renders are the same, sample for sample, and neither allocates while the note starts and
// plays.
TEST_F(ModulationSlotStockTest, ANoteOfASetGrownWhileTheEngineRunsRendersAsWithRoomForAFullSet) {
  TSampleModulationSet& document = AddSet({NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume)});
  TSample& sample = *mpInstrumentDocument->SampleGenerator().Samples().At(0);
  ASSERT_TRUE(sample.CreateSampleBuffer(20000, 1, 16, 44100));
  float* data = sample.ChannelData(0);
  for (int frame = 0; frame < 20000; ++frame) {
    data[frame] = static_cast<float>(0.5 * std::sin(frame * 0.05));
  }
  sample.mModulationSetIndex = mpInstrumentDocument->SampleGenerator().ModulationSets().Count() - 1;
  InsertTrack(Song(), 0, u"T");
  constexpr int kFrames = 256;
  constexpr int kBlocks = 24;
  THostTimeInfo offline;
  offline.mProcessMode = THostTimeInfo::kProcessModeOffline;
  // `full`: every voice claims room for a full set at its next note.
  auto render = [&](bool full, int64_t& allocations) {
    Start();
    SetPairs(*mpEngine, 1, 1);
    SetBlockSize(*mpEngine, kFrames);
    EXPECT_EQ(Stock().Capacity(), TModulationSlotStock::kDefaultCapacity);
    if (full) {
      Stock().Ensure(TModulationSlotStock::kFullCapacity);
    }
    Grow(document);
    PumpUntilIdle();
    EXPECT_EQ(Set(0).DeviceCount(), 11);
    EXPECT_EQ(Stock().Capacity(), full ? TModulationSlotStock::kFullCapacity : 12);
    TEngineTestChannels inputs(1, kFrames);
    TEngineTestChannels outputs(1, kFrames);
    // A first block outside the count: the engine settles its rate and plan.
    ProcessBlock(*mpEngine, inputs, outputs, kFrames, &offline);
    std::vector<float> rendered;
    rendered.reserve(static_cast<std::size_t>(2 * kFrames * kBlocks));
    TPlayerTrackDirectSamplePlayer& player = *mpEngine->PlayerSong().Track(0)->DirectSamplePlayer();
    const int unclaimed = Stock().UnclaimedCount();
    allocations = AudioRoleAllocations([&] {
      EXPECT_GE(player.TriggerNote(48, mInstrument, 1.0f, 0.5f, false, false), 0);
      for (int block = 0; block < kBlocks; ++block) {
        outputs.Fill(0.0f);
        mpEngine->ProcessWithoutDenormals(inputs.Left(), inputs.Right(), outputs.Left(), outputs.Right(), kFrames,
                                          &offline);
        rendered.insert(rendered.end(), outputs.LeftChannel(0), outputs.LeftChannel(0) + kFrames);
        rendered.insert(rendered.end(), outputs.RightChannel(0), outputs.RightChannel(0) + kFrames);
      }
    });
    // The voice of the note took a larger storage of the stock.
    EXPECT_EQ(Stock().UnclaimedCount(), unclaimed - 1);
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    return rendered;
  };
  int64_t grownAllocations = -1;
  int64_t fullAllocations = -1;
  const std::vector<float> full = render(true, fullAllocations);
  // The set as it was before the growth: the mixer and the envelope.
  while (document.Devices().Count() > 1) {
    document.Devices().RemoveAt(document.Devices().Count() - 1);
  }
  document.Devices().AppendNode(NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume));
  PumpUntilIdle();
  const std::vector<float> grown = render(false, grownAllocations);
  EXPECT_EQ(grownAllocations, 0);
  EXPECT_EQ(fullAllocations, 0);
  ASSERT_EQ(grown.size(), full.size());
  double energy = 0.0;
  for (std::size_t index = 0; index < grown.size(); ++index) {
    ASSERT_EQ(grown[index], full[index]) << index;
    energy += grown[index] * grown[index];
  }
  // The note sounds.
  EXPECT_GT(energy, 0.0);
}

TEST_F(ModulationSlotStockTest, AStateMadeAfterTheGrowthHoldsTheNewCapacityAndClaimsNothing) {
  TSampleModulationSet& document = AddSet({});
  Start();
  Grow(document);
  PumpUntilIdle();
  const int unclaimed = Stock().UnclaimedCount();
  TPlayerSampleModulationState state(&Stock());
  EXPECT_EQ(state.SlotCapacity(), 12);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    state.Attach(&Set(0), 60, 100, false, true, nullptr);
  }
  EXPECT_EQ(state.List(kCutoff).Count(), 2);
  EXPECT_EQ(Stock().UnclaimedCount(), unclaimed);
  state.Detach();
}
