// A pattern slot's place among the patterns of its pool (PatternTrack.h): the pattern that holds
// it and that pattern's pool, the slot's indices and number of lines, the slot of its track in
// another pattern, the slots that show it as an alias, and the caches of every slot that shows
// its lines. The pattern holds its slots and the pool its patterns, so this lives above all three.

#include "base/core/AssignIfChanged.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSongContext.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"

#include <vector>

TPattern* TPatternTrack::GetPattern() const {
  // A slot without a set pattern falls back to its parent node, which gives null if that is no
  // pattern.
  return mpPattern ? mpPattern : dynamic_cast<TPattern*>(GetParentNode());
}

// Looks only at the set pattern and not at the parent node, so a slot known just by its parent has
// no connected pool.
TPatternPool* TPatternTrack::ConnectedPool() const { return mpPattern ? mpPattern->Pool() : nullptr; }

TPatternSongContext* TPatternTrack::SongContext() const {
  // The connected pool knows its song: no search of the document root per line.
  if (const TPatternPool* pool = ConnectedPool()) {
    return pool->Song();
  }
  return PatternSongContextOf(*this);
}

int TPatternTrack::GetPatternIndex() const {
  // An explicit index is final even when it is -1; otherwise -1 means unset and the pattern is
  // asked.
  if (mPatternIndex >= 0 || mExplicitIndices) {
    return mPatternIndex;
  }
  const TPattern* pattern = GetPattern();
  return pattern ? pattern->GetIndex() : -1;
}

void TPatternTrack::SetPatternIndex(int index, bool isExplicit) {
  // Stored before the early return, so the flag changes even for an equal index. The track index
  // shares this flag, and the last setter called decides for both.
  mExplicitIndices = isExplicit;
  if (!AssignIfChanged(mPatternIndex, index)) {
    return;
  }
  TPatternPool::NoteAliasLayoutChange();
  // The automations get the line count together with a new pattern index; if they already hold
  // this index, neither is sent.
  if (mpAutomations->CachedPatternIndex() != index) {
    mpAutomations->SetPatternIndex(index, isExplicit);
    if (const TPattern* pattern = GetPattern()) {
      mpAutomations->SetNumberOfLines(pattern->NumberOfLines());
    }
  }
}

int TPatternTrack::GetTrackIndex() const {
  if (mTrackIndex >= 0 || mExplicitIndices) {
    return mTrackIndex;
  }
  TPattern* pattern = GetPattern();
  return pattern ? pattern->Tracks().IndexOf(this) : -1;
}

void TPatternTrack::SetTrackIndex(int index, bool isExplicit) {
  mExplicitIndices = isExplicit;
  if (index != mTrackIndex) {
    TPatternPool::NoteAliasLayoutChange();
  }
  mTrackIndex = index;
  // Passed on for an equal index too, so that a change of the explicit flag alone still arrives.
  mpAutomations->SetTrackIndex(index, isExplicit);
}

TPatternTrack* TPatternTrack::SlotInPattern(int patternIndex) const {
  const TPatternSongContext* song = SongContext();
  const TPattern* pattern = song ? song->PatternPool().PatternAt(patternIndex) : nullptr;
  // The slot is found by this slot's track index; without a song or such a pattern the result is
  // null.
  return pattern ? pattern->Track(GetTrackIndex()) : nullptr;
}

void TPatternTrack::SetNumberOfLines(int count) {
  // An equal count ends here, which also stops a loop if the pattern sets the count on its slots
  // in return.
  if (!AssignIfChanged(mNumberOfLines, count)) {
    return;
  }
  // The new count is already stored when the cache is rebuilt.
  mpAutomationCache->Rebuild();
  mpAutomations->SetNumberOfLines(count);
  if (TPattern* pattern = GetPattern()) {
    pattern->SetNumberOfLines(count);
  }
}

