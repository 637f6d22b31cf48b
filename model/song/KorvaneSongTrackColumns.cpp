// What a track's column layout asks of its slots in the song's patterns: moving the MIDI command
// column with the number of note columns, which note column parts the slots use, and keeping the
// pattern cursor on its part while the track shows or hides a sub-column.

#include "model/song/KorvaneSong.h"

#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>

namespace {

// The two cursor positions of an effect column's number come before the two of its value.
constexpr int kEffectValueCursorStart = 2;

// Where the edit cursor stands in the selected track's line, by column and part.
struct TCursorPlacement {
  bool mValid = false;
  bool mInNoteColumn = false;
  int mColumn = 0;
  // Note columns: 0 note, 1 instrument, 2 volume, 3 panning, 4 delay, 5 sample-effect
  // number, 6 sample-effect value. Effect columns: 0 number, 1 value.
  int mPart = 0;
};

}  // namespace

void TKorvaneSong::MoveTrackMidiCommandColumn(int trackIndex, int from, int to) {
  TPatternPool* pool = FindPatternPool();
  if (!pool) {
    return;
  }
  for (int pattern = 0; pattern < pool->NumberOfPatterns(); ++pattern) {
    // Alias slots share the lines of the slot they show.
    if (TPatternLineContainer* lines = pool->OwnPatternTrackLines(pattern, trackIndex)) {
      lines->MoveMidiCommandColumn(from, to);
    }
  }
}

TTrackNoteColumnPartsInUse TKorvaneSong::NoteColumnPartsInUse(int trackIndex, int noteColumns) const {
  TTrackNoteColumnPartsInUse used;
  const TPatternPool* pool = FindPatternPool();
  if (!pool) {
    return used;
  }
  const TCharacterPair empty = TPatternLineNoteColumn::kEmptyVolPan;
  for (int pattern = 0; pattern < pool->NumberOfPatterns(); ++pattern) {
    // An alias slot shows its target's lines, which count as those of the target's pattern.
    const TPatternTrack* slot = pool->PatternTrackAt(pattern, trackIndex);
    if (!slot || slot->IsAlias()) {
      continue;
    }
    // Every stored line counts, also those past the pattern's length. The slot shows its own
    // lines (no alias): read straight from its table, where the rows without a line use no part.
    const TPatternLineContainer& lines = *slot;
    const TPatternLine* const noLine = &TPatternLineContainer::SharedEmptyLine();
    for (int row = 0; row < lines.LineTableLength(); ++row) {
      const TPatternLine& line = lines.TPatternLineContainer::GetLine(row);
      if (&line == noLine) {
        continue;
      }
      for (int column = 0; column < noteColumns && column < line.NoteColumnCount(); ++column) {
        const TPatternLineNoteColumn& note = line.NoteColumn(column);
        used.mVolume = used.mVolume || note.mVolume != empty;
        used.mPanning = used.mPanning || note.mPanning != empty;
        used.mDelay = used.mDelay || note.mDelay != 0;
        used.mSampleEffect = used.mSampleEffect ||
                             note.mEffectNumber != TPatternLineNoteColumn::kEmptyEffectNumber ||
                             note.mEffectValue != 0;
      }
    }
    if (used.mVolume && used.mPanning && used.mDelay && used.mSampleEffect) {
      break;  // nothing more to find
    }
  }
  return used;
}

void TKorvaneSong::SetTrackSubColumnVisible(TSequencerTrack& track, TObservableBaseType<bool>& flag,
                                            bool visible) {
  // Where the cursor stands, when it stands in the track's slot of the current pattern.
  TCursorPlacement placement;
  const TPatternPool* pool = FindPatternPool();
  const TPatternLineContainer* lines =
      pool && SelectedTrack() == &track ? pool->CurrentPatternTrackLines(track.TrackIndex()) : nullptr;
  if (lines && IsNoteColumnSelected()) {
    placement.mValid = true;
    placement.mInNoteColumn = true;
    placement.mColumn = SelectedNoteColumnIndex();
    placement.mPart = std::max(0, lines->GetNoteColumnPartAt(SelectedNoteSubColumnIndex()));
  } else if (lines && IsEffectColumnSelected()) {
    placement.mValid = true;
    placement.mColumn = SelectedEffectColumnIndex();
    placement.mPart = SelectedEffectSubColumnIndex() < kEffectValueCursorStart ? 0 : 1;
  }

  flag = visible;

  // The cursor back on its part.
  lines = placement.mValid && pool ? pool->CurrentPatternTrackLines(track.TrackIndex()) : nullptr;
  if (!lines) {
    return;
  }
  if (!placement.mInNoteColumn) {
    SelectEffectColumn(placement.mColumn, placement.mPart == 0 ? 0 : kEffectValueCursorStart);
    return;
  }
  // A part that is hidden now gives way to the nearest shown one before it.
  int part = placement.mPart;
  if (part >= TPatternLineContainer::kPartEffectNumber && !track.mSampleEffectColumnIsVisible.Value()) {
    part = TPatternLineContainer::kPartDelay;
  }
  if (part == TPatternLineContainer::kPartDelay && !track.mDelayColumnIsVisible.Value()) {
    part = TPatternLineContainer::kPartPanning;
  }
  if (part == TPatternLineContainer::kPartPanning && !track.mPanningColumnIsVisible.Value()) {
    part = TPatternLineContainer::kPartVolume;
  }
  if (part == TPatternLineContainer::kPartVolume && !track.mVolumeColumnIsVisible.Value()) {
    part = TPatternLineContainer::kPartInstrument;
  }
  SelectNoteColumn(placement.mColumn, std::max(0, lines->NoteColumnPartStart(part)));
}
