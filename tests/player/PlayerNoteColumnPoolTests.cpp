#include "player/song/PlayerNoteColumnPool.h"

#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::u16string kColumnsWarning = u"Running out of preallocated columns. Doing a forced emergency alloc...";

}  // namespace

class PlayerNoteColumnPoolTest : public PlayerEngineTest {
protected:
  TPlayerNoteColumnPool& Pool() const { return TPlayerEngine::Instance()->PlayerSong().NoteColumnPool(); }
  TPlayerNoteColumn* Take() const {
    const TScopedThreadRole audio(kThreadRoleAudio);
    return Pool().TakeColumns();
  }
  // The refill's GUI half, then its Audio half.
  static void RunRefill() {
    PumpRole(kThreadRoleGui);
    PumpRole(kThreadRoleAudio);
    PumpRole(kThreadRoleGui);
  }
};

TEST_F(PlayerNoteColumnPoolTest, TheFirstBlockCountFollowsPhrasesAndMidiRoutedPlugins) {
  // Each case adds instruments to those of the cases before.
  struct CountCase {
    int mPhraseInstruments;
    int mMidiRoutedInstruments;
    int mBlocks;
  };
  for (const CountCase& count : {CountCase{0, 0, 12}, CountCase{1, 3, 12}, CountCase{1, 0, 19}}) {
    for (int index = 0; index < count.mPhraseInstruments; ++index) {
      TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Phrases");
      instrument->PhraseGenerator().InsertPhrase(0);
    }
    for (int index = 0; index < count.mMidiRoutedInstruments; ++index) {
      AppendInstrument(Song(), u"Routed")->PluginGenerator().mMidiOutputRoutingIndex = 0;
    }
    PumpUntilIdle();
    MakeEngine();
    EXPECT_EQ(Pool().BlockCount(), count.mBlocks) << count.mPhraseInstruments << " " << count.mMidiRoutedInstruments;
    EXPECT_EQ(Pool().FreeBlockCount(), count.mBlocks);
    EXPECT_GE(Pool().BlockRoom(), 16 * count.mBlocks);
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

TEST_F(PlayerNoteColumnPoolTest, TakingTheFirstBlockAsksForARefillAtOnce) {
  MakeEngine();
  TPlayerNoteColumn* columns = Take();
  EXPECT_EQ(Pool().BlocksInUse(), 1);
  EXPECT_EQ(Pool().PendingRefills(), 1);
  // One refill at a time.
  TPlayerNoteColumn* second = Take();
  EXPECT_EQ(Pool().PendingRefills(), 1);
  RunRefill();
  EXPECT_EQ(Pool().PendingRefills(), 0);
  EXPECT_EQ(Pool().BlockCount(), 24);
  EXPECT_EQ(Pool().FreeBlockCount(), 22);
  Pool().ReturnColumns(columns);
  Pool().ReturnColumns(second);
  EXPECT_EQ(Pool().BlocksInUse(), 0);
}

TEST_F(PlayerNoteColumnPoolTest, AnEmptyStockAllocatesAtOnceAndLogsEachTime) {
  MakeEngine();
  const TLogRecorder log;
  std::vector<TPlayerNoteColumn*> taken;
  for (int block = 0; block < 14; ++block) {
    taken.push_back(Take());
  }
  EXPECT_EQ(CountLogged(log, u"Player", kColumnsWarning), 2);
  EXPECT_EQ(Pool().BlockCount(), 14);
  EXPECT_EQ(Pool().BlocksInUse(), 14);
  RunRefill();
  EXPECT_EQ(Pool().FreeBlockCount(), 12);
  for (TPlayerNoteColumn* columns : taken) {
    Pool().ReturnColumns(columns);
  }
  EXPECT_EQ(Pool().FreeBlockCount(), 26);
}

TEST_F(PlayerNoteColumnPoolTest, AReturnedBlockComesBackWithFreshColumns) {
  // An instrument with a sample longer than a block, and a track for the column.
  ASSERT_TRUE(AppendInstrument(Song(), u"A")->SampleGenerator().Samples().At(0)->CreateSampleBuffer(20000, 1, 16, 44100));
  InsertTrack(Song(), 0, u"T");
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  TPlayerNoteColumn* columns = Take();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    columns[3].Bind(&engine.PlayerSong(), engine.PlayerSong().Track(0), nullptr, 3, -1);
    columns[3].TriggerSampleNote(48, 0, -1, 1.0f, 0.5f, -1, false, false);
  }
  ASSERT_TRUE(columns[3].IsActive());
  Pool().ReturnColumns(columns);
  TPlayerNoteColumn* again = Take();
  EXPECT_EQ(again, columns);
  EXPECT_FALSE(again[3].IsActive());
  Pool().ReturnColumns(again);
}

// Notes start on 40 tracks within one block, with no GUI turn in between: most tracks get a
// block made on the spot, whose columns must be as complete as those made in advance, and the
// refill that arrives afterwards leaves the blocks in use alone.
TEST_F(PlayerNoteColumnPoolTest, ABurstOfNotesOnFortyTracksInOneBlockPlaysThemAll) {
  constexpr int kBurstTracks = 40;
  ASSERT_TRUE(AppendInstrument(Song(), u"A")->SampleGenerator().Samples().At(0)->CreateSampleBuffer(20000, 1, 16, 44100));
  for (int track = 0; track < kBurstTracks; ++track) {
    InsertTrack(Song(), track, u"T");
  }
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  const TLogRecorder log;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int track = 0; track < kBurstTracks; ++track) {
      for (int note = 0; note < 13; ++note) {
        engine.PlayerSong().Track(track)->DirectSamplePlayer()->TriggerNote(36 + note, 0, 1.0f, 0.5f, false, false);
      }
    }
  }
  EXPECT_GT(CountLogged(log, u"Player", kColumnsWarning), 0);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  RunRefill();
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  for (int track = 0; track < kBurstTracks; ++track) {
    EXPECT_TRUE(engine.PlayerSong().Track(track)->DirectSamplePlayer()->IsPlayingInstrument(0)) << track;
  }
}

TEST_F(PlayerNoteColumnPoolTest, TakesReturnsAndTheRefillsAudioHalfAllocateNothing) {
  MakeEngine();
  // The GUI half of the first refill is done before the trap; its Audio half runs inside.
  TPlayerNoteColumn* first = Take();
  PumpRole(kThreadRoleGui);
  std::vector<TPlayerNoteColumn*> taken;
  taken.reserve(8);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int block = 0; block < 8; ++block) {
      taken.push_back(Pool().TakeColumns());
    }
    for (TPlayerNoteColumn* columns : taken) {
      Pool().ReturnColumns(columns);
    }
  });
  EXPECT_EQ(allocations, 0);
  // The Audio half of the refill, in the Audio role as the engine runs it.
  const int64_t appendAllocations = AudioRoleAllocations([&] { PumpRole(kThreadRoleAudio); });
  EXPECT_EQ(appendAllocations, 0);
  EXPECT_EQ(Pool().BlockCount(), 24);
  Pool().ReturnColumns(first);
  PumpUntilIdle();
}

TEST_F(PlayerNoteColumnPoolTest, ARefillOutlivesThePoolsSong) {
  MakeEngine();
  Take();
  // The song and its pool go while the refill waits for the GUI role.
  TPlayerEngine::DestroyInstance();
  EXPECT_TRUE(Communicator().Queue(kThreadRoleAudio, kThreadRoleGui).IsPending());
  RunRefill();
  PumpUntilIdle();
  EXPECT_FALSE(Communicator().Queue(kThreadRoleAudio, kThreadRoleGui).IsPending());
}
