// Copying from a line container into the track, column and block buffers.

#include "model/pattern/PatternClipboard.h"

#include "model/pattern/PatternClipboardParts.h"
#include "model/pattern/PatternLineContainer.h"

// Rows the loop skips as empty rely on the Reset at the top, since nothing else here clears what
// an earlier copy left in them. A source that is not a TPatternTrack brings no colour and no
// envelopes, because only the cast gives access to them.
void TPatternClipboard::TTrackBuffer::Copy(const TPatternLineContainer& source, const TPatternSubColumnMask& mask) {
  mpTrack->Reset();
  const auto* sourceTrack = dynamic_cast<const TPatternTrack*>(&source);
  if (sourceTrack) {
    mpTrack->mColorEnabled = sourceTrack->mColorEnabled.Value();
    mpTrack->mColor = sourceTrack->mColor.Value();
  }
  mSrcInstrumentIndex = ClipboardSourceInstrument(source);
  // Every column the source can hold, hidden ones too: a paste into a wider target keeps them.
  const int noteColumns = source.MaxNoteColumns();
  const int effectColumns = source.MaxEffectColumns();
  for (int row = 0; row < source.NumberOfLines(); ++row) {
    if (source.IsLineEmpty(row)) {
      continue;
    }
    const TPatternLine& sourceLine = source.GetLine(row);
    TPatternLine line = mpTrack->GetLine(row);
    for (int i = 0; i < noteColumns; ++i) {
      // Starting from a fresh column leaves the parts outside the mask at their defaults: with
      // only the note flag set, the source's volume is not carried into the buffer.
      TPatternLineNoteColumn column;
      CopyNoteColumnParts(column, sourceLine.NoteColumn(i), mask);
      line.SetNoteColumn(i, column, false);
    }
    for (int i = 0; i < effectColumns; ++i) {
      TPatternLineEffectColumn column;
      CopyEffectColumnParts(column, sourceLine.EffectColumn(i), mask);
      line.SetEffectColumn(i, column, false);
    }
    mpTrack->SetLine(row, line, false);
  }
  if (mask[TPatternSubColumnMask::kAutomation]) {
    TPatternTrackAutomation& automation = mpTrack->Automation();
    if (sourceTrack) {
      automation.SetTrackIndex(sourceTrack->Automation().GetTrackIndex(), true);
      automation.RemoveAllEnvelopes();
      automation.CopyEnvelopesFrom(sourceTrack->Automation());
    } else {
      automation.RemoveAllEnvelopes();
    }
  }
  // The copied lines include hidden columns, so the visible counts are kept apart from them; Paste
  // uses the counts to widen the target.
  mNumberOfVisibleNoteColumns = source.VisibleNoteColumns();
  mNumberOfVisibleEffectColumns = source.VisibleEffectColumns();
  Publish();
}

void TPatternClipboard::TColumnBuffer::Copy(const TPatternLineContainer& source, int firstRow, int lastRow,
                                            TColumnType kind, int column, const TPatternSubColumnMask& subMask,
                                            const TPatternSubColumnMask& mask) {
  mColumnType.SetEnumValue(kind);
  mSubColumnMask.Clear();
  // The sub-column mask is only recorded here and does not limit the values copied below;
  // EffectiveMask combines it with the edit mask at paste time.
  for (int i = 0; i < TPatternSubColumnMask::kCount; ++i) {
    mSubColumnMask.Append(subMask[i]);
  }
  mLines.Clear();
  mSrcInstrumentIndex = ClipboardSourceInstrument(source);
  for (int row = firstRow; row <= lastRow; ++row) {
    const TPatternLine& sourceLine = source.GetLine(row);
    TPatternLine line;
    line.SetLineIndex(row - firstRow);
    if (kind == kNoteColumn) {
      TPatternLineNoteColumn copied;
      CopyNoteColumnParts(copied, sourceLine.NoteColumn(column), mask);
      // Whichever column was read, its value goes to column 0, the one Paste reads back.
      line.SetNoteColumn(0, copied, false);
    } else {
      TPatternLineEffectColumn copied;
      CopyEffectColumnParts(copied, sourceLine.EffectColumn(column), mask);
      line.SetEffectColumn(0, copied, false);
    }
    mLines.Append(line);
  }
  Publish();
}

void TPatternClipboard::TBlockBuffer::Copy(const TPatternLineContainer& source, const TPatternSelection& selection,
                                           const TPatternSubColumnMask& mask) {
  // Returning ahead of Clear keeps the previously copied block when nothing is selected.
  if (!selection.IsSet()) {
    return;
  }
  mpColumns->Clear();
  const TPtr<TDocumentList<TColumnBuffer>> columns(new TDocumentList<TColumnBuffer>());
  // The outer list gets a single inner list, which NumberOfLines and Paste reach as entry 0.
  mpColumns->AppendNode(columns.Get());
  const int visibleNoteColumns = source.VisibleNoteColumns();
  for (int column = selection.mFirstColumn; column <= selection.mLastColumn; ++column) {
    const TPtr<TColumnBuffer> buffer(new TColumnBuffer());
    columns->AppendNode(buffer.Get());
    // The first and last column cover the selected positions, the ones between all of theirs.
    const auto [first, last] = selection.GetSubColumnRange(source, 0, column);
    // Selection columns count the visible note columns first and the effect columns after them:
    // with 2 visible note columns, column 3 is effect column 1.
    if (column < visibleNoteColumns) {
      buffer->Copy(source, selection.mFirstRow, selection.mLastRow, TColumnBuffer::kNoteColumn, column,
                   NoteColumnMaskForRange(source, first, last), mask);
    } else {
      buffer->Copy(source, selection.mFirstRow, selection.mLastRow, TColumnBuffer::kEffectColumn, column - visibleNoteColumns,
                   EffectColumnMaskForRange(first, last), mask);
    }
  }
  Publish();
}
