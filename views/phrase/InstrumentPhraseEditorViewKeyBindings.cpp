// The phrase editor's key-binding table (PhraseEditorKeyBindings.h): the rows of every action the
// editor's keys run, built beside the actions themselves (view operations, phrase navigation,
// preferences, and the line operations on the topic's scope, edit range and edit mask), and the
// functions through which the actions reach the editor that is shown.

#include "views/phrase/InstrumentPhraseEditorView.h"

#include "app/keyboard/KeyboardBindings.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "gui/core/ViewKeyBindings.h"
#include "model/GlobalSongData.h"
#include "model/pattern/PatternClipboard.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace phrase_editor_keys {

using TView = TInstrumentPhraseEditorView;
using TEditor = TInstrumentPhraseEditor;

// Every action in the table receives the kind of key event as its first argument. It compares that
// kind with one of these two values and does nothing for the other kind. The bool that follows it
// is ignored by all actions here.
constexpr uint32_t kPressed = 0;
constexpr uint32_t kReleased = 1;

using namespace view_keys;

// Passed to JumpRowsAction with either sign. The table's names spell the number out as text, so a
// change here must be repeated in "Jump 16 Rows Up" and "Jump 16 Rows Down".
constexpr int kJumpRows = 16;
// The longest phrase that the length keys reach. At 512 lines "Increase Phrase Length" does
// nothing.
constexpr int kMaxLines = 512;
constexpr int kMaxEditStep = 64;
// Unlike the edit step, which may go down to 0, the quantization amount stops at 1, so the grid
// handed to the quantize operation spans at least one line.
constexpr int kMinQuantization = 1;
constexpr int kMaxQuantization = 32;
// Converts an amount counted in lines to the units that the quantize operation takes: 4 lines
// become 4 * 256 = 1024.
constexpr int kGridUnitsPerLine = 256;

// ---- targets

TView* PressedView(uint32_t kind) { return kind == kPressed ? GetPhraseEditorView() : nullptr; }

// ---- view operations

template <void (TView::*Operation)()>
void ViewAction(uint32_t kind, bool) {
  // The view's method is a template argument, so each instantiation is a plain function whose
  // address fits in a table row. The editor is looked up when the key arrives and is not stored.
  // PressedView gives null both for a release and while there is no editor, so one test covers
  // both cases.
  if (TView* view = PressedView(kind)) {
    (view->*Operation)();
  }
}

// The variant for operations that change the phrase's content. It asks for the song's edit mode at
// the moment of the press, so a bare Delete leaves the phrase alone while edit mode is off. An
// operation put into the table with ViewAction instead would lose this gate.
template <void (TView::*Operation)()>
void EditModeAction(uint32_t kind, bool) {
  TView* view = PressedView(kind);
  if (view && view->IsEditModeOn()) {
    (view->*Operation)();
  }
}

// Takes the view's line methods that have an adjustLength parameter, which EditModeAction cannot
// take because of their signature. The keys pass false for it. The same edit mode gate applies.
template <void (TView::*Operation)(bool)>
void EditModeLineAction(uint32_t kind, bool) {
  TView* view = PressedView(kind);
  if (view && view->IsEditModeOn()) {
    (view->*Operation)(false);
  }
}

// ---- phrase navigation

template <void (TEditor::*Operation)()>
void PhraseChoiceAction(uint32_t kind, bool) {
  // The view is asked for only to filter out releases and the case without an editor; the
  // operation itself runs on the phrase editor. GetPhraseEditor() returns null just when there is
  // no view, so this test also covers the call below.
  if (PressedView(kind)) {
    (GetPhraseEditor()->*Operation)();
  }
}

// Distance is a signed number of lines; negative values move up.
template <int Distance>
void JumpRowsAction(uint32_t kind, bool) {
  if (TView* view = PressedView(kind)) {
    view->SetCurrentLine(view->CurrentLine() + Distance, 1);
  }
}

// Quarter 0 to 3 of the phrase, whatever its length; Quarter 4 is the last line.
template <int Quarter>
void JumpToRowAction(uint32_t kind, bool) {
  if (TView* view = PressedView(kind)) {
    const int lines = view->NumberOfLines();
    // The division comes first and drops the remainder. 64 lines give rows 0, 16, 32 and 48, which
    // is what the table's names say, but 10 lines give 10 / 4 = 2 and so rows 0, 2, 4 and 6. With
    // fewer than four lines, quarters 0 to 3 all land on row 0.
    view->SetCurrentLine(Quarter == 4 ? lines - 1 : lines / 4 * Quarter, 1);
  }
}

// Changes the length whether or not edit mode is on, unlike the insert and delete rows of the same
// topic. It needs a phrase.
template <int Change>
void PhraseLengthAction(uint32_t kind, bool) {
  TView* view = PressedView(kind);
  if (!view || !view->GetPhrase()) {
    return;
  }
  const int lines = view->NumberOfLines();
  // The limits are tested before the step, which keeps the length within 1 to 512 only because the
  // table uses steps of 1 and -1. A step of 2 from 511 would pass this test and ask for 513.
  if ((Change > 0 && lines < kMaxLines) || (Change < 0 && lines > 1)) {
    view->SetNumberOfLines(lines + Change);
  }
}

// Acts on the release of the key; the press passes without effect.
void OpenScriptEditorAction(uint32_t kind, bool) {
  TView* view = kind == kReleased ? GetPhraseEditorView() : nullptr;
  if (TInstrumentPhrase* phrase = view ? view->GetPhrase() : nullptr) {
    // Nothing is opened here directly. The phrase's playback mode is switched, and the editor
    // shows its script editor in place of the grid for a scripted phrase.
    phrase->SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
  }
}

// Like the script editor action it waits for the release, so PressedView cannot be used and the
// kind is tested here.
void RenamePhraseAction(uint32_t kind, bool) {
  if (TView* view = kind == kReleased ? GetPhraseEditorView() : nullptr) {
    view->RenamePhrase();
  }
}

