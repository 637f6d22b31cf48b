#pragma once

// The walk the old-song converters share: every own slot (alias slots hold no lines) of every
// pattern, with its track index, and the stored lines of a slot rewritten in place. A rewrite
// gets a copy of each stored line and answers whether it changed it; changed lines are stored
// back without the set-line listeners (the song is not live yet).

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/song/KorvaneSong.h"

template <class TVisit>
void ForEachLegacySongSlot(const TKorvaneSong& song, TVisit visit) {
  TPatternPool& pool = song.PatternPool();
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    TPattern* pattern = pool.PatternAt(p);
    for (int t = 0; t < pattern->TrackCount() && t < song.Tracks().Count(); ++t) {
      if (!pattern->Track(t)->IsAlias()) {
        visit(*pattern->Track(t), t, p);
      }
    }
  }
}

template <class TRewrite>
void RewriteLegacySlotLines(TPatternTrack& slot, TRewrite rewrite) {
  // Row by row through the slot's own table (an own slot: the walk skips aliases), one copy of
  // each stored line; storing a changed line keeps every row where it is.
  for (int row = 0; row < slot.LineTableLength(); ++row) {
    if (slot.IsLineEmpty(row)) {
      continue;
    }
    TPatternLine copy(slot.GetLine(row), row);
    if (rewrite(copy)) {
      slot.SetLine(row, copy, false);
    }
  }
}

// A two-character code read as two hex digits; -1 when either is no hex digit.
inline int LegacyCodeValue(TCharacterPair code) {
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  const int high = digit(FirstCharacter(code));
  const int low = digit(SecondCharacter(code));
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}
