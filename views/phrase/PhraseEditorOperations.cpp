// The phrase editor's editing, navigation, selection and playback operations: what the key
// bindings, the context menu and the script views call. Each works on the shown phrase and does
// nothing without one; each document change is one undo step of its own name.

#include "views/phrase/InstrumentPhraseEditorView.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "model/GlobalSongData.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/LiveNoteInputHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorHeaderView.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>

namespace {

// Turns editor commands into changes of the shown phrase, its cursor, the selection and the
// preview. Line and phrase edits run inside a TManeuverScope, mostly through RunEdit;
// EditCurrentLine builds on it for changes to the cursor's row, reading a copy of the line,
// changing it, writing it back and then moving the cursor by the edit step. The cursor lives in
// the phrase and the selection in the content view, and both share one column numbering, note
// columns first and effect columns after them. Methods that assert the GUI role expect to run on
// that thread.
constexpr int kMaxPhrasesPerInstrument = 126;
// Index of the last row the container stores, not of the phrase's last line, which follows from
// NumberOfLines().
constexpr int kLastRow = TPatternLineContainer::kNumberOfRows - 1;
constexpr int kQuantiseToLine = 1;
constexpr int kQuantiseToBeat = 2;

// Rows to move after an edit or a stepped cursor move. It falls back to 1 while the preferences
// object does not exist.
int EditStep() {
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  return prefs ? prefs->mPatternEditStep.Value() : 1;
}

}  // namespace

// ---- helpers

template <class TEdit>
void TInstrumentPhraseEditorView::RunEdit(const char16_t* name, const TEdit& edit) {
  // The scope is opened before the step is named and closes when edit returns, so whatever edit
  // changes is grouped in it. Edits may call other RunEdit users, as DeletePreviousLine does with
  // DeleteLine; the scopes then nest and the inner call names the step again.
  if (TInstrumentPhrase* phrase = GetPhrase()) {
    const TManeuverScope step(mSong.Get());
    NameStep(name);
    edit(*phrase);
  }
}

// Applies edit to a copy of the cursor's line and stores it with one SetLine call, so several
// field changes reach the phrase together. The row is read before Advance moves the cursor;
// reading it afterwards would write the line to the wrong row.
template <class TEdit>
void TInstrumentPhraseEditorView::EditCurrentLine(const char16_t* name, const TEdit& edit) {
  RunEdit(name, [&](TInstrumentPhrase& phrase) {
    const int row = phrase.mCurrentLine.Value();
    TPatternLine line = phrase.GetLine(row);
    edit(phrase, line);
    phrase.SetLine(row, line, true);
    Advance();
  });
}

// Without a song this counts as off, so callers need no song check of their own.
bool TInstrumentPhraseEditorView::IsEditModeOn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mSong.Get();
  return song && song->GlobalSongData().GetEditMode().Value();
}

bool TInstrumentPhraseEditorView::HasKeyboardFocus() const { return HasFocus(); }

void TInstrumentPhraseEditorView::NameStep(const char16_t* name) const {
  if (TKorvaneSong* song = mSong.Get()) {
    song->SetManeuverName(TString(name), false, 2000.0f);
  }
}

// Returns the content view's own selection, so Begin, Extend or Clear on the result change what
// the view holds.
TPatternSelection& TInstrumentPhraseEditorView::GetSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mContentView->GetSelection();
}

// Returns a copy, so changing the result leaves the view's selection as it was. With nothing
// selected, the cell under the cursor stands in.
TPatternSelection TInstrumentPhraseEditorView::GetSelectionOrCursorCell() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPatternSelection& selection = GetSelection();
  if (selection.IsSet()) {
    return selection;
  }
  return mContentView->CursorSelection();
}

// Maps the cursor to the shared column number. With 4 visible note columns, a cursor in effect
// column 1 gives 4 + 1 = 5. JumpColumn, ClearColumnOf and ShiftColumn undo this by subtracting the
// visible note columns, so the mapping has to stay the same in all of them.
int TInstrumentPhraseEditorView::CursorColumn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return 0;
  }
  if (phrase->IsCursorInEffectColumn()) {
    return phrase->VisibleNoteColumns() + phrase->CursorEffectColumn();
  }
  // A negative note column is raised to 0, so callers can use the result as an index.
  return std::max(0, phrase->CursorNoteColumn());
}

