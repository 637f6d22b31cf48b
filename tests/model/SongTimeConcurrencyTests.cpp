// A line with a timing command edited on another thread role marks the song time's caches
// dirty on the song time's own role, through the posted command.

#include "model/pattern/Pattern.h"
#include "model/song/SongTime.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class SongTimeConcurrencyTest : public PatternTrackTest {};

TEST_F(SongTimeConcurrencyTest, AnEditOnAFileThreadReachesTheSongTimeThroughItsRole) {
  BuildSong(1, 1);
  TSongTime& time = mSong->SongTime();
  time.RecalcCaches();
  ASSERT_FALSE(time.IsDirty());
  TPatternTrack& slot = Slot(0, 0);
  std::thread file([&slot] {
    const TScopedThreadRole as(kThreadRoleFile);
    TPatternLine plain;
    plain.SetLineIndex(2);
    plain.SetEffectColumn(0, {MakeCharacterPair('0', 'A'), 1}, false);
    slot.SetLine(2, plain, false);
    TPatternLine tempo;
    tempo.SetLineIndex(3);
    tempo.SetEffectColumn(0, {MakeCharacterPair('Z', 'T'), 0x90}, false);
    slot.SetLine(3, tempo, false);
  });
  file.join();
  EXPECT_FALSE(time.IsDirty()) << "set on the GUI role only";
  PumpUntilIdle();
  EXPECT_TRUE(time.IsDirty());
  EXPECT_FLOAT_EQ(time.TempoAt(0, 4), 144.0f);
  EXPECT_FALSE(time.IsDirty());
}

}  // namespace