void ToggleEditModeAction(uint32_t kind, bool) {
  // The song alone is enough: edit mode can be toggled while no phrase editor exists. The view
  // matters only for the focus further down.
  TKorvaneSong* song = kind == kPressed ? TKorvaneSong::Instance() : nullptr;
  if (!song) {
    return;
  }
  TObservableBaseType<bool>& editMode = song->GlobalSongData().GetEditMode();
  editMode.SetValue(!editMode.Value());
  TView* view = GetPhraseEditorView();
  // The focus moves only when edit mode has just been switched on, and only to an editor that is
  // on screen. Switching it off leaves the focus where it is. The value is read again after the
  // set, so the decision follows what the observable now holds.
  if (editMode.Value() && view && view->IsVisibleInTree()) {
    view->TakeFocus();
  }
}

// ---- preferences

TObservableBaseType<int>* EditStep(uint32_t kind) {
  // Null for a release as well as for missing preferences, so the edit step actions need a single
  // null test. The pointer refers to the preference itself, and setting it changes the shared
  // value.
  TPatternEditorPrefs* prefs = kind == kPressed ? TPatternEditorPrefs::Instance() : nullptr;
  return prefs ? &prefs->mPatternEditStep : nullptr;
}

TObservableBaseType<int>* Quantization(uint32_t kind) {
  TPlayerPrefs* prefs = kind == kPressed ? TPlayerPrefs::Instance() : nullptr;
  // The same preference that QuantizeAction reads for its grid, so the quantization keys of the
  // "Record" topic also decide what "Quantize Notes" does.
  return prefs ? &prefs->mRecordQuantizationAmount : nullptr;
}

// N is stored without a range test, so a new table row must itself keep to 0 to 64.
template <int N>
void SetEditStepAction(uint32_t kind, bool) {
  if (TObservableBaseType<int>* step = EditStep(kind)) {
    step->SetValue(N);
  }
}

template <int Change>
void StepEditStepAction(uint32_t kind, bool) {
  TObservableBaseType<int>* step = EditStep(kind);
  // Each direction tests only its own limit. A stored step above the maximum, say 70, can still be
  // counted down to 69, while the increase key does nothing there.
  if (step && ((Change > 0 && step->Value() < kMaxEditStep) || (Change < 0 && step->Value() > 0))) {
    step->SetValue(step->Value() + Change);
  }
}

void DoubleEditStepAction(uint32_t kind, bool) {
  if (TObservableBaseType<int>* step = EditStep(kind)) {
    // Doubling stops at the maximum: 20 becomes 40, and 40 becomes 64 instead of 80. A step of 0
    // stays 0, since twice 0 is 0.
    const int target = std::clamp(step->Value() * 2, 0, kMaxEditStep);
    // Writes only if the step really grows. Without this test a stored value above 64 would be
    // lowered to 64 by the key that doubles it.
    if (step->Value() < target) {
      step->SetValue(target);
    }
  }
}

void HalveEditStepAction(uint32_t kind, bool) {
  if (TObservableBaseType<int>* step = EditStep(kind)) {
    // Integer division with a floor of 1: 5 becomes 2, and 1 stays 1 because 1 / 2 = 0 is raised
    // to 1. Halving therefore cannot reach 0, which only the set and decrease keys do.
    const int target = std::clamp(step->Value() / 2, 1, kMaxEditStep);
    // Keeps a step of 0 as it is. Its target is 1 after the clamp, and without the comparison
    // halving would raise it.
    if (step->Value() > target) {
      step->SetValue(target);
    }
  }
}

// Stores N unchecked, as SetEditStepAction does; the values in the table lie within 1 to 32.
template <int N>
void SetQuantizationAction(uint32_t kind, bool) {
  if (TObservableBaseType<int>* amount = Quantization(kind)) {
    amount->SetValue(N);
  }
}

template <int Change>
void StepQuantizationAction(uint32_t kind, bool) {
  TObservableBaseType<int>* amount = Quantization(kind);
  // Steps within 1 to 32, each direction tested against its own limit, so at 1 the decrease key
  // and at 32 the increase key write nothing.
  if (amount &&
      ((Change > 0 && amount->Value() < kMaxQuantization) || (Change < 0 && amount->Value() > kMinQuantization))) {
    amount->SetValue(amount->Value() + Change);
  }
}

// ---- line operations: the topic's scope, the edit range and the edit mask

// The shown phrase's editor, for a press; the block rows that guard also need a set range.
TEditor* OperationEditor(uint32_t kind, int scope, bool guarded, const TPatternSelection& range) {
  // The common entry of the line operations. A non-null result tells the caller that this is a
  // press, that an editor exists and that it shows a phrase.
  TView* view = PressedView(kind);
  if (!view || !view->GetPhrase()) {
    return nullptr;
  }
  // Only the selection scope depends on the range being set; column and phrase operations go ahead
  // without one. Pastes and quantizes pass guarded as false and so skip this test even in the
  // selection scope.
  if (guarded && scope == TEditor::kScopeSelection && !range.IsSet()) {
    return nullptr;
  }
  return GetPhraseEditor();
}

using TRangeOperation = void (TEditor::*)(int, const TPatternSelection&, const TPatternSubColumnMask&);

// Fits any editor operation that takes scope, range and mask and leaves the range unchanged.
// Operations that adjust the range go through ResizingAction, whose signature takes it by
// non-const reference.
template <int Scope, TRangeOperation Operation>
void RangeAction(uint32_t kind, bool) {
  // A copy of the selection, or of the cursor's cell when nothing is selected, so a block
  // operation without a selection works on that one cell. Because it is a copy, a selection that
  // changes while the operation runs does not alter the range in use.
  const TPatternSelection range = GetPhraseEditRange();
  if (TEditor* editor = OperationEditor(kind, Scope, true, range)) {
    (editor->*Operation)(Scope, range, GetPhraseEditMask());
  }
}

