// The text field's keys: the editing keys, the clipboard's and those that end the editing.

#include "gui/widgets/text/TextField.h"

#include "app/keyboard/NamedKeyCodes.h"
#include "base/threads/ThreadManager.h"

#include "app/clipboard/Clipboards.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/CharacterClasses.h"
#include "base/text/NumberFormatting.h"

#include <algorithm>

namespace {

}  // namespace

// ---- keys

bool TTextField::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mReadOnly || !mEditing) {
    return false;
  }
  // Modifier keys count as handled, but they neither reach the hook nor stop a drag selection.
  if (key.IsModifierKey()) {
    return true;
  }
  mDragSelecting = false;
  if (mKeyHook) {
    // The hook may destroy this field, so the weak pointer is tested before a member is touched
    // again. A destroyed field reports the key as handled.
    const TWeakPtr<TView> alive = this;
    const bool handled = mKeyHook(key, released, repeat);
    if (!alive) {
      return true;
    }
    if (handled) {
      ShowCaret();
      return true;
    }
  }
  // Releases come this far so that the hook can see them; the editing below runs on presses and
  // repeats.
  if (released) {
    return true;
  }
  const int code = key.KeyCode();
  // Other modifier bits are dropped because the commands below compare the whole set: Control +
  // Shift + Z must not pass the test for plain Control + Z.
  const int modifiers = key.Modifiers() & (TKeyboardKey::kShiftModifier | TKeyboardKey::kControlModifier |
                                           TKeyboardKey::kAltModifier | TKeyboardKey::kWinKeyModifier);
  const char16_t character = ToLowerCase(key.GetCharacter());
  // Undo and redo skip the recording in the last branch, so a step through the history does not
  // add to it. They still reach the live update and the repaint below.
  if (character == u'z' && modifiers == TKeyboardKey::kControlModifier) {
    Undo();
  } else if ((character == u'y' && modifiers == TKeyboardKey::kControlModifier) ||
             (character == u'z' &&
              modifiers == (TKeyboardKey::kControlModifier | TKeyboardKey::kShiftModifier))) {
    Redo();
  } else if ((code == key_code::kReturn || code == key_code::kNumpadEnter) && modifiers == 0 && !repeat) {
    // Ending the edit returns at once, so the live update below does not run for an edit that is
    // over.
    EndEditing();
    return true;
  } else if (code == key_code::kEscape && modifiers == 0 && !repeat) {
    CancelEditing();
    return true;
  } else {
    // While keep is true the anchor stays where it is. Shift with a key code from kTab to kEnd
    // starts it as true, which lets the caret extend the selection. EditForKey can turn it on but
    // does not turn it off.
    bool keep =
        code >= key_code::kTab && code <= key_code::kEnd && (modifiers & TKeyboardKey::kShiftModifier);
    RecordUndoState();
    // The key edits a copy of the text but moves the caret and the anchor in place, possibly one
    // step outside the text. ClampPositions gets no text passed in, so the buffer is set first,
    // and the clamp comes before the anchor is taken from the caret.
    TString text = mBuffer.Value();
    EditForKey(key, repeat, text, keep);
    mBuffer.SetValue(text);
    ClampPositions();
    if (!keep) {
      mAnchor = mCaret;
    }
    ScrollToCaret();
    ShowCaret();
    StoreAfterState();
  }
  if (mLiveUpdate && mValue) {
    mValue->SetValue(mBuffer.Value());
  }
  Invalidate();
  return true;
}

