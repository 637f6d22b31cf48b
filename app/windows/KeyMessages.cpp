/*
 * Turns window messages into keyboard events for the focus window. DispatchKeyMessage first checks
 * that the keyboard reader has left this window to the messages, then sends a typed character as a
 * pair of events, and a key press or release as one event with the code KeyMessageKeyCode finds.
 * They go out through SendWindowMessageKeyEvent, which gives the event away, so the caller must
 * not use it afterwards.
 */
#include "app/windows/KeyMessages.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/InputEvents.h"
#include "app/windows/WinKeyboardHandler.h"
#include "base/text/CharacterClasses.h"

#include <cwctype>

namespace {

bool KeyMessageIsControl(char16_t character) { return character < 0x20 || (character >= 0x7F && character < 0xA0); }

int32_t KeyMessageKeyCode(const TKeyMessage& message) {
  const int32_t virtualKey = message.mVirtualKey;
  switch (virtualKey) {
    case kVkShift: return 105;
    case kVkControl: return 106;
    case kVkMenu: return 107;
    default: break;
  }
  // A key the window system knows no virtual key for (a layout's own letters, dead keys) goes
  // by its physical key.
  if (virtualKey == 0) {
    return message.mScanCode >= 1 && message.mScanCode <= 255 ? KeyCodeForScanCode(message.mScanCode) : -1;
  }
  // On a German layout the key labelled Z thus gives the code of the physical key in that place;
  // only without a usable scan code does the virtual key decide.
  if (virtualKey >= 0x30 && virtualKey <= 0x5A) {
    if (message.mScanCode >= 1 && message.mScanCode <= 255) {
      return KeyCodeForScanCode(message.mScanCode);
    }
    return KeyCodeForVirtualKey(virtualKey);
  }
  return virtualKey >= 0 && virtualKey < 256 ? KeyCodeForVirtualKey(virtualKey) : -1;
}

}  // namespace

void SendWindowMessageKeyEvent(TKeyboardEvent* event) {
  const TRawKeyContextScope context({-1, -1, 0});
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->SendEvent(event);
  } else {
    // Nobody takes it: let it die.
    event->AddReference();
    event->Release();
  }
}

bool DispatchKeyMessage(const TKeyMessage& message) {
  TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance();
  const std::optional<TWinKeyboardHandler::TWindowEntry> focus = handler ? handler->FocusWindow() : std::nullopt;
  if (!focus || !handler->UsesWindowMessages(*focus) || message.mComposing) {
    return false;
  }
  TWindow* window = focus->mWindow.Get();
  if (message.mKind == TKeyMessage::kCharacter) {
    const char16_t character = message.mCharacter;
    const bool controlHeld = (message.mModifiers & TKeyboardKey::kControlModifier) != 0;
    // The press of Control+Space makes its own key event below, so its character is dropped here.
    if (KeyMessageIsControl(character) || (IsWhiteSpaceChar(character) && controlHeld)) {
      return false;
    }
    const TKeyboardKey key(0, 0, character);
    SendWindowMessageKeyEvent(new TKeyboardEvent(key, 0, message.mRepeat, window));
    SendWindowMessageKeyEvent(new TKeyboardEvent(key, 1, message.mRepeat, window));
    return true;
  }
  const int32_t keyCode = KeyMessageKeyCode(message);
  if (keyCode == -1) {
    return false;
  }
  const int32_t modifiers =
      message.mModifiers & (TKeyboardKey::kShiftModifier | TKeyboardKey::kControlModifier | TKeyboardKey::kAltModifier);
  // Enter types 0x0D, a control character: its press goes out as a key event and its character
  // message makes none. The letter a makes none at its press and a pair at its character.
  const bool characterFollows =
      message.mCharacter != 0 && !KeyMessageIsControl(message.mCharacter);
  if (characterFollows && !(keyCode == 37 && modifiers == TKeyboardKey::kControlModifier)) {
    return false;
  }
  const bool up = message.mKind == TKeyMessage::kKeyUp;
  SendWindowMessageKeyEvent(new TKeyboardEvent(TKeyboardKey(keyCode, modifiers, 0), up ? 1 : 0, !up && message.mRepeat, window));
  return true;
}