// Counts within the cursor's own column, unlike CursorColumn, so the two are passed together to
// pin down a selection cell.
int TInstrumentPhraseEditorView::CursorSubColumn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return 0;
  }
  return phrase->IsCursorInEffectColumn() ? phrase->CursorEffectSubColumn()
                                          : std::max(0, phrase->CursorNoteSubColumn());
}

// ---- playback

void TInstrumentPhraseEditorView::PlayStopPhrase() {
  // Starts at row 0 and asks for beat quantising, while the variant from the cursor starts at the
  // current line and asks for line quantising. Nothing happens if the preview engine can't be
  // opened.
  if (const TInstrumentPhrase* phrase = GetPhrase()) {
    if (TEnginePhrasePreview* engine = mPhrasePreview.Open()) {
      engine->PlayStopPhrasePreview(mSong.Get()->mSelectedInstrumentIndex.Value(), phrase->GetIndex(),
                                    phrase->TriggerOptions().mBaseNote.Value(), 0, kQuantiseToBeat);
    }
  }
}

void TInstrumentPhraseEditorView::PlayStopPhraseFromCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TInstrumentPhrase* phrase = GetPhrase()) {
    if (TEnginePhrasePreview* engine = mPhrasePreview.Open()) {
      engine->PlayStopPhrasePreview(mSong.Get()->mSelectedInstrumentIndex.Value(), phrase->GetIndex(),
                                    phrase->TriggerOptions().mBaseNote.Value(), phrase->mCurrentLine.Value(),
                                    kQuantiseToLine);
    }
  }
}

void TInstrumentPhraseEditorView::PlayPhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TInstrumentPhrase* phrase = GetPhrase()) {
    if (TEnginePhrasePreview* engine = mPhrasePreview.Open()) {
      // Goes through StartPhrasePreview, which also takes mPreviewStarts, instead of the play/stop
      // call the two methods above share.
      engine->StartPhrasePreview(mPreviewStarts, mSong.Get()->mSelectedInstrumentIndex.Value(),
                                 phrase->GetIndex(), phrase->TriggerOptions().mBaseNote.Value(), 0,
                                 kQuantiseToBeat);
    }
  }
}

void TInstrumentPhraseEditorView::StopPhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Needs no shown phrase, unlike the start methods, so a preview can still be stopped when the
  // editor has nothing to show.
  if (TEnginePhrasePreview* engine = mPhrasePreview.Open()) {
    engine->StopPhrasePreview();
  }
}

// ---- cursor

void TInstrumentPhraseEditorView::Advance() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Moves only in edit mode. Edits can therefore call this without a check; outside edit mode the
  // cursor stays on its row.
  if (GetPhrase() && IsEditModeOn()) {
    SetCurrentLine(CurrentLine() + EditStep(), 0);
  }
}

void TInstrumentPhraseEditorView::MoveToNextColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TInstrumentPhrase* phrase = GetPhrase()) {
    // Steps through single cursor positions, sub-columns included, and wraps at the end. With 12
    // positions, 11 + 1 = 12 goes back to 0.
    const int next = phrase->mCursorPosition.Value() + 1;
    phrase->mCursorPosition = next >= phrase->CursorPositionCount() ? 0 : next;
  }
}

void TInstrumentPhraseEditorView::MoveToPreviousColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TInstrumentPhrase* phrase = GetPhrase()) {
    const int previous = phrase->mCursorPosition.Value() - 1;
    // From position 0 this wraps to the last one, 11 of 12. The std::max keeps the result at 0
    // instead of -1 if the phrase reports no positions.
    phrase->mCursorPosition = previous < 0 ? std::max(0, phrase->CursorPositionCount() - 1) : previous;
  }
}

