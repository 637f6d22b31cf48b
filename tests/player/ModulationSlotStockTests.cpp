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
#include "tests/player/PlayerModulationSetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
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

TEST_F(ModulationSlotStockTest, ClaimsFromManyThreadsTakeEachStorageOnceAndNeverMoreThanTheBatch) {
  Start();
  TPtr<TModulationSlotStock> stock(new TModulationSlotStock());
  std::vector<TModulationSlotStorage*> own;
  for (int index = 0; index < 40; ++index) {
    own.push_back(stock->MakeStorage());
  }
  stock->Ensure(30);
  ASSERT_EQ(stock->Capacity(), 32);
  ASSERT_EQ(stock->UnclaimedCount(), 40);
  std::vector<std::vector<TModulationSlotStorage*>> claimed(4);
  std::vector<std::thread> threads;
  for (std::vector<TModulationSlotStorage*>& mine : claimed) {
    threads.emplace_back([&stock, &mine] {
      while (TModulationSlotStorage* storage = stock->Claim(30)) {
        mine.push_back(storage);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::vector<TModulationSlotStorage*> all;
  for (const std::vector<TModulationSlotStorage*>& mine : claimed) {
    all.insert(all.end(), mine.begin(), mine.end());
  }
  ASSERT_EQ(all.size(), 40u);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(stock->Claim(1), nullptr);
  // Each voice gives its old storage back and keeps the claimed one.
  for (std::size_t index = 0; index < own.size(); ++index) {
    EXPECT_EQ(all[index]->Capacity(), 32);
    stock->Retire(own[index]);
  }
  stock->FreeRetired();
  for (TModulationSlotStorage* storage : all) {
    stock->FreeStorage(storage);
  }
  EXPECT_EQ(stock->LiveStorageCount(), 0);
}
