// The multi-line text field's input: keys (shortcuts, navigation, typing, editing keys), the
// mouse and the context menu, each turned into the field's text operations.

#include "gui/widgets/multiline/MultilineTextField.h"

#include "app/application/MenuEntry.h"
#include "app/clipboard/Clipboards.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "base/text/CharacterClasses.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/multiline/FindAndReplacePanel.h"
#include "gui/widgets/multiline/TextEditScope.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/text/TextField.h"

#include <optional>

namespace {

// Turns key presses and mouse events into edits, cursor moves, scrolling and menus on the field's
// list of paragraphs. OnKeyDown is the entry for keys: it opens or closes the undo step, offers
// the key to the installed callback and then tries a chain of handlers (Windows key, shortcuts,
// navigation, typing, editing keys) until one answers true. The handlers share mCursor and
// mAnchor, and since the field's own edits report nothing back, each handler has to place the
// cursor itself. Callbacks and handlers may destroy the field, so a weak pointer is tested between
// the stages. Mouse handlers convert window points to clamped text positions and refuse points on
// the scroll bar or the find panel.
constexpr int kShift = TKeyboardKey::kShiftModifier;
constexpr int kControl = TKeyboardKey::kControlModifier;
constexpr int kAlt = TKeyboardKey::kAltModifier;
constexpr int kWinKey = TKeyboardKey::kWinKeyModifier;

// Answers 0 for a character that opens no pair, which HandleTypingKey reads as "type it normally".
// Quotes close with themselves.
char16_t ClosingOfPair(char16_t opening) {
  switch (opening) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    case u'\'': return u'\'';
    case u'"': return u'"';
    default: return 0;
  }
}

// Counts characters, not columns: a tab counts as one, so an indent rebuilt with Spaces gets one
// space for it.
int LeadingWhiteSpaceCount(const TString& text) {
  int count = 0;
  while (count < text.Length() && IsWhiteSpaceChar(text[count])) {
    ++count;
  }
  return count;
}

TString Spaces(int count) {
  TString spaces;
  for (int index = 0; index < count; ++index) {
    spaces.AppendChar(u' ');
  }
  return spaces;
}

}  // namespace

// ---- keys

bool TMultilineTextField::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEditing()) {
    return false;
  }
  // A callback or an edit may destroy the field (by closing its window): then nothing after
  // it may touch the field.
  const TWeakPtr<TMultilineTextField> alive(this);
  if (released == 0) {
    // Opened before the callback runs, so that edits the callback makes on a press join the same
    // undo step as the field's own.
    OpenKeyStep();
  } else {
    CloseKeyStep();
  }
  if (mKeyCallback) {
    if (mKeyCallback(mKeyCallbackUserData, key, released, repeat != 0)) {
      if (alive) {
        ResetCaretBlink();
        if (released == 0) {
          OnKeyProcessed(key, repeat != 0);
        }
      }
      return true;
    }
    if (!alive) {
      // Answers true although nothing handled the key: the field is gone, and the key was meant
      // for it.
      return true;
    }
  }
  // A release has done its work by now: it closed the step and went to the callback. The handlers
  // below act on presses alone.
  if (released != 0) {
    return true;
  }
  const bool isRepeat = repeat != 0;
  // The order matters. Shortcuts come first and answer false for Control keys they don't know,
  // which is how Control+Left reaches navigation; typing then refuses what still carries Control,
  // Tab excepted, so an unused Control+letter types nothing.
  bool handled = (key.Modifiers() & kWinKey) != 0 && HandleMetaKey(key, isRepeat);
  if (!handled && alive) {
    handled = HandleShortcutKey(key, isRepeat);
  }
  if (!handled && alive) {
    handled = HandleNavigationKey(key, isRepeat);
  }
  if (!handled && alive) {
    handled = HandleTypingKey(key);
  }
  if (!handled && alive) {
    handled = HandleEditingKey(key);
  }
  if (handled && alive) {
    ResetCaretBlink();
    // Edits and cursor moves don't scroll by themselves here; this one call brings the cursor's
    // row back into view after any handled key.
    ScrollToCursor(false);
    OnKeyProcessed(key, isRepeat);
  }
  return true;
}