void TInstrumentPhraseEditorView::MoveToPreviousRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCurrentLine(CurrentLine() - 1, 0);
}

void TInstrumentPhraseEditorView::MoveToNextRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCurrentLine(CurrentLine() + 1, 0);
}

void TInstrumentPhraseEditorView::MoveToPreviousRowWithEditStep() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCurrentLine(CurrentLine() - EditStep(), 0);
}

void TInstrumentPhraseEditorView::MoveToNextRowWithEditStep() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCurrentLine(CurrentLine() + EditStep(), 0);
}

// Searches each visible note column from the row next to the cursor and goes to the nearest hit.
// Moving down from row 4 with hits at 12 and 9 picks 9; moving up from row 8 with hits at 2 and 6
// picks 6. Without a hit the cursor stays.
void TInstrumentPhraseEditorView::MoveToRowWithNote(bool down) {
  TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return;
  }
  const int current = phrase->mCurrentLine.Value();
  const int lines = phrase->NumberOfLines();
  // On the last line going down, or the first going up, the search would start outside the phrase,
  // so there is nothing to look for.
  if (down ? current >= lines - 1 : current <= 0) {
    return;
  }
  int best = -1;
  for (int column = 0; column < phrase->VisibleNoteColumns(); ++column) {
    int found = -1;
    // A column without a usable event is skipped and the others are still searched. Hits at or
    // past the phrase's length are dropped too, since the container can hold rows beyond the lines
    // in use.
    if (phrase->FindNoteEvent(column, down ? current + 1 : current - 1, found, !down) ==
            TPatternLineContainer::kNoteEventEnd ||
        found < 0 || found >= lines) {
      continue;
    }
    // -1 marks that no column has matched yet; the first hit must be taken before any distance can
    // be compared.
    if (best == -1 || (down ? found < best : found > best)) {
      best = found;
    }
  }
  if (best != -1) {
    SetCurrentLine(best, 1);
  }
}

void TInstrumentPhraseEditorView::MoveToPreviousRowWithNote() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MoveToRowWithNote(false);
}

void TInstrumentPhraseEditorView::MoveToNextRowWithNote() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MoveToRowWithNote(true);
}

// The columns form one ring, note columns first: a jump goes to sub-column 0 of the next or
// previous one.
void TInstrumentPhraseEditorView::JumpColumn(int direction) {
  TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return;
  }
  const int notes = phrase->VisibleNoteColumns();
  const int total = notes + phrase->VisibleEffectColumns();
  if (total <= 0) {
    return;
  }
  // Adding total before the remainder keeps the operand from going negative, as % in C++ keeps the
  // sign. With 3 note and 2 effect columns, going back from column 0 gives (0 - 1 + 5) % 5 = 4,
  // the second effect column; going forward from 4 gives 0.
  const int column = (CursorColumn() + direction + total) % total;
  if (column < notes) {
    phrase->SetCursorInNoteColumn(column, 0);
  } else {
    phrase->SetCursorInEffectColumn(column - notes, 0);
  }
}

void TInstrumentPhraseEditorView::JumpToNextColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  JumpColumn(1);
}

void TInstrumentPhraseEditorView::JumpToPreviousColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  JumpColumn(-1);
}

// ---- clearing

void TInstrumentPhraseEditorView::ClearColumnOf(TPatternLine& line, int column) const {
  // Empties one column, given in CursorColumn's numbering, in the caller's line only. The phrase
  // stays unchanged until the caller passes the line to SetLine.
  const TInstrumentPhrase* phrase = GetPhrase();
  const int notes = phrase ? phrase->VisibleNoteColumns() : 0;
  if (column < notes) {
    line.SetNoteColumn(column, TPatternLineNoteColumn::Empty(), false);
  } else {
    line.SetEffectColumn(column - notes, TPatternLineEffectColumn::Empty(), false);
  }
}