void TTextField::EditForKey(const TKeyboardKey& key, int repeat, TString& text, bool& keep) {
  const int code = key.KeyCode();
  const int modifiers = key.Modifiers();
  const bool control = (modifiers & TKeyboardKey::kControlModifier) != 0;
  const bool shift = (modifiers & TKeyboardKey::kShiftModifier) != 0;
  const bool alt = (modifiers & TKeyboardKey::kAltModifier) != 0;
  const bool rightToLeft = IsRightToLeft();
  const int start = SelectionStart();
  const int end = SelectionEnd();
  const bool selection = start != end;
  const bool skipRepeat = mIgnoreRepeatedEditingKeys && repeat;
  // Uses the range read on entry, so it must run before anything else changes the text. Without a
  // selection it erases an empty range and leaves the caret where it was, which is why typing can
  // call it untested.
  auto deleteSelection = [&] {
    text.Erase(start, end);
    mCaret = start;
    mAnchor = start;
  };
  if (code == key_code::kLeft) {
    if (control) {
      mCaret = std::max(text.WordBoundary(mCaret, true), 0);
    } else if (shift || !selection) {
      // At index 0 this gives -1, as Right at the end gives Length() + 1; OnKeyDown calls
      // ClampPositions for both.
      mCaret -= 1;
    } else {
      // A plain arrow collapses the selection without a further step: with 3 to 7 selected, Left
      // puts the caret at 3 and Right at 7.
      mCaret = start;
      mAnchor = start;
    }
  } else if (code == key_code::kRight) {
    if (control) {
      mCaret = std::min(text.WordBoundary(mCaret, false), text.Length());
    } else if (shift || !selection) {
      mCaret += 1;
    } else {
      mCaret = end;
      mAnchor = end;
    }
  } else if (code == key_code::kHome) {
    mCaret = 0;
  } else if (code == key_code::kEnd) {
    mCaret = text.Length();
  } else if (code == key_code::kDelete) {
    if (skipRepeat) {
      keep = true;
    } else if (selection) {
      deleteSelection();
    } else if (mCaret < text.Length()) {
      const int to = control ? std::min(text.WordBoundary(mCaret, false), text.Length()) : mCaret + 1;
      // At least one character goes, even if WordBoundary returns the caret itself: caret 4 and
      // boundary 4 erase 4 to 5.
      text.Erase(mCaret, std::max(to, mCaret + 1));
    }
  } else if (code == key_code::kBack) {
    if (skipRepeat) {
      keep = true;
    } else if (selection) {
      deleteSelection();
    } else if (mCaret > 0) {
      const int from = control ? std::max(text.WordBoundary(mCaret, true), 0) : mCaret - 1;
      // The same minimum backwards: caret 4 with boundary 1 erases 1 to 4, while boundary 4 still
      // erases 3 to 4. The caret lands at the start of the erased range.
      text.Erase(std::min(from, mCaret - 1), mCaret);
      mCaret = std::min(from, mCaret - 1);
    }
  } else if (control && !alt && key.GetCharacter() != 0) {
    // Control together with Alt does not get here. Windows reports AltGr that way, and the typing
    // branch below accepts it.
    const char16_t character = ToLowerCase(key.GetCharacter());
    if (character == u'a') {
      SelectAll();
      // Without this OnKeyDown would set the anchor to the caret and undo the select-all.
      keep = true;
    } else if (character == u'c') {
      if (selection) {
        CopyToClipboard(text.SubString(start, end));
      }
      keep = true;
    } else if (character == u'k') {
      CopyToClipboard(text);
      text.Clear();
      mCaret = 0;
    } else if (character == u'v') {
      if (!skipRepeat) {
        Paste(text);
      }
    } else if (character == u'x') {
      if (selection) {
        CopyToClipboard(text.SubString(start, end));
        deleteSelection();
      }
    }
  } else if (((code >= 0 && code <= 69) || code == key_code::kTab) && (!control || alt)) {
    // Refused keys return before the selection is deleted, so a letter typed into a numeric field
    // leaves the selected text alone.
    if ((mNumericOnly && !key.IsNumericKey()) || skipRepeat) {
      keep = true;
      return;
    }
    deleteSelection();
    if (code == key_code::kTab) {
      text.Insert(mCaret, u"  ");
      if (!rightToLeft) {
        mCaret += 2;
      }
    } else if (code == 0 && key.GetCharacter() != 0) {
      char16_t character = key.GetCharacter();
      if (mUpperCase) {
        character = ToUpperCase(character);
      }
      // The zero terminates the one-character string handed to Insert.
      const char16_t inserted[2] = {character, 0};
      text.Insert(mCaret, inserted);
      if (!rightToLeft) {
        mCaret += 1;
      }
    }
  } else {
    keep = true;
  }
}

TString TTextField::ClipboardTextAsLine(const TString& text) {
  TStringDeque parts;
  // Empty lines drop out after trimming, so they add no extra blank: "a", a tab, "b", an empty
  // line and "  c " become "a  b c".
  for (TString line : text.SplitLines()) {
    line.ReplaceAll(TString(u"\t"), TString(u"  "));
    line.Trim();
    if (!line.IsEmpty()) {
      parts.push_back(line);
    }
  }
  return TString::Join(parts, TString(u" "));
}

void TTextField::Paste(TString& text) {
  TClipboardGlobals* clipboards = TClipboardGlobals::Instance();
  TClipboard* clipboard = clipboards ? clipboards->TextClipboard() : nullptr;
  const TString line = clipboard ? ClipboardTextAsLine(clipboard->GetText()) : TString();
  // A numeric field replaces its whole text, not just the selection. A line without a point is
  // read as an integer, one with a point as a double, and a line that cannot be read becomes 0.
  if (mNumericOnly) {
    if (line.FindChar(u'.') < 0) {
      int32_t number = 0;
      if (!StringToInt(number, line, TString(u"%d"))) {
        number = 0;
      }
      text = IntToString(number, TString(u"%d"));
    } else {
      double number = 0.0;
      if (!StringToDouble(number, line, TString(u"%lg"))) {
        number = 0.0;
      }
      text = DoubleToString(number, TString(u"%.17lg"));
    }
    mScrollOffset = 0;
    mCaret = text.Length();
    mAnchor = mCaret;
    return;
  }
  const int start = SelectionStart();
  text.Erase(start, SelectionEnd());
  text.Insert(start, line);
  // The scroll offset starts over and OnKeyDown calls ScrollToCaret afterwards. With 2 to 5
  // selected and four characters pasted, the caret ends at 2 + 4 = 6.
  mScrollOffset = 0;
  mCaret = start + line.Length();
  mAnchor = mCaret;
}

void TTextField::CopyToClipboard(const TString& text) const {
  // Password text is not copied, yet cut and Control + K still remove it from the field.
  if (mPassword) {
    return;
  }
  TClipboardGlobals* clipboards = TClipboardGlobals::Instance();
  if (TClipboard* clipboard = clipboards ? clipboards->TextClipboard() : nullptr) {
    clipboard->SetText(text);
  }
}
