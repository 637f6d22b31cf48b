#include "player/song/PlayerPatternPool.h"

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternTrack.h"

TPlayerPatternPool::TPlayerPatternPool(TPlayerSong* song, TPatternPool* pool) : mpSong(song) {
  for (int index = 0; index < pool->NumberOfPatterns(); ++index) {
    mPatterns.emplace_back(new TPlayerPattern(pool, index));
  }
}

TPlayerPatternPool::~TPlayerPatternPool() = default;

TPlayerPattern* TPlayerPatternPool::Pattern(int index) const {
  return index >= 0 && index < PatternCount() ? mPatterns[static_cast<std::size_t>(index)].Get() : nullptr;
}

int TPlayerPatternPool::NumberOfLines(int pattern) const {
  const TPlayerPattern* found = Pattern(pattern);
  return found ? found->NumberOfLines() : kMissingPatternLines;
}

TPlayerPattern::TPlayerPattern(TPatternPool* pool, int index)
    : mNumberOfLines(pool->PatternAt(index)->NumberOfLines()) {
  const int tracks = pool->PatternAt(index)->TrackCount();
  for (int track = 0; track < tracks; ++track) {
    mTracks.emplace_back(new TPlayerPatternTrack(pool, index, track));
  }
}

TPlayerPattern::~TPlayerPattern() = default;

TPlayerPatternTrack::TPlayerPatternTrack(TPatternPool* pool, int pattern, int track)
    : mpPool(pool), mPattern(pattern), mTrack(track) {}

TPlayerPatternTrack::~TPlayerPatternTrack() = default;

const TPatternLine& TPlayerPatternTrack::Line(int index) const {
  const TPatternTrack* slot = mpPool->PatternTrackAt(mPattern, mTrack);
  return slot ? slot->GetLine(index) : TPatternLineContainer::SharedEmptyLine();
}

const TPatternTrackAutomationCache* TPlayerPatternTrack::AutomationCache() const {
  const TPatternTrack* slot = mpPool->PatternTrackAt(mPattern, mTrack);
  return slot ? &slot->AutomationCache() : nullptr;
}
