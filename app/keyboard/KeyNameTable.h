#pragma once

// The key names of one keyboard layout: code → name (one per code, the last entered wins) and
// name → code (ignoring case; several names may lead to one code), and the modifier prefixes.
// TKeyboardTranslator keeps the instance's table; keys read and written without a translator
// use one built once from the layout current then (TKeyboardTranslator::CurrentTable).

#include "base/text/String.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

class TKeyNameTable {
public:
  // Empties the table and enters the names of the current layout.
  void Build();

  TString ModifierPrefix(int32_t modifiers) const;
  TString KeyName(int32_t keyCode) const;
  int32_t KeyCodeForName(const TString& text) const;

private:
  void AddName(int32_t keyCode, const TString& name);

  std::map<int32_t, TString> mNames;
  std::unordered_map<std::u16string, int32_t> mCodes;
  TString mShiftPrefix;
  TString mAltPrefix;
  TString mControlPrefix;
  TString mWinKeyPrefix;
};
