#include "base/text/CharacterClasses.h"

#include <locale.h>
#include <wctype.h>

namespace {

// One Unicode-aware locale object for the whole process, never made current for any thread.
// "C.UTF-8" is part of every Debian system's C library.
locale_t UnicodeLocale() {
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) {
      l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    }
    return l;
  }();
  return locale;
}

// Without a Unicode locale: the Latin-1 letters still fold.
char16_t Latin1Lower(char16_t unit) {
  if ((unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)) {
    return static_cast<char16_t>(unit + 0x20);
  }
  return unit;
}

char16_t Latin1Upper(char16_t unit) {
  if ((unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) {
    return static_cast<char16_t>(unit - 0x20);
  }
  return unit;
}

// Surrogates are halves of a pair, never letters on their own.
bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

}  // namespace

char16_t ToLowerCase(char16_t unit) {
  if (unit < 0x80) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
  }
  if (IsSurrogate(unit)) {
    return unit;
  }
  if (locale_t locale = UnicodeLocale()) {
    const wint_t lower = towlower_l(unit, locale);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : unit;
  }
  return Latin1Lower(unit);
}

char16_t ToUpperCase(char16_t unit) {
  if (unit < 0x80) {
    return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
  }
  if (IsSurrogate(unit)) {
    return unit;
  }
  if (locale_t locale = UnicodeLocale()) {
    const wint_t upper = towupper_l(unit, locale);
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
  }
  return Latin1Upper(unit);
}

bool IsWhiteSpaceChar(char16_t unit) {
  if (unit < 0x80) {
    return unit == u' ' || (unit >= 9 && unit <= 13);
  }
  // The no-break space counts as white space, as it does for the wide C functions on the
  // systems our documents come from; the Unicode locale leaves it out.
  if (unit == 0xA0 || unit == 0x85) {
    return true;
  }
  if (IsSurrogate(unit)) {
    return false;
  }
  if (locale_t locale = UnicodeLocale()) {
    return iswspace_l(unit, locale) != 0;
  }
  return false;
}

bool IsAlphaChar(char16_t unit) {
  if (unit < 0x80) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
  }
  if (IsSurrogate(unit)) {
    return false;
  }
  locale_t locale = UnicodeLocale();
  return locale ? iswalpha_l(unit, locale) != 0 : Latin1Lower(unit) != Latin1Upper(unit);
}

bool IsDigitChar(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

bool IsAlphaNumericChar(char16_t unit) { return IsDigitChar(unit) || IsAlphaChar(unit); }

bool IsPunctuationChar(char16_t unit) {
  if (unit < 0x80) {
    return unit > 32 && unit < 127 && !IsAlphaNumericChar(unit);
  }
  if (IsSurrogate(unit)) {
    return false;
  }
  locale_t locale = UnicodeLocale();
  return locale ? iswpunct_l(unit, locale) != 0 : false;
}
