// The phrase editor's computer-keyboard entry: two-digit values and effect characters (step
// recording, with a Shift chain that fills both digits of a value before moving on), notes
// (chords while Shift is held) and Shift+navigation selections. The plug-in's keyboard handler
// calls the three handlers for every key event in that order.

#include "views/phrase/InstrumentPhraseEditorView.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/PianoKeys.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "model/GlobalSongData.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "views/pattern/PatternEditorFxMenu.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"

#include <algorithm>
#include <vector>

namespace {

// Turns key events into edits and selections in the shown phrase, keeping its state in the view
// between events. HandleValueKey works while the cursor is off the note part and HandleNoteKey
// while it is on it; HandleSelectionKey acts on navigation keys held with Shift. A value chain or
// a chord starts at the first event carrying Shift and is finished by a later event without it, so
// the handlers must also see releases and keys that type nothing. StepRecordValue relies on the
// chain state that HandleValueKey has just brought up to date.
constexpr int kShift = TKeyboardKey::kShiftModifier;
constexpr int kAlt = TKeyboardKey::kAltModifier;
// The keypad's keys (digits, operators, Num Lock and Enter) never type values.
constexpr int kFirstKeypadKeyCode = 54;
constexpr int kLastKeypadKeyCode = 71;
// Up, Down, Left, Right, Prior, Next, Home, End.
constexpr int kFirstNavigationKeyCode = 93;
constexpr int kLastNavigationKeyCode = 100;
constexpr int kHighestNote = 119;
constexpr int kNotesPerOctave = 12;
// Counted from 0: a chord note in column 10 still moves the cursor on to column 11, while a note
// in column 11 leaves the cursor where it is.
constexpr int kLastChordColumn = 10;

// 0..9 for the digits, 10..35 for the letters; -1 for anything else.
int ValueOfCharacter(char16_t character) {
  if (character >= u'0' && character <= u'9') {
    return character - u'0';
  }
  // Letters past F are accepted here as well, so 'Z' gives 35. No limit for the digit under the
  // cursor is applied at this point.
  if (character >= u'A' && character <= u'Z') {
    return character - u'A' + 10;
  }
  if (character >= u'a' && character <= u'z') {
    return character - u'a' + 10;
  }
  return -1;
}

bool IsKeypadKey(const TKeyboardKey& key) {
  return key.KeyCode() >= kFirstKeypadKeyCode && key.KeyCode() <= kLastKeypadKeyCode;
}

bool IsNavigationKey(const TKeyboardKey& key) {
  return key.KeyCode() >= kFirstNavigationKeyCode && key.KeyCode() <= kLastNavigationKeyCode;
}

// The sub-column's part starts a two-digit part: its first digit.
bool IsFirstDigit(int subColumn) { return subColumn % 2 != 0; }

}  // namespace

// ---- values

void TInstrumentPhraseEditorView::EndValueChain() {
  mValueChainActive = false;
  mValueAdvancePending = false;
  // -1 means no start; the code that returns the cursor to the start tests for it first.
  mValueChainStartSubColumn = -1;
}

// Drops a half-entered value chain or chord without the closing steps: the line does not advance,
// the cursor does not return to its start and a column added for the chord stays visible. The
// selection anchor then moves to the present cursor, or keeps its old place without a phrase.
void TInstrumentPhraseEditorView::ResetPendingKeyInput() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EndValueChain();
  mChordActive = false;
  mChordNotesEntered = false;
  mChordStartColumn = -1;
  mChordAddedColumns = -1;
  mKeyboardSelectionActive = false;
  if (const TInstrumentPhrase* phrase = GetPhrase()) {
    mKeyboardAnchorLine = phrase->mCurrentLine.Value();
    mKeyboardAnchorColumn = CursorColumn();
    mKeyboardAnchorSubColumn = CursorSubColumn();
  }
}

