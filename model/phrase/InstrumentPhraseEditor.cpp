// The phrase editor's commands: which lines, columns and parts of the selected phrase each
// scope means, the clipboard commands, the line operations with their undo names and fixed
// arguments, and the choice of the selected phrase.

#include "model/phrase/InstrumentPhraseEditor.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternClipboard.h"
#include "model/pattern/PatternPool.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>

namespace {

using TMask = TPatternSubColumnMask;
using TColumnBuffer = TPatternClipboard::TColumnBuffer;

constexpr int kPasteFailureSeverity = 2;
// Passed below as the inclusive range 0 to 3, so a column copy of an effect column asks for each
// of its positions.
constexpr int kEffectColumnPositions = 4;
constexpr int kHumanizeNumerator = 8;
constexpr int kHumanizeDenominator = 1;

// The column counts as far as a line holds columns: a count read from a file may say more.
int NoteColumnsOf(const TInstrumentPhrase& phrase) {
  // A count of -1 becomes 0 and one above kMaxNoteColumns becomes kMaxNoteColumns. The ranges and
  // column offsets built from this number rely on that limit.
  return std::clamp(phrase.VisibleNoteColumns(), 0, TPatternLine::kMaxNoteColumns);
}

int EffectColumnsOf(const TInstrumentPhrase& phrase) {
  return std::clamp(phrase.VisibleEffectColumns(), 0, TPatternLine::kMaxEffectColumns);
}

// Intersects two masks position by position: a part survives only when both masks have it, so a
// selection can narrow the requested parts but not add to them.
TMask BothMasks(const TMask& first, const TMask& second) {
  TMask mask;
  for (int i = 0; i < TMask::kCount; ++i) {
    mask[i] = first[i] && second[i];
  }
  return mask;
}

// The cursor's column counted as a selection counts it: note columns, then effect columns;
// -1 when the cursor stands in no column.
int CursorSelectionColumn(const TInstrumentPhrase& phrase) {
  // With two visible note columns, note column 1 gives 1 and effect column 1 gives 2 + 1 = 3. The
  // offset is the same clamped count that the line iterator uses, so both split a selection column
  // at the same place.
  if (phrase.IsCursorInNoteColumn()) {
    return phrase.CursorNoteColumn();
  }
  if (phrase.IsCursorInEffectColumn()) {
    return NoteColumnsOf(phrase) + phrase.CursorEffectColumn();
  }
  return -1;
}

// A paste ends at a failure meant for the user, which is shown; what it pasted stays.
template <class TPaste>
void RunPaste(const TPaste& paste) {
  // Only TReadableException is handled here; other exceptions pass on to the caller. The paste
  // commands open their undo step outside this call, so a partial paste stays inside that step.
  try {
    paste();
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), kPasteFailureSeverity);
  }
}

}  // namespace

// ---- the line iterator

TInstrumentPhraseEditor::TPhraseEditorLineIterator::TPhraseEditorLineIterator(TInstrumentPhrase& phrase, int scope,
                                                                              const TPatternSelection& selection)
    : mPhrase(phrase), mScope(scope), mSelection(selection), mNoteColumnCount(NoteColumnsOf(phrase)) {
  const int noteColumns = mNoteColumnCount;
  const int effectColumns = EffectColumnsOf(phrase);
  const int lines = phrase.NumberOfLines();
  switch (scope) {
    case kScopeSelection: {
      // The clamp works on the iterator's own copy, so the selection of the caller keeps its rows
      // and columns.
      mSelection.ClampTo(phrase);
      // A selection that is not set leaves the line and column ranges as they were initialized.
      if (!mSelection.IsSet()) {
        break;
      }
      const int first = mSelection.mFirstColumn;
      const int last = mSelection.mLastColumn;
      // Selection rows are inclusive while the ranges end one past the last element: rows 4 to 7
      // become {4, 8}.
      mLines = {mSelection.mFirstRow, mSelection.mLastRow + 1};
      // A selection counts note columns first and effect columns after them, so it is split at
      // noteColumns. With three note columns, selection columns 1 to 4 give note columns {1, 3}
      // and effect columns {0, 2}. Columns 3 to 4 skip the first branch and give effect columns
      // {0, 2} alone.
      if (first < noteColumns) {
        mNoteColumns = {first, std::min(last + 1, noteColumns)};
      }
      if (last >= noteColumns) {
        mEffectColumns = {std::max(first - noteColumns, 0), last - noteColumns + 1};
      }
      break;
    }
    // Takes the cursor's column over the full length of the phrase. A cursor column that is
    // negative or beyond the visible count adds no range, so an operation is not pointed at a
    // hidden column.
    case kScopeColumn: {
      mLines = {0, lines};
      const int noteColumn = phrase.CursorNoteColumn();
      const int effectColumn = phrase.CursorEffectColumn();
      if (noteColumn >= 0 && noteColumn < noteColumns) {
        mNoteColumns = {noteColumn, noteColumn + 1};
      }
      if (effectColumn >= 0 && effectColumn < effectColumns) {
        mEffectColumns = {effectColumn, effectColumn + 1};
      }
      break;
    }
    case kScopePhrase:
      mLines = {0, lines};
      mNoteColumns = {0, noteColumns};
      mEffectColumns = {0, effectColumns};
      break;
    default:
      break;
  }
}

