#pragma once

// TKeyboardKey: a key as the program names it everywhere above the windows: its key code
// (KeyCodes.h: 1 to 136, 0 for a key known only by its character, -1 for none), the modifiers
// held with it and, for code 0, its character. Events carry keys, key bindings store them.
//
// The text form is what "KeyBindings.xml" stores, a file format: the modifier prefixes in the
// order "Shift + ", "Alt + ", "Control + ", "WinKey + ", then the key's name from the current
// layout (KeyboardTranslator.h):
//
//   TKeyboardKey(75, TKeyboardKey::kAltModifier).ToString()       "Alt + F4"
//   key.FromString(u"lcontrol + f1")                                F1 with Control
//
// Reading never fails: a text that names no key gives code -1 with the modifiers it named.
// GUI thread only (the names come from the instance's translator).

#include "app/keyboard/KeyModifiers.h"
#include "document/Serializable.h"

#include <cstdint>

// Shift (1), Control (2) and Alt (4) as held now, never the Windows key, by the rules of the
// keyboard state (KeyboardState.h: AltGr counts as no Control). The window layer's keyboard
// reader supplies the answer; without one no modifier is held.
int32_t CurrentModifierState();
void SetCurrentModifierStateSource(int32_t (*source)());

class TKeyboardKey : public TSerializable {
public:
  // Selects the constructor that takes the modifiers held now.
  struct TWithCurrentModifiers {};

  enum TModifier : int32_t {
    kShiftModifier = kKeyShiftBit,
    kControlModifier = kKeyControlBit,
    kAltModifier = kKeyAltBit,
    kWinKeyModifier = kKeyWinKeyBit,
  };

  TKeyboardKey() = default;
  TKeyboardKey(int32_t keyCode, int32_t modifiers) : mKeyCode(keyCode), mModifiers(modifiers) {}
  TKeyboardKey(int32_t keyCode, int32_t modifiers, char16_t character)
      : mKeyCode(keyCode), mModifiers(modifiers), mCharacter(character) {}
  // The other key's code with the modifiers held at this moment instead of its own, and no
  // character: what a key means to a view that reads the keyboard as it is now.
  TKeyboardKey(const TKeyboardKey& other, TWithCurrentModifiers)
      : mKeyCode(other.mKeyCode), mModifiers(CurrentModifierState()) {}
  // A copy is a new observable holding the same key.
  TKeyboardKey(const TKeyboardKey& other)
      : TSerializable(), mKeyCode(other.mKeyCode), mModifiers(other.mModifiers), mCharacter(other.mCharacter) {}
  TKeyboardKey& operator=(const TKeyboardKey& other) {
    Assign(other);
    return *this;
  }
  ~TKeyboardKey() override = default;

  int32_t KeyCode() const { return mKeyCode; }
  int32_t Modifiers() const { return mModifiers; }
  // The stored character (meaningful for code 0).
  char16_t Character() const { return mCharacter; }

  bool operator==(const TKeyboardKey& other) const {
    return mKeyCode == other.mKeyCode && mModifiers == other.mModifiers && mCharacter == other.mCharacter;
  }

  // Nothing for an equal key; else notifies 2, copies the three fields, notifies 3.
  void Assign(const TKeyboardKey& other);

  bool IsPlainText() const override { return false; }
  TString ToString() const override;
  void FromString(const TString& text) override;

  // The name shown to users ("Numpad *", "Shift + Esc").
  TString GetDisplayName(bool withModifiers) const;
  // For code 0 the stored character; for a physical key what it types in the current layout
  // without modifiers; else 0.
  char16_t GetCharacter() const;
  bool IsCharacterKey() const;
  bool IsNumericKey() const;
  // The modifier keys 105 to 112; only the left ones while the right-side keys are mappable.
  bool IsModifierKey() const;
  // The task-switching combinations of the desktop (Alt + Tab, Alt + Escape, ...).
  bool IsSystemShortcut() const;

  static int32_t DeleteKeyCode() { return 102; }
  static int32_t BackspaceKeyCode() { return 103; }

private:
  int32_t mKeyCode = -1;
  int32_t mModifiers = 0;
  char16_t mCharacter = 0;
};

// The key that types the character (the layout's letter keys for Latin layouts), or -1.
int32_t KeyCodeForCharacter(char16_t character);
// The upper-case character that names the key, or 0.
char16_t CharacterForKeyCode(int32_t keyCode);
