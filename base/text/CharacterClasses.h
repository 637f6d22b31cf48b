#pragma once

// Case folding and character classes of UTF-16 code units, the same whatever locale the
// host has set. Every comparison that ignores case goes through FoldCase, so that "Ä" and
// "ä" compare equal everywhere, not only where the C library's locale happens to know them.

char16_t ToLowerCase(char16_t unit);
char16_t ToUpperCase(char16_t unit);

// The unit every case-free comparison compares: the lower-case form.
inline char16_t FoldCase(char16_t unit) {
  if (unit < 0x80) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
  }
  return ToLowerCase(unit);
}

// White space as the wide C library classifies it in a Unicode locale: the ASCII spaces and
// controls 9..13 plus the Unicode space separators.
bool IsWhiteSpaceChar(char16_t unit);
bool IsAlphaChar(char16_t unit);
bool IsDigitChar(char16_t unit);
bool IsAlphaNumericChar(char16_t unit);
bool IsPunctuationChar(char16_t unit);
