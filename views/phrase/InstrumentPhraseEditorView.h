#pragma once

// TInstrumentPhraseEditorView: the editor of the selected phrase of the song's selected
// instrument, the one phrase editor of a plug-in instance that the key bindings reach
// (Instance()). It owns the editor's children (length box, edit switch, header, line numbers,
// the line grid in a horizontal scroller, the vertical scroll bar, the properties panel, the
// script editor shown instead of the grid for scripted phrases, and the "Create Phrase" button
// of an instrument without phrases), follows the selection of instrument and phrase, lays the
// children out and draws the frame (a red border while the song is in edit mode). It carries
// the editing, navigation, selection and playback operations that the "Phrase Editor" key
// bindings and the menus run (PhraseEditorOperations.cpp, each document change one named undo
// step) and the computer-keyboard entry of notes, values and Shift selections
// (PhraseEditorKeyboard.cpp). It reaches the live input, the engine's audition, timing and play
// positions through the editor's doors it is made with, and hands the doors on to its grid and
// its script editor.
//
//   TPtr<TInstrumentPhraseEditorView> editor = new TInstrumentPhraseEditorView(song, doors);
//   editor->SetCurrentLine(-3, 0);        // wraps: 61 in a phrase of 64 lines
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "gui/core/FocusRootView.h"
#include "model/pattern/PatternSelection.h"
#include "views/phrase/InstrumentPhraseEditorLineNumbers.h"
#include "views/phrase/InstrumentPhraseEditorPartsHost.h"
#include "views/prefs/EditorDoors.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <array>
#include <memory>
#include <vector>

template <class T>
class TValueBox;
template <class T>
class TValueConverter;
class TButton;
class TInstrumentPhrase;
class TInstrumentPhraseEditor;
class TInstrumentPhraseEditorContentScrollerView;
class TInstrumentPhraseEditorContentView;
class TInstrumentPhraseEditorEditOnOffBoxView;
class TInstrumentPhraseEditorHeaderView;
class TInstrumentPhraseEditorLineNumbers;
class TInstrumentPhraseEditorPropertiesView;
class TDragContent;
class TKeyboardKey;
class TMenuEntry;
class TInstrumentPhrasePreviewStartCounter;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TPatternLine;
class TPatternLineContainer;
class TPatternMasterFont;
class TPhraseScriptEditorView;
class TScrollBar;
class TScrollerView;

