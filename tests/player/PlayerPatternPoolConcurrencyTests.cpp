// The audio-side pattern mirror while the GUI thread edits lines, patterns, lengths and mutes
// and an Audio-role thread drains the notifications and reads the mirror.

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrack.h"
#include "player/common/PlayerPatternLine.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerSong.h"
#include "tests/model/PatternLineTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using PlayerPatternPoolConcurrencyTest = PlayerEngineTest;

// This thread edits the document as the GUI role while a second thread, as the Audio role,
// delivers queued notifications and searches the mirror they update. The mirror may lag behind
// during the race, so the two sides are compared only once that thread has ended and the queues
// are empty.
TEST_F(PlayerPatternPoolConcurrencyTest, GuiEditsWhileTheAudioThreadDrainsAndReadsTheMirror) {
  RegisterPatternLineTestClasses();
  InitPatternLineMnemonics();
  InsertTrack(Song(), 0, u"A");
  InsertTrack(Song(), 1, u"B");
  TPatternPool& pool = Song().PatternPool();
  pool.AppendPattern();
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    while (!stop.load()) {
      Communicator().ProcessCommands();
      const TPlayerPatternPool& mirror = song.PatternPool();
      // The counts are read anew on every pass, because the drain just above can bring in patterns
      // appended meanwhile.
      for (int pattern = 0; pattern < mirror.PatternCount(); ++pattern) {
        const TPlayerPattern& each = *mirror.Pattern(pattern);
        for (int track = 0; track < each.TrackCount(); ++track) {
          each.Track(track)->FindEvent(MakeCharacterPair('0', 'A'), 0, each.NumberOfLines(), false);
        }
      }
      reads.fetch_add(static_cast<int>(song.PatternSequence().UsedPatterns().size()));
    }
    // Edits may have been queued after the last drain in the loop, so one more follows once the
    // stop flag is seen.
    Communicator().ProcessCommands();
  });
  for (int round = 0; KeepsRacing(round, 200, reads.load() > 0); ++round) {
    const int pattern = round % pool.NumberOfPatterns();
    TPatternTrack& slot = *pool.PatternTrackAt(pattern, round % 2);
    TPatternLine line;
    line.SetEffectColumn(0, EffectColumnOf("0A", static_cast<uint8_t>(round)), false);
    slot.SetLine(round % 64, line, true);
    if (round % 20 == 0) {
      pool.AppendPattern();
    }
    if (round % 30 == 0) {
      // Lengths stay between 32 and 62: round 30 gives 32 + 30 = 62, round 60 gives 32 + 28 = 60.
      pool.SetNumberOfLinesInPattern(0, 32 + round % 32);
    }
    if (round % 40 == 0) {
      Song().PatternSequence().EntryAt(0)->mMutedTracks.Append(round % 2);
    }
    PumpRole(kThreadRoleGui);
  }
  stop = true;
  // From here on the second thread no longer touches the mirror, so pumping and comparing need no
  // synchronisation.
  audio.join();
  PumpUntilIdle();

  // The loop below dereferences the mirror's pattern for each document index, so a differing count
  // has to end the test here.
  ASSERT_EQ(song.PatternPool().PatternCount(), pool.NumberOfPatterns());
  for (int pattern = 0; pattern < pool.NumberOfPatterns(); ++pattern) {
    for (int track = 0; track < 2; ++track) {
      const TPlayerPatternTrack& mirrored = *song.PatternPool().Pattern(pattern)->Track(track);
      // Rows beyond a shortened pattern 0 are compared too, as lines past the end stay stored.
      for (int row = 0; row < 64; ++row) {
        EXPECT_EQ(mirrored.Line(row).IsEmpty(), pool.PatternTrackAt(pattern, track)->GetLine(row).IsEmpty());
      }
    }
  }
  EXPECT_GT(reads.load(), 0);
  TPlayerEngine::DestroyInstance();
  PumpUntilIdle();
  ReleasePatternLineMnemonics();
}
