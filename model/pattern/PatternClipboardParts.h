#pragma once

// The column parts the clipboard's copies and pastes move, shared by the track, column and
// block buffers: which mask flag moves which field, what an empty source value does in a mix
// paste, and which instrument a pasted note takes.

#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/PatternLineNoteColumn.h"
#include "model/pattern/PatternSelection.h"

class TPatternLineContainer;

// Which parts of a note column hold something after a paste; the columns they stand in are
// shown afterwards (never hidden).
struct TPastedNoteParts {
  bool mInstrument = false;
  bool mVolume = false;
  bool mPanning = false;
  bool mDelay = false;
  bool mSampleEffect = false;

  void Add(const TPatternLineNoteColumn& column);
  void Merge(const TPastedNoteParts& other);
  void Show(TPatternLineContainer& target, const TPatternSubColumnMask& mask) const;
};

// The two below need phrases and the song: built above them, in song/SongClipboardInstruments.cpp.
// The index of the phrase's instrument in the song; -1 for a pattern track, or a phrase in no
// song's instrument.
int ClipboardSourceInstrument(const TPatternLineContainer& source);
// The instrument real notes pasted into the target take instead of their own; -1 keeps
// theirs. Notes copied from a phrase get the selected instrument in a song, the phrase's
// instrument outside one; pasted back into a phrase they keep what they had.
int ClipboardPasteInstrument(int sourceInstrument, const TPatternLineContainer& target);

// The masked parts of the source: note column parts 0..6, effect column number (5) and value
// (6).
void CopyNoteColumnParts(TPatternLineNoteColumn& target, const TPatternLineNoteColumn& source,
                         const TPatternSubColumnMask& mask);
void CopyEffectColumnParts(TPatternLineEffectColumn& target, const TPatternLineEffectColumn& source,
                           const TPatternSubColumnMask& mask);
// The masked parts of the source with the paste rules: with `mix` empty source values are
// skipped; real notes take `instrument` unless it is -1. The non-empty values written.
TPastedNoteParts PasteNoteColumnParts(TPatternLineNoteColumn& target, const TPatternLineNoteColumn& source,
                                      const TPatternSubColumnMask& mask, bool mix, int instrument);
// Number and value of an effect column or a note column's sample effect.
void PasteEffectParts(TCharacterPair& targetNumber, uint8_t& targetValue, TCharacterPair sourceNumber,
                      uint8_t sourceValue, const TPatternSubColumnMask& mask);