bool TInstrumentPhraseEditorView::HandleValueKey(const TKeyboardKey& key, bool isRelease) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (!HasKeyboardFocus() || !IsEditModeOn() || !phrase || phrase->IsCursorOnNote()) {
    return false;
  }
  const bool shift = (key.Modifiers() & kShift) != 0;
  // The chain begins with the first event that carries Shift, even one that types nothing, so the
  // start is the sub-column where the cursor stood at that moment.
  if (!mValueChainActive && shift) {
    mValueChainActive = true;
    mValueAdvancePending = false;
    mValueChainInEffectColumn = phrase->IsCursorInEffectColumn();
    // The start is counted in the numbering of its own kind of column, which is why the kind is
    // stored beside it.
    mValueChainStartSubColumn =
        mValueChainInEffectColumn ? phrase->CursorEffectSubColumn() : phrase->CursorNoteSubColumn();
  } else if (mValueChainActive && !shift) {
    // Shift was let go in the middle of a value. The cursor returns to the start and the line
    // advances once, just as after a complete value: starting at 0 with one digit typed, the
    // cursor goes from 1 back to 0. If it already stands on the start, nothing advances.
    if (mValueAdvancePending) {
      const int start = mValueChainStartSubColumn;
      // The stored number is used only if the cursor is still in the kind of column where the
      // chain began. Otherwise the chain just ends.
      if (mValueChainInEffectColumn && phrase->IsCursorInEffectColumn() && start >= 0 && start <= 3) {
        const bool moved = phrase->CursorEffectSubColumn() != start;
        phrase->SetCursorInEffectColumn(phrase->CursorEffectColumn(), start);
        if (moved) {
          Advance();
        }
      } else if (!mValueChainInEffectColumn && phrase->IsCursorInNoteColumn() && start >= 0) {
        const bool moved = phrase->CursorNoteSubColumn() != start;
        phrase->SetCursorInNoteColumn(phrase->CursorNoteColumn(), start);
        if (moved) {
          Advance();
        }
      }
    }
    EndValueChain();
  }
  const int modifiers = key.Modifiers();
  // Control or Alt keeps a character from being typed as a value, so such combinations reach the
  // binding check below.
  const bool plain = modifiers == 0 || (modifiers == kShift && mValueChainActive);
  if (plain && !IsKeypadKey(key)) {
    const int value = ValueOfCharacter(key.GetCharacter());
    if (value != -1) {
      // The release is reported as handled too, though StepRecordValue does nothing with it.
      StepRecordValue(isRelease, value);
      return true;
    }
  }
  if (!MainFrame()) {
    return false;
  }
  const TWindow* window = Window();
  const TKeyboardBindings* bindings = window ? window->KeyBindings() : nullptr;
  if (!bindings) {
    return false;
  }
  const TString category(u"Phrase Editor");
  const TString topic(u"Insert/Delete");
  // The clear command is compared with the user's present bindings instead of fixed keys. The
  // character is left out, so only key code and modifiers count; a code of -1 marks a name without
  // a key.
  const TKeyboardKey pressed(key.KeyCode(), key.Modifiers());
  for (const char16_t* name : {u"Clear Current Note or Effect", u"Clear Current Note or Effect (2nd)"}) {
    const TKeyboardKey bound = bindings->KeyOf(category, topic, TString(name));
    if (bound.KeyCode() != -1 && bound.KeyCode() == pressed.KeyCode() && bound.Modifiers() == pressed.Modifiers()) {
      // -1 is the value that clears.
      StepRecordValue(isRelease, -1);
      return true;
    }
  }
  return false;
}

void TInstrumentPhraseEditorView::StepRecordValue(bool isRelease, int value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (isRelease || !phrase) {
    return;
  }
  // Opened before the write and alive until the method returns, so the digit and the cursor moves
  // that follow belong to one named step.
  const TManeuverScope step(mSong.Get());
  NameStep(u"Phrase Step Recording");
  const int row = phrase->mCurrentLine.Value();
  const bool inEffectColumn = phrase->IsCursorInEffectColumn();
  if (inEffectColumn) {
    phrase->SetEffectColumnDigit(row, phrase->CursorEffectColumn(), phrase->CursorEffectSubColumn(), value);
  } else if (phrase->IsCursorInNoteColumn()) {
    phrase->SetNoteColumnDigit(row, phrase->CursorNoteColumn(), phrase->CursorNoteSubColumn(), value);
  }
  if (value != -1) {
    // Comes after the write and before the cursor moves, so the description is that of the digit
    // just entered.
    const TPtr<TPatternEditorFxMenu> menu(new TPatternEditorFxMenu(phrase));
    menu->ShowValueDescription();
  }
  // Clearing advances at once even inside a chain; the chain itself goes on.
  if (!mValueChainActive || value == -1) {
    Advance();
    return;
  }
  const int start = mValueChainStartSubColumn;
  if (mValueChainInEffectColumn) {
    if (!phrase->IsCursorInEffectColumn()) {
      // An effect column has sub-columns 0 to 3, and a chain fills them up to the last. Started at
      // 0 it writes 0, 1, 2 and 3, then returns to 0 and advances; started at 2 it writes 2 and 3
      // and returns to 2.
      Advance();
    } else if (phrase->CursorEffectSubColumn() < 3) {
      MoveToNextColumn();
      mValueAdvancePending = true;
    } else {
      if (start >= 0 && start <= 3) {
        phrase->SetCursorInEffectColumn(phrase->CursorEffectColumn(), start);
      }
      Advance();
      mValueAdvancePending = false;
    }
    return;
  }
  if (!phrase->IsCursorInNoteColumn()) {
    Advance();
    return;
  }
  const int subColumn = phrase->CursorNoteSubColumn();
  const bool startedOnEffectNumber =
      start >= 0 && phrase->GetNoteColumnPartAt(start) == TPatternLineContainer::kPartEffectNumber;
  // A chain begun on the effect number of a note column runs on through the effect value instead
  // of stopping after two digits. With 13 sub-columns and a start at 9, it writes 9 to 12, returns
  // to 9 and advances.
  if (startedOnEffectNumber) {
    if (subColumn + 1 < phrase->NoteColumnSubColumns()) {
      MoveToNextColumn();
      mValueAdvancePending = true;
    } else {
      phrase->SetCursorInNoteColumn(phrase->CursorNoteColumn(), start);
      Advance();
      mValueAdvancePending = false;
    }
    return;
  }
  // Sub-column 0 is the note, so first digits are odd. Started at 3, the first digit moves the
  // cursor to 4 and leaves the advance pending; the second one returns it to 3 and advances.
  if (IsFirstDigit(subColumn)) {
    MoveToNextColumn();
    mValueAdvancePending = true;
    return;
  }
  // A chain started on a second digit, such as 4, has no first digit to return to, so the cursor
  // stays in that sub-column and only the line advances.
  if (start >= 0 && IsFirstDigit(start)) {
    MoveToPreviousColumn();
  }
  Advance();
  mValueAdvancePending = false;
}