using TResizingOperation = void (TEditor::*)(int, TPatternSelection&, const TPatternSubColumnMask&);

// A set selection follows what shrink and expand do to its lines.
template <int Scope, TResizingOperation Operation>
void ResizingAction(uint32_t kind, bool) {
  TPatternSelection range = GetPhraseEditRange();
  if (TEditor* editor = OperationEditor(kind, Scope, true, range)) {
    // Needs no null test: OperationEditor has returned an editor, which it does only after finding
    // this view.
    TView* view = GetPhraseEditorView();
    // A reference, not a copy, so that the new line range lands in the view's own selection. When
    // nothing is selected, the local range above is handed over instead, and what the operation
    // does to it is dropped with it at the end of the call.
    TPatternSelection& selection = view->GetSelection();
    (editor->*Operation)(Scope, selection.IsSet() ? selection : range, GetPhraseEditMask());
  }
}

// Semitones is signed, and the octave rows use 12 and -12. The edit mask plays no part here,
// unlike in the other line operations.
template <int Scope, int Semitones>
void TransposeAction(uint32_t kind, bool) {
  const TPatternSelection range = GetPhraseEditRange();
  if (TEditor* editor = OperationEditor(kind, Scope, true, range)) {
    editor->TransposeNotesInPhrase(Semitones, Scope, range, false);
  }
}

// Curve is 0 for linear, 1 for logarithmic and 2 for exponential, as the rows in
// AddScopeInterpolations pair them with their names.
template <int Scope, int Curve>
void InterpolateAction(uint32_t kind, bool) {
  const TPatternSelection range = GetPhraseEditRange();
  if (TEditor* editor = OperationEditor(kind, Scope, true, range)) {
    editor->InterpolateInPhrase(Scope, range, GetPhraseEditMask(), Curve);
  }
}

template <int Scope, bool PreserveLengths>
void QuantizeAction(uint32_t kind, bool) {
  const TPatternSelection range = GetPhraseEditRange();
  // Not guarded: in the selection scope the operation is called even if the range is not set.
  TEditor* editor = OperationEditor(kind, Scope, false, range);
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (editor) {
    // Falls back to a grid of one line when there are no player preferences.
    const int amount = prefs ? prefs->mRecordQuantizationAmount.Value() : kMinQuantization;
    // The lower bound of 1 keeps a stored amount of 0 or less from producing an empty or negative
    // grid. An amount of 0 gives 256 units, and 4 gives 1024.
    editor->QuantizeNotesInPhrase(std::max(1, amount) * kGridUnitsPerLine, Scope, range, GetPhraseEditMask(),
                                  PreserveLengths);
  }
}

// A clipboard content that does not read leaves the phrase as it is and says why.
template <class TPaste>
void GuardedPaste(const TPaste& paste) {
  // Only readable exceptions are turned into a status message; any other exception passes on to
  // the caller.
  try {
    paste();
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 1);
  }
}

template <int Scope>
void PasteAction(uint32_t kind, bool) {
  const TPatternSelection range = GetPhraseEditRange();
  if (TEditor* editor = OperationEditor(kind, Scope, false, range)) {
    // The lambda may capture by reference because GuardedPaste runs it before returning, while
    // range and editor are still alive.
    GuardedPaste([&] { editor->PasteInPhrase(Scope, range, GetPhraseEditMask(), false); });
  }
}

void PasteContinuouslyAction(uint32_t kind, bool) {
  const TPatternSelection range = GetPhraseEditRange();
  // The operation itself takes no scope. The one given here merely fills the parameter: with
  // guarded false, OperationEditor does not look at it.
  if (TEditor* editor = OperationEditor(kind, TEditor::kScopeSelection, false, range)) {
    GuardedPaste([&] { editor->PasteContinuouslyInPhrase(range, GetPhraseEditMask(), false); });
  }
}

// ---- the table

// Default keys that depend on a "Pattern Editor" category existing.
enum TKeyRule : int { kFixedKey = 0, kMuteKey = 1, kSoloKey = 2, kRenameKey = 3 };

// A row of the view's table (ViewKeyBindings.h) with the rule of its default key.
struct TPhraseEditorBinding {
  // Topic and name point to string literals, which live as long as the program, so rows can be
  // copied between vectors without copying text or minding ownership.
  const char16_t* mTopic;
  const char16_t* mName;
  TKeyBindingAction::TFunction mAction;
  // kNoKey marks a command without a default key. It still gets its row, so it is registered under
  // its name like the others.
  int mKey;
  int mModifiers;
  bool mRepeat;
  // Defaulted, so a row that leaves it out keeps its key in every case. Just the mute, solo and
  // rename rows set it.
  int mKeyRule = kFixedKey;
};

constexpr const char16_t* kNavigation = u"Navigation";
constexpr const char16_t* kInsertDelete = u"Insert/Delete";
constexpr const char16_t* kPlayback = u"Playback";
constexpr const char16_t* kEditStep = u"Edit Step";
constexpr const char16_t* kRecord = u"Record";
constexpr const char16_t* kColumns = u"Columns";
constexpr const char16_t* kSelection = u"Selection";
constexpr const char16_t* kBlock = u"Block Operations";
// Differs from kColumns by a single letter: that one holds the rows that show, hide, add and mute
// columns, this one the line operations on the cursor's column.
constexpr const char16_t* kColumn = u"Column Operations";
constexpr const char16_t* kPhrase = u"Phrase Operations";

constexpr int kBlockScope = TEditor::kScopeSelection;
constexpr int kColumnScope = TEditor::kScopeColumn;
constexpr int kPhraseScope = TEditor::kScopePhrase;