// Does nothing while a step is already open. Auto-repeated presses of a held key therefore join
// the first press's step, and so does a second key pressed before the first is released; the first
// release that follows closes it.
void TMultilineTextField::OpenKeyStep() {
  TDocumentRoot* root = TTextEditScope::RootOf(List());
  if (!root || TTextEditScope::IsApplicationDocument(root) || root->IsManeuverOpen()) {
    return;
  }
  root->BeginManeuver(this);
  // Held weakly and compared on closing, because the document may go away or another owner may
  // open a step between press and release.
  mKeyStepRoot = root;
}

void TMultilineTextField::CloseKeyStep() {
  TDocumentRoot* root = mKeyStepRoot.Get();
  mKeyStepRoot = nullptr;
  // Only the step this field opened: another owner's maneuver stays open.
  if (root && root->IsManeuverOpen() && root->ManeuverOwnerToken() == this) {
    root->EndManeuver();
  }
}

// True means consumed, not necessarily acted on: a known letter with the wrong extra modifiers, or
// repeating where repeats are unwanted, is swallowed without effect. False passes the key on to
// navigation.
bool TMultilineTextField::HandleShortcutKey(const TKeyboardKey& key, bool repeat) {
  const int code = key.KeyCode();
  const int modifiers = key.Modifiers();
  const bool find = FindAndReplaceEnabled;
  if (code == key_code::F(3) && find && modifiers == 0) {
    FindNext();
    return true;
  }
  if (code == key_code::F(3) && find && modifiers == kShift) {
    FindPrevious();
    return true;
  }
  // F3 and Shift+F3 are the shortcuts without Control, which is why they are tested above this
  // line.
  if ((modifiers & kControl) == 0) {
    return false;
  }
  const TWeakPtr<TMultilineTextField> alive(this);
  if (HandleShortcutKeyFirst(key, repeat) || !alive) {
    return true;
  }
  if (code == key_code::kBack) {
    if (HasSelection()) {
      DeleteSelection();
    } else if (ParagraphCount() > 0 && mCursor.Character > 0) {
      const TTextPosition from{mCursor.Paragraph, ParagraphText(mCursor.Paragraph).WordBoundary(mCursor.Character, true)};
      const TTextPosition to = mCursor;
      // The cursor moves to the start of the range before the text goes, so it doesn't point past
      // the end of the shortened paragraph.
      SetCursorPosition(from);
      RemoveRange(from, to);
    } else if (mCursor.Paragraph > 0) {
      const int previous = mCursor.Paragraph - 1;
      // Must be read before the join. With "ab" and "cd" the seam is at character 2; afterwards
      // the end of that paragraph would be 4, behind the appended text.
      const TTextPosition join = EndOfParagraph(previous);
      JoinParagraphs(previous, mCursor.Paragraph);
      SetCursorPosition(join);
    }
    return true;
  }
  if (code == key_code::kDelete) {
    if (HasSelection()) {
      DeleteSelection();
    } else if (ParagraphCount() > 0 && mCursor.Character < ParagraphText(mCursor.Paragraph).Length()) {
      const TTextPosition to{mCursor.Paragraph, ParagraphText(mCursor.Paragraph).WordBoundary(mCursor.Character, false)};
      RemoveRange(mCursor, to);
      // The cursor stays where it was, since the text behind it closes up; setting it again clamps
      // it and brings the anchor along.
      SetCursorPosition(mCursor);
    } else if (ParagraphCount() > 0) {
      JoinParagraphs(mCursor.Paragraph, mCursor.Paragraph + 1);
    }
    return true;
  }
  if (code == key_code::F(3) && find && modifiers == kControl) {
    FindNextFromSelection();
    return true;
  }
  if (code == key_code::F(3) && find && modifiers == (kControl | kShift)) {
    FindPreviousFromSelection();
    return true;
  }
  const char16_t letter = ToLowerCase(key.GetCharacter());
  const bool exact = modifiers == kControl;
  const bool withShift = modifiers == (kControl | kShift);
  // Excludes auto-repeat, so holding the key toggles a comment or deletes a paragraph once. Paste,
  // find next and undo test `exact` instead and do repeat.
  const bool plain = exact && !repeat;
  switch (letter) {
    case u'/':
    case u'k':
      if (plain) {
        ToggleComment();
      }
      return true;
    case u'a':
      if (plain) {
        SelectAll();
      }
      return true;
    case u'c':
      if (plain) {
        if (HasSelection()) {
          CopySelection();
        } else if (HasText()) {
          CopyParagraph();
        }
      }
      return true;
    case u'd':
      if (plain) {
        if (HasSelection()) {
          DeleteSelection();
        } else if (HasText()) {
          DeleteCurrentParagraph();
        }
      }
      return true;
    case u'e':
      // Without find and replace the letter isn't the field's; the later handlers don't type it
      // either, because Control is held.
      if (!find) {
        return false;
      }
      if (plain) {
        SetFindTextFromSelection();
      }
      return true;
    case u'f':
    case u'h':
      if (!find) {
        return false;
      }
      if (plain) {
        // A panel that already has the focus isn't shown again; the key then just moves the
        // editing to the other box. The pointer is read after ShowFindPanel because the panel may
        // not exist before.
        if (!IsFindPanelFocused()) {
          ShowFindPanel();
        }
        if (TFindAndReplacePanel* panel = mFindPanel.Get()) {
          (letter == u'f' ? panel->FindBox() : panel->ReplaceBox())->BeginEditing();
        }
      }
      return true;
    case u'g':
      if (!find) {
        return false;
      }
      if (exact) {
        FindNext();
      } else if (withShift) {
        FindPrevious();
      }
      return true;
    case u'v':
      if (exact) {
        Paste();
      }
      return true;
    case u'x':
      if (plain) {
        if (HasSelection()) {
          CopySelection();
          DeleteSelection();
        } else if (HasText()) {
          CopyParagraph();
          DeleteCurrentParagraph();
        }
      }
      return true;
    case u'z':
    case u'y': {
      // Y redoes, and so does Control+Shift+Z; Z with Control alone undoes. Undone and redone
      // changes aren't the field's own, so they come back through the paragraph mirror to
      // OnTextChangedAt, which places the cursor.
      const bool redo = letter == u'y' || withShift;
      if (!exact && !redo) {
        return true;
      }
      if (letter == u'z' && !exact && !withShift) {
        return true;
      }
      // The step the press opened is empty: closed first, so that undo does not run inside it.
      CloseKeyStep();
      TDocumentRoot* root = TTextEditScope::RootOf(List());
      if (root && redo && root->CanRedo()) {
        root->Redo();
      } else if (root && !redo && root->CanUndo()) {
        root->Undo();
      }
      return true;
    }
    default:
      return false;
  }
}

