/*
 * Edits a string value in place through a private copy. Gaining the focus starts an edit:
 * StartEditing loads mBuffer from mValue and selects the text; losing the focus ends it, and
 * FinishEditing writes the buffer back. Outside an edit the child mDisplay shows the value,
 * shortened to the field's width; during one it is blank and Draw paints the buffer, selection and
 * caret. mCaret, mAnchor and mScrollOffset are indexes into the buffer, clamped again whenever it
 * changes. Mouse handling, scrolling and drawing all measure text through MeasureText, so they
 * agree on where a character lies.
 */
#include "gui/widgets/text/TextField.h"

#include "base/threads/ThreadManager.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/windows/Cursor.h"
#include "app/windows/Window.h"
#include "base/desktop/Shell.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>

namespace {

constexpr int kTextFieldFontRole = 0;
constexpr int kTextFieldPlaceholderFontRole = 3;
// The left alignment offset of the fonts.
constexpr int kTextFieldAlignedTextX = 2;
constexpr char16_t kTextFieldPasswordCircle = u'\u26AB';

// Splits text into words for WordRangeAt. Underscore, hyphen and digits are not in the set, so
// "foo_bar-1" counts as one word.
bool TextFieldIsSeparator(char16_t c) {
  static constexpr char16_t kSeparators[] = u" \t\"'(),./:;<>@[\\]{|}";
  for (const char16_t* s = kSeparators; *s; ++s) {
    if (*s == c) {
      return true;
    }
  }
  return false;
}

}  // namespace

// A null value gives a field that shows nothing and drops what is typed at commit. Both children
// must exist before the size is set, because OnResized and UpdateDisplayText use them without a
// check.
TTextField::TTextField(TValue<TString>* value, int backgroundStyle) : mValue(value) {
  SetReleasesFocusOnClickOutside(true);
  SetDrawsItselfFirst(0);
  mBackground = new TBackgroundView(3);
  mBackground->SetStyle(backgroundStyle);
  InsertChild(mBackground.Get(), ChildCount());
  mDisplay = new TTextView(1, 0, kTextFieldFontRole);
  InsertChild(mDisplay.Get(), ChildCount());
  if (value) {
    // Loaded silently, before ClampPositions is registered on the buffer.
    mBuffer.SetValueSilently(value->Value());
    value->AddDidChangeNotifier<&TTextField::FollowValue>(this);
  }
  mBuffer.AddDidChangeNotifier<&TTextField::ClampPositions>(this);
  SetCursor(10);
  SetSize(80, 18);
}

// The value can outlive the field, so the notifier must be taken off it here; if the value is
// already gone there is nothing to undo.
TTextField::~TTextField() {
  if (TValue<TString>* value = mValue.Get()) {
    value->RemoveDidChangeNotifier<&TTextField::FollowValue>(this);
  }
  mBuffer.RemoveDidChangeNotifier<&TTextField::ClampPositions>(this);
}

// ---- editing

bool TTextField::IsEditing() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An open floating edit counts as well. InsertText, SetSelection and the mouse handlers test
  // mEditing instead, as they work on this field's own buffer.
  return mEditing || FloatingEditOpen();
}

void TTextField::BeginEditing() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEditing() || mReadOnly) {
    return;
  }
  // Starting an edit runs callbacks that may drop the last outside reference; this one keeps the
  // field alive until the method returns.
  const TPtr<TView> keep = this;
  if (UsesFloatingEditWindow()) {
    StartFloatingEdit();
    return;
  }
  // The focus change comes back through OnFocusChanged, which calls StartEditing.
  TakeFocus();
  // StartEditing sets this flag if a button happens to be down over the field. This edit was asked
  // for by code, so the next click should place the caret and not be swallowed.
  mFocusClickPending = false;
}

// The copy is bound to the same value, so what it commits reaches this field through FollowValue.
TTextField* TTextField::CreateEditField() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return new TTextField(mValue.Get(), 2);
}

