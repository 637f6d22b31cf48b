/*
 * Answers the base algorithm's questions by reading through one context pointer at the moment of
 * each call, so two answers can differ if the song changes between them. Pattern questions go to
 * the pool by pattern index, while sequence questions turn a position into such an index first. A
 * pattern or track that cannot be found gives a neutral answer instead of an error, which lets the
 * algorithm walk a sequence without testing each entry.
 */
#include "player/song/PlayerSongTime.h"

#include "player/common/PlayerPatternLine.h"
#include "player/song/PlayerPatternTrackAutomationCache.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SpeedTiming.h"
#include "player/PlayerSongEngine.h"
#include "player/common/TickTimeCounter.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerPatternTrack.h"

#include <algorithm>
#include <memory_resource>

namespace {

// The comparison is strict: version 2 still counts time in ticks, version 3 does not.
constexpr int kFirstLinesPerBeatPlayerEngine = 3;

}  // namespace

// The overrides use the song pointer without a null test, so it must be valid and outlive this
// object.
TPlayerSongTime::TPlayerSongTime(TPlayerSongTimeContext* song, TKorvaneSong* document)
    : TSongTimeAlgorithm(kThreadRoleAudio, document, std::pmr::new_delete_resource()),
      mpPlayerSong(song) {}

bool TPlayerSongTime::IsTickBasedTiming() const {
  return mpPlayerSong->TimingSongData().mPlaybackEngineVersion < kFirstLinesPerBeatPlayerEngine;
}

double TPlayerSongTime::LinesPerBeatForTicks(int ticks) const {
  return SpeedTimingLinesPerBeat(ticks, mpPlayerSong->TimingSongData().mAdjustVstTempoWithTPL);
}

bool TPlayerSongTime::DefaultGrooveActive() const { return mpPlayerSong->TimingSongData().mShuffleIsActive; }

double TPlayerSongTime::GrooveFactor(int line, int linesPerBeat) const {
  // The line is first mapped to a shuffle slot, then the slot to its factor, both by the engine's
  // own counter, so groove here matches playback.
  const TTickTimeCounter& counter = mpPlayerSong->SongEngine().TickTimeCounter();
  return counter.FactorOfSlot(counter.ShuffleSlotOfLine(line, linesPerBeat));
}

int TPlayerSongTime::SequenceLength() const {
  return static_cast<int>(mpPlayerSong->TimingPatternSequence().PatternIndices().size());
}

int TPlayerSongTime::HighestPatternIndex() const {
  // Starting at 0 also sets the floor of the result; indices 2, 7, 3 give 7.
  int highest = 0;
  for (const int pattern : mpPlayerSong->TimingPatternSequence().PatternIndices()) {
    highest = std::max(highest, pattern);
  }
  return highest;
}

const std::vector<int>& TPlayerSongTime::UsedPatternIndices() const {
  return mpPlayerSong->TimingPatternSequence().UsedPatterns();
}

int TPlayerSongTime::PatternAtSequencePos(int sequenceIndex) const {
  // No range test here: the position must lie from 0 to SequenceLength() - 1, as a negative one
  // turns into a huge index in the cast.
  return mpPlayerSong->TimingPatternSequence().PatternIndices()[static_cast<std::size_t>(sequenceIndex)];
}

int TPlayerSongTime::TrackCount(int pattern) const {
  const TPlayerPattern* found = mpPlayerSong->TimingPatternPool().Pattern(pattern);
  return found ? found->TrackCount() : mpPlayerSong->PlayerTrackCount();
}

const TPatternTrackAutomationCache* TPlayerSongTime::AutomationCache(int pattern, int track) const {
  const TPlayerPattern* found = mpPlayerSong->TimingPatternPool().Pattern(pattern);
  // Track is reached only after the bounds hold: with 8 tracks, 0 to 7 pass and 8 gives null.
  return found && track >= 0 && track < found->TrackCount() ? &found->Track(track)->AutomationCache() : nullptr;
}

int TPlayerSongTime::NumberOfLines(int pattern) const {
  return mpPlayerSong->TimingPatternPool().NumberOfLines(pattern);
}

int TPlayerSongTime::VisibleEffectColumns(int track) const {
  return mpPlayerSong->TrackColumnLayout(track).mEffectColumns;
}

TCharacterPair TPlayerSongTime::EffectNumberAt(int pattern, int track, int line, int column) const {
  const TPlayerPattern* found = mpPlayerSong->TimingPatternPool().Pattern(pattern);
  // Pattern, track and column are tested here, but the line is passed on as it came.
  if (!found || track < 0 || track >= found->TrackCount() || column < 0 ||
      column >= TPlayerPatternLine::kUsedEffectColumns) {
    return TPatternLineEffectColumn::kEmptyNumber;
  }
  return found->Track(track)->Line(line).EffectColumn(column).mNumber;
}

uint8_t TPlayerSongTime::EffectAmountAt(int pattern, int track, int line, int column) const {
  const TPlayerPattern* found = mpPlayerSong->TimingPatternPool().Pattern(pattern);
  if (!found || track < 0 || track >= found->TrackCount() || column < 0 ||
      column >= TPlayerPatternLine::kUsedEffectColumns) {
    // Uses the same conditions as EffectNumberAt, so an empty number and a zero amount come
    // together; change both tests alike.
    return 0;
  }
  return found->Track(track)->Line(line).EffectColumn(column).mValue;
}

TFilterDevice* TPlayerSongTime::GlobalParameterDevice() const { return mpPlayerSong->MasterParameterDevice(); }

int TPlayerSongTime::MasterTrackIndex() const { return mpPlayerSong->MasterTrackIndex(); }
