// Pasting the track, column and block buffers into a line container.

#include "model/pattern/PatternClipboard.h"

#include "model/pattern/PatternClipboardParts.h"
#include "model/pattern/PatternLineContainer.h"

#include <algorithm>
#include <vector>

namespace {

using TMask = TPatternSubColumnMask;

// Both halves must be empty, so a column holding only a number or only a value is still pasted in
// mix mode.
bool IsEmptySampleEffect(const TPatternLineNoteColumn& column) {
  return column.mEffectNumber == TPatternLineNoteColumn::kEmptyEffectNumber &&
         column.mEffectValue == TPatternLineNoteColumn::kEmptyEffectValue;
}

// Raises a visible column count to at least `count` within the container's limits; never
// lowers it.
void ShowNoteColumns(TPatternLineContainer& target, int count) {
  // std::clamp requires an upper bound that is not below the lower one; the inner std::max ensures
  // this for a container whose maximum is smaller than its minimum.
  const int wanted = std::clamp(std::max(target.VisibleNoteColumns(), count), target.MinNoteColumns(),
                                std::max(target.MinNoteColumns(), target.MaxNoteColumns()));
  if (wanted != target.VisibleNoteColumns()) {
    target.SetVisibleNoteColumns(wanted);
  }
}

// Works as ShowNoteColumns does, on the effect column limits; a count of 0 asks for no extra
// columns.
void ShowEffectColumns(TPatternLineContainer& target, int count) {
  const int wanted = std::clamp(std::max(target.VisibleEffectColumns(), count), target.MinEffectColumns(),
                                std::max(target.MinEffectColumns(), target.MaxEffectColumns()));
  if (wanted != target.VisibleEffectColumns()) {
    target.SetVisibleEffectColumns(wanted);
  }
}

}  // namespace

// Fetch has to run before the buffer's members are read. The target is widened first, then each
// row is merged into a copy of the target's line, and only after the last row are the part columns
// shown and the track-wide settings carried over.
void TPatternClipboard::TTrackBuffer::Paste(TPatternLineContainer& target, const TPatternSubColumnMask& mask,
                                            bool mix) {
  Fetch();
  if (mask.AnyOf(TMask::kNote, TMask::kDelay)) {
    ShowNoteColumns(target, mNumberOfVisibleNoteColumns.Value());
  }
  if (mask[TMask::kEffectNumber] || mask[TMask::kEffectValue]) {
    ShowEffectColumns(target, mNumberOfVisibleEffectColumns.Value());
  }
  const int instrument = ClipboardPasteInstrument(mSrcInstrumentIndex.Value(), target);
  const int noteColumns = target.MaxNoteColumns();
  const int effectColumns = target.MaxEffectColumns();
  TPastedNoteParts pasted;
  for (int row = 0; row < std::min(target.NumberOfLines(), TPatternLineContainer::kNumberOfRows); ++row) {
    // A row is skipped only if both sides are empty. An empty buffer row over a filled target row
    // still has work to do, because without mix it clears the masked parts.
    if (mpTrack->IsLineEmpty(row) && target.IsLineEmpty(row)) {
      continue;
    }
    const TPatternLine& source = mpTrack->GetLine(row);
    TPatternLine line = target.GetLine(row);
    for (int i = 0; i < noteColumns; ++i) {
      // Starting from the target's own column keeps the parts that are masked out.
      TPatternLineNoteColumn column = line.NoteColumn(i);
      PasteNoteColumnParts(column, source.NoteColumn(i), mask, mix, instrument);
      // Takes the whole resulting column, including values the target held before, whereas the
      // column buffer's paste merges only the values it wrote.
      pasted.Add(column);
      line.SetNoteColumn(i, column, false);
    }
    for (int i = 0; i < effectColumns; ++i) {
      const TPatternLineEffectColumn& sourceColumn = source.EffectColumn(i);
      // PasteEffectParts knows no mix rule, so the emptiness test has to come before it.
      if (mix && sourceColumn.IsEmpty()) {
        continue;
      }
      TPatternLineEffectColumn column = line.EffectColumn(i);
      PasteEffectParts(column.mNumber, column.mValue, sourceColumn.mNumber, sourceColumn.mValue, mask);
      line.SetEffectColumn(i, column, false);
    }
    target.SetLine(row, line, false);
  }
  pasted.Show(target, mask);
  if (auto* track = dynamic_cast<TPatternTrack*>(&target)) {
    if (mask[TMask::kAutomation]) {
      // Envelopes are replaced as a set: mix does not apply to them, and a buffer without
      // envelopes leaves the target with none. The colour below is taken over whatever the mask
      // says.
      track->Automation().RemoveAllEnvelopes();
      track->Automation().CopyEnvelopesFrom(mpTrack->Automation());
    }
    track->mColorEnabled = mpTrack->mColorEnabled.Value();
    track->mColor = mpTrack->mColor.Value();
  }
}

