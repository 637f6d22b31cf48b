/*
 * Converts keys to text and back and sorts them into kinds, taking key names from the table of the
 * current layout. FromString ends in Assign, so reading a text notifies observers just as a copy
 * does, and stays silent when the key is unchanged. The character and display methods build on
 * GetCharacter, which separates a stored character from one the layout supplies.
 * KeyCodeForCharacter and CharacterForKeyCode choose between the name table and plain arithmetic,
 * depending on whether the layout is Latin.
 */
#include "app/keyboard/KeyboardKey.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardTranslator.h"
#include "base/text/CharacterClasses.h"

#include <atomic>

namespace {

bool KeyboardKeyRightSideMappable() {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return prefs && prefs->mUseRightSideModifiersAsMappableKeys.Value();
}

// The layout puts only 7-bit characters on the two letter keys at the corners of the rows.
bool KeyboardKeyLayoutIsLatin() {
  const TKeyNameTable& table = TKeyboardTranslator::CurrentTable();
  // Codes 11 and 36 are the A and Z positions, so two names stand for the whole layout. An empty
  // name passes as Latin.
  for (const int32_t code : {11, 36}) {
    const TString name = table.KeyName(code);
    for (int index = 0; index < name.Length(); ++index) {
      if (name[index] > 126) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

namespace {
std::atomic<int32_t (*)()> gCurrentModifierStateSource{nullptr};
}  // namespace

int32_t CurrentModifierState() {
  // Loaded once into a local, so that the pointer tested is the pointer called even if the source
  // is replaced in between.
  int32_t (*source)() = gCurrentModifierStateSource.load(std::memory_order_acquire);
  return source ? source() : 0;
}

void SetCurrentModifierStateSource(int32_t (*source)()) {
  gCurrentModifierStateSource.store(source, std::memory_order_release);
}

void TKeyboardKey::Assign(const TKeyboardKey& other) {
  if (&other == this || other == *this) {
    return;
  }
  Notify(kWillChange);
  mKeyCode = other.mKeyCode;
  mModifiers = other.mModifiers;
  mCharacter = other.mCharacter;
  Notify(kDidChange);
}

TString TKeyboardKey::ToString() const {
  const TKeyNameTable& table = TKeyboardTranslator::CurrentTable();
  // These modifier keys give their bare name; whatever mModifiers holds does not reach the text.
  if (mKeyCode >= 105 && mKeyCode <= 108) {
    return table.KeyName(mKeyCode);
  }
  TString text = table.ModifierPrefix(mModifiers);
  if (mKeyCode == 0) {
    if (mCharacter != 0) {
      text += TString(&mCharacter, 1);
    }
    return text;
  }
  text += table.KeyName(mKeyCode);
  return text;
}

void TKeyboardKey::FromString(const TString& text) {
  int32_t modifiers = 0;
  if (!text.IsEmpty()) {
    const struct {
      const char16_t* mPrefix;
      int32_t mBit;
    } prefixes[] = {{u"Shift + ", kShiftModifier},     {u"Alt + ", kAltModifier},  {u"Control + ", kControlModifier},
                    {u"WinKey + ", kWinKeyModifier},   {u"LShift + ", kShiftModifier}, {u"LAlt + ", kAltModifier},
                    {u"LControl + ", kControlModifier}};
    for (const auto& prefix : prefixes) {
      // Searches the whole text, not just its start, so neither the order nor the case of the
      // prefixes matters: "alt + shift + f4" sets both the Shift and the Alt bit.
      if (text.FindNoCase(TString(prefix.mPrefix)) >= 0) {
        modifiers |= prefix.mBit;
      }
    }
  }
  // The table gets the text with its prefixes and skips them itself. Passing 0 clears a character
  // left from an earlier key.
  Assign(TKeyboardKey(TKeyboardTranslator::CurrentTable().KeyCodeForName(text), modifiers, 0));
}

char16_t TKeyboardKey::GetCharacter() const {
  return mKeyCode == 0 ? mCharacter : LayoutCharacterForKeyCode(mKeyCode);
}

bool TKeyboardKey::IsCharacterKey() const {
  // Code 0 counts even when its stored character is 0, so a caller that needs a real character
  // must still test GetCharacter.
  return mKeyCode == 0 || (mKeyCode >= 1 && mKeyCode <= 69 && GetCharacter() != 0);
}

bool TKeyboardKey::IsNumericKey() const {
  if (mKeyCode == 0) {
    const char16_t c = mCharacter;
    return IsDigitChar(c) || c == u'*' || c == u'+' || c == u',' || c == u'-' || c == u'.' || c == u'/';
  }
  const int32_t code = mKeyCode;
  // Codes 64 to 67 are the numpad's minus, plus, multiply and divide, and 69 is its comma; 68, the
  // numpad's equals key, is left out.
  return (code >= 1 && code <= 10) || code == 42 || code == 48 || code == 49 || code == 50 || code == 52 ||
         (code >= 54 && code <= 67) || code == 69;
}

bool TKeyboardKey::IsModifierKey() const {
  const int32_t last = KeyboardKeyRightSideMappable() ? 108 : 112;
  return mKeyCode >= 105 && mKeyCode <= last;
}

bool TKeyboardKey::IsSystemShortcut() const {
  const int32_t shiftAlt = kShiftModifier | kAltModifier;
  // The modifiers must match exactly: Shift + Alt + Tab (92) counts, Control + Alt + Tab does not.
  // Escape (91) counts with Alt or Control alone.
  return (mKeyCode == 92 && (mModifiers == kAltModifier || mModifiers == shiftAlt)) ||
         (mKeyCode == 91 && (mModifiers == kAltModifier || mModifiers == kControlModifier));
}

TString TKeyboardKey::GetDisplayName(bool withModifiers) const {
  const TKeyNameTable& table = TKeyboardTranslator::CurrentTable();
  TString text;
  const char16_t character = IsCharacterKey() ? GetCharacter() : 0;
  if (character != 0) {
    const char16_t c = ToUpperCase(character);
    switch (c) {
      case u' ': text = TString(u"Space"); break;
      case u'\n': text = TString(u"Return"); break;
      case u'\t': text = TString(u"Tab"); break;
      case u'.': text = TString(u"Period"); break;
      case u',': text = TString(u"Comma"); break;
      default: text = TString(&c, 1); break;
    }
  } else {
    text = table.KeyName(mKeyCode);
  }
  // Runs after the character branch to override it, since a numpad key can type the same character
  // as a main key: code 57 becomes "Numpad 3", not "3".
  if (mKeyCode >= 54 && mKeyCode <= 63) {
    const char16_t digit = static_cast<char16_t>(u'0' + (mKeyCode - 54));
    text = TString(u"Numpad ") + TString(&digit, 1);
  } else {
    const char16_t* keypad[] = {u"Numpad -", u"Numpad +", u"Numpad *", u"Numpad /", u"Numpad =",
                                u"Numpad ,", u"Numpad Lock", u"Numpad Enter"};
    if (mKeyCode >= 64 && mKeyCode <= 71) {
      text = TString(keypad[mKeyCode - 64]);
    }
  }
  if (withModifiers) {
    text = table.ModifierPrefix(mModifiers) + text;
  }
  // Applied to the finished text, prefixes included, in table order. Backslash comes before Slash,
  // so the longer name is replaced before the shorter one is searched for.
  const char16_t* replacements[][2] = {
      {u"Escape", u"Esc"},   {u"Minus", u"-"},         {u"Add", u"+"},        {u"Equals", u"="},
      {u"Subtract", u"-"},   {u"Backslash", u"\\"},    {u"Slash", u"/"},      {u"LBracket", u"["},
      {u"RBracket", u"]"},   {u"Insert", u"Ins"},      {u"Delete", u"Del"},   {u"Divide", u"Div"},
      {u"Multiply", u"Mul"}, {u"Grave", u"^"},         {u"PeakedBracket", u"<>"}, {u"Semicolon", u";"},
      {u"Apostrophe", u"'"}};
  for (const auto& replacement : replacements) {
    text.ReplaceAll(TString(replacement[0]), TString(replacement[1]));
  }
  return text;
}

int32_t KeyCodeForCharacter(char16_t character) {
  const bool digit = character >= u'0' && character <= u'9';
  if (KeyboardKeyLayoutIsLatin() && !digit) {
    return TKeyboardTranslator::CurrentTable().KeyCodeForName(TString(&character, 1));
  }
  if (digit) {
    // Digits bypass the name table in either kind of layout: '0' is 48, less 47 gives code 1, and
    // '9' gives 10.
    return ToLowerCase(character) - 47;
  }
  // Letters go by alphabet position here, not by layout: 'a' is 97, less 86 gives 11, and 'z'
  // gives 36.
  return ToLowerCase(character) - 86;
}

char16_t CharacterForKeyCode(int32_t keyCode) {
  if (KeyboardKeyLayoutIsLatin() && (keyCode < 1 || keyCode > 10)) {
    const TString name = TKeyboardTranslator::CurrentTable().KeyName(keyCode);
    // A longer name is no character: code 75, named "F4", gives 0.
    return name.Length() == 1 ? name[0] : 0;
  }
  if (keyCode >= 1 && keyCode <= 10) {
    return ToUpperCase(static_cast<char16_t>(keyCode + 47));
  }
  return ToUpperCase(static_cast<char16_t>(keyCode + 86));
}