// At the end of a paragraph the line break counts as a step of its own, leading to the start of
// the next paragraph. The result may lie outside the text; HandleNavigationKey checks it before
// use.
TTextPosition TMultilineTextField::NextWordPosition(TTextPosition position) const {
  const TString text = ParagraphText(position.Paragraph);
  if (position.Character < text.Length()) {
    return {position.Paragraph, text.WordBoundary(position.Character, false)};
  }
  return StartOfParagraph(position.Paragraph + 1);
}

TTextPosition TMultilineTextField::PreviousWordPosition(TTextPosition position) const {
  if (position.Character > 0) {
    return {position.Paragraph, ParagraphText(position.Paragraph).WordBoundary(position.Character, true)};
  }
  return EndOfParagraph(position.Paragraph - 1);
}

bool TMultilineTextField::HandleNavigationKey(const TKeyboardKey& key, bool repeat) {
  // The cases below index the cursor's paragraph, which an empty list doesn't have.
  if (ParagraphCount() == 0) {
    return false;
  }
  const TWeakPtr<TMultilineTextField> alive(this);
  if (HandleNavigationKeyFirst(key, repeat) || !alive) {
    return true;
  }
  const int code = key.KeyCode();
  const int modifiers = key.Modifiers();
  const bool control = (modifiers & kControl) != 0;
  // Like the word steps, these may run off the first or last paragraph; the validity test at the
  // end of the method catches that.
  const auto characterBack = [this](TTextPosition p) {
    return p.Character > 0 ? TTextPosition{p.Paragraph, p.Character - 1} : EndOfParagraph(p.Paragraph - 1);
  };
  const auto characterOn = [this](TTextPosition p) {
    return p.Character < ParagraphText(p.Paragraph).Length() ? TTextPosition{p.Paragraph, p.Character + 1}
                                                             : StartOfParagraph(p.Paragraph + 1);
  };
  // Each case only computes where the cursor should go. Moving it or extending the selection is
  // decided once, after the switch, from the Shift key.
  std::optional<TTextPosition> target;
  switch (code) {
    case key_code::kUp:
    case key_code::kDown: {
      const bool up = code == key_code::kUp;
      if (modifiers == kControl) {
        const int top = TopVisualLine();
        const int cursorLine = CursorVisualLine();
        SetTopVisualLine(up ? top - 1 : top + 1);
        // Control+Up and Control+Down scroll by one row, and the cursor moves only if it would
        // leave the view. With top 5 and 10 visible rows, rows 5 to 14 show; after scrolling up,
        // rows 4 to 13 do, so a cursor on 14 moves to 13. Left behind, it would make
        // ScrollToCursor in OnKeyDown take the scroll back.
        if (up ? cursorLine >= top + mVisibleLineCount - 1 : cursorLine <= top) {
          target = up ? MoveUp(mCursor) : MoveDown(mCursor);
        }
      } else if (modifiers == kAlt) {
        MoveSelectedParagraphs(up ? -1 : 1);
        return true;
      } else {
        target = up ? MoveUp(mCursor) : MoveDown(mCursor);
      }
      break;
    }
    case key_code::kLeft:
      if (modifiers == 0) {
        // A plain arrow with a selection collapses it to that side instead of moving: with the
        // cursor at 7 and the anchor at 3, Left goes to 3 and Right to 7.
        target = HasSelection() ? SelectionStart() : characterBack(mCursor);
      } else if (modifiers == kShift) {
        target = characterBack(mCursor);
      } else if (control) {
        target = PreviousWordPosition(mCursor);
      }
      break;
    case key_code::kRight:
      if (modifiers == 0) {
        target = HasSelection() ? SelectionEnd() : characterOn(mCursor);
      } else if (modifiers == kShift) {
        target = characterOn(mCursor);
      } else if (control) {
        target = NextWordPosition(mCursor);
      }
      break;
    case key_code::kPrior:
    case key_code::kNext: {
      TTextPosition position = mCursor;
      // A page is as many single-line moves as there are visible rows, so wrapped lines count as
      // rows of their own.
      for (int step = 0; step < mVisibleLineCount; ++step) {
        position = code == key_code::kPrior ? MoveUp(position) : MoveDown(position);
      }
      target = position;
      break;
    }
    case key_code::kHome:
      if (control) {
        SetCursorPosition({});
        SetTopVisualLine(0);
        target = mCursor;
      } else {
        const TParagraph& paragraph = (*mParagraphs)[mCursor.Paragraph];
        const int lineStart = paragraph.LineStart(WrapLineOfPosition(mCursor));
        const TString line = paragraph.LineText(WrapLineOfPosition(mCursor));
        const TTextPosition firstNonBlank{mCursor.Paragraph, lineStart + LeadingWhiteSpaceCount(line)};
        // Toggles between the first non-blank and the line's true start. In "  foo" with the
        // cursor at 5, Home goes to 2, then to 0, then to 2 again. This works on the visual line,
        // so on a wrapped paragraph lineStart is where that line begins.
        target = mCursor == firstNonBlank ? TTextPosition{mCursor.Paragraph, lineStart} : firstNonBlank;
      }
      break;
    case key_code::kEnd:
      if (control) {
        SetCursorPosition(EndOfParagraph(ParagraphCount() - 1));
        target = mCursor;
      } else {
        const TParagraph& paragraph = (*mParagraphs)[mCursor.Paragraph];
        const int line = WrapLineOfPosition(mCursor);
        // The position at the next line's start belongs to that next line, so End on a wrapped
        // line stops one character earlier: with line starts 0 and 10, it goes to 9. The
        // paragraph's last line has no such limit and ends at its length.
        target = line + 1 >= paragraph.LineCount()
                     ? TTextPosition{mCursor.Paragraph, paragraph.Length()}
                     : TTextPosition{mCursor.Paragraph, std::max(paragraph.LineStart(line + 1) - 1, 0)};
      }
      break;
    default:
      return false;
  }
  // A target outside the text is dropped, leaving cursor and anchor as they are; the key is still
  // consumed.
  if (target && IsValidPosition(*target)) {
    if ((modifiers & kShift) != 0) {
      SetSelection(*target, mAnchor);
    } else {
      SetCursorPosition(*target);
    }
  }
  return true;
}