TPatternSubColumnMask TInstrumentPhraseEditor::TPhraseEditorLineIterator::NoteColumnParts(
    const TPatternLineContainer& container, int column, const TPatternSubColumnMask& requested) const {
  // Only a selection can start or end inside a column. The other scopes cover whole columns, so
  // the requested parts pass through unchanged.
  if (mScope != kScopeSelection) {
    return requested;
  }
  const auto [first, last] = mSelection.GetSubColumnRange(container, 0, column);
  return BothMasks(requested, NoteColumnMaskForRange(container, first, last));
}

TPatternSubColumnMask TInstrumentPhraseEditor::TPhraseEditorLineIterator::EffectColumnParts(
    const TPatternLineContainer& container, int column, const TPatternSubColumnMask& requested) const {
  if (mScope != kScopeSelection) {
    return requested;
  }
  // The column arrives counted from the first effect column, but the selection counts note columns
  // first. With three note columns, effect column 1 is looked up as selection column 4.
  const auto [first, last] = mSelection.GetSubColumnRange(container, 0, mNoteColumnCount + column);
  return BothMasks(requested, EffectColumnMaskForRange(first, last));
}

// Both arguments are ignored because the iterator covers a single phrase, which is the container
// at each position. The iterator keeps a reference, so the phrase must outlive it.
TPatternLineContainer* TInstrumentPhraseEditor::TPhraseEditorLineIterator::Container(int, int) const {
  return &mPhrase;
}

// ---- the editor

TInstrumentPhraseEditor::TInstrumentPhraseEditor(TKorvaneSong& song) : TPatternLineEditor(&song), mSong(song) {}

// The clipboard commands and the line operations get their phrase here, so the thread check covers
// them too. Callers must handle null, which they treat as nothing to do.
TInstrumentPhrase* TInstrumentPhraseEditor::SelectedPhrase() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSong.SelectedPhrase();
}

TPatternClipboard& TInstrumentPhraseEditor::CurrentClipboard() const {
  TDocumentList<TPatternClipboard>& clipboards = mSong.PatternPool().Clipboards();
  // The empty list has to be handled before the clamp below, whose upper bound would otherwise be
  // -1, under its lower bound of 0. With four slots, a selected slot of 7 uses slot 3.
  if (clipboards.Count() == 0) {
    return mSong.PatternPool().TempClipboard();
  }
  return *clipboards.At(std::clamp(SelectedClipboardSlot(), 0, clipboards.Count() - 1));
}

// Shared frame of the line operations. The phrase is looked up before the undo step opens, so
// without a phrase there is no step and the operation is not called. The iterator lives only for
// the duration of the call, so an operation must not keep it.
template <class TOperation>
void TInstrumentPhraseEditor::RunLineOperation(const char16_t* name, int scope, const TPatternSelection& selection,
                                               const TOperation& operation) {
  TInstrumentPhrase* phrase = SelectedPhrase();
  if (!phrase) {
    return;
  }
  const TManeuverScope step(&mSong);
  NameUndoStep(name);
  const TPhraseEditorLineIterator iterator(*phrase, scope, selection);
  operation(iterator);
}