// Carries over the settings that decide how input behaves. A new setting of that kind needs a line
// here, or the copy edits by its default.
void TTextField::ConfigureEditField(TTextField& copy) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  copy.mSourceField = this;
  copy.mBackground->SetStyle(1);
  copy.mAcceptsInputMethodText = mAcceptsInputMethodText;
  copy.mNumericOnly = mNumericOnly;
  copy.mUpperCase = mUpperCase;
  copy.mPassword = mPassword;
  copy.mLiveUpdate = mLiveUpdate;
  copy.mIgnoreRepeatedEditingKeys = mIgnoreRepeatedEditingKeys;
  copy.mTextDirection = mTextDirection;
}

// Tries three ways in order: close a floating edit, give up the focus (which reaches FinishEditing
// through OnFocusChanged), and finish directly if the edit is still open after that.
void TTextField::EndEditing() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEditing()) {
    return;
  }
  const TPtr<TView> keep = this;
  if (EndFloatingEdit()) {
    return;
  }
  if (HasFocus()) {
    ReleaseFocus();
  }
  // Without a main frame to take the focus back the edit ends here.
  if (IsEditing()) {
    FinishEditing();
  }
}

void TTextField::CancelEditing() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEditing()) {
    return;
  }
  if (TValue<TString>* value = mValue.Get()) {
    // Reloading the buffer first lets the edit end by the normal path: the commit in FinishEditing
    // then writes back what the value already holds.
    mBuffer.SetValue(value->Value());
  }
  EndEditing();
}

void TTextField::StartEditing() {
  if (mEditing) {
    return;
  }
  // Set before anything else, because SelectAll below does nothing unless mEditing is true, and a
  // second call has to return at once.
  mEditing = true;
  const TPointT<int> pointer = MouseWindowPosition();
  if (MainFrame() && ContainsPoint(pointer.mX, pointer.mY) &&
      (TCursor::IsPrimaryButtonDown() || TCursor::IsSecondaryButtonDown() || TCursor::IsMiddleButtonDown())) {
    // The press that gave the field its focus is still to be handled. The flag makes
    // OnLeftButtonDown swallow it; otherwise that click would collapse the selection made below.
    mFocusClickPending = true;
  }
  mBuffer.SetValue(mValue ? mValue->Value() : TString());
  // Draw paints the buffer from now on; text left in the child would show together with it.
  mDisplay->SetText(TString());
  if (mEditingCallback) {
    // Runs before the selection is made, so text the callback puts in with SetText ends up
    // selected too.
    mEditingCallback(*this);
  }
  // Caret blink and auto-scroll while drag-selecting.
  StartFrameTimer(1);
  ScrollToCaret();
  SelectAll();
  ShowCaret();
  Invalidate();
}

// Restarting the stopwatch gives the caret a full interval on screen before it blinks off.
void TTextField::ShowCaret() {
  mCaretShown = true;
  mBlinkStopwatch.Restart();
}

void TTextField::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEditing || !IsVisibleInTree()) {
    return;
  }
  // The caret changes state after more than 400 ms, so a whole blink takes a little over 800 ms.
  if (mBlinkStopwatch.ElapsedMilliseconds() > 400.0f) {
    mBlinkStopwatch.Restart();
    mCaretShown = !mCaretShown;
    Invalidate();
  }
  // Limits drag scrolling to one character per 25 ms or more, at most about 40 a second, whatever
  // the timer's rate.
  if (mAutoScrollStopwatch.ElapsedMilliseconds() <= 25.0f) {
    return;
  }
  mAutoScrollStopwatch.Restart();
  if (!mDragSelecting) {
    return;
  }
  const int x = MouseWindowPosition().mX;
  const int left = AbsolutePosition().mX + mLeftIndent;
  const int right = AbsolutePosition().mX + Size().mX - mRightIndent - mLeftIndent;
  if (x < left) {
    if (mScrollOffset <= 0) {
      return;
    }
    --mScrollOffset;
  } else if (x > right) {
    const TString shown = Shown(mBuffer.Value());
    // Scrolls on only while characters are cut off at the right; once the rest of the text fits,
    // the offset stays.
    if (VisibleText().Length() < shown.Length() - mScrollOffset &&
        MeasureText(shown.SubString(mScrollOffset)) >= TextAreaWidth()) {
      ++mScrollOffset;
    }
  }
  // Only the caret moves to the pointer; the anchor stays, so the selection grows with the
  // scrolling.
  mCaret = CharIndexAt(x);
  Invalidate();
}