void TInstrumentPhraseEditorView::ClearCurrentNoteOrEffect() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* shown = GetPhrase();
  // Checked before EditCurrentLine so that a cursor elsewhere opens no undo step and does not
  // move.
  if (!shown || !shown->IsCursorOnNote()) {
    return;
  }
  EditCurrentLine(u"Clear Note in Phrase", [](const TInstrumentPhrase& phrase, TPatternLine& line) {
    // Only the note and its instrument are emptied; the column's other values stay.
    // ClearWholeNoteOrEffect replaces the whole column instead.
    line.SetNoteColumnNote(phrase.CursorNoteColumn(), TPatternLineNoteColumn::kEmptyNote);
    line.SetNoteColumnInstrument(phrase.CursorNoteColumn(), TPatternLineNoteColumn::kEmptyInstrument);
  });
}

void TInstrumentPhraseEditorView::ClearWholeNoteOrEffect() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditCurrentLine(u"Clear Note or Effect in Phrase",
                  [this](const TInstrumentPhrase&, TPatternLine& line) { ClearColumnOf(line, CursorColumn()); });
}

void TInstrumentPhraseEditorView::ClearWholeRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditCurrentLine(u"Clear Row in Phrase", [](const TInstrumentPhrase&, TPatternLine& line) { line.Clear(); });
}

// ---- note-offs

void TInstrumentPhraseEditorView::RemoveRedundantNoteOffs(int column) {
  // Works on the cursor's row, so it has to run before WriteNoteOffs, whose Advance may move the
  // cursor. The caller must have made sure that a phrase is shown.
  TInstrumentPhrase* phrase = GetPhrase();
  const int row = phrase->mCurrentLine.Value();
  phrase->RemoveNoteOffsBefore(column, row);
  phrase->RemoveNoteOffsAfter(column, row);
}

// Shared end of the four note-off commands. It does not check for a phrase, and it opens no undo
// scope: callers do both first.
void TInstrumentPhraseEditorView::WriteNoteOffs(bool wholeRow) {
  TInstrumentPhrase* phrase = GetPhrase();
  // The note-off is posted to the live input before the edit mode and focus checks, so it goes out
  // even when nothing is written to the phrase.
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    if (wholeRow) {
      input->PostColumnNoteOffRow();
    } else {
      input->PostColumnNoteOff(phrase->CursorNoteColumn());
    }
  }
  if (!IsEditModeOn() || !HasKeyboardFocus()) {
    return;
  }
  const int row = phrase->mCurrentLine.Value();
  TPatternLine line = phrase->GetLine(row);
  // Both cases use one half-open range. With the cursor in note column 2 it is 2 to 3, so one
  // column; for a row with 4 visible note columns it is 0 to 4. Hidden note columns are left
  // alone.
  const int first = wholeRow ? 0 : phrase->CursorNoteColumn();
  const int end = wholeRow ? phrase->VisibleNoteColumns() : first + 1;
  for (int column = first; column < end; ++column) {
    line.SetNoteColumnNote(column, TPatternLineNoteColumn::kNoteOff);
    line.SetNoteColumnInstrument(column, TPatternLineNoteColumn::kEmptyInstrument);
  }
  // The line is stored once after the loop and the cursor advances once, however many columns were
  // written.
  phrase->SetLine(row, line, true);
  Advance();
}

void TInstrumentPhraseEditorView::AddNoteOff() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase || !phrase->IsCursorOnNote()) {
    return;
  }
  const TManeuverScope step(mSong.Get());
  NameStep(u"Add Note Off in Pattern");
  WriteNoteOffs(false);
}

void TInstrumentPhraseEditorView::AddSmartNoteOff() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase || !phrase->IsCursorOnNote()) {
    return;
  }
  const TManeuverScope step(mSong.Get());
  // The same conditions WriteNoteOffs uses for writing. Without this check the command would
  // remove note-offs from the phrase and then add none.
  if (IsEditModeOn() && HasKeyboardFocus()) {
    NameStep(u"Add Smart Note Off in Pattern");
    RemoveRedundantNoteOffs(phrase->CursorNoteColumn());
  }
  NameStep(u"Add Note Off in Pattern");
  WriteNoteOffs(false);
}