void TInstrumentPhraseEditor::CutInPhrase(int scope, const TPatternSelection& selection,
                                          const TPatternSubColumnMask& parts) {
  // Checked here as well as in the two calls below, so that no undo step is opened when there is
  // nothing to cut.
  if (!SelectedPhrase()) {
    return;
  }
  const TManeuverScope step(&mSong);
  NameUndoStep(u"Cut in Phrase");
  // Copying must come first, or the clipboard would receive the lines already cleared. Both calls
  // get the same scope, selection and parts, so what is cleared matches what was asked to be
  // copied.
  CopyInPhrase(scope, selection, parts);
  ClearInPhrase(scope, selection, parts);
}

// Copying opens no undo step of its own. Each scope fills a different buffer of the clipboard and
// PasteInPhrase reads the buffer of its own scope, so a column copy is not what a later selection
// paste looks for.
void TInstrumentPhraseEditor::CopyInPhrase(int scope, const TPatternSelection& selection,
                                           const TPatternSubColumnMask& parts) {
  TInstrumentPhrase* phrase = SelectedPhrase();
  if (!phrase) {
    return;
  }
  TPatternClipboard& clipboard = CurrentClipboard();
  switch (scope) {
    case kScopeSelection: {
      // The parameter is const, so the limit to the phrase is applied to a local copy.
      TPatternSelection block = selection;
      block.ClampTo(*phrase);
      clipboard.BlockBuffer().Copy(*phrase, block, parts);
      break;
    }
    case kScopeColumn: {
      // The copy takes an inclusive last line: a phrase of 16 lines is copied from 0 to 15. With
      // the cursor in neither kind of column, the buffer keeps its earlier content.
      const int lastLine = phrase->NumberOfLines() - 1;
      if (phrase->IsCursorInNoteColumn()) {
        clipboard.ColumnBuffer().Copy(*phrase, 0, lastLine, TColumnBuffer::kNoteColumn, phrase->CursorNoteColumn(),
                                      NoteColumnMaskForRange(*phrase, 0, phrase->NoteColumnWidth()), parts);
      } else if (phrase->IsCursorInEffectColumn()) {
        clipboard.ColumnBuffer().Copy(*phrase, 0, lastLine, TColumnBuffer::kEffectColumn,
                                      phrase->CursorEffectColumn(),
                                      EffectColumnMaskForRange(0, kEffectColumnPositions - 1), parts);
      }
      break;
    }
    case kScopePhrase:
      clipboard.TrackBuffer().Copy(*phrase, parts);
      break;
    default:
      break;
  }
}

// A paste goes where the cursor is, whatever is selected.
void TInstrumentPhraseEditor::PasteInPhrase(int scope, const TPatternSelection& /*selection*/,
                                            const TPatternSubColumnMask& parts, bool mix) {
  TInstrumentPhrase* phrase = SelectedPhrase();
  if (!phrase) {
    return;
  }
  const TManeuverScope step(&mSong);
  NameUndoStep(u"Paste in Phrase");
  TPatternClipboard& clipboard = CurrentClipboard();
  RunPaste([&] {
    switch (scope) {
      case kScopeSelection: {
        // The block lands with its first column at the cursor's selection column and its first row
        // at the current line. Without a cursor column the buffer is not even fetched.
        const int column = CursorSelectionColumn(*phrase);
        if (column >= 0 && clipboard.BlockBuffer().Fetch()) {
          clipboard.BlockBuffer().Paste(*phrase, column, phrase->mCurrentLine.Value(), parts, mix);
        }
        break;
      }
      case kScopeColumn: {
        TColumnBuffer& buffer = clipboard.ColumnBuffer();
        // A buffer is pasted only after its Fetch has returned true. Where Fetch returns false the
        // phrase stays unchanged, although the undo step is already open and named.
        if (phrase->IsCursorInNoteColumn() && buffer.Fetch()) {
          buffer.Paste(*phrase, 0, TColumnBuffer::kNoteColumn, phrase->CursorNoteColumn(), parts, mix);
        } else if (phrase->IsCursorInEffectColumn() && buffer.Fetch()) {
          buffer.Paste(*phrase, 0, TColumnBuffer::kEffectColumn, phrase->CursorEffectColumn(), parts, mix);
        }
        break;
      }
      case kScopePhrase:
        if (clipboard.TrackBuffer().Fetch()) {
          clipboard.TrackBuffer().Paste(*phrase, parts, mix);
        }
        break;
      default:
        break;
    }
  });
}