void TTextField::FinishEditing() {
  if (!mEditing) {
    return;
  }
  // Cleared before the commit: setting the value calls FollowValue, which must then refresh the
  // display and not touch the buffer. A nested call also returns at once.
  mEditing = false;
  mDragSelecting = false;
  // Undo steps belong to one edit and do not carry over to the next.
  mUndoHistory.clear();
  mUndoIndex = 0;
  CommitBuffer();
  UpdateDisplayText();
  StopTimer();
  Invalidate();
}

void TTextField::CommitBuffer() {
  if (TValue<TString>* value = mValue.Get()) {
    value->SetValue(mBuffer.Value());
  }
  UpdateDisplayText();
  // Called once the value holds the new text. This is the same callback StartEditing runs;
  // mEditing is true there and already false when FinishEditing leads here.
  if (mEditingCallback) {
    mEditingCallback(*this);
  }
}

TString TTextField::Text() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEditing()) {
    return mBuffer.Value();
  }
  return mValue ? mValue->Value() : TString();
}

// During an edit the text goes to the buffer, with the caret at its end, and reaches the value at
// the commit. Otherwise it goes straight to the value, and FollowValue updates the display.
// Without a value it is ignored.
void TTextField::SetText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mEditing) {
    mBuffer.SetValue(text);
    mCaret = text.Length();
    mAnchor = mCaret;
    Invalidate();
  } else if (TValue<TString>* value = mValue.Get()) {
    value->SetValue(text);
  }
}

// Replaces the selection. With "hello world", selection 6 to 11 and text "you", the buffer becomes
// "hello you" with caret and anchor at 9. Right to left the caret stays at 6 and the anchor goes
// to 9. Empty text does nothing, so it does not delete the selection either.
void TTextField::InsertText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEditing || text.IsEmpty()) {
    return;
  }
  // Must come before the buffer changes, since it stores the state that Undo returns to.
  RecordUndoState();
  TString edited = mBuffer.Value();
  const int start = SelectionStart();
  edited.Erase(start, SelectionEnd());
  edited.Insert(start, text);
  mCaret = start;
  mAnchor = start;
  mBuffer.SetValue(edited);
  if (IsRightToLeft()) {
    mAnchor = start + text.Length();
  } else {
    mCaret = start + text.Length();
    mAnchor = mCaret;
  }
  // The positions were set after the buffer's notifier ran, so they need clamping of their own
  // before the scrolling uses them.
  ClampPositions();
  ScrollToCaret();
  StoreAfterState();
  if (mLiveUpdate && mValue) {
    // The buffer already holds this text, so FollowValue finds both equal and leaves the edit
    // alone.
    mValue->SetValue(mBuffer.Value());
  }
  Invalidate();
}

// The caret goes to the end of the range, or to its start right to left. On "abc", a range of 0 to
// 999 gives anchor 0 and caret 3.
void TTextField::SetSelection(int start, int end) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEditing) {
    return;
  }
  const int length = mBuffer.Value().Length();
  if (IsRightToLeft()) {
    mCaret = std::max(start, 0);
    mAnchor = std::min(end, length);
  } else {
    mAnchor = std::max(start, 0);
    mCaret = std::min(end, length);
  }
  Invalidate();
}

void TTextField::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEditing) {
    return;
  }
  const int length = mBuffer.Value().Length();
  mAnchor = IsRightToLeft() ? length : 0;
  mCaret = IsRightToLeft() ? 0 : length;
  if (mKeepStartWhenShortened) {
    // Starting from the caret, ScrollToCaret pulls the offset back as far as the tail still fits,
    // so left to right the end of a long text is what shows.
    mScrollOffset = mCaret;
  }
  ScrollToCaret();
  Invalidate();
}

