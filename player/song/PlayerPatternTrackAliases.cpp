// The pattern track's alias: the track of the same index in another pattern of the pool whose
// lines it plays, and the tracks that play its own lines. It reaches them through the pool that
// holds every pattern, which sits above the tracks, so this lives beside the pool's patterns.

#include "player/song/PlayerPatternTrack.h"

#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternTrackAutomationCache.h"

TPlayerPatternTrack* TPlayerPatternTrack::AliasTarget() const {
  if (mAliasPatternIndex < 0) {
    return nullptr;
  }
  const TPlayerPattern* pattern = mpPool->Pattern(mAliasPatternIndex);
  if (!pattern || mTrackIndex < 0 || mTrackIndex >= pattern->TrackCount()) {
    return nullptr;
  }
  TPlayerPatternTrack* target = pattern->Track(mTrackIndex);
  return target->mAliasPatternIndex == -1 ? target : nullptr;
}

void TPlayerPatternTrack::OnLineChanged(int index, const TPlayerPatternLine& oldLine,
                                        const TPlayerPatternLine& newLine) {
  for (int pattern = 0; pattern < mpPool->PatternCount(); ++pattern) {
    const TPlayerPattern& other = *mpPool->Pattern(pattern);
    if (mTrackIndex < other.TrackCount()) {
      TPlayerPatternTrack& aliasing = *other.Track(mTrackIndex);
      if (&aliasing != this && aliasing.mAliasPatternIndex == mPatternIndex) {
        aliasing.UpdateCacheColumns(oldLine, newLine);
      }
    }
  }
  UpdateCacheColumns(oldLine, newLine);
}