bool TMultilineTextField::HandleTypingKey(const TKeyboardKey& key) {
  const int code = key.KeyCode();
  const int modifiers = key.Modifiers();
  if (code > key_code::kLastTypingKey || (modifiers & kControl) != 0) {
    if (code != key_code::kTab) {
      return false;
    }
    // A selection across paragraphs is indented, or outdented with Shift, rather than replaced by
    // spaces.
    if (mCursor.Paragraph != mAnchor.Paragraph) {
      IndentSelection((modifiers & kShift) != 0 ? -2 : 2);
      return true;
    }
    if (HasSelection()) {
      DeleteSelection();
    }
    EnsureParagraph();
    // Fills up to the next even column: one space at character 3, two at character 4.
    const int count = 2 - mCursor.Character % 2;
    TTextPosition cursor = mCursor;
    (*mParagraphs)[cursor.Paragraph].Insert(cursor.Character, Spaces(count));
    // Right to left the cursor stays in front of the inserted spaces.
    if (!IsRightToLeft()) {
      cursor.Character += count;
    }
    SetCursorPosition(cursor);
    return true;
  }
  const char16_t character = key.Character();
  // Line breaks and other control characters never enter a paragraph.
  if (code != 0 || character < u' ' || character == u'\x7f') {
    return false;
  }
  // Typing an opening character over a selection wraps the selection instead of replacing it, and
  // the original text stays selected. With "ab" selected from 3 to 5, "(" gives "(ab)" from 3 to
  // 7, and the selection shrinks to 4 to 6.
  const char16_t closing = ClosingOfPair(character);
  if (HasSelection() && closing != 0) {
    TString wrapped(&character, 1);
    wrapped += SelectedText();
    wrapped.AppendChar(closing);
    ReplaceSelection(wrapped, true);
    const TTextPosition start = SelectionStart();
    const TTextPosition end = SelectionEnd();
    SetSelection({end.Paragraph, end.Character - 1}, {start.Paragraph, start.Character + 1});
    return false;
  }
  InsertText(TString(&character, 1));
  return true;
}