void TTextField::CollapseSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mEditing) {
    mAnchor = mCaret;
  }
}

bool TTextField::IsRightToLeft() const {
  // With -1 the answer follows the keyboard layout and can change during an edit.
  return mTextDirection == 1 || (mTextDirection == -1 && IsRightToLeftKeyboardLayout());
}

// ---- undo

void TTextField::RecordUndoState() {
  const bool changed = !(mBuffer.Value() == mBeforeState.mText);
  // Caret, anchor and scroll offset are refreshed even when the text is the same and no entry is
  // added.
  mBeforeState = {mBuffer.Value(), mCaret, mScrollOffset, mAnchor};
  if (changed) {
    if (mUndoIndex < static_cast<int>(mUndoHistory.size())) {
      // Entries from the index on are steps that were undone; a new entry replaces them.
      mUndoHistory.erase(mUndoHistory.begin() + mUndoIndex, mUndoHistory.end());
    }
    mUndoHistory.push_back(mBeforeState);
    mUndoIndex = static_cast<int>(mUndoHistory.size());
  }
}

// The newest state is not in the history, which holds states from before edits. Redo needs this
// copy for its last step.
void TTextField::StoreAfterState() { mAfterState = {mBuffer.Value(), mCaret, mScrollOffset, mAnchor}; }

void TTextField::RestoreEntry(const TUndoEntry& entry) {
  mBuffer.SetValue(entry.mText);
  mCaret = entry.mCaret;
  mScrollOffset = entry.mScrollOffset;
  mAnchor = entry.mAnchor;
  ClampPositions();
}

// With history A, B and current text C the index is 2. The first call restores B (index 1), the
// second A (index 0), and a further one loads the value's text and selects it all.
void TTextField::Undo() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mUndoHistory.empty()) {
    return;
  }
  if (mUndoIndex == 0) {
    mBuffer.SetValue(mValue ? mValue->Value() : TString());
    SelectAll();
  } else {
    --mUndoIndex;
    RestoreEntry(mUndoHistory[mUndoIndex]);
  }
  Invalidate();
}

void TTextField::Redo() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int size = static_cast<int>(mUndoHistory.size());
  if (mUndoIndex + 1 < size) {
    ++mUndoIndex;
    // Continuing the example at Undo: from A at index 0 the first call restores B, and the second,
    // at index 1 of 2 entries, takes the branch below and restores C from mAfterState. At index 2
    // neither branch applies.
    RestoreEntry(mUndoHistory[mUndoIndex]);
  } else if (mUndoIndex + 1 == size) {
    ++mUndoIndex;
    RestoreEntry(mAfterState);
  }
  Invalidate();
}

// ---- positions and measuring

void TTextField::ClampPositions() {
  // Keeps the three positions within 0 to length, where length means behind the last character.
  // Runs as the buffer's notifier, so a shortened text cannot leave a position past its end.
  const int length = mBuffer.Value().Length();
  mCaret = std::clamp(mCaret, 0, length);
  mAnchor = std::clamp(mAnchor, 0, length);
  mScrollOffset = std::clamp(mScrollOffset, 0, length);
}

// The mask has one circle per character of the text, so an index into the buffer is also valid in
// the shown string.
TString TTextField::Shown(const TString& text) const {
  if (!mPassword) {
    return text;
  }
  TString mask;
  for (int i = 0; i < text.Length(); ++i) {
    mask.AppendChar(kTextFieldPasswordCircle);
  }
  return mask;
}

// Without a graphics port or font the width is 0, which callers treat as text that takes no room.
int TTextField::MeasureText(const TString& text) const {
  TGraphPort* port = TGraphPort::Instance();
  if (!port || text.IsEmpty()) {
    return 0;
  }
  TPtr<TFont> font = port->Font(kTextFieldFontRole);
  return font ? font->TextWidth(text) : 0;
}

// With no indents and no prefix, a field 80 wide leaves 73. A narrow field can give zero or less,
// and VisibleText is then empty.
int TTextField::TextAreaWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Size().mX - mRightIndent - mLeftIndent - MeasureText(mPrefix) - 7;
}