class TInstrumentPhraseEditorView : public TGloballyAccessible<TInstrumentPhraseEditorView>,
                                    public TFocusRootView,
                                    public TInstrumentPhraseLineNumbersOwner,
                                    public TInstrumentPhraseEditorPartsHost {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotInstrumentPhraseEditorView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotInstrumentPhraseEditorViewPrevious;

  explicit TInstrumentPhraseEditorView(TKorvaneSong* song, const TEditorDoors& doors = {});
  ~TInstrumentPhraseEditorView() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnWheelLeft(int x, int y, int modifiers) override;
  bool OnWheelRight(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void DrawOverlay(TSurface& port) override;
  void OnResized() override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;
  void OnVisibilityChanged() override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;
  void OnSkinChanged() override;
  void OnFontsChanged() override;
  // ---- mouse selection, drag and drop (PhraseEditorMouse.cpp)
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnDragLeave(int x, int y, TDragContent* content) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragCompleted(TDragContent* content, int operation) override;
  void OnDragEnded(TDragContent* content) override;
  void OnTimerTick() override;

  // ---- the phrase
  TInstrumentPhraseEditor& GetPhraseEditor() const { return *mPhraseEditor; }
  TInstrumentPhrase* GetPhrase() const;
  // ShownPhraseOf(song): the selected phrase of the song's selected instrument, as the editor
  // shows it (TInstrumentPhraseEditorPartsHost).
  int CurrentLine() const;
  // Mode 0 wraps, 1 clamps, any other stores the line as it is; nothing without a phrase.
  void SetCurrentLine(int line, int mode);
  int NumberOfLines() const;
  void SetNumberOfLines(int count);
  // "Create Phrase": Alt (the event's modifier state) makes a script phrase outside Keymap.
  void CreatePhrase(bool alt);
  bool IsPointInGrid(int x, int y) const;

  // ---- hit tests, in window coordinates
  // The line under y; the number of lines below the last one.
  int RowAtY(int y) const;
  // Note columns first, then effect columns; 0 left of the grid, the last column right of it.
  int ColumnAtX(int x) const;
  bool IsInNoteColumns(int x) const;
  int NoteColumnAtX(int x) const;
  int NoteSubColumnAtX(int x) const;
  int EffectColumnAtX(int x) const;
  int EffectSubColumnAtX(int x) const;
  // The column under x always, the line only with moveLine or in edit mode.
  void MoveCursorToPoint(int x, int y, bool moveLine);
  // The cell under the point: {column, first sub-column of the part under it}.
  std::array<int, 2> CellAtX(int x) const;
  bool IsPointInSelection(int x, int y) const;
  void SelectToPoint(int x, int y, bool extend, bool fine);
  TDragContent* CreateSelectionDragContent(int x, int y);
  // Where the dragged selection would land; unset without a phrase.
  TPatternSelection DropTargetRange(int x, int y) const;
  int ColumnDropIndex(int x) const;
  void AutoScroll(int x, int y);
  void DrawSelectionDropTarget(TSurface& port);
  void DrawColumnDropMarker(TSurface& port);
  // 0 idle, 1 press pending, 2 whole rows, 3 grid.
  int MouseSelectionMode() const { return mMouseSelectionMode; }
  const TPatternSelection& DropHighlight() const { return mDropHighlight; }
  int CurrentColumnDropIndex() const { return mColumnDropIndex; }

  // ---- context menu (PhraseEditorContextMenu.cpp)
  std::vector<TPtr<TMenuEntry>> ContextMenuEntries() const;
  void OpenContextMenu(int x, int y);
  // The pending-start counter of this instance's previews, read by the phrase page.
  const TPtr<TInstrumentPhrasePreviewStartCounter>& PreviewStartCounter() const { return mPreviewStarts; }

  // The song's edit mode.
  bool IsEditModeOn() const;

  // ---- playback (posted to the Audio role); StopPhrase needs no phrase
  void PlayStopPhrase() final;
  void PlayStopPhraseFromCursor();
  void PlayPhrase() final;
  void StopPhrase() final;

  // ---- cursor. The cursor column counts the visible note columns first, then the effect
  // columns; the sub-column is the cursor position inside it.
  int CursorColumn() const;
  int CursorSubColumn() const;
  // Down by the edit step, wrapping, while the song is in edit mode.
  void Advance();
  void MoveToNextColumn();
  void MoveToPreviousColumn();
  void MoveToPreviousRow();
  void MoveToNextRow();
  void MoveToPreviousRowWithEditStep();
  void MoveToNextRowWithEditStep();
  void MoveToPreviousRowWithNote();
  void MoveToNextRowWithNote();
  void JumpToNextColumn();
  void JumpToPreviousColumn();

  // ---- clearing, note-offs and lines (each one undo step)
  void ClearCurrentNoteOrEffect();
  void ClearWholeNoteOrEffect();
  void ClearWholeRow();
  void AddNoteOff();
  void AddSmartNoteOff();
  void AddNoteOffRow();
  void AddSmartNoteOffRow();
  void InsertLine(bool adjustLength);
  void DeleteLine(bool adjustLength);
  void DeletePreviousLine(bool adjustLength);
  void InsertLineInColumn();
  void DeleteLineInColumn();
  void DeletePreviousLineInColumn();

  // ---- columns
  void IncreaseNumberOfColumns();
  void DecreaseNumberOfColumns();
  void ToggleInstrumentColumn();
  void ToggleVolumeColumn();
  void TogglePanningColumn();
  void ToggleDelayColumn();
  void ToggleSampleEffectsColumn();
  void ToggleMuteCurrentColumn();
  void ToggleSoloCurrentColumn();

  // ---- phrases of the instrument
  void DuplicatePhrase();
  void DeletePhrase();
  // Starts editing the header's phrase name field while the header is shown.
  void RenamePhrase();

  // Forgets what held keys left pending (a Shift value chain or chord, a Shift+arrow selection's
  // anchor): the keys may have been released while another window had the focus.
  void ResetPendingKeyInput();

  // ---- selection (the content view's selection of the clipboard slot)
  TPatternSelection& GetSelection() const;
  // The selection when it is set, else the cursor's cell.
  TPatternSelection GetSelectionOrCursorCell() const;
  void Deselect();
  void BeginSelection();
  void EndSelection();
  // The lines of the block-loop range around the cursor: {first, last}.
  std::array<int, 2> BlockLoopRange() const;
  void MarkWholeColumn();
  void MarkColumnInBlockLoopRange();
  void MarkColumnAboveCurrentLine();
  void MarkColumnBelowCurrentLine();
  void MarkWholePhrase();
  void MarkPhraseInBlockLoopRange();
  void MarkPhraseAboveCurrentLine();
  void MarkPhraseBelowCurrentLine();
  void FlexibleMarkWholePhrase();
  void FlexibleMarkInBlockLoopRange();
  void FlexibleMarkAboveCurrentLine();
  void FlexibleMarkBelowCurrentLine();

  // ---- keyboard entry, as the plug-in's keyboard handler calls it: values first (true: the
  // key was used), then notes (true: the live input must not play it), last the Shift
  // selections (true: the key extended one).
  bool HandleValueKey(const TKeyboardKey& key, bool isRelease);
  bool HandleNoteKey(const TKeyboardKey& key, bool isRelease);
  bool HandleSelectionKey(const TKeyboardKey& key);
  // One digit (0..35, -1 clears the part) at the cursor, and the cursor's step.
  void StepRecordValue(bool isRelease, int value);

  // ---- children, for the page and the tests
  TInstrumentPhraseEditorContentView& ContentView() const { return *mContentView; }
  // ---- the line numbers' owner (TInstrumentPhraseLineNumbersOwner)
  TWeakReferenceable* LineNumbersOwnerObject() final { return this; }
  const TInstrumentPhraseEditorContentView& LineNumbersGrid() const final { return *mContentView; }
  bool IsLineNumbersOwnerFocused() const final { return HasFocus(); }
  // ---- the parts' host (TInstrumentPhraseEditorPartsHost)
  TWeakReferenceable* PartsHostObject() final { return this; }
  TGuiEventTarget* PartsHostDragSource() final { return this; }
  const TInstrumentPhraseEditorContentView& PartsHostGrid() const final { return *mContentView; }
  TButton& CreateButton() const { return *mCreateButton; }
  TValueBox<int>& LengthBox() const { return *mLengthBox; }
  TInstrumentPhraseEditorEditOnOffBoxView& EditBox() const { return *mEditBox; }
  TPhraseScriptEditorView& ScriptEditor() const { return *mScriptEditor; }
  TScrollerView& Scroller() const { return *mScroller; }
  TScrollBar& LineScrollBar() const { return *mScrollBar; }
  TInstrumentPhraseEditorPropertiesView& Properties() const { return *mProperties; }
  TInstrumentPhraseEditorHeaderView& Header() const { return *mHeader; }
  TInstrumentPhraseEditorLineNumbers& LeftLineNumbers() const { return *mLeftLineNumbers; }
  TInstrumentPhraseEditorLineNumbers& RightLineNumbers() const { return *mRightLineNumbers; }

private:
  // Mark kinds of the flexible marks, and their line ranges.
  enum TMarkKind : int { kMarkNone = 0, kMarkWhole = 1, kMarkBlockLoop = 2, kMarkAbove = 3, kMarkBelow = 4 };
  std::array<int, 2> MarkLines(int kind) const;
  // The cursor's column, the whole phrase or the part under the cursor over the kind's lines.
  void MarkColumnLines(int kind);
  void MarkPhraseLines(int kind);
  void MarkPartLines(int kind);
  void FlexibleMark(int kind);
  bool HasKeyboardFocus() const;
  // Names the song's open undo step, not mergeable (the first name of a step holds).
  void NameStep(const char16_t* name) const;
  // The edit on the shown phrase inside one undo step of the name; nothing without a phrase.
  template <class TEdit>
  void RunEdit(const char16_t* name, const TEdit& edit);
  // The same for an edit of a copy of the current line, stored back, then Advance.
  template <class TEdit>
  void EditCurrentLine(const char16_t* name, const TEdit& edit);
  // The delete-previous operations first move up one line in edit mode.
  void StepUpBeforeDeleting();
  void ToggleColumnFlag(bool (TPatternLineContainer::*isVisible)() const,
                        void (TPatternLineContainer::*setVisible)(bool));
  void WriteNoteOffs(bool wholeRow);
  void RemoveRedundantNoteOffs(int column);
  void ShiftColumn(int fromLine, bool down);
  void ClearColumnOf(TPatternLine& line, int column) const;
  void MoveToRowWithNote(bool down);
  void JumpColumn(int direction);
  bool IsShownPhrasePlaying() const;
  void EndValueChain();
  // The mouse: a mouse selection is running; the drop feedback ends.
  bool IsMouseSelectionRunning() const { return mMouseSelectionMode != 0; }
  void ClearDropFeedback();
  void DropSelection(TDragContent* content, bool copy, int x, int y);
  void DropColumn(TDragContent* content, int x);
  TPatternSelection DropTargetRangeFor(const TDragContent* content, int x, int y) const;
  int ColumnDropIndexFor(const TDragContent* content, int x) const;
  // The top of the line when all rows had the row height, from line 0 (the grab offsets).
  int LineTopInRows(int line) const;

  bool IsGridShown() const;
  // The vertical scroll bar's links: the line clamped, the rows below the cursor row, and the
  // lines plus those rows.
  void SetCurrentLineClamped(int line);
  int ScrollBarPage() const;
  int ScrollBarTotal() const;
  bool IsScriptShown() const;
  void BuildLengthConverter();
  void BindInstrument();
  void BindPhrase();
  void Rebind();
  void ScrollGrid(int direction);
  void OnPhraseListChanged(TObservable* sender, int code);
  void OnPlaybackModeChanged(TObservable* sender, int code);
  void OnHexPreferenceChanged(TObservable* sender, int code);
  void OnEditModeChanged(TObservable* sender, int code);
  void OnSelectedInstrumentChanged(TObservable* sender, int code);
  void OnInstrumentsChanged(TObservable* sender, int code);

  TPtr<TPhraseScriptEditorView> mScriptEditor;
  TPtr<TValueBox<int>> mLengthBox;
  TPtr<TInstrumentPhraseEditorEditOnOffBoxView> mEditBox;
  TPtr<TInstrumentPhraseEditorLineNumbers> mLeftLineNumbers;
  TPtr<TInstrumentPhraseEditorLineNumbers> mRightLineNumbers;
  TPtr<TInstrumentPhraseEditorHeaderView> mHeader;
  TPtr<TInstrumentPhraseEditorContentView> mContentView;
  TPtr<TInstrumentPhraseEditorPropertiesView> mProperties;
  TPtr<TScrollerView> mScroller;
  TPtr<TInstrumentPhraseEditorContentScrollerView> mContentScroller;
  TPtr<TScrollBar> mScrollBar;
  TPtr<TButton> mCreateButton;
  TPtr<TPatternMasterFont> mMasterFont;
  std::unique_ptr<TInstrumentPhraseEditor> mPhraseEditor;
  TPtr<TInstrumentPhrasePreviewStartCounter> mPreviewStarts;
  TWeakPtr<TKorvaneInstrument> mBoundInstrument;
  TWeakPtr<TInstrumentPhrase> mBoundPhrase;
  TWeakPtr<TKorvaneSong> mSong;
  TDoor<TLiveNoteInputHook> mLiveInput;
  TDoor<TEnginePhrasePreview> mPhrasePreview;
  TDoor<TEngineTiming> mTiming;
  TDoor<TEnginePlayPositions> mPlayPositions;

  // The flexible marks: the stage (0 part, 1 column, 2 phrase) and kind of the last one.
  int mMarkStage = 0;
  int mMarkKind = kMarkNone;
  // Value entry's Shift chain.
  bool mValueChainActive = false;
  bool mValueAdvancePending = false;
  int mValueChainStartSubColumn = -1;
  bool mValueChainInEffectColumn = false;
  // Chord entry while Shift is held.
  bool mChordActive = false;
  bool mChordNotesEntered = false;
  int mChordStartColumn = -1;
  int mChordAddedColumns = -1;
  // Shift+navigation selection.
  bool mKeyboardSelectionActive = false;
  int mKeyboardAnchorLine = 0;
  int mKeyboardAnchorColumn = 0;
  int mKeyboardAnchorSubColumn = 0;
  // The mouse.
  int mMouseSelectionMode = 0;
  TPatternSelection mPressSelection;
  bool mSelectionClearedByDoubleClick = false;
  bool mDragCompleted = false;
  TPatternSelection mDropHighlight;
  int mColumnDropIndex = -1;
  int mAutoScrollTicks = 0;
};