// Row order matters in one place: the solo row must come after the mute row, since Register reuses
// for it the answer it got at mute. Rows ending in "(2nd)" run the same function as their
// namesake, because a row has room for one default key.
std::vector<TPhraseEditorBinding> NavigationAndEditingRows() {
  return {
      {kNavigation, u"Select Previous Phrase", &PhraseChoiceAction<&TEditor::SelectPreviousPhrase>, kUp, kControl,
       true},
      {kNavigation, u"Select Next Phrase", &PhraseChoiceAction<&TEditor::SelectNextPhrase>, kDown, kControl, true},
      {kNavigation, u"Select First Phrase", &PhraseChoiceAction<&TEditor::SelectFirstPhrase>, kNoKey, 0, false},
      {kNavigation, u"Select Last Phrase", &PhraseChoiceAction<&TEditor::SelectLastPhrase>, kNoKey, 0, false},
      {kNavigation, u"Move to Previous Column", &ViewAction<&TView::MoveToPreviousColumn>, kLeft, 0, true},
      {kNavigation, u"Move to Next Column", &ViewAction<&TView::MoveToNextColumn>, kRight, 0, true},
      {kNavigation, u"Move to Previous Row", &ViewAction<&TView::MoveToPreviousRow>, kUp, 0, true},
      {kNavigation, u"Move to Next Row", &ViewAction<&TView::MoveToNextRow>, kDown, 0, true},
      {kNavigation, u"Move to Previous Row with EditStep", &ViewAction<&TView::MoveToPreviousRowWithEditStep>, kUp,
       kShiftControl, true},
      {kNavigation, u"Move to Next Row with EditStep", &ViewAction<&TView::MoveToNextRowWithEditStep>, kDown,
       kShiftControl, true},
      {kNavigation, u"Move to Previous Row with Note", &ViewAction<&TView::MoveToPreviousRowWithNote>, kPrior,
       kShiftControl, true},
      {kNavigation, u"Move to Next Row with Note", &ViewAction<&TView::MoveToNextRowWithNote>, kNext, kShiftControl,
       true},
      {kNavigation, u"Jump 16 Rows Up", &JumpRowsAction<-kJumpRows>, kPrior, 0, true},
      {kNavigation, u"Jump 16 Rows Down", &JumpRowsAction<kJumpRows>, kNext, 0, true},
      {kNavigation, u"Jump to First Row", &JumpToRowAction<0>, kHome, 0, false},
      {kNavigation, u"Jump to Last Row", &JumpToRowAction<4>, kEnd, 0, false},
      {kNavigation, u"Jump to Row 0", &JumpToRowAction<0>, F(9), 0, false},
      {kNavigation, u"Jump to Row 16", &JumpToRowAction<1>, F(10), 0, false},
      {kNavigation, u"Jump to Row 32", &JumpToRowAction<2>, F(11), 0, false},
      {kNavigation, u"Jump to Row 48", &JumpToRowAction<3>, F(12), 0, false},
      {kNavigation, u"Jump to Previous Column", &ViewAction<&TView::JumpToPreviousColumn>, kTab, kShift, true},
      {kNavigation, u"Jump to Next Column", &ViewAction<&TView::JumpToNextColumn>, kTab, 0, true},
      {kNavigation, u"Duplicate Phrase", &ViewAction<&TView::DuplicatePhrase>, kNoKey, 0, false},
      {kNavigation, u"Delete Phrase", &ViewAction<&TView::DeletePhrase>, kDelete, kControl, false},
      {kNavigation, u"Open Script Editor", &OpenScriptEditorAction, Letter('E'), kShiftControl, false},
      {kInsertDelete, u"Clear Current Note or Effect", &EditModeAction<&TView::ClearCurrentNoteOrEffect>, kDelete, 0,
       true},
      {kInsertDelete, u"Clear Current Note or Effect (2nd)", &EditModeAction<&TView::ClearCurrentNoteOrEffect>,
       kNoKey, 0, true},
      {kInsertDelete, u"Clear Whole Note or Effect", &EditModeAction<&TView::ClearWholeNoteOrEffect>, kNoKey, 0,
       true},
      {kInsertDelete, u"Clear Whole Row", &EditModeAction<&TView::ClearWholeRow>, kDelete, kAlt, true},
      {kInsertDelete, u"Insert New Row", &EditModeLineAction<&TView::InsertLine>, kInsert, 0, true},
      {kInsertDelete, u"Insert New Row (2nd)", &EditModeLineAction<&TView::InsertLine>, kNoKey, 0, true},
      {kInsertDelete, u"Delete Current Row", &EditModeLineAction<&TView::DeleteLine>, kBack, 0, true},
      {kInsertDelete, u"Delete Previous Row", &EditModeLineAction<&TView::DeletePreviousLine>, kNoKey, 0, true},
      {kInsertDelete, u"Insert New Row in Column", &EditModeAction<&TView::InsertLineInColumn>, kInsert,
       kShiftControl, true},
      {kInsertDelete, u"Delete Current Row in Column", &EditModeAction<&TView::DeleteLineInColumn>, kDelete,
       kShiftControl, true},
      {kInsertDelete, u"Delete Previous Row in Column", &EditModeAction<&TView::DeletePreviousLineInColumn>, kNoKey,
       0, true},
      {kInsertDelete, u"Increase Phrase Length", &PhraseLengthAction<1>, kNoKey, 0, true},
      {kInsertDelete, u"Decrease Phrase Length", &PhraseLengthAction<-1>, kNoKey, 0, true},
      {kPlayback, u"Play/Stop Phrase", &ViewAction<&TView::PlayStopPhrase>, kReturn, 0, false},
      {kPlayback, u"Play/Stop Phrase from Cursor", &ViewAction<&TView::PlayStopPhraseFromCursor>, kReturn, kShift,
       false},
      {kPlayback, u"Play Phrase", &ViewAction<&TView::PlayPhrase>, kNoKey, 0, false},
      {kPlayback, u"Stop Phrase", &ViewAction<&TView::StopPhrase>, kNoKey, 0, false},
      {kEditStep, u"Increase EditStep", &StepEditStepAction<1>, kEquals, kControl, true},
      {kEditStep, u"Decrease EditStep", &StepEditStepAction<-1>, kMinus, kControl, true},
      {kEditStep, u"Double EditStep", &DoubleEditStepAction, kEquals, kAlt, true},
      {kEditStep, u"Halve EditStep", &HalveEditStepAction, kMinus, kAlt, true},
      {kEditStep, u"Set EditStep To 0", &SetEditStepAction<0>, Digit(0), kControl, false},
      {kEditStep, u"Set EditStep To 1", &SetEditStepAction<1>, Digit(1), kControl, false},
      {kEditStep, u"Set EditStep To 2", &SetEditStepAction<2>, Digit(2), kControl, false},
      {kEditStep, u"Set EditStep To 3", &SetEditStepAction<3>, Digit(3), kControl, false},
      {kEditStep, u"Set EditStep To 4", &SetEditStepAction<4>, Digit(4), kControl, false},
      {kEditStep, u"Set EditStep To 5", &SetEditStepAction<5>, Digit(5), kControl, false},
      {kEditStep, u"Set EditStep To 6", &SetEditStepAction<6>, Digit(6), kControl, false},
      {kEditStep, u"Set EditStep To 7", &SetEditStepAction<7>, Digit(7), kControl, false},
      {kEditStep, u"Set EditStep To 8", &SetEditStepAction<8>, Digit(8), kControl, false},
      {kEditStep, u"Set EditStep To 9", &SetEditStepAction<9>, Digit(9), kControl, false},
      {kEditStep, u"Set EditStep To 12", &SetEditStepAction<12>, kNoKey, 0, false},
      {kEditStep, u"Set EditStep To 16", &SetEditStepAction<16>, kNoKey, 0, false},
      {kEditStep, u"Set EditStep To 18", &SetEditStepAction<18>, kNoKey, 0, false},
      {kEditStep, u"Set EditStep To 24", &SetEditStepAction<24>, kNoKey, 0, false},
      {kEditStep, u"Set EditStep To 32", &SetEditStepAction<32>, kNoKey, 0, false},
      {kRecord, u"Toggle Edit Mode", &ToggleEditModeAction, kEscape, 0, false},
      {kRecord, u"Increase Quantization", &StepQuantizationAction<1>, kEquals, kShiftControl, true},
      {kRecord, u"Decrease Quantization", &StepQuantizationAction<-1>, kMinus, kShiftControl, true},
      {kRecord, u"Set Quantization To 1", &SetQuantizationAction<1>, Digit(1), kShiftControl, false},
      {kRecord, u"Set Quantization To 2", &SetQuantizationAction<2>, Digit(2), kShiftControl, false},
      {kRecord, u"Set Quantization To 3", &SetQuantizationAction<3>, Digit(3), kShiftControl, false},
      {kRecord, u"Set Quantization To 4", &SetQuantizationAction<4>, Digit(4), kShiftControl, false},
      {kRecord, u"Set Quantization To 5", &SetQuantizationAction<5>, Digit(5), kShiftControl, false},
      {kRecord, u"Set Quantization To 6", &SetQuantizationAction<6>, Digit(6), kShiftControl, false},
      {kRecord, u"Set Quantization To 7", &SetQuantizationAction<7>, Digit(7), kShiftControl, false},
      {kRecord, u"Set Quantization To 8", &SetQuantizationAction<8>, Digit(8), kShiftControl, false},
      {kRecord, u"Set Quantization To 9", &SetQuantizationAction<9>, Digit(9), kShiftControl, false},
      {kRecord, u"Set Quantization To 12", &SetQuantizationAction<12>, kNoKey, 0, false},
      {kRecord, u"Set Quantization To 16", &SetQuantizationAction<16>, kNoKey, 0, false},
      {kRecord, u"Set Quantization To 18", &SetQuantizationAction<18>, kNoKey, 0, false},
      {kRecord, u"Set Quantization To 24", &SetQuantizationAction<24>, kNoKey, 0, false},
      {kRecord, u"Set Quantization To 32", &SetQuantizationAction<32>, kNoKey, 0, false},
      {kColumns, u"Decrease Number of Columns", &ViewAction<&TView::DecreaseNumberOfColumns>, kLeft, kShiftControl,
       true},
      {kColumns, u"Increase Number of Columns", &ViewAction<&TView::IncreaseNumberOfColumns>, kRight, kShiftControl,
       true},
      {kColumns, u"View/Hide Instrument Column", &ViewAction<&TView::ToggleInstrumentColumn>, Letter('K'),
       kShiftControl, false},
      {kColumns, u"View/Hide Volume Column", &ViewAction<&TView::ToggleVolumeColumn>, Letter('V'), kShiftControl,
       false},
      {kColumns, u"View/Hide Panning Column", &ViewAction<&TView::TogglePanningColumn>, Letter('P'), kShiftControl,
       false},
      {kColumns, u"View/Hide Delay Column", &ViewAction<&TView::ToggleDelayColumn>, Letter('D'), kShiftControl,
       false},
      {kColumns, u"View/Hide Sample FX Column", &ViewAction<&TView::ToggleSampleEffectsColumn>, Letter('F'),
       kShiftControl, false},
      {kColumns, u"Mute/Unmute Selected Column", &ViewAction<&TView::ToggleMuteCurrentColumn>, kBackslash, 0, false,
       kMuteKey},
      {kColumns, u"Solo/Unsolo Selected Column", &ViewAction<&TView::ToggleSoloCurrentColumn>, kBackslash, kControl,
       false, kSoloKey},
  };
}