void TInstrumentPhraseEditor::PasteContinuouslyInPhrase(const TPatternSelection& /*selection*/,
                                                        const TPatternSubColumnMask& parts, bool mix) {
  TInstrumentPhrase* phrase = SelectedPhrase();
  if (!phrase) {
    return;
  }
  const TManeuverScope step(&mSong);
  NameUndoStep(u"Paste Continuously in Phrase");
  TPatternClipboard::TBlockBuffer& block = CurrentClipboard().BlockBuffer();
  RunPaste([&] {
    const int column = CursorSelectionColumn(*phrase);
    // Returning here leaves only the lambda, and the undo step closes as usual afterwards.
    if (column < 0 || !block.Fetch()) {
      return;
    }
    const int length = block.NumberOfLines();
    // Guards the division below against a block without lines.
    if (length <= 0) {
      return;
    }
    const int start = phrase->mCurrentLine.Value();
    const int times = (phrase->NumberOfLines() - start) / length;
    for (int i = 0; i < times; ++i) {
      block.Paste(*phrase, column, start + i * length, parts, mix);
    }
  });
}

void TInstrumentPhraseEditor::ClearInPhrase(int scope, const TPatternSelection& selection,
                                            const TPatternSubColumnMask& parts) {
  RunLineOperation(u"Clear in Phrase", scope, selection,
                   [&](const TPhraseEditorLineIterator& iterator) { ClearPatternLines(iterator, parts); });
}

void TInstrumentPhraseEditor::RandomizeInPhrase(int scope, const TPatternSelection& selection,
                                                const TPatternSubColumnMask& parts) {
  RunLineOperation(u"Randomize in Phrase", scope, selection,
                   [&](const TPhraseEditorLineIterator& iterator) { RandomizePatternLines(iterator, parts); });
}

void TInstrumentPhraseEditor::FlipInPhrase(int scope, const TPatternSelection& selection,
                                           const TPatternSubColumnMask& parts) {
  RunLineOperation(u"Flip in Phrase", scope, selection,
                   [&](const TPhraseEditorLineIterator& iterator) { FlipPatternLines(iterator, parts); });
}

// The selection is passed by reference because it follows the shrunken content. RunLineOperation
// may return without calling the operation, so the flag keeps the selection unchanged in that
// case.
void TInstrumentPhraseEditor::ShrinkInPhrase(int scope, TPatternSelection& selection,
                                             const TPatternSubColumnMask& parts) {
  bool ran = false;
  RunLineOperation(u"Shrink in Phrase", scope, selection, [&](const TPhraseEditorLineIterator& iterator) {
    ShrinkPatternLines(iterator, parts);
    ran = true;
  });
  if (ran && scope == kScopeSelection && selection.IsSet()) {
    // Halves the row count, rounding up, with the first row fixed. Rows 4 to 11 hold eight rows,
    // so the last row becomes 11 - 4 = 7. Five rows leave three, and a single row stays.
    selection.mLastRow -= (selection.mLastRow - selection.mFirstRow + 1) / 2;
  }
}

void TInstrumentPhraseEditor::ExpandInPhrase(int scope, TPatternSelection& selection,
                                             const TPatternSubColumnMask& parts) {
  bool ran = false;
  RunLineOperation(u"Expand in Phrase", scope, selection, [&](const TPhraseEditorLineIterator& iterator) {
    ExpandPatternLines(iterator, parts);
    ran = true;
  });
  if (ran && scope == kScopeSelection && selection.IsSet()) {
    // Doubles the row count from the same first row: rows 4 to 7 become 4 to 2 * 7 - 4 + 1 = 11.
    // The new last row may lie past the end of the phrase; the line iterator and CopyInPhrase
    // clamp their own copies when they use it.
    selection.mLastRow = 2 * selection.mLastRow - selection.mFirstRow + 1;
  }
}