void TInstrumentPhraseEditorView::AddNoteOffRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Add Note Off Row in Pattern", [this](TInstrumentPhrase&) { WriteNoteOffs(true); });
}

void TInstrumentPhraseEditorView::AddSmartNoteOffRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Add Smart Note Off Row in Pattern", [this](TInstrumentPhrase& phrase) {
    // Every visible column is tidied up before the new row is written, while the cursor is still
    // on that row.
    if (IsEditModeOn() && HasKeyboardFocus()) {
      for (int column = 0; column < phrase.VisibleNoteColumns(); ++column) {
        RemoveRedundantNoteOffs(column);
      }
    }
    WriteNoteOffs(true);
  });
}

// ---- lines

void TInstrumentPhraseEditorView::InsertLine(bool adjustLength) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Insert Line in Phrase", [adjustLength](TInstrumentPhrase& phrase) {
    phrase.InsertLine(phrase.mCurrentLine.Value());
    // The length grows by one along with the inserted line, so a line pushed past the old end
    // stays in the phrase. At kMaxLines the length is kept.
    if (adjustLength && phrase.NumberOfLines() < TInstrumentPhrase::kMaxLines) {
      phrase.SetNumberOfLines(phrase.NumberOfLines() + 1);
    }
  });
}

void TInstrumentPhraseEditorView::DeleteLine(bool adjustLength) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Delete Line in Phrase", [adjustLength](TInstrumentPhrase& phrase) {
    phrase.DeleteLine(phrase.mCurrentLine.Value());
    // A phrase keeps at least one line: at length 1 the line is still deleted, but the length does
    // not shrink.
    if (adjustLength && phrase.NumberOfLines() > 1) {
      phrase.SetNumberOfLines(phrase.NumberOfLines() - 1);
    }
  });
}

void TInstrumentPhraseEditorView::StepUpBeforeDeleting() {
  if (CurrentLine() > 0 && IsEditModeOn()) {
    SetCurrentLine(CurrentLine() - 1, 1);
  }
}

void TInstrumentPhraseEditorView::DeletePreviousLine(bool adjustLength) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Delete previous Line in Phrase", [this, adjustLength](TInstrumentPhrase&) {
    StepUpBeforeDeleting();
    DeleteLine(adjustLength);
  });
}

// Moves the cursor's column by one row from fromLine to the end of the container and empties the
// row left over; other columns keep their content. It runs over all stored rows, not just the
// phrase's length, so content below the last line shifts too. A phrase must be shown.
void TInstrumentPhraseEditorView::ShiftColumn(int fromLine, bool down) {
  TInstrumentPhrase* phrase = GetPhrase();
  const int notes = phrase->VisibleNoteColumns();
  const int column = CursorColumn();
  const auto copyColumn = [&](int source, int target) {
    const TPatternLine& from = phrase->GetLine(source);
    TPatternLine line = phrase->GetLine(target);
    if (column < notes) {
      line.SetNoteColumn(column, from.NoteColumn(column), false);
    } else {
      line.SetEffectColumn(column - notes, from.EffectColumn(column - notes), false);
    }
    // Rows that would not change are not written, which spares needless document changes on long
    // empty stretches.
    if (!(line == phrase->GetLine(target))) {
      phrase->SetLine(target, line, true);
    }
  };
  if (down) {
    // Copying down has to start at the bottom. From the top, each row would be overwritten before
    // it was copied, and the value at fromLine would fill the whole column. Copying up needs the
    // opposite order for the same reason.
    for (int row = kLastRow - 1; row >= fromLine; --row) {
      copyColumn(row, row + 1);
    }
  } else {
    for (int row = fromLine; row < kLastRow; ++row) {
      copyColumn(row + 1, row);
    }
  }
  // After a shift down the free row is fromLine; after a shift up it is the last one, which has no
  // row below to copy from.
  const int cleared = down ? fromLine : kLastRow;
  TPatternLine line = phrase->GetLine(cleared);
  ClearColumnOf(line, column);
  phrase->SetLine(cleared, line, true);
}