// The rows of one operation topic that every scope shares, in table order after the transposes.
template <int Scope>
void AddScopeTransposes(std::vector<TPhraseEditorBinding>& rows, const char16_t* topic, int modifiers,
                        bool withSecondKeys) {
  rows.push_back({topic, u"Transpose One Note Up", &TransposeAction<Scope, 1>, F(2), modifiers, true});
  // The second set differs in its name and in using Shift in place of the given modifiers. Only
  // the phrase scope asks for it.
  if (withSecondKeys) {
    rows.push_back({topic, u"Transpose One Note Up (2nd)", &TransposeAction<Scope, 1>, F(2), kShift, true});
  }
  rows.push_back({topic, u"Transpose One Note Down", &TransposeAction<Scope, -1>, F(1), modifiers, true});
  if (withSecondKeys) {
    rows.push_back({topic, u"Transpose One Note Down (2nd)", &TransposeAction<Scope, -1>, F(1), kShift, true});
  }
  // An octave is 12 semitones. The octave rows do not repeat, while the one-note rows above do.
  rows.push_back({topic, u"Transpose One Octave Up", &TransposeAction<Scope, 12>, F(12), modifiers, false});
  if (withSecondKeys) {
    rows.push_back({topic, u"Transpose One Octave Up (2nd)", &TransposeAction<Scope, 12>, F(12), kShift, false});
  }
  rows.push_back({topic, u"Transpose One Octave Down", &TransposeAction<Scope, -12>, F(11), modifiers, false});
  if (withSecondKeys) {
    rows.push_back({topic, u"Transpose One Octave Down (2nd)", &TransposeAction<Scope, -12>, F(11), kShift, false});
  }
}