void TInstrumentPhraseEditor::InterpolateInPhrase(int scope, const TPatternSelection& selection,
                                                  const TPatternSubColumnMask& parts, int curve) {
  RunLineOperation(u"Interpolate in Phrase", scope, selection, [&](const TPhraseEditorLineIterator& iterator) {
    InterpolatePatternLines(iterator, parts, curve);
  });
}

void TInstrumentPhraseEditor::HumanizeInPhrase(int scope, const TPatternSelection& selection,
                                               const TPatternSubColumnMask& parts) {
  RunLineOperation(u"Humanize in Phrase", scope, selection, [&](const TPhraseEditorLineIterator& iterator) {
    // The two constants go ahead of the iterator, so humanizing in a phrase runs with the same
    // amount whatever the scope or the parts.
    HumanizePatternLines(kHumanizeNumerator, kHumanizeDenominator, iterator, parts);
  });
}

// Quantizing moves whole notes: the parts do not narrow it.
void TInstrumentPhraseEditor::QuantizeNotesInPhrase(int grid, int scope, const TPatternSelection& selection,
                                                    const TPatternSubColumnMask& /*parts*/, bool preserveLengths) {
  RunLineOperation(u"Quantize Notes in Phrase", scope, selection, [&](const TPhraseEditorLineIterator& iterator) {
    QuantizeNotesInPatternLines(grid, iterator, preserveLengths, false, -1);
  });
}

void TInstrumentPhraseEditor::TransposeNotesInPhrase(int semitones, int scope, const TPatternSelection& selection,
                                                     bool checkRangeFirst) {
  RunLineOperation(u"Transpose Notes in Phrase", scope, selection, [&](const TPhraseEditorLineIterator& iterator) {
    // Transposing takes no parts mask, so the scope and selection alone decide what the iterator
    // offers. The range check is left to the line operation, which receives the caller's choice.
    TransposeNotesInPatternLines(semitones, iterator, false, -1, checkRangeFirst);
  });
}

// ---- the phrase selection

template <class TChoice>
void TInstrumentPhraseEditor::SelectPhraseBy(const TChoice& choice) {
  // The choice receives the selected index, or -1 for none, and the number of phrases, and may
  // return an index outside the list. The clamp brings it back, so stepping stops at the ends
  // instead of wrapping around.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mSong.SelectedInstrument();
  if (!instrument) {
    return;
  }
  TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
  const int count = generator.Phrases().Count();
  // An empty list must return here, since the clamp below would get -1 as its upper bound.
  if (count == 0) {
    return;
  }
  // An index outside the list selects nothing.
  const int selected = generator.GetSelectedPhrase() ? generator.mSelectedPhraseIndex.Value() : -1;
  // With five phrases and index 4 selected, the next phrase is asked for as 5 and clamped to 4;
  // SelectPhrase then returns early because that index is already set.
  generator.SelectPhrase(std::clamp(choice(selected, count), 0, count - 1));
}

void TInstrumentPhraseEditor::SelectPreviousPhrase() {
  // With nothing selected, stepping back enters the list at its end, while SelectNextPhrase enters
  // it at the start. From index 0 the result is -1, which the clamp turns into 0.
  SelectPhraseBy([](int selected, int count) { return selected == -1 ? count - 1 : selected - 1; });
}

void TInstrumentPhraseEditor::SelectNextPhrase() {
  SelectPhraseBy([](int selected, int) { return selected == -1 ? 0 : selected + 1; });
}

void TInstrumentPhraseEditor::SelectFirstPhrase() {
  SelectPhraseBy([](int, int) { return 0; });
}

void TInstrumentPhraseEditor::SelectLastPhrase() {
  SelectPhraseBy([](int, int count) { return count - 1; });
}