void TInstrumentPhraseEditorView::InsertLineInColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Insert Line in Phrase Column",
          [this](TInstrumentPhrase& phrase) { ShiftColumn(phrase.mCurrentLine.Value(), true); });
}

void TInstrumentPhraseEditorView::DeleteLineInColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Delete Line in Phrase Column",
          [this](TInstrumentPhrase& phrase) { ShiftColumn(phrase.mCurrentLine.Value(), false); });
}

void TInstrumentPhraseEditorView::DeletePreviousLineInColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Delete previous Line in Phrase Column", [this](TInstrumentPhrase&) {
    StepUpBeforeDeleting();
    DeleteLineInColumn();
  });
}

// ---- columns

void TInstrumentPhraseEditorView::IncreaseNumberOfColumns() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return;
  }
  // The cursor decides which kind of column is added: effect columns when it stands in one, note
  // columns otherwise. The phrase's own maximum is the limit.
  if (phrase->IsCursorInEffectColumn()) {
    if (phrase->VisibleEffectColumns() < phrase->MaxEffectColumns()) {
      phrase->SetVisibleEffectColumns(phrase->VisibleEffectColumns() + 1);
    }
  } else if (phrase->VisibleNoteColumns() < phrase->MaxNoteColumns()) {
    phrase->SetVisibleNoteColumns(phrase->VisibleNoteColumns() + 1);
  }
}

void TInstrumentPhraseEditorView::DecreaseNumberOfColumns() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return;
  }
  // Picks the kind of column as IncreaseNumberOfColumns does and stops at the phrase's minimum for
  // that kind.
  if (phrase->IsCursorInEffectColumn()) {
    if (phrase->VisibleEffectColumns() > phrase->MinEffectColumns()) {
      phrase->SetVisibleEffectColumns(phrase->VisibleEffectColumns() - 1);
    }
  } else if (phrase->VisibleNoteColumns() > phrase->MinNoteColumns()) {
    phrase->SetVisibleNoteColumns(phrase->VisibleNoteColumns() - 1);
  }
}

// Takes a getter and its matching setter as member pointers, so the five sub-column toggles share
// one body. Both must belong to the same flag, or the toggle would read one and set another.
void TInstrumentPhraseEditorView::ToggleColumnFlag(bool (TPatternLineContainer::*isVisible)() const,
                                                   void (TPatternLineContainer::*setVisible)(bool)) {
  if (TInstrumentPhrase* phrase = GetPhrase()) {
    (phrase->*setVisible)(!(phrase->*isVisible)());
  }
}

void TInstrumentPhraseEditorView::ToggleInstrumentColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ToggleColumnFlag(&TPatternLineContainer::InstrumentColumnIsVisible,
                   &TPatternLineContainer::SetInstrumentColumnIsVisible);
}

void TInstrumentPhraseEditorView::ToggleVolumeColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ToggleColumnFlag(&TPatternLineContainer::VolumeColumnIsVisible, &TPatternLineContainer::SetVolumeColumnIsVisible);
}

void TInstrumentPhraseEditorView::TogglePanningColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ToggleColumnFlag(&TPatternLineContainer::PanningColumnIsVisible, &TPatternLineContainer::SetPanningColumnIsVisible);
}

void TInstrumentPhraseEditorView::ToggleDelayColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ToggleColumnFlag(&TPatternLineContainer::DelayColumnIsVisible, &TPatternLineContainer::SetDelayColumnIsVisible);
}

void TInstrumentPhraseEditorView::ToggleSampleEffectsColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ToggleColumnFlag(&TPatternLineContainer::SampleEffectsColumnIsVisible,
                   &TPatternLineContainer::SetSampleEffectsColumnIsVisible);
}

void TInstrumentPhraseEditorView::ToggleMuteCurrentColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  // Mute and solo exist only for note columns here; in an effect column the command does nothing.
  if (phrase && phrase->IsCursorInNoteColumn()) {
    phrase->ToggleNoteColumnMute(phrase->CursorNoteColumn());
  }
}