// ---- notes

bool TInstrumentPhraseEditorView::IsShownPhrasePlaying() const {
  const TInstrumentPhrase* phrase = GetPhrase();
  const TEnginePlayPositions* engine = mPlayPositions.Open();
  const TKorvaneSong* song = mSong.Get();
  if (!phrase || !engine || !song) {
    return false;
  }
  std::vector<int32_t> positions;
  // The engine fills in the positions at which this phrase of the selected instrument is playing;
  // an empty list means that it is not.
  engine->PhrasePlayPositions(song->mSelectedInstrumentIndex.Value(), phrase->GetIndex(), positions);
  return !positions.empty();
}

bool TInstrumentPhraseEditorView::HandleNoteKey(const TKeyboardKey& key, bool isRelease) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if ((key.Modifiers() & ~kShift) != 0) {
    return false;
  }
  TInstrumentPhrase* phrase = GetPhrase();
  const bool canEnter = HasKeyboardFocus() && phrase && IsEditModeOn() && phrase->IsCursorOnNote();
  const bool shift = (key.Modifiers() & kShift) != 0;
  // The first event without Shift closes the chord: the line advances once for all its notes and
  // the cursor returns to the column of the first one. Unless entry is impossible, the same event
  // then goes on below and can enter a single note.
  if (mChordActive && !shift) {
    if (mChordNotesEntered && canEnter) {
      Advance();
      if (mChordStartColumn >= 0 && mChordStartColumn < phrase->VisibleNoteColumns()) {
        phrase->SetCursorInNoteColumn(mChordStartColumn, 0);
      }
      // Removes the spare column opened after the last chord note, but only while the count is
      // still the one set here, so a column count changed in the meantime is left alone.
      if (mChordAddedColumns != -1 && phrase->VisibleNoteColumns() == mChordAddedColumns) {
        phrase->SetVisibleNoteColumns(mChordAddedColumns - 1);
      }
    }
    mChordActive = false;
    mChordNotesEntered = false;
    mChordStartColumn = -1;
    mChordAddedColumns = -1;
    if (!canEnter) {
      return false;
    }
  } else if (!mChordActive && shift) {
    if (!canEnter) {
      return false;
    }
    mChordActive = true;
    if (mChordStartColumn == -1) {
      mChordStartColumn = phrase->CursorNoteColumn();
    }
  } else if (!canEnter) {
    return false;
  }
  // Looked up without modifiers, so that a key held with Shift finds the same piano note as
  // without it.
  const int offset = KeyToPianoNote(TKeyboardKey(key.KeyCode(), 0));
  if (offset == -1) {
    return false;
  }
  // From here on the result tells whether the shown phrase is playing, not whether a note was
  // written: a note entered while the phrase is stopped still returns false.
  const bool result = IsShownPhrasePlaying();
  if (isRelease) {
    return result;
  }
  // An offset of 4 in octave 4 gives note 52. An offset of 12 in octave 9 gives 120, above the
  // highest note, and nothing is written.
  const int note = offset + kNotesPerOctave * mSong.Get()->GlobalSongData().GetOctave().Value();
  if (note > kHighestNote) {
    return result;
  }
  const int column = phrase->CursorNoteColumn();
  const int row = phrase->mCurrentLine.Value();
  // The note, instrument and volume are set in a local copy and reach the phrase together through
  // the one SetLine below.
  TPatternLine line = phrase->GetLine(row);
  line.SetNoteColumnNote(column, static_cast<uint8_t>(note));
  TKorvaneInstrument* instrument = mSong.Get()->SelectedInstrument();
  if (phrase->InstrumentColumnIsVisible() && instrument) {
    const int sample = instrument->SampleGenerator().GetSelectedSampleIndex();
    // 255 stands for no instrument: a sample index beyond what the part holds writes none.
    if (sample >= 0 && sample < TPatternLineNoteColumn::kEmptyInstrument) {
      line.SetNoteColumnInstrument(column, static_cast<uint8_t>(sample));
    }
  }
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (prefs && prefs->mComputerKeyboardVelocityEnabled.Value() && prefs->mComputerKeyboardVelocity.Value() != -1) {
    line.SetNoteColumnVolume(column, HexByteCharacterPair(prefs->mComputerKeyboardVelocity.Value()));
  }
  const TManeuverScope step(mSong.Get());
  NameStep(u"Phrase Step Recording");
  phrase->SetLine(row, line, true);
  if (mChordActive) {
    if (column > kLastChordColumn) {
      mChordAddedColumns = -1;
    } else {
      const int visible = phrase->VisibleNoteColumns();
      // Keeps an empty column ready for the next chord note. With 2 visible columns and a note in
      // column 1, the count becomes 3 and the cursor moves to column 2; ending the chord there
      // brings the count back to 2.
      if (column + 1 >= visible && visible < phrase->MaxNoteColumns()) {
        phrase->SetVisibleNoteColumns(column + 2);
        mChordAddedColumns = column + 2;
      }
      phrase->SetCursorInNoteColumn(column + 1, 0);
    }
    mChordNotesEntered = true;
  } else {
    mChordNotesEntered = false;
    Advance();
  }
  return result;
}