// Interpolations, humanize and the two quantizes close every operation topic.
template <int Scope>
void AddScopeInterpolations(std::vector<TPhraseEditorBinding>& rows, const char16_t* topic, int linearKey,
                            int logarithmicKey, int humanizeKey, int quantizeKey, int modifiers) {
  // The linear key stands for all four keys in this test, so a caller must pass either all of them
  // or none. With kNoKey for linear but a real key for humanize, the humanize row would lose its
  // modifiers.
  const int keyModifiers = linearKey == kNoKey ? 0 : modifiers;
  rows.push_back({topic, u"Interpolate Linear", &InterpolateAction<Scope, 0>, linearKey, keyModifiers, false});
  rows.push_back(
      {topic, u"Interpolate Logarithmic", &InterpolateAction<Scope, 1>, logarithmicKey, keyModifiers, false});
  rows.push_back({topic, u"Interpolate Exponential", &InterpolateAction<Scope, 2>, kNoKey, 0, false});
  // Humanize goes through RangeAction and so needs a set range in the selection scope, whereas the
  // quantize rows below do not.
  rows.push_back({topic, u"Humanize", &RangeAction<Scope, &TEditor::HumanizeInPhrase>, humanizeKey, keyModifiers,
                  false});
  rows.push_back({topic, u"Quantize Notes", &QuantizeAction<Scope, false>, quantizeKey, keyModifiers, false});
  rows.push_back({topic, u"Quantize Notes (Preserve Lengths)", &QuantizeAction<Scope, true>, kNoKey, 0, false});
}