void TInstrumentPhraseEditorView::ToggleSoloCurrentColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (phrase && phrase->IsCursorInNoteColumn()) {
    phrase->ToggleNoteColumnSolo(phrase->CursorNoteColumn());
  }
}

// ---- phrases

void TInstrumentPhraseEditorView::DuplicatePhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  TKorvaneInstrument* instrument = mSong.Get() ? mSong.Get()->SelectedInstrument() : nullptr;
  if (!phrase || !instrument) {
    return;
  }
  TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
  // The limit is checked before RunEdit, so a refused copy leaves no undo step. With 125 phrases
  // one more is allowed; with 126 the message is shown.
  if (generator.Phrases().Count() >= kMaxPhrasesPerInstrument) {
    ShowStatusMessage(
        FormatWithArguments(
            TString(u"Sorry, only up to %s phrases are supported per instrument. Please remove a phrase first."),
            IntToString(kMaxPhrasesPerInstrument)),
        1);
    return;
  }
  RunEdit(u"Duplicate Phrase", [&generator](TInstrumentPhrase& shown) { generator.DuplicatePhrase(shown.GetIndex()); });
}

void TInstrumentPhraseEditorView::DeletePhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunEdit(u"Delete Phrase", [](TInstrumentPhrase& phrase) {
    // The generator comes from the phrase itself, not from the selected instrument. The index is
    // read before the call, and the phrase is not used after its deletion.
    if (TInstrumentPhraseGenerator* generator = phrase.OwningGenerator()) {
      generator->DeletePhrase(phrase.GetIndex());
    }
  });
}

void TInstrumentPhraseEditorView::RenamePhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The name is edited in the header, so this does nothing while the header is hidden.
  if (GetPhrase() && mHeader->IsVisibleInTree()) {
    mHeader->BeginNameEditing();
  }
}

// ---- selection

void TInstrumentPhraseEditorView::Deselect() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  GetSelection().Clear();
}

void TInstrumentPhraseEditorView::BeginSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TInstrumentPhrase* phrase = GetPhrase()) {
    GetSelection().Begin(*phrase, 0, phrase->mCurrentLine.Value(), CursorColumn(), CursorSubColumn());
  }
}

void TInstrumentPhraseEditorView::EndSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  TPatternSelection& selection = GetSelection();
  if (!phrase) {
    return;
  }
  // With no selection yet, the first call starts one at the cursor; later calls extend it to
  // wherever the cursor has moved.
  if (!selection.IsSet()) {
    BeginSelection();
    return;
  }
  selection.Extend(*phrase, 0, phrase->mCurrentLine.Value(), CursorColumn(), CursorSubColumn());
}

std::array<int, 2> TInstrumentPhraseEditorView::BlockLoopRange() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int lines = NumberOfLines();
  const int current = CurrentLine();
  int coefficient = 4;
  // The engine's coefficient wins over the song's stored one; 4 is used when neither is available.
  if (const TEngineTiming* engine = mTiming.Open()) {
    coefficient = engine->BlockLoopCoefficient();
  } else if (const TKorvaneSong* song = mSong.Get()) {
    coefficient = song->GlobalSongData().mLoopCoeff.Value();
  }
  // The coefficient is tested to avoid dividing by zero, and the whole phrase becomes one block if
  // it isn't positive. Raising block to at least 1 also protects the remainder below when the
  // phrase is short or has no lines.
  int block = coefficient > 0 ? lines / coefficient : lines;
  if (block < 2) {
    block = 1;
  }
  const int first = current - current % block;
  return {first, first + block - 1};
}

std::array<int, 2> TInstrumentPhraseEditorView::MarkLines(int kind) const {
  // Both ends of the returned range are inclusive, and the ranges above and below contain the
  // cursor's line. The std::max keeps last from becoming -1 when there are no lines.
  const int last = std::max(0, NumberOfLines() - 1);
  switch (kind) {
    case kMarkBlockLoop:
      return BlockLoopRange();
    case kMarkAbove:
      return {0, CurrentLine()};
    case kMarkBelow:
      return {CurrentLine(), last};
    default:
      return {0, last};
  }
}

