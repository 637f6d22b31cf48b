#include "model/pattern/PatternPool.h"

#include "base/text/Placeholders.h"
#include "document/NamingRules.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternSequence.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"

TPatternPool::TPatternPool(TKorvaneSong* song) : mSong(song), mpPatterns(new TDocumentList<TPattern>()) {
  AddNodeMember(mpPatterns.Get(), MemberNameToElementName(TString(u"mpPatterns")), kXmlReadWrite | kUndoable);
  InitTypeName();
}

TPatternPool::~TPatternPool() = default;

void TPatternPool::InsertTrack(TSequencerTrack* track, int index) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Insert Track")), 2000.0f);
  for (int i = 0; i < mpPatterns->Count(); ++i) {
    mpPatterns->At(i)->InsertTrackFor(*track, index);
  }
}

TPattern* TPatternPool::AppendPattern() {
  const TPtr<TPattern> pattern(new TPattern());
  if (const TKorvaneSong* song = mSong.Get()) {
    for (int i = 0; i < song->Tracks().Count(); ++i) {
      pattern->InsertTrackFor(*song->Tracks().At(i), i);
    }
  }
  mpPatterns->AppendNode(pattern.Get());
  return pattern.Get();
}

TPatternTrack* TPatternPool::PatternTrackAt(int patternIndex, int trackIndex) const {
  const TPattern* pattern = mpPatterns->At(patternIndex);
  return pattern ? pattern->Track(trackIndex) : nullptr;
}

TPatternLineContainer* TPatternPool::PatternTrackLines(int patternIndex, int trackIndex) const {
  return PatternTrackAt(patternIndex, trackIndex);
}

TPatternLineContainer* TPatternPool::OwnPatternTrackLines(int patternIndex, int trackIndex) const {
  TPatternTrack* slot = PatternTrackAt(patternIndex, trackIndex);
  return slot && slot->mAliasPatternIndex.Value() == -1 ? slot : nullptr;
}

TPatternLineContainer* TPatternPool::CurrentPatternTrackLines(int trackIndex) const {
  const TKorvaneSong* song = mSong.Get();
  return song ? PatternTrackAt(song->PatternSequence().GetCurrentPatternIndex(), trackIndex) : nullptr;
}

int TPatternPool::NumberOfPatterns() const { return mpPatterns->Count(); }

TPattern* TPatternPool::PatternAt(int index) const { return mpPatterns->At(index); }