// A part passes when both the edit mask and the recorded selection mask have it: with a full edit
// mask and a selection over the volume only, just the volume is pasted. Positions beyond the
// recorded mask's length follow the edit mask alone.
TPatternSubColumnMask TPatternClipboard::TColumnBuffer::EffectiveMask(const TPatternSubColumnMask& mask) const {
  TPatternSubColumnMask effective = mask;
  for (int i = 0; i < std::min(mSubColumnMask.Count(), static_cast<int>(TMask::kCount)); ++i) {
    effective[i] = mask[i] && mSubColumnMask.At(i).Value();
  }
  // Notes from a phrase carry no instrument a pattern could play: they take one whatever the
  // edit mask says.
  if (mSubColumnMask.Count() > TMask::kInstrument && mSrcInstrumentIndex.Value() != -1) {
    effective[TMask::kInstrument] = true;
  }
  return effective;
}

// Four routes meet here: note to note, effect to effect, and the two crossings in which a sample
// effect and an effect column stand in for each other. The column index is not checked against the
// target's limits, so the caller must do that, as the block buffer's pasteRun does.
void TPatternClipboard::TColumnBuffer::Paste(TPatternLineContainer& target, int firstRow, TColumnType kind,
                                             int column, const TPatternSubColumnMask& mask, bool mix) {
  Fetch();
  if (mLines.Count() == 0) {
    return;
  }
  const TPatternSubColumnMask effective = EffectiveMask(mask);
  const bool fromNotes = mColumnType.EnumValue() == kNoteColumn;
  const bool intoNotes = kind == kNoteColumn;
  if (!fromNotes && intoNotes && !target.SampleEffectsColumnIsVisible()) {
    return;  // the sample effects it would fill are not shown
  }
  const int instrument = ClipboardPasteInstrument(mSrcInstrumentIndex.Value(), target);
  TPastedNoteParts pasted;
  for (int j = 0; j < mLines.Count(); ++j) {
    const int row = firstRow + j;
    if (row < 0) {
      continue;
    }
    // Rows only grow from here on, so the rest of the buffer would fall past the end as well.
    if (row >= TPatternLineContainer::kNumberOfRows) {
      break;
    }
    const TPatternLine& source = *mLines.At(j);
    TPatternLine line = target.GetLine(row);
    if (fromNotes && intoNotes) {
      TPatternLineNoteColumn written = line.NoteColumn(column);
      const TPastedNoteParts parts =
          PasteNoteColumnParts(written, source.NoteColumn(0), effective, mix, instrument);
      pasted.Merge(parts);
      line.SetNoteColumn(column, written, false);
    } else if (!fromNotes) {
      const TPatternLineEffectColumn& sourceColumn = source.EffectColumn(0);
      // Moves on before SetLine, so the target's row is not even stored again.
      if (mix && sourceColumn.IsEmpty()) {
        continue;
      }
      if (intoNotes) {
        TPatternLineNoteColumn written = line.NoteColumn(column);
        PasteEffectParts(written.mEffectNumber, written.mEffectValue, sourceColumn.mNumber, sourceColumn.mValue,
                         effective);
        line.SetNoteColumn(column, written, false);
      } else {
        TPatternLineEffectColumn written = line.EffectColumn(column);
        PasteEffectParts(written.mNumber, written.mValue, sourceColumn.mNumber, sourceColumn.mValue, effective);
        line.SetEffectColumn(column, written, false);
      }
    } else {
      // A note column into an effect column: its sample effect becomes the column's command.
      const TPatternLineNoteColumn& sourceColumn = source.NoteColumn(0);
      if (mix && IsEmptySampleEffect(sourceColumn)) {
        continue;
      }
      TPatternLineEffectColumn written = line.EffectColumn(column);
      PasteEffectParts(written.mNumber, written.mValue, sourceColumn.mEffectNumber, sourceColumn.mEffectValue,
                       effective);
      line.SetEffectColumn(column, written, false);
    }
    target.SetLine(row, line, false);
  }
  // Only note-to-note pastes gather parts. Effects going into note columns need no reveal, because
  // the check at the top has already required visible sample effects.
  if (fromNotes && intoNotes) {
    pasted.Show(target, effective);
  }
}