// The helpers append to the end, so the sequence of calls in here is the order of the table:
// selection, block, column, then phrase. Each scope has its own modifiers for the same function
// keys: Alt for block, Shift+Control for column, Control for phrase.
std::vector<TPhraseEditorBinding> SelectionAndOperationRows() {
  std::vector<TPhraseEditorBinding> rows = {
      {kSelection, u"Deselect", &ViewAction<&TView::Deselect>, Letter('U'), kControl, false},
      {kSelection, u"Begin Selection", &ViewAction<&TView::BeginSelection>, Letter('B'), kControl, false},
      {kSelection, u"End Selection", &ViewAction<&TView::EndSelection>, Letter('E'), kControl, false},
      {kSelection, u"Flexible Mark Whole Phrase", &ViewAction<&TView::FlexibleMarkWholePhrase>, kNoKey, 0, false},
      {kSelection, u"Flexible Mark in Block Loop Range", &ViewAction<&TView::FlexibleMarkInBlockLoopRange>,
       Letter('Q'), kAlt, false},
      {kSelection, u"Flexible Mark Above Current Line", &ViewAction<&TView::FlexibleMarkAboveCurrentLine>,
       Letter('A'), kAlt, false},
      {kSelection, u"Flexible Mark Below Current Line", &ViewAction<&TView::FlexibleMarkBelowCurrentLine>,
       Letter('Z'), kAlt, false},
      {kSelection, u"Mark Whole Column", &ViewAction<&TView::MarkWholeColumn>, kNoKey, 0, false},
      {kSelection, u"Mark Column in Block Loop Range", &ViewAction<&TView::MarkColumnInBlockLoopRange>, Letter('W'),
       kShiftAlt, false},
      {kSelection, u"Mark Column Above Current Line", &ViewAction<&TView::MarkColumnAboveCurrentLine>, Letter('S'),
       kShiftAlt, false},
      {kSelection, u"Mark Column Below Current Line", &ViewAction<&TView::MarkColumnBelowCurrentLine>, Letter('X'),
       kShiftAlt, false},
      {kSelection, u"Mark Whole Phrase", &ViewAction<&TView::MarkWholePhrase>, Letter('A'), kControl, false},
      {kSelection, u"Mark Phrase in Block Loop Range", &ViewAction<&TView::MarkPhraseInBlockLoopRange>, Letter('W'),
       kAlt, false},
      {kSelection, u"Mark Phrase Above Current Line", &ViewAction<&TView::MarkPhraseAboveCurrentLine>, Letter('S'),
       kAlt, false},
      {kSelection, u"Mark Phrase Below Current Line", &ViewAction<&TView::MarkPhraseBelowCurrentLine>, Letter('X'),
       kAlt, false},
  };
  AddScopeTransposes<kBlockScope>(rows, kBlock, kAlt, false);
  // The rows that differ between the scopes are listed by hand and placed between the shared
  // transposes and the shared interpolations. "Clear", without a copy, exists for the block alone.
  const TPhraseEditorBinding block[] = {
      {kBlock, u"Clear", &RangeAction<kBlockScope, &TEditor::ClearInPhrase>, kDelete, kShift, false},
      {kBlock, u"Copy and Clear", &RangeAction<kBlockScope, &TEditor::CutInPhrase>, F(3), kAlt, false},
      {kBlock, u"Copy and Clear (2nd)", &RangeAction<kBlockScope, &TEditor::CutInPhrase>, Letter('X'), kControl,
       false},
      {kBlock, u"Copy", &RangeAction<kBlockScope, &TEditor::CopyInPhrase>, F(4), kAlt, false},
      {kBlock, u"Copy (2nd)", &RangeAction<kBlockScope, &TEditor::CopyInPhrase>, Letter('C'), kControl, false},
      {kBlock, u"Paste", &PasteAction<kBlockScope>, F(5), kAlt, false},
      {kBlock, u"Paste (2nd)", &PasteAction<kBlockScope>, Letter('V'), kControl, false},
      {kBlock, u"Paste Continuously", &PasteContinuouslyAction, Letter('P'), kControl, false},
      {kBlock, u"Flip", &RangeAction<kBlockScope, &TEditor::FlipInPhrase>, F(6), kAlt, false},
      {kBlock, u"Flip (2nd)", &RangeAction<kBlockScope, &TEditor::FlipInPhrase>, Letter('F'), kControl, false},
      {kBlock, u"Shrink", &ResizingAction<kBlockScope, &TEditor::ShrinkInPhrase>, F(8), kAlt, false},
      {kBlock, u"Shrink (2nd)", &ResizingAction<kBlockScope, &TEditor::ShrinkInPhrase>, kNoKey, 0, false},
      {kBlock, u"Expand", &ResizingAction<kBlockScope, &TEditor::ExpandInPhrase>, F(9), kAlt, false},
      {kBlock, u"Expand (2nd)", &ResizingAction<kBlockScope, &TEditor::ExpandInPhrase>, kNoKey, 0, false},
      {kBlock, u"Randomize", &RangeAction<kBlockScope, &TEditor::RandomizeInPhrase>, F(7), kAlt, false},
      {kBlock, u"Randomize (2nd)", &RangeAction<kBlockScope, &TEditor::RandomizeInPhrase>, kNoKey, 0, false},
  };
  rows.insert(rows.end(), std::begin(block), std::end(block));
  AddScopeInterpolations<kBlockScope>(rows, kBlock, Letter('I'), Letter('L'), Letter('H'), Letter('Q'), kControl);

  AddScopeTransposes<kColumnScope>(rows, kColumn, kShiftControl, false);
  const TPhraseEditorBinding column[] = {
      {kColumn, u"Clear and Copy", &RangeAction<kColumnScope, &TEditor::CutInPhrase>, F(3), kShiftControl, false},
      {kColumn, u"Copy", &RangeAction<kColumnScope, &TEditor::CopyInPhrase>, F(4), kShiftControl, false},
      {kColumn, u"Paste", &PasteAction<kColumnScope>, F(5), kShiftControl, false},
      {kColumn, u"Flip", &RangeAction<kColumnScope, &TEditor::FlipInPhrase>, F(6), kShiftControl, false},
      {kColumn, u"Shrink", &ResizingAction<kColumnScope, &TEditor::ShrinkInPhrase>, F(8), kShiftControl, false},
      {kColumn, u"Expand", &ResizingAction<kColumnScope, &TEditor::ExpandInPhrase>, F(9), kShiftControl, false},
      {kColumn, u"Randomize", &RangeAction<kColumnScope, &TEditor::RandomizeInPhrase>, F(7), kShiftControl, false},
  };
  rows.insert(rows.end(), std::begin(column), std::end(column));
  AddScopeInterpolations<kColumnScope>(rows, kColumn, Letter('I'), Letter('L'), Letter('H'), Letter('Q'),
                                       kShiftControl);

  // The third row with a key rule. It lies behind the mute row in the joined table, so its own
  // query replaces the answer kept from there.
  rows.push_back({kPhrase, u"Rename Phrase", &RenamePhraseAction, Letter('R'), kControl, false, kRenameKey});
  AddScopeTransposes<kPhraseScope>(rows, kPhrase, kControl, true);
  const TPhraseEditorBinding phrase[] = {
      {kPhrase, u"Clear and Copy", &RangeAction<kPhraseScope, &TEditor::CutInPhrase>, F(3), kControl, false},
      {kPhrase, u"Clear and Copy (2nd)", &RangeAction<kPhraseScope, &TEditor::CutInPhrase>, F(3), kShift, false},
      {kPhrase, u"Copy", &RangeAction<kPhraseScope, &TEditor::CopyInPhrase>, F(4), kControl, false},
      {kPhrase, u"Copy (2nd)", &RangeAction<kPhraseScope, &TEditor::CopyInPhrase>, F(4), kShift, false},
      {kPhrase, u"Paste", &PasteAction<kPhraseScope>, F(5), kControl, false},
      {kPhrase, u"Paste (2nd)", &PasteAction<kPhraseScope>, F(5), kShift, false},
      {kPhrase, u"Flip", &RangeAction<kPhraseScope, &TEditor::FlipInPhrase>, F(6), kControl, false},
      {kPhrase, u"Flip (2nd)", &RangeAction<kPhraseScope, &TEditor::FlipInPhrase>, F(6), kShift, false},
      {kPhrase, u"Shrink", &ResizingAction<kPhraseScope, &TEditor::ShrinkInPhrase>, F(8), kControl, false},
      {kPhrase, u"Shrink (2nd)", &ResizingAction<kPhraseScope, &TEditor::ShrinkInPhrase>, F(8), kShift, false},
      {kPhrase, u"Expand", &ResizingAction<kPhraseScope, &TEditor::ExpandInPhrase>, F(9), kControl, false},
      {kPhrase, u"Expand (2nd)", &ResizingAction<kPhraseScope, &TEditor::ExpandInPhrase>, F(9), kShift, false},
      {kPhrase, u"Randomize", &RangeAction<kPhraseScope, &TEditor::RandomizeInPhrase>, F(7), kControl, false},
      {kPhrase, u"Randomize (2nd)", &RangeAction<kPhraseScope, &TEditor::RandomizeInPhrase>, F(7), kShift, false},
  };
  rows.insert(rows.end(), std::begin(phrase), std::end(phrase));
  // The phrase scope gets these commands without default keys; kNoKey for the linear key also sets
  // their modifiers to 0.
  AddScopeInterpolations<kPhraseScope>(rows, kPhrase, kNoKey, kNoKey, kNoKey, kNoKey, 0);
  return rows;
}