bool TMultilineTextField::HandleEditingKey(const TKeyboardKey& key) {
  switch (key.KeyCode()) {
    case key_code::kReturn:
    case key_code::kNumpadEnter: {
      // The new paragraph takes over the indent, but no more than what lies before the cursor:
      // with two leading blanks and the cursor at 1, the indent is 1. It is measured before a
      // selection is deleted.
      const int indent = ParagraphCount() == 0
                             ? 0
                             : std::min(LeadingWhiteSpaceCount(ParagraphText(mCursor.Paragraph)), mCursor.Character);
      if (HasSelection()) {
        DeleteSelection();
      }
      EnsureParagraph();
      const TTextPosition cursor = mCursor;
      const TString text = ParagraphText(cursor.Paragraph);
      // At the start of a paragraph an empty one goes in above, and the text keeps its paragraph
      // and its own indent.
      if (cursor.Character == 0) {
        mParagraphs->InsertParagraph(TString(), cursor.Paragraph);
        SetCursorPosition({cursor.Paragraph + 1, 0});
      } else if (cursor.Character >= text.Length()) {
        mParagraphs->InsertParagraph(Spaces(indent), cursor.Paragraph + 1);
        SetCursorPosition({cursor.Paragraph + 1, indent});
      } else {
        // Splitting inserts the head as a new paragraph above and keeps the rest in the existing
        // one, whose index has grown by one. For "  foo bar" with the cursor at 5, the head is "
        // foo", the rest is two indent spaces plus " bar", and the cursor lands at 2.
        mParagraphs->InsertParagraph(text.SubString(0, cursor.Character), cursor.Paragraph);
        TString rest = Spaces(indent);
        rest += text.SubString(cursor.Character);
        (*mParagraphs)[cursor.Paragraph + 1].SetText(rest);
        SetCursorPosition({cursor.Paragraph + 1, indent});
      }
      return true;
    }
    case key_code::kEscape:
      ReleaseFocus();
      return true;
    case key_code::kDelete:
      // With an empty list there would be no paragraph to read or edit below.
      EnsureParagraph();
      if (HasSelection()) {
        DeleteSelection();
      } else if (mCursor.Character < ParagraphText(mCursor.Paragraph).Length()) {
        (*mParagraphs)[mCursor.Paragraph].RemoveCharAt(mCursor.Character);
        SetCursorPosition(mCursor);
      } else {
        JoinParagraphs(mCursor.Paragraph, mCursor.Paragraph + 1);
      }
      return true;
    case key_code::kBack:
      EnsureParagraph();
      if (HasSelection()) {
        DeleteSelection();
      } else if (mCursor.Character > 0) {
        const TTextPosition back{mCursor.Paragraph, mCursor.Character - 1};
        // Moved first, so that the cursor is valid when the character behind its old place
        // disappears.
        SetCursorPosition(back);
        (*mParagraphs)[back.Paragraph].RemoveCharAt(back.Character);
      } else if (mCursor.Paragraph > 0) {
        const int previous = mCursor.Paragraph - 1;
        // Taken before the join, while the end of the previous paragraph is still the seam.
        SetCursorPosition(EndOfParagraph(previous));
        JoinParagraphs(previous, previous + 1);
      }
      return true;
    default:
      return false;
  }
}