// The first column speaks for the whole block, since Copy gives each column the same row range.
int TPatternClipboard::TBlockBuffer::NumberOfLines() {
  Fetch();
  if (mpColumns->Count() == 0 || mpColumns->At(0)->Count() == 0) {
    return 0;
  }
  return mpColumns->At(0)->At(0)->mLines.Count();
}

// The column is a cursor position counted over the visible note columns and then the effect
// columns. Buffers are sorted by kind first, and the mix of kinds together with the cursor's place
// decides whether notes and sample effects cross over or each kind goes to its own columns.
void TPatternClipboard::TBlockBuffer::Paste(TPatternLineContainer& target, int column, int firstRow,
                                            const TPatternSubColumnMask& mask, bool mix) {
  Fetch();
  if (mpColumns->Count() == 0) {
    return;
  }
  // These pointers do not own the buffers; the fetched list does, so it must stay unchanged until
  // the pastes are done.
  std::vector<TColumnBuffer*> noteBuffers;
  std::vector<TColumnBuffer*> effectBuffers;
  const TDocumentList<TColumnBuffer>& columns = *mpColumns->At(0);
  for (int i = 0; i < columns.Count(); ++i) {
    TColumnBuffer* buffer = columns.At(i);
    // The sorting finishes before the first write, so an unknown column type leaves the target
    // untouched.
    switch (buffer->mColumnType.Value()) {
      case TColumnBuffer::kNoteColumn:
        noteBuffers.push_back(buffer);
        break;
      case TColumnBuffer::kEffectColumn:
        effectBuffers.push_back(buffer);
        break;
      default:
        return;  // written by something else than this block: nothing of it is trusted
    }
  }
  // Read once, before the pastes below can raise the visible count, so that the effect start stays
  // where the cursor was. With 2 visible note columns, cursor column 3 means effect column 1; a
  // cursor among the note columns gives 0.
  const int visibleNoteColumns = target.VisibleNoteColumns();
  const int effectStart = std::max(column - visibleNoteColumns, 0);
  const int maxNoteColumns = target.MaxNoteColumns();
  const int maxEffectColumns = target.MaxEffectColumns();
  // Each placement pastes its buffers into consecutive columns of one kind from `start` on,
  // up to the kind's limit, and shows the columns it reached.
  const auto pasteRun = [&](const std::vector<TColumnBuffer*>& buffers, TColumnBuffer::TColumnType kind, int start,
                            int limit) {
    // Three buffers from column 2 with a limit of 4 fill columns 2 and 3, drop the third and
    // return 4, the count that must be visible. A result of 0 asks the Show helpers for nothing
    // more.
    int reached = 0;
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      const int index = start + static_cast<int>(i);
      if (index < 0 || index >= limit) {
        break;
      }
      buffers[i]->Paste(target, firstRow, kind, index, mask, mix);
      reached = index + 1;
    }
    return reached;
  };
  if (!noteBuffers.empty() && effectBuffers.empty() && column >= visibleNoteColumns) {
    // Note columns with the cursor among the effect columns: their sample effects go there.
    ShowEffectColumns(target, pasteRun(noteBuffers, TColumnBuffer::kEffectColumn, effectStart, maxEffectColumns));
  } else if (noteBuffers.empty() && !effectBuffers.empty() && column < visibleNoteColumns) {
    // Effect columns with the cursor among the note columns: each lands as the sample effect
    // of one note column from the cursor on. The columns written are note columns, so the
    // note-column limit bounds them and the note-column count grows, not the effect columns'.
    const int reached = pasteRun(effectBuffers, TColumnBuffer::kNoteColumn, column, maxNoteColumns);
    // With sample effects hidden, the column pastes return without writing, yet pasteRun still
    // counts the columns. This test keeps the target from being widened for them.
    if (target.SampleEffectsColumnIsVisible()) {
      ShowNoteColumns(target, reached);
    }
  } else {
    // Blocks with both kinds also come here, and each kind gets its own start: with 2 visible note
    // columns and the cursor at column 3, notes begin at note column 3 and effects at effect
    // column 1. A kind the target has no columns for is left out.
    if (maxNoteColumns > 0) {
      ShowNoteColumns(target, pasteRun(noteBuffers, TColumnBuffer::kNoteColumn, column, maxNoteColumns));
    }
    if (maxEffectColumns > 0) {
      ShowEffectColumns(target, pasteRun(effectBuffers, TColumnBuffer::kEffectColumn, effectStart,
                                         maxEffectColumns));
    }
  }
}
