#pragma once

// TTextField: the toolkit's single-line editor. It is bound to an observable string and shows
// it (through a background child and a text child) until it gets the keyboard focus; then it
// edits its own buffer with a caret, a selection, an undo history and the clipboard commands
// (Control + A, C, K, V, X, Z, Y, Shift + Z). Return (or losing the focus) writes the buffer
// to the value, Escape restores the value's text. A value that changes under an open edit
// replaces the buffer.
//
//   auto* field = new TTextField(&mName, 1);
//   panel->AddChild(field);
//   field->BeginEditing();
//
// Positions are indices into the buffer: the caret, the anchor (the other end of the
// selection) and the scroll offset (the first character shown). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/core/FocusRootView.h"

#include <deque>
#include <functional>

class TBackgroundView;
class TTextFieldWindow;
class TTextView;
class TKeyboardKey;

class TTextField : public TFocusRootView {
public:
  // Called when an edit starts and when it ends.
  using TEditingCallback = std::function<void(TTextField& field)>;
  // Asked first about every key (presses and releases); true: handled.
  using TKeyHook = std::function<bool(const TKeyboardKey& key, int released, int repeat)>;

  // The value is a TValue<TString>; the background child gets the style.
  TTextField(TValue<TString>* value, int backgroundStyle);
  ~TTextField() override;

  // ---- editing
  bool IsEditing() const;
  // Takes the focus (the edit then starts); nothing when editing or read-only.
  void BeginEditing();
  // Gives the focus back, which writes the buffer to the value.
  void EndEditing() override;
  // The buffer takes the value's text again, then the edit ends.
  void CancelEditing();

  // The buffer while editing, else the value's text.
  TString Text() const;
  // While editing: the buffer, the caret at its end; else the value.
  void SetText(const TString& text);
  // Input-method results: replaces the selection and moves the caret past the text.
  void InsertText(const TString& text);
  void SetSelection(int start, int end);
  void SelectAll();
  void CollapseSelection();

  int Caret() const { return mCaret; }
  TBackgroundView* Background() const { return mBackground.Get(); }
  int Anchor() const { return mAnchor; }
  int ScrollOffset() const { return mScrollOffset; }
  int SelectionStart() const { return mCaret < mAnchor ? mCaret : mAnchor; }
  int SelectionEnd() const { return mCaret < mAnchor ? mAnchor : mCaret; }

  void Undo();
  void Redo();

  // ---- settings
  void SetNumericOnly(bool on) { mNumericOnly = on; }
  void SetUpperCase(bool on) { mUpperCase = on; }
  void SetPassword(bool on);
  bool IsPassword() const { return mPassword; }
  // The shown (not edited) text shortened keeping its first three characters and its end;
  // select-all scrolls to the end.
  void SetKeepStartWhenShortened(bool on);
  void SetIgnoreRepeatedEditingKeys(bool on) { mIgnoreRepeatedEditingKeys = on; }
  // Every change of the buffer goes to the value at once.
  void SetLiveUpdate(bool on) { mLiveUpdate = on; }
  void SetReadOnly(bool on) { mReadOnly = on; }
  bool IsReadOnly() const { return mReadOnly; }
  // -1 follows the keyboard layout, 0 left to right, 1 right to left.
  void SetTextDirection(int direction) { mTextDirection = direction; }
  void SetPrefix(const TString& prefix);
  // Shown (in font role 3) while not editing and the value is empty.
  void SetPlaceholderText(const TString& text);
  const TString& PlaceholderText() const { return mPlaceholder; }
  void SetIndents(int left, int right);
  void SetEditingCallback(TEditingCallback callback) { mEditingCallback = std::move(callback); }
  void SetKeyCallback(TKeyHook hook) { mKeyHook = std::move(hook); }

  // The window point of the caret's top left.
  TPointT<int> CaretPosition() const;
  // The index before the first character whose middle lies right of the window x.
  int CharIndexAt(int x) const;
  // The run of separators or of other characters around the index.
  void WordRangeAt(int index, int& start, int& end) const;
  int TextAreaWidth() const;
  // The shown part of the buffer (masked for passwords) from the scroll offset.
  TString VisibleText() const;
  void ScrollToCaret();