// ---- mouse

bool TMultilineTextField::HandleMouseEvent(int x, int y, int code, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsMousePressCode(code)) {
    // Stored before the base class dispatches the press, because SwallowsFocusClick gets no
    // coordinates and relies on this point.
    mPressPoint = {x, y};
  }
  return TFocusRootView::HandleMouseEvent(x, y, code, modifiers);
}

bool TMultilineTextField::IsOnChildControl(int x, int y) const {
  return (mScrollBar && mScrollBar->ContainsPoint(x, y)) || (mFindPanel && mFindPanel->ContainsPoint(x, y));
}

// Accepts points outside the text area too, as a drag may deliver: past the end of the text gives
// its end, and ClampPosition brings the rest into range.
TTextPosition TMultilineTextField::ClampedPositionAt(int x, int y) const {
  const TPointT<int> origin = TextOrigin();
  TTextPosition position = PositionFromPoint(x - origin.mX, y - origin.mY, true);
  ClampPosition(position);
  return position;
}

bool TMultilineTextField::WantsMouseCapture(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !IsOnChildControl(x, y);
}

void TMultilineTextField::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An editable field on an empty list gets its first paragraph once the mouse is released, so
  // that there is something to type into.
  if (!mReadOnly && IsEditing() && ParagraphCount() == 0) {
    mParagraphs->InsertParagraph(TString(), 0);
  }
}

bool TMultilineTextField::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOnChildControl(x, y)) {
    return false;
  }
  const TTextPosition target = ClampedPositionAt(x, y);
  if ((modifiers & kMouseShift) != 0) {
    // Shift+click keeps the anchor and so extends the selection; a plain click moves both ends.
    SetSelection(target, mAnchor);
  } else {
    SetCursorPosition(target);
  }
  OnTextMouseDown(x, y, modifiers);
  return true;
}

bool TMultilineTextField::OnMouseDrag(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While the field holds the mouse capture, a selection being dragged goes on even over the
  // scroll bar or the panel.
  if (IsOnChildControl(x, y) && !HasMouseCapture()) {
    return false;
  }
  SetSelection(ClampedPositionAt(x, y), mAnchor);
  return true;
}

bool TMultilineTextField::OnLeftButtonUp(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOnChildControl(x, y) && !HasMouseCapture()) {
    return false;
  }
  if (HasMouseCapture() && !HasSelection() && !IsDragGesture(x, y)) {
    SetSelection(ClampedPositionAt(x, y), mAnchor);
  }
  return true;
}

// Leaves cursor and selection alone, so that Cut and Copy in the menu opened on release still have
// the selection to act on.
bool TMultilineTextField::OnRightButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOnChildControl(x, y)) {
    return false;
  }
  OnTextMouseDown(x, y, modifiers);
  return true;
}

bool TMultilineTextField::OnRightButtonUp(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOnChildControl(x, y) && !HasMouseCapture()) {
    return false;
  }
  if (!IsDragGesture(x, y)) {
    ShowContextMenu(x, y);
  }
  return true;
}

bool TMultilineTextField::OnLeftDoubleClick(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOnChildControl(x, y)) {
    return false;
  }
  if (ParagraphCount() == 0) {
    return true;
  }
  const TTextPosition at = ClampedPositionAt(x, y);
  // A read-only field selects the whole paragraph, an editable one the word or run under the
  // pointer.
  if (mReadOnly) {
    SetSelection(EndOfParagraph(at.Paragraph), {at.Paragraph, 0});
    return true;
  }
  const auto [start, end] = WordRangeAt(at);
  if (IsRightToLeft()) {
    SetSelection(start, end);
  } else {
    SetSelection(end, start);
  }
  return true;
}

