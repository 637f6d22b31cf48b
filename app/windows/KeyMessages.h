#pragma once

// The window-message route of the keyboard: the keys of a window whose focused view edits
// text. The window system's translation fills one TKeyMessage per key press, key release or
// typed character and hands it over; the rules here decide which keyboard events follow:
//
//   - a key press makes no key event when a printable character follows it (the character
//     makes the events instead), except Control+Space;
//   - a character makes a key-down and a key-up event of a key with code 0 and the character;
//     control characters make none, nor does white space while Control is held;
//   - the generic Shift, Control and Alt keys are the left-hand codes whichever side it was;
//     the digit and letter keys follow their physical key (their scan code), the others their
//     virtual key; a key without a code makes no event.
//
// Events are made only for the reader's focus window (WinKeyboardHandler.h) while it takes
// window messages and no input-method composition runs. GUI thread only.

#include <cstdint>

class TKeyboardEvent;

struct TKeyMessage {
  enum TKind : int32_t {
    kKeyDown = 0,
    kKeyUp = 1,
    kCharacter = 2,
  };

  TKind mKind = kKeyDown;
  // Key messages: the virtual key (KeyCodes.h; 0 when the window system knows none, and the
  // key goes by its scan code) and the key's scan code (-1 when unknown).
  int32_t mVirtualKey = 0;
  int32_t mScanCode = -1;
  // Shift 1, Control 2, Alt 4 held with the message (never the Windows key).
  int32_t mModifiers = 0;
  // A held key's repeat (key presses and characters).
  bool mRepeat = false;
  // Characters: the character. Key presses: the character the press types, 0 for none.
  char16_t mCharacter = 0;
  // An input-method composition is running.
  bool mComposing = false;
};

// Makes and sends the events of one message; false when it made none.
bool DispatchKeyMessage(const TKeyMessage& message);

// Sends the event with the raw key context cleared (no scan code: the message route does not
// know which of several keys of one code was pressed), putting the previous one back after.
void SendWindowMessageKeyEvent(TKeyboardEvent* event);