  // A clipboard text as one line: each line with tabs expanded to two spaces and trimmed, the
  // non-empty ones joined with single blanks.
  static TString ClipboardTextAsLine(const TString& text);

  // ---- the floating edit window (the members that make or read it are defined beside it,
  // in TextFieldWindow.cpp, so that the field's own source does not include the window)
  // The switch is on, the field sits in the application's main window and that window is
  // not itself a floating edit window.
  bool UsesFloatingEditWindow() const;
  TTextFieldWindow* FloatingWindow() const { return mFloatingWindow.Get(); }
  // A new field on the same value with background style 2.
  virtual TTextField* CreateEditField();
  // The copy edits for this field, with its settings and background style 1.
  virtual void ConfigureEditField(TTextField& copy);
  // From the floating window once its native window is gone: the mirrored buffer goes to
  // the value.
  void OnFloatingWindowClosed();

  // The text the field shows while not editing (shortened to its width).
  const TString& DisplayText() const;

  // ---- view slots
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  // While editing, every frame: the caret blinks (400 ms a phase); while drag-selecting with
  // the pointer beyond an end of the text area the text scrolls one character per 25 ms.
  void OnTimerTick() override;
  bool IsCaretShown() const { return mCaretShown; }
  void Draw(TSurface& port) override;
  void OnRemovedFromParent() override;
  void OnResized() override;
  void OnVisibilityChanged() override;
  TString TooltipText() const override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;
  bool AcceptsInputMethodText() const override { return mAcceptsInputMethodText; }
  TPointT<int> InputMethodPosition() const override { return CaretPosition(); }
  void InsertInputMethodText(const TString& text) override { InsertText(text); }

private:
  struct TUndoEntry {
    TString mText;
    int mCaret = 0;
    int mScrollOffset = 0;
    int mAnchor = 0;
  };

  bool IsRightToLeft() const;
  void StartEditing();
  void FinishEditing();
  void RecordUndoState();
  void StoreAfterState();
  void RestoreEntry(const TUndoEntry& entry);
  void ClampPositions();
  void ShowCaret();
  void UpdateDisplayText();
  // The buffer into the value, the shown text anew, then the editing callback.
  void CommitBuffer();
  void CopyToClipboard(const TString& text) const;
  // The buffer's text as shown: one circle per character for passwords.
  TString Shown(const TString& text) const;
  int MeasureText(const TString& text) const;
  void FollowValue();
  // The floating edit (defined in TextFieldWindow.cpp): whether its window is open; ending it
  // (false without one).
  void OnEditCopyBufferChanged(TObservable* sender, int code);
  void StartFloatingEdit();
  bool FloatingEditOpen() const;
  bool EndFloatingEdit();
  // Edits the working copy for one pressed key; false: the selection is kept.
  void EditForKey(const TKeyboardKey& key, int repeat, TString& text, bool& keepSelection);
  void Paste(TString& text);

  int mCaret = 0;
  int mScrollOffset = 0;
  int mAnchor = 0;
  TStopwatch mBlinkStopwatch;
  TStopwatch mAutoScrollStopwatch;
  bool mCaretShown = false;
  std::deque<TUndoEntry> mUndoHistory;
  TUndoEntry mBeforeState;
  TUndoEntry mAfterState;
  int mUndoIndex = 0;
  bool mAcceptsInputMethodText = true;
  bool mNumericOnly = false;
  bool mUpperCase = false;
  bool mPassword = false;
  bool mKeepStartWhenShortened = false;
  bool mIgnoreRepeatedEditingKeys = false;
  bool mLiveUpdate = false;
  bool mReadOnly = false;
  int mTextDirection = -1;
  TString mPrefix;
  TString mPlaceholder;
  int mLeftIndent = 0;
  int mRightIndent = 0;
  bool mDragSelecting = false;
  bool mFocusClickPending = false;
  bool mEditing = false;
  TPtr<TBackgroundView> mBackground;
  TPtr<TTextView> mDisplay;
  TWeakPtr<TValue<TString>> mValue;
  TObservableBaseType<TString> mBuffer;
  TWeakPtr<TTextField> mSourceField;
  TWeakPtr<TTextFieldWindow> mFloatingWindow;
  TEditingCallback mEditingCallback;
  TKeyHook mKeyHook;
};