TString TTextField::VisibleText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString rest = Shown(mBuffer.Value()).SubString(std::min(mScrollOffset, mBuffer.Value().Length()));
  const int area = TextAreaWidth();
  int count = rest.Length();
  // Drops characters from the end until the rest is strictly narrower than the area; text exactly
  // as wide as the area loses one more.
  while (count > 0 && MeasureText(rest.SubString(0, count)) >= area) {
    --count;
  }
  return rest.SubString(0, count);
}

void TTextField::ScrollToCaret() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString shown = Shown(mBuffer.Value());
  const int area = TextAreaWidth();
  // Moves the offset back while the whole tail still fits, so that no room is left unused at the
  // right after a deletion.
  while (mScrollOffset > 0 && MeasureText(shown.SubString(mScrollOffset - 1)) < area) {
    --mScrollOffset;
  }
  // The caret lies beyond the right edge: find the smallest offset from which the text up to the
  // caret fits. With characters 10 wide, an area of 73 and the caret at 20, the offset walks down
  // from 20; 13 gives 70 and fits, 12 gives 80, so it steps back to 13.
  if (mScrollOffset < mCaret && MeasureText(shown.SubString(mScrollOffset, mCaret)) >= area) {
    mScrollOffset = mCaret;
    while (mScrollOffset > 0) {
      --mScrollOffset;
      if (MeasureText(shown.SubString(mScrollOffset, mCaret)) >= area) {
        ++mScrollOffset;
        break;
      }
    }
  }
  // A caret left of the visible part becomes its first character.
  if (mCaret <= mScrollOffset) {
    mScrollOffset = mCaret;
  }
}

// Takes characters off the end of the visible text until the pointer lies right of the middle of
// the one removed. With characters 10 wide, text starting at 4 and the pointer at 30, the third
// character has its middle at 29, so the answer is 3, behind it. A pointer left of the text gives
// mScrollOffset, one far right the end of the visible part.
int TTextField::CharIndexAt(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TString visible = VisibleText();
  int i = mScrollOffset + visible.Length();
  const int base = kTextFieldAlignedTextX + mLeftIndent + 2 + MeasureText(mPrefix);
  const int relative = x - AbsolutePosition().mX;
  while (i > mScrollOffset) {
    const TString removed = visible.SubString(visible.Length() - 1);
    visible = visible.SubString(0, visible.Length() - 1);
    if (base + MeasureText(visible) + MeasureText(removed) / 2 < relative) {
      break;
    }
    --i;
  }
  return i;
}

// Goes by the character before the index and extends both ways over characters of the same kind.
// In "foo bar", index 3 gives 0 to 3 and index 4 gives the space, 3 to 4. Index 0 gives an empty
// range.
void TTextField::WordRangeAt(int index, int& start, int& end) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString& text = mBuffer.Value();
  index = std::min(index, text.Length());
  if (index <= 0) {
    start = end = 0;
    return;
  }
  const bool separator = TextFieldIsSeparator(text[index - 1]);
  start = index - 1;
  while (start > 0 && TextFieldIsSeparator(text[start - 1]) == separator) {
    --start;
  }
  end = index;
  while (end < text.Length() && TextFieldIsSeparator(text[end]) == separator) {
    ++end;
  }
}

TPointT<int> TTextField::CaretPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString visible = VisibleText();
  // A caret scrolled out of view is placed at the nearer edge of the visible text.
  const int upToCaret = std::clamp(mCaret - mScrollOffset, 0, visible.Length());
  return {AbsolutePosition().mX + mLeftIndent + kTextFieldAlignedTextX + 2 + MeasureText(mPrefix) +
              MeasureText(visible.SubString(0, upToCaret)),
          AbsolutePosition().mY + 1};
}

// ---- mouse

bool TTextField::WantsMouseCapture(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !mReadOnly;
}

// Capture can end without a button-up reaching the field; a drag left on would keep OnTimerTick
// scrolling and moving the caret.
void TTextField::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragSelecting = false;
  mFocusClickPending = false;
}