std::vector<int> TPatternTrack::CollectAliasingPatterns() const {
  std::vector<int> patterns;
  const TPatternSongContext* song = SongContext();
  const int own = GetPatternIndex();
  // An alias index of -1 means no alias, so an own index of -1 would match every slot that is not
  // an alias.
  if (!song || own < 0) {
    return patterns;
  }
  const TPatternPool& pool = song->PatternPool();
  for (int i = 0; i < pool.NumberOfPatterns(); ++i) {
    const TPatternTrack* slot = SlotInPattern(i);
    // With own index 2, slots of this track in patterns 3 and 5 whose alias index is 2 give {3,
    // 5}, in ascending order.
    if (slot && slot != this && slot->mAliasPatternIndex.Value() == own) {
      patterns.push_back(i);
    }
  }
  return patterns;
}

void TPatternTrack::OnAliasIndexChanged(TObservable* sender, int code) {
  TPatternPool::NoteAliasLayoutChange();
  // An alias set during loading sends no event and leaves the cache alone, but the layout change
  // above is noted all the same. Clearing the alias to -1 goes on even while loading.
  if (mAliasPatternIndex.Value() != -1 && IsLoading()) {
    return;
  }
  if (code == TObservable::kWillChange) {
    // The value is still the old alias here; the did-change branch sends the new one.
    SendAliasEvent(mAliasPatternIndex.Value(), code);
  } else if (code == TObservable::kDidChange) {
    // The cache and the content flag are brought up to date before the event, so its observers
    // already see the lines of the new alias.
    mpAutomationCache->Rebuild();
    ContentFlag() = HasContent();
    SendAliasEvent(mAliasPatternIndex.Value(), code);
  }
}

void TPatternTrack::OnLineChanged(int row, const TPatternLine& oldLine, const TPatternLine& newLine) {
  if (row == -1) {
    return;
  }
  // While the pool holds line writes, it gets the slot, the row and the old line, and neither
  // caches nor listeners hear of the change from here.
  if (TPatternPool* pool = ConnectedPool(); pool && pool->IsHoldingLineWrites()) {
    pool->HoldLineChange(*this, row, oldLine);
    return;
  }
  // The caches first: the line's listeners may ask them about the line already.
  UpdateCachesForLine(row, oldLine, newLine);
  TPatternLineContainer::OnLineChanged(row, oldLine, newLine);
}

void TPatternTrack::UpdateCachesForLine(int row, const TPatternLine& oldLine, const TPatternLine& newLine) {
  const int track = GetTrackIndex();
  if (row == -1 || track == -1 || (mAliasPatternIndex.Value() != -1 && IsLoading())) {
    return;
  }
  const int own = GetPatternIndex();
  // The own cache is updated even if the pattern index is unknown; only the search for aliases
  // needs that index.
  UpdateCacheForColumns(*this, oldLine, newLine);
  if (own == -1) {
    return;
  }
  if (TPatternPool* pool = ConnectedPool()) {
    // The connected pool names the aliasing slots directly. The walk over all patterns further
    // down finds them by the same rule, for a slot without a connected pool.
    for (TPatternTrack* slot : pool->AliasingSlots(own, track)) {
      // This slot was handled above, and a second pass would apply the same old and new line to
      // its cache twice.
      if (slot != this) {
        UpdateCacheForColumns(*slot, oldLine, newLine);
      }
    }
    return;
  }
  const TPatternSongContext* song = SongContext();
  if (!song) {
    return;
  }
  const TPatternPool& pool = song->PatternPool();
  for (int i = 0; i < pool.NumberOfPatterns(); ++i) {
    TPatternTrack* slot = SlotInPattern(i);
    if (slot && slot != this && slot->mAliasPatternIndex.Value() == own) {
      UpdateCacheForColumns(*slot, oldLine, newLine);
    }
  }
}

void TPatternTrack::RebuildCachesOfShownLines() {
  mpAutomationCache->Rebuild();
  const int own = GetPatternIndex();
  TPatternPool* pool = ConnectedPool();
  // Without a connected pool only the own cache is rebuilt; there is no walk over the song's
  // patterns as in UpdateCachesForLine.
  if (own == -1 || !pool) {
    return;
  }
  for (TPatternTrack* slot : pool->AliasingSlots(own, GetTrackIndex())) {
    if (slot != this) {
      slot->AutomationCache().Rebuild();
    }
  }
}