bool TMultilineTextField::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOnChildControl(x, y)) {
    return false;
  }
  const int top = TopVisualLine();
  if (VisualLineCount() > mVisibleLineCount && top > 0) {
    // Three rows a notch, or a page with Control. SetTopVisualLine clamps, so the top is read
    // again and subclasses hear of the scroll only if it moved.
    SetTopVisualLine(top - ((modifiers & kMouseControl) != 0 ? mVisibleLineCount : 3));
    if (TopVisualLine() != top) {
      OnWheelScrolled(x, y, modifiers);
    }
  }
  return true;
}

bool TMultilineTextField::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOnChildControl(x, y)) {
    return false;
  }
  const int top = TopVisualLine();
  // The last possible top is the line count less the visible rows: with 100 lines and 20 visible
  // it is 80, so a notch at 79 moves one row instead of three.
  if (VisualLineCount() > mVisibleLineCount && top < VisualLineCount() - mVisibleLineCount) {
    SetTopVisualLine(top + ((modifiers & kMouseControl) != 0 ? mVisibleLineCount : 3));
    if (TopVisualLine() != top) {
      OnWheelScrolled(x, y, modifiers);
    }
  }
  return true;
}

bool TMultilineTextField::ContainsFocusPoint(int x, int y, int) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !mReadOnly && ContainsPoint(x, y);
}

bool TMultilineTextField::SwallowsFocusClick() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Presses on the scroll bar or the panel aren't swallowed, so that these controls still get
  // them.
  if (mReadOnly || IsOnChildControl(mPressPoint.mX, mPressPoint.mY)) {
    return false;
  }
  const TWindow* window = mEditWindow.Get();
  return (window && window->HasNativeWindow()) || HasSelection();
}

// ---- context menu

TMultilineTextField::TMenuEntries TMultilineTextField::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The actions hold the field weakly: the entries can outlive it, and choosing one then does
  // nothing.
  const TWeakPtr<TMultilineTextField> weak(this);
  TMenuEntries entries;
  // The enabled states are computed once, when the list is built. The actions capture nothing,
  // which lets them be passed as plain function pointers.
  const auto add = [&](const char16_t* name, char16_t letter, bool enabled, bool beginsGroup,
                       void (*action)(TMultilineTextField&)) {
    TPtr<TMenuEntry> entry = new TMenuEntry([weak, action] {
      if (TMultilineTextField* field = weak.Get()) {
        action(*field);
      }
    });
    entry->mName = TString(name);
    entry->mIsEnabled = enabled;
    entry->mBeginsGroup = beginsGroup;
    entry->mKey = TKeyboardKey(KeyCodeForCharacter(letter), kControl);
    entries.push_back(entry);
  };
  if (mReadOnly) {
    add(u"Copy", u'c', HasSelection(), false, [](TMultilineTextField& field) { field.CopySelection(); });
    add(u"Select All", u'a', HasText(), false, [](TMultilineTextField& field) { field.SelectAll(); });
    // A read-only field ends here, so subclasses add their entries to editable fields only.
    return entries;
  }
  const TClipboard* clipboard = TClipboardGlobals::Instance() ? TClipboardGlobals::Instance()->TextClipboard() : nullptr;
  add(u"Select All", u'a', HasText(), false, [](TMultilineTextField& field) { field.SelectAll(); });
  add(u"Cut", u'x', HasSelection(), true, [](TMultilineTextField& field) { field.CutSelection(); });
  add(u"Copy", u'c', HasSelection(), false, [](TMultilineTextField& field) { field.CopySelection(); });
  add(u"Paste", u'v', clipboard && clipboard->HasContent(), false, [](TMultilineTextField& field) { field.Paste(); });
  // An empty prefix means that the text has no comments, so the entry is left out rather than
  // disabled.
  if (!CommentPrefix().IsEmpty()) {
    add(u"(Un)Comment", u'k', true, true, [](TMultilineTextField& field) { field.ToggleComment(); });
  }
  if (FindAndReplaceEnabled) {
    add(u"Find & Replace...", u'f', !IsFindPanelFocused(), true,
        [](TMultilineTextField& field) { field.ShowFindPanel(); });
  }
  AddContextMenuEntries(entries);
  return entries;
}

void TMultilineTextField::ShowContextMenu(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TMenuEntries entries = ContextMenuEntries();
  if (entries.empty()) {
    return;
  }
  // The menu window keeps itself alive while it is open.
  new TContextMenu(this, mContextMenuName, entries, {x, y}, !mReadOnly);
}