// ---- selections

bool TInstrumentPhraseEditorView::HandleSelectionKey(const TKeyboardKey& key) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!HasKeyboardFocus() || !phrase) {
    return false;
  }
  const int modifiers = key.Modifiers();
  const bool shiftOnly = modifiers == kShift;
  const bool shiftAlt = modifiers == (kShift | kAlt);
  if (!(shiftOnly || shiftAlt) || !IsNavigationKey(key)) {
    // Every event other than a Shift navigation moves the anchor to the cursor, so a selection
    // begun afterwards starts where the cursor stood before the navigation.
    mKeyboardSelectionActive = false;
    mKeyboardAnchorLine = phrase->mCurrentLine.Value();
    mKeyboardAnchorColumn = CursorColumn();
    mKeyboardAnchorSubColumn = CursorSubColumn();
    return false;
  }
  TPatternSelection& selection = GetSelection();
  const int current = phrase->mCurrentLine.Value();
  if (mKeyboardSelectionActive && selection.IsSet()) {
    // Shift alone changes just the rows and keeps the width: with the anchor at row 8 and the
    // cursor at 5, rows 5 to 8 are selected. With Alt, the column and sub-column follow the cursor
    // too.
    if (shiftOnly) {
      selection.mFirstRow = std::min(selection.mAnchorRow, current);
      selection.mLastRow = std::max(selection.mAnchorRow, current);
    } else {
      selection.Extend(*phrase, 0, current, CursorColumn(), CursorSubColumn());
    }
    return true;
  }
  mKeyboardSelectionActive = true;
  if (shiftAlt) {
    selection.Begin(*phrase, 0, mKeyboardAnchorLine, mKeyboardAnchorColumn, mKeyboardAnchorSubColumn);
  } else {
    // The phrase may have become shorter since the anchor was noted: with 16 lines, an anchor at
    // 20 becomes 15. The inner max keeps the upper bound at 0 or more, as std::clamp requires it
    // not to lie below the lower one.
    const int line = std::clamp(mKeyboardAnchorLine, 0, std::max(0, phrase->NumberOfLines() - 1));
    selection.SelectTracks(*phrase, 0, 0, line, line);
    // Later events compute the row range from this anchor.
    selection.mAnchorRow = line;
  }
  return true;
}