bool TTextField::OnLeftButtonDown(int x, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEditing) {
    return false;
  }
  if (!mFocusClickPending && !mDragSelecting) {
    mDragSelecting = true;
    mCaret = CharIndexAt(x);
    // With this modifier bit set the anchor stays, so the click extends the selection.
    if (!(modifiers & 4)) {
      mAnchor = mCaret;
    }
    Invalidate();
  }
  mFocusClickPending = false;
  return true;
}

bool TTextField::OnMouseDrag(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEditing) {
    return false;
  }
  if (mDragSelecting) {
    mCaret = CharIndexAt(x);
    Invalidate();
  }
  return true;
}

bool TTextField::OnLeftButtonUp(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEditing) {
    return false;
  }
  if (!(modifiers & 0x10)) {
    mDragSelecting = false;
    mFocusClickPending = false;
  }
  return true;
}

bool TTextField::OnLeftDoubleClick(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEditing) {
    return false;
  }
  int start = 0;
  int end = 0;
  WordRangeAt(CharIndexAt(x), start, end);
  mAnchor = IsRightToLeft() ? end : start;
  mCaret = IsRightToLeft() ? start : end;
  // A drag still running would let the next mouse move shift the caret and lose the word
  // selection.
  mDragSelecting = false;
  mFocusClickPending = false;
  Invalidate();
  return true;
}

// ---- drawing and display

void TTextField::UpdateDisplayText() {
  mDisplay->SetSize(Size().mX, Size().mY);
  if (mEditing) {
    mDisplay->SetText(TString());
    return;
  }
  TString text = Shown(mValue ? mValue->Value() : TString());
  // Before the field has a size there is no width to shorten to, so the text is kept whole.
  if (Size().mX > 0 && Size().mY > 0) {
    text = mKeepStartWhenShortened ? AbbreviatePathToWidth(text, Size().mX - 2, kTextFieldFontRole)
                                   : AbbreviateTextToWidth(text, Size().mX - 2, kTextFieldFontRole);
  }
  mDisplay->SetText(text);
}

const TString& TTextField::DisplayText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mDisplay->Text();
}

void TTextField::SetKeepStartWhenShortened(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mKeepStartWhenShortened = on;
  UpdateDisplayText();
}

void TTextField::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  TSkinColors* colours = TSkinColors::Instance();
  TGraphPort* graphPort = TGraphPort::Instance();
  if (!skin || !colours || !graphPort) {
    return;
  }
  TPtr<TFont> font = graphPort->Font(kTextFieldFontRole);
  const TRectT<int> rect = AbsoluteRect();
  const TColor textColour = colours->mBody_Font.Value();
  // Outside an edit the child views show the text; what is left to paint here is the placeholder
  // of an empty field.
  if (!mEditing) {
    const bool empty = !mValue || mValue->Value().IsEmpty();
    TPtr<TFont> placeholderFont = graphPort->Font(kTextFieldPlaceholderFontRole);
    if (empty && !mPlaceholder.IsEmpty() && placeholderFont) {
      TColor halfway = textColour;
      halfway.Blend(colours->mMain_Back.Value(), 0.5f);
      skin->DrawText(port, rect, AbbreviateTextToWidth(mPlaceholder, rect.mWidth - 2, *placeholderFont), 0,
                     halfway, *placeholderFont);
    }
    return;
  }
  if (!font) {
    return;
  }
  const int inset = (mBackground->Style() == 2 || mBackground->Style() >= 6) ? 2 : 0;
  // CaretPosition and CharIndexAt use the same left offset; change the three together, or caret
  // and clicks drift from the text.
  const int textX = rect.mX + mLeftIndent + kTextFieldAlignedTextX + 2;
  const int lineHeight = rect.mHeight - 2 * inset;
  const TRectT<int> line(textX, rect.mY + inset, rect.mWidth - (mLeftIndent + 4) - 2, lineHeight);
  const TRectT<int> previousClip = port.ClipRect();
  // The old clip has to be put back on each way out below, with or without a caret.
  port.IntersectClipRect(line);
  int x = textX;
  // Each part starts where the measured width of the one before it ended, which keeps the pieces
  // of the line joined.
  auto drawPart = [&](const TString& part, const TColor& colour) {
    if (part.IsEmpty()) {
      return;
    }
    const int width = MeasureText(part);
    skin->DrawText(port, TRectT<int>(x, line.mY, width + 2, line.mHeight), part, 0, colour, *font);
    x += width;
  };
  drawPart(mPrefix, textColour);
  const TString visible = VisibleText();
  // Turns buffer indexes into indexes of the visible text. With offset 5, seven visible characters
  // and a selection of 3 to 8, this gives 0 to 3; a selection scrolled out of view becomes empty.
  const int selectionStart = std::clamp(SelectionStart() - mScrollOffset, 0, visible.Length());
  const int selectionEnd = std::clamp(SelectionEnd() - mScrollOffset, 0, visible.Length());
  drawPart(visible.SubString(0, selectionStart), textColour);
  if (selectionEnd > selectionStart) {
    const TString selected = visible.SubString(selectionStart, selectionEnd);
    port.FillRect(TRectT<int>(x, line.mY, MeasureText(selected), line.mHeight),
                  colours->mSelection_Back.Value(), 1.0f);
    drawPart(selected, colours->mSelection_Font.Value());
  }
  drawPart(visible.SubString(selectionEnd), textColour);
  if (!mCaretShown) {
    port.SetClipRect(previousClip);
    return;
  }
  const TPointT<int> caret = CaretPosition();
  skin->DrawCaret(port, {caret.mX, line.mY + 1}, line.mHeight - 2);
  port.SetClipRect(previousClip);
}