void TInstrumentPhraseEditorView::MarkColumnLines(int kind) {
  if (const TInstrumentPhrase* phrase = GetPhrase()) {
    const auto lines = MarkLines(kind);
    GetSelection().SelectColumnRows(*phrase, 0, CursorColumn(), lines[0], lines[1]);
  }
}

void TInstrumentPhraseEditorView::MarkPhraseLines(int kind) {
  if (const TInstrumentPhrase* phrase = GetPhrase()) {
    const auto lines = MarkLines(kind);
    // The selection addresses rows by track, and the phrase counts as track 0, so the track range
    // is 0 to 0.
    GetSelection().SelectTracks(*phrase, 0, 0, lines[0], lines[1]);
  }
}

void TInstrumentPhraseEditorView::MarkPartLines(int kind) {
  if (const TInstrumentPhrase* phrase = GetPhrase()) {
    const auto lines = MarkLines(kind);
    GetSelection().SelectFieldRows(*phrase, CursorColumn(), CursorSubColumn(), lines[0], lines[1]);
  }
}

void TInstrumentPhraseEditorView::MarkWholeColumn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkColumnLines(kMarkWhole);
}

void TInstrumentPhraseEditorView::MarkColumnInBlockLoopRange() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkColumnLines(kMarkBlockLoop);
}

void TInstrumentPhraseEditorView::MarkColumnAboveCurrentLine() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkColumnLines(kMarkAbove);
}

void TInstrumentPhraseEditorView::MarkColumnBelowCurrentLine() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkColumnLines(kMarkBelow);
}

void TInstrumentPhraseEditorView::MarkWholePhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkPhraseLines(kMarkWhole);
}

void TInstrumentPhraseEditorView::MarkPhraseInBlockLoopRange() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkPhraseLines(kMarkBlockLoop);
}

void TInstrumentPhraseEditorView::MarkPhraseAboveCurrentLine() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkPhraseLines(kMarkAbove);
}

void TInstrumentPhraseEditorView::MarkPhraseBelowCurrentLine() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarkPhraseLines(kMarkBelow);
}

// Widens the mark on repeated calls: first the cursor's sub-column, then its whole column, then
// the whole phrase, then back to the sub-column. The lines follow kind at each stage. The plain
// Mark methods do not touch mMarkStage.
void TInstrumentPhraseEditorView::FlexibleMark(int kind) {
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return;
  }
  const TPatternSelection& selection = GetSelection();
  // Must be worked out before marking, since the Mark calls below change this same selection.
  const bool cursorInside =
      selection.IsSet() && selection.Contains(0, phrase->mCurrentLine.Value(), CursorColumn(), CursorSubColumn());
  // The stage moves on only if kind is the same as last time and the cursor is still inside the
  // selection. Three calls in a row give stages 0, 1 and 2, and a fourth gives (2 + 1) % 3 = 0.
  // Another kind, a cleared selection or a cursor moved out of it starts again at 0.
  mMarkStage = kind == mMarkKind && cursorInside ? (mMarkStage + 1) % 3 : 0;
  mMarkKind = kind;
  switch (mMarkStage) {
    case 0:
      MarkPartLines(kind);
      break;
    case 1:
      MarkColumnLines(kind);
      break;
    default:
      MarkPhraseLines(kind);
      break;
  }
}

void TInstrumentPhraseEditorView::FlexibleMarkWholePhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  FlexibleMark(kMarkWhole);
}

void TInstrumentPhraseEditorView::FlexibleMarkInBlockLoopRange() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  FlexibleMark(kMarkBlockLoop);
}

void TInstrumentPhraseEditorView::FlexibleMarkAboveCurrentLine() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  FlexibleMark(kMarkAbove);
}

void TInstrumentPhraseEditorView::FlexibleMarkBelowCurrentLine() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  FlexibleMark(kMarkBelow);
}
