#include "app/keyboard/KeyNameTable.h"

#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyModifiers.h"
#include "base/text/CharacterClasses.h"

namespace {

std::u16string KeyNameTableFolded(const TString& text) {
  std::u16string folded(text.Chars(), static_cast<size_t>(text.Length()));
  for (char16_t& unit : folded) {
    unit = FoldCase(unit);
  }
  return folded;
}

// The letter keys in the rows of a QWERTY keyboard.
constexpr int32_t kKeyNameLetterCodes[] = {27, 33, 15, 28, 30, 35, 31, 19, 25, 26, 11, 29, 14, 16, 17, 18, 20,
                                           21, 22, 36, 34, 13, 32, 12, 24, 23};

// Every other key, in the order its names are entered (later entries win the code's name).
struct TKeyNameEntry {
  int32_t mCode;
  const char16_t* mName;  // null for the code's fixed name
};

}  // namespace

void TKeyNameTable::AddName(int32_t keyCode, const TString& name) {
  mNames[keyCode] = name;
  mCodes[KeyNameTableFolded(name)] = keyCode;
}

void TKeyNameTable::Build() {
  mNames.clear();
  mCodes.clear();
  mControlPrefix = TString(u"Control + ");
  mShiftPrefix = TString(u"Shift + ");
  mAltPrefix = TString(u"Alt + ");
  mWinKeyPrefix = TString(u"WinKey + ");

  for (int32_t code = 1; code <= 10; ++code) {
    AddName(code, FixedKeyName(code));
  }
  for (const int32_t code : kKeyNameLetterCodes) {
    const char16_t letter = ToUpperCase(LayoutCharacterForKeyCode(code));
    AddName(code, TString(&letter, 1));
  }

  std::vector<TKeyNameEntry> entries = {{93, nullptr},  {94, nullptr},  {95, nullptr},  {96, nullptr},
                                        {99, nullptr},  {97, nullptr},  {98, nullptr},  {100, nullptr},
                                        {101, u"HelpKey(Insert)"},      {101, u"Insert"},
                                        {102, nullptr}, {103, nullptr}, {91, nullptr},  {92, nullptr},
                                        {51, nullptr},  {53, nullptr},  {41, nullptr},  {42, nullptr},
                                        {44, nullptr},  {49, nullptr},  {46, nullptr},  {47, nullptr},
                                        {104, nullptr}, {40, nullptr},  {38, nullptr},  {39, nullptr},
                                        {45, nullptr},  {43, nullptr},  {108, nullptr}, {112, nullptr},
                                        {106, nullptr}, {110, nullptr}, {105, nullptr}, {109, nullptr},
                                        {107, u"LMenu"}, {111, u"RMenu"}, {107, u"LAlt"}, {111, u"RAlt"},
                                        {113, nullptr}, {114, nullptr}, {116, nullptr}, {115, nullptr},
                                        {37, nullptr},  {50, nullptr},  {52, nullptr},  {48, nullptr}};
  for (int32_t code = 72; code <= 90; ++code) entries.push_back({code, nullptr});
  for (int32_t code = 54; code <= 63; ++code) entries.push_back({code, nullptr});
  for (const int32_t code : {70, 64, 65, 68, 66, 67, 69, 71, 120, 122, 121, 128, 123, 126, 127, 125, 124}) {
    entries.push_back({code, nullptr});
  }
  for (int32_t code = 131; code <= 136; ++code) entries.push_back({code, nullptr});
  for (const int32_t code : {130, 117, 118, 129, 119}) entries.push_back({code, nullptr});

  for (const TKeyNameEntry& entry : entries) {
    const char16_t letter = ToUpperCase(LayoutCharacterForKeyCode(entry.mCode));
    if (letter >= u'A' && letter <= u'Z') {
      AddName(entry.mCode, TString(&letter, 1));
    } else {
      AddName(entry.mCode, entry.mName ? TString(entry.mName) : FixedKeyName(entry.mCode));
    }
  }
}

TString TKeyNameTable::ModifierPrefix(int32_t modifiers) const {
  TString prefix;
  if (modifiers & kKeyShiftBit) prefix += mShiftPrefix;
  if (modifiers & kKeyAltBit) prefix += mAltPrefix;
  if (modifiers & kKeyControlBit) prefix += mControlPrefix;
  if (modifiers & kKeyWinKeyBit) prefix += mWinKeyPrefix;
  return prefix;
}

TString TKeyNameTable::KeyName(int32_t keyCode) const {
  const auto it = mNames.find(keyCode);
  return it == mNames.end() ? TString() : it->second;
}

int32_t TKeyNameTable::KeyCodeForName(const TString& text) const {
  TString rest(text);
  for (const char16_t* prefix : {u"LShift + ", u"LAlt + ", u"LControl + ", u"Shift + ", u"Alt + ", u"Option + ",
                                 u"Control + ", u"Command + ", u"WinKey + ", u"Meta + "}) {
    rest.RemoveFirstNoCase(TString(prefix));
  }
  if (rest.IsEmpty()) {
    return -1;
  }
  const auto it = mCodes.find(KeyNameTableFolded(rest));
  return it == mCodes.end() ? -1 : it->second;
}