// Exact and case-sensitive: a "pattern editor" category does not count.
bool ContainsString(const TStringDeque& list, const TString& text) {
  return std::any_of(list.begin(), list.end(), [&text](const TString& entry) { return entry == text; });
}

bool HasPatternEditorCategory(const TKeyboardBindings& bindings) {
  return ContainsString(bindings.CategoryIdentifiers(), TString(u"Pattern Editor"));
}

void Register(TKeyboardBindings& bindings) {
  std::vector<TPhraseEditorBinding> rows = NavigationAndEditingRows();
  // This part must follow the navigation rows, because the loop below works through the rules in
  // table order.
  const std::vector<TPhraseEditorBinding> more = SelectionAndOperationRows();
  rows.insert(rows.end(), more.begin(), more.end());
  // The rows' default keys, those of the rules worked out as the categories stand when the
  // row's turn comes (asked before mute and before rename).
  std::vector<TViewKeyBinding> table;
  table.reserve(rows.size());
  // Lives outside the loop because the solo row does not ask for itself: it uses the answer from
  // the mute row before it. Reset for each row, it would leave solo on its fixed key.
  bool patternEditor = false;
  for (const TPhraseEditorBinding& row : rows) {
    int key = row.mKey;
    // A row without a key carries no modifiers either, whatever its entry says.
    int modifiers = row.mKey == kNoKey ? 0 : row.mModifiers;
    if (row.mKeyRule == kMuteKey || row.mKeyRule == kRenameKey) {
      patternEditor = HasPatternEditorCategory(bindings);
    }
    // Without a "Pattern Editor" category, mute is on Backslash, solo on Control+Backslash and
    // rename on Control+R. With it, mute moves to Shift+Control+Backslash, and solo and rename
    // lose their default keys in the branch below.
    if (patternEditor && row.mKeyRule == kMuteKey) {
      key = kBackslash;
      modifiers = kShiftControl;
    } else if (patternEditor && row.mKeyRule != kFixedKey) {
      key = kNoKey;
      modifiers = 0;
    }
    table.push_back({row.mTopic, row.mName, row.mAction, key, modifiers, row.mRepeat});
  }
  // The whole table is handed over at once, after every key has been worked out. A "Pattern
  // Editor" category that appears later does not change the defaults chosen here, so that category
  // has to exist before this call to count.
  RegisterViewKeyBindings(bindings, TString(u"Phrase Editor"), typeid(TInstrumentPhraseEditorView), table);
}

}  // namespace phrase_editor_keys
}  // namespace

TInstrumentPhraseEditorView* GetPhraseEditorView() { return TInstrumentPhraseEditorView::Instance(); }

// The conversion to the host base class keeps null as null, so callers must expect it while no
// editor exists.
TInstrumentPhraseEditorPartsHost* GetPhraseEditorHost() { return GetPhraseEditorView(); }

TInstrumentPhraseEditor* GetPhraseEditor() {
  TInstrumentPhraseEditorView* view = GetPhraseEditorView();
  return view ? &view->GetPhraseEditor() : nullptr;
}

TPatternSelection GetPhraseEditRange() {
  const TInstrumentPhraseEditorView* view = GetPhraseEditorView();
  // Without an editor the result is an unset range, which makes the guarded block operations do
  // nothing.
  return view ? view->GetSelectionOrCursorCell() : TPatternSelection();
}

TPatternSubColumnMask GetPhraseEditMask() {
  const TInstrumentPhraseEditor* editor = GetPhraseEditor();
  // The mask belongs to the phrase editor's current clipboard, so it is read anew for each
  // operation. With no editor it falls back to all sub-columns.
  return editor ? editor->CurrentClipboard().EditMask() : TPatternSubColumnMask::All();
}

void RegisterPhraseEditorKeyBindings(TKeyboardBindings& bindings) { phrase_editor_keys::Register(bindings); }

// Finds an action by its topic and name without going through the registered bindings, so it
// ignores default keys and their rules.
TPhraseEditorActionFunction PhraseEditorBindingFunction(const char16_t* topic, const char16_t* name) {
  using namespace phrase_editor_keys;
  const TString wantedTopic(topic);
  const TString wantedName(name);
  // Both lists are built and copied before the first comparison, so even a match in the first row
  // costs the whole table. The temporary list lives until the loop ends, which keeps the
  // references to the rows valid.
  for (const std::vector<TPhraseEditorBinding>& rows : {NavigationAndEditingRows(), SelectionAndOperationRows()}) {
    for (const TPhraseEditorBinding& row : rows) {
      // The name alone is not enough: "Copy" occurs under the block, column and phrase topics.
      // Topic and name together must stay unique, as the first match wins.
      if (TString(row.mTopic) == wantedTopic && TString(row.mName) == wantedName) {
        return row.mAction;
      }
    }
  }
  // An unknown pair gives null, which the caller has to test before calling the result.
  return nullptr;
}
