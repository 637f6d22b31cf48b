// Samples and modulation sets inserted into and removed from an instrument through its document,
// as the editor's views do, while an audio thread plays the instrument's notes block by block:
// the audio thread links and unlinks what the editing thread made without allocating or
// freeing, the notes keep sounding from valid voices, and the player ends equal to the document.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerSample.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

using TInput = TNoteOnOffInputHandler;

constexpr uint32_t kNoteFlags = TInput::kFlagPlay | TInput::kFlagAllocateColumn;
constexpr int kFrames = 256;
constexpr int kNote = 48;

class PlayerInstrumentStructureConcurrencyTest : public PlayerEngineTest {};

// One block of the audio device's thread: its commands first, then the engine.
void PlayBlock(TPlayerEngine& engine, TEngineTestChannels& inputs, TEngineTestChannels& outputs) {
  TThreadCommunicator::Instance()->ProcessCommands();
  engine.ProcessWithoutDenormals(inputs.Left(), inputs.Right(), outputs.Left(), outputs.Right(), kFrames, nullptr);
}

// Whether the block sounded, and whether every frame is a number.
struct TBlockLevel {
  bool mSounded = false;
  bool mFinite = true;
};
TBlockLevel Level(TEngineTestChannels& outputs) {
  TBlockLevel level;
  for (int frame = 0; frame < kFrames; ++frame) {
    const float value = outputs.LeftChannel(0)[frame];
    level.mFinite = level.mFinite && std::isfinite(value);
    level.mSounded = level.mSounded || value != 0.0f;
  }
  return level;
}

TEST_F(PlayerInstrumentStructureConcurrencyTest,
       SamplesAndModulationSetsEditedWhileNotesPlayAreLinkedWithoutAllocatingOrFreeing) {
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Keys");
  InsertTrack(Song(), 0, u"A");
  TInstrumentSampleGenerator& document = instrument->SampleGenerator();
  // The played sample: two seconds at a quarter, every key.
  TSample& played = *document.Samples().At(0);
  ASSERT_TRUE(played.CreateSampleBuffer(88200, 1, 16, 44100));
  std::fill_n(played.ChannelData(0), 88200, 0.25f);
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 0, 1);
  SetBlockSize(engine, kFrames);
  PumpUntilIdle();
  const TPlayerInstrumentSampleGenerator& player = engine.PlayerSong().Instrument(0)->SampleGenerator();

  TEngineTestChannels inputs(0, 0);
  TEngineTestChannels outputs(1, kFrames);
  std::atomic<bool> editing{true};
  std::atomic<int> blocksDuringEdits{0};
  int64_t allocations = 0;
  int64_t frees = 0;
  int soundingBlocks = 0;
  bool finite = true;
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    // A first note and its release before the trap: the live input's note records take their
    // room once, as in a plug-in's first blocks.
    TInput::Instance()->ProcessNoteOn(0, 0, -1, kNote, 100, kNoteFlags, TInput::kSourceEditor);
    PlayBlock(engine, inputs, outputs);
    TInput::Instance()->ProcessNoteOff(0, 0, kNote, kNoteFlags, TInput::kSourceEditor);
    PlayBlock(engine, inputs, outputs);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t allocationsBefore = AllocationTrap::ThreadAllocationCount();
    const int64_t freesBefore = AllocationTrap::ThreadFreeCount();
    // An edit stops the instrument's voices: the key is struck again every few blocks.
    for (int block = 0; editing.load(); ++block) {
      if (block % 4 == 0) {
        TInput::Instance()->ProcessNoteOff(0, 0, kNote, kNoteFlags, TInput::kSourceEditor);
        TInput::Instance()->ProcessNoteOn(0, 0, -1, kNote, 100, kNoteFlags, TInput::kSourceEditor);
      }
      PlayBlock(engine, inputs, outputs);
      const TBlockLevel level = Level(outputs);
      finite = finite && level.mFinite;
      soundingBlocks += level.mSounded ? 1 : 0;
      blocksDuringEdits.fetch_add(1);
    }
    allocations = AllocationTrap::ThreadAllocationCount() - allocationsBefore;
    frees = AllocationTrap::ThreadFreeCount() - freesBefore;
  });

  constexpr int kRounds = 60;
  for (int round = 0; KeepsRacing(round, kRounds, blocksDuringEdits.load() > 2 * kRounds); ++round) {
    // The played sample and the first modulation set stay; the rest come and go.
    document.InsertSample(1 + round % document.Samples().Count(), true, false);
    document.InsertModulationSet(document.ModulationSets().Count());
    if (round % 3 == 2) {
      document.DeleteSample(document.Samples().Count() - 1, true, false);
      document.DeleteModulationSet(1 + round % (document.ModulationSets().Count() - 1));
    }
    // What the audio thread let go is released here, as the editor's timer does.
    PumpRole(kThreadRoleGui);
  }
  // The last structure: one more sample and set, and a note struck after them.
  document.InsertSample(1, true, false);
  document.InsertModulationSet(1);
  const int blocksAfterEdits = blocksDuringEdits.load() + 8;
  while (blocksDuringEdits.load() < blocksAfterEdits) {
    PumpRole(kThreadRoleGui);
    std::this_thread::yield();
  }
  editing = false;
  audio.join();
  PumpUntilIdle();

  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(frees, 0);
  EXPECT_TRUE(finite);
  EXPECT_GT(soundingBlocks, 0);
  // The key struck after the last edit sounds from the player's first sample.
  {
    const TScopedThreadRole role(kThreadRoleAudio);
    TInput::Instance()->ProcessNoteOff(0, 0, kNote, kNoteFlags, TInput::kSourceEditor);
    TInput::Instance()->ProcessNoteOn(0, 0, -1, kNote, 100, kNoteFlags, TInput::kSourceEditor);
    PlayBlock(engine, inputs, outputs);
    PlayBlock(engine, inputs, outputs);
  }
  EXPECT_TRUE(Level(outputs).mSounded);
  ASSERT_EQ(player.SampleCount(), document.Samples().Count());
  for (int index = 0; index < player.SampleCount(); ++index) {
    EXPECT_EQ(&player.Sample(index)->Document(), document.Samples().At(index));
    EXPECT_EQ(player.Sample(index)->mSampleIndex, index);
  }
  ASSERT_EQ(player.ModulationSetCount(), document.ModulationSets().Count());
  for (int index = 0; index < player.ModulationSetCount(); ++index) {
    EXPECT_EQ(&player.ModulationSet(index)->Document(), document.ModulationSets().At(index));
  }
}

}  // namespace
