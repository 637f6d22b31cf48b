#include "model/pattern/PatternPool.h"

#include "base/text/Placeholders.h"
#include "model/song/KorvaneSong.h"

TPatternPool::TPatternPool(TKorvaneSong* song) : mSong(song) { InitTypeName(); }

TPatternPool::~TPatternPool() = default;

void TPatternPool::InsertTrack(TSequencerTrack* track, int index) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Insert Track")), 2000.0f);
  // No pattern exists yet to give a pattern track to.
  (void)track;
  (void)index;
}