// ---- observation

void TTextField::FollowValue() {
  if (!mEditing) {
    UpdateDisplayText();
    // Outside an edit the display follows the value. During one, a change from elsewhere replaces
    // the buffer, while the field's own live update is recognised by the equal text.
    Invalidate();
  } else if (mValue && !(mValue->Value() == mBuffer.Value())) {
    mBuffer.SetValue(mValue->Value());
    Invalidate();
  }
}

// ---- view slots

void TTextField::OnRemovedFromParent() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Leaving the tree ends the edit by the normal path, so typed text is committed and not lost.
  EndEditing();
}

void TTextField::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->SetSize(Size().mX, Size().mY);
  // During an edit the child is blank; FinishEditing gives it the new size through
  // UpdateDisplayText.
  if (!mEditing) {
    UpdateDisplayText();
  }
}

void TTextField::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnVisibilityChanged();
  if (!IsVisibleInTree()) {
    EndEditing();
  }
}

TString TTextField::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mEditing || mPassword || !mValue) {
    return TString();
  }
  // The full value is offered when the display had to shorten it. A password field returned above,
  // so its text does not appear in a tooltip.
  return mDisplay->Text() == mValue->Value() ? TString() : mValue->Value();
}

// The place where focus starts and ends an edit. A change from the field to itself matches neither
// case, so it does not restart the edit.
void TTextField::OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnFocusChanged(previous, next, inFocusChain);
  if (next == this && previous != this) {
    StartEditing();
  } else if (previous == this && next != this) {
    FinishEditing();
  }
}

bool TTextField::ContainsFocusPoint(int x, int y, int) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !mReadOnly && ContainsPoint(x, y);
}

void TTextField::SetPassword(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPassword = on;
  // Refreshes the child at once, so the plain text gives way to the mask, or the reverse, without
  // waiting for a change of the value.
  UpdateDisplayText();
  Invalidate();
}

void TTextField::SetPrefix(const TString& prefix) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPrefix = prefix;
  Invalidate();
}

void TTextField::SetPlaceholderText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!(text == mPlaceholder)) {
    mPlaceholder = text;
    Invalidate();
  }
}

// Both indents narrow TextAreaWidth and so the visible text; the left one also shifts the text,
// the caret and the hit testing.
void TTextField::SetIndents(int left, int right) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLeftIndent = left;
  mRightIndent = right;
  Invalidate();
}
