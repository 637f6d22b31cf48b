#include "base/text/TextOrdering.h"

#include "base/text/CharacterClasses.h"
#include "base/text/String.h"

namespace {

// ---- Natural order ---------------------------------------------------------------------

// Digit runs that start with '0' compare as fractions: unit by unit, the run that ends first
// is smaller.
int CompareFractionRuns(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    const bool aDigit = IsDigitChar(*a);
    const bool bDigit = IsDigitChar(*b);
    if (!aDigit && !bDigit) {
      return 0;
    }
    if (!aDigit) {
      return -1;
    }
    if (!bDigit) {
      return 1;
    }
    if (*a != *b) {
      return *a < *b ? -1 : 1;
    }
  }
}

// Other digit runs compare as integers: the longer run is larger, and for runs of equal length
// the first differing unit decides.
int CompareIntegerRuns(const char16_t* a, const char16_t* b) {
  int firstDifference = 0;
  for (;; ++a, ++b) {
    const bool aDigit = IsDigitChar(*a);
    const bool bDigit = IsDigitChar(*b);
    if (!aDigit && !bDigit) {
      return firstDifference;
    }
    if (!aDigit) {
      return -1;
    }
    if (!bDigit) {
      return 1;
    }
    if (firstDifference == 0 && *a != *b) {
      firstDifference = *a < *b ? -1 : 1;
    }
  }
}

const char16_t* SkipDigits(const char16_t* units) {
  while (IsDigitChar(*units)) {
    ++units;
  }
  return units;
}

// ---- Wildcards -------------------------------------------------------------------------

// The lower end of a range whose '-' has no unit before it: above every 8-bit unit.
constexpr char16_t kNoLowerBound = 256;

char16_t Comparable(char16_t unit, bool ignoreCase) { return ignoreCase ? FoldCase(unit) : unit; }

// Reads the set that starts behind '[' and tells whether unit is admitted (negation applied).
// Returns the pattern position behind the set's ']' (or the pattern's end).
const char16_t* MatchSet(const char16_t* pattern, char16_t unit, bool ignoreCase, bool& admitted) {
  bool negated = false;
  if (*pattern == u'^' || *pattern == u'!') {
    negated = true;
    ++pattern;
  }
  const char16_t candidate = Comparable(unit, ignoreCase);
  char16_t lower = kNoLowerBound;
  bool found = false;
  while (*pattern != 0 && *pattern != u']') {
    if (*pattern == u'-' && pattern[1] != 0 && pattern[1] != u']') {
      const char16_t upper = Comparable(pattern[1], ignoreCase);
      if (candidate >= lower && candidate <= upper) {
        found = true;
      }
      lower = upper;
      pattern += 2;
    } else {
      const char16_t member = Comparable(*pattern, ignoreCase);
      if (candidate == member) {
        found = true;
      }
      lower = member;
      ++pattern;
    }
  }
  if (*pattern == u']') {
    ++pattern;
  }
  admitted = found != negated;
  return pattern;
}

// Matches one pattern element other than '*' against the unit at text. On success both
// positions move behind what matched.
bool MatchElement(const char16_t*& text, const char16_t*& pattern, bool ignoreCase) {
  if (*text == 0) {
    return false;  // every element other than '*' needs a unit
  }
  switch (*pattern) {
    case u'?':
      ++pattern;
      break;
    case u'[': {
      bool admitted = false;
      pattern = MatchSet(pattern + 1, *text, ignoreCase, admitted);
      if (!admitted) {
        return false;
      }
      break;
    }
    case u'\\':
      if (pattern[1] != 0) {
        ++pattern;  // the escaped unit; a final '\' stands for itself
      }
      [[fallthrough]];
    default:
      if (Comparable(*text, ignoreCase) != Comparable(*pattern, ignoreCase)) {
        return false;
      }
      ++pattern;
      break;
  }
  ++text;
  return true;
}

// ---- Word boundaries -------------------------------------------------------------------

enum class TUnitClass { kWord, kSymbol, kBracket, kSpace, kOther };

bool IsBracket(char16_t unit) {
  switch (unit) {
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
      return true;
    default:
      return false;
  }
}

TUnitClass ClassOf(char16_t unit) {
  if (IsAlphaNumericChar(unit) || unit == u'_') {
    return TUnitClass::kWord;
  }
  if (IsSymbolCharacter(unit)) {
    return TUnitClass::kSymbol;
  }
  if (IsBracket(unit)) {
    return TUnitClass::kBracket;
  }
  if (IsWhiteSpaceChar(unit)) {
    return TUnitClass::kSpace;
  }
  return TUnitClass::kOther;
}

int SkipForward(const char16_t* units, int length, int position, TUnitClass unitClass) {
  while (position < length && ClassOf(units[position]) == unitClass) {
    ++position;
  }
  return position;
}

// Moves left while the unit before position is of the class.
int SkipBackward(const char16_t* units, int position, TUnitClass unitClass) {
  while (position > 0 && ClassOf(units[position - 1]) == unitClass) {
    --position;
  }
  return position;
}

}  // namespace

int CompareStrings(const TString& a, const TString& b) {
  const char16_t* x = a.Chars();
  const char16_t* y = b.Chars();
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  if (*x == *y) {
    return 0;
  }
  return *x < *y ? -1 : 1;
}

int CompareStringsNoCase(const TString& a, const TString& b) {
  const char16_t* x = a.Chars();
  const char16_t* y = b.Chars();
  for (;; ++x, ++y) {
    const int difference = static_cast<int>(FoldCase(*x)) - static_cast<int>(FoldCase(*y));
    if (difference != 0 || *x == 0) {
      return difference;
    }
  }
}

int CompareNatural(const TString& a, const TString& b) {
  const char16_t* x = a.Chars();
  const char16_t* y = b.Chars();
  for (;;) {
    if (*x == 0 && *y != 0) {
      return -1;
    }
    if (*y == 0 && *x != 0) {
      return 1;
    }
    while (IsWhiteSpaceChar(*x)) {
      ++x;
    }
    while (IsWhiteSpaceChar(*y)) {
      ++y;
    }
    if (IsDigitChar(*x) && IsDigitChar(*y)) {
      const int result = (*x == u'0' || *y == u'0') ? CompareFractionRuns(x, y) : CompareIntegerRuns(x, y);
      if (result != 0) {
        return result;
      }
      // Equal runs are the same units: go on behind them.
      x = SkipDigits(x);
      y = SkipDigits(y);
      continue;
    }
    if (*x == 0 && *y == 0) {
      return 0;
    }
    // The order needs one case of the two, and upper case keeps the ASCII punctuation between
    // 'Z' and 'a' out of the letters.
    const char16_t ux = ToUpperCase(*x);
    const char16_t uy = ToUpperCase(*y);
    const bool xPunctuation = IsPunctuationChar(ux);
    const bool yPunctuation = IsPunctuationChar(uy);
    if (xPunctuation != yPunctuation) {
      return xPunctuation ? -1 : 1;
    }
    if (ux != uy) {
      return ux < uy ? -1 : 1;
    }
    ++x;
    ++y;
  }
}

uint64_t HashNoCase(const TString& text) {
  constexpr uint64_t kOffsetBasis = 14695981039346656037ull;
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash = kOffsetBasis;
  for (const char16_t* unit = text.Chars(); *unit != 0; ++unit) {
    const char16_t folded = FoldCase(*unit);
    hash = (hash ^ static_cast<uint8_t>(folded & 0xFF)) * kPrime;
    hash = (hash ^ static_cast<uint8_t>(folded >> 8)) * kPrime;
  }
  return hash;
}

// One pass with a single point to return to: the last '*' seen and the text position it was
// last tried from. Returning to an earlier '*' can never succeed where the last one failed,
// because the last '*' can take any text an earlier one would have taken, so the match runs in
// time proportional to text length × pattern length and needs no recursion.
bool WildcardMatch(const TString& text, const TString& pattern, bool ignoreCase) {
  const char16_t* t = text.Chars();
  const char16_t* p = pattern.Chars();
  const char16_t* restOfPattern = nullptr;  // behind the last '*'
  const char16_t* starText = nullptr;       // where the rest was last tried
  for (;;) {
    if (*p == u'*') {
      if (p[1] == 0) {
        return true;  // a final '*' takes everything that is left
      }
      if (*t == 0) {
        return false;  // the rest behind a '*' is tried only where text is left
      }
      restOfPattern = p + 1;
      starText = t;
      p = restOfPattern;
      continue;
    }
    if (*p == 0) {
      if (*t == 0) {
        return true;
      }
    } else if (MatchElement(t, p, ignoreCase)) {
      continue;
    }
    // A mismatch: let the last '*' take one more unit, as long as text is left behind it.
    if (restOfPattern == nullptr || starText[1] == 0) {
      return false;
    }
    ++starText;
    t = starText;
    p = restOfPattern;
  }
}

bool IsWordSeparator(char16_t unit) {
  if (IsWhiteSpaceChar(unit)) {
    return true;
  }
  switch (unit) {
    case u'@':
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u',':
    case u'.':
    case u'/':
    case u':':
    case u';':
    case u'<':
    case u'>':
    case u'[':
    case u'\\':
    case u']':
    case u'{':
    case u'|':
    case u'}':
      return true;
    default:
      return false;
  }
}

bool IsSymbolCharacter(char16_t unit) {
  if (!IsPunctuationChar(unit)) {
    return false;
  }
  return !IsBracket(unit) && unit != u'_';
}

// Positions outside the text are brought inside it first, so no unit outside the text is read.
int TString::WordBoundary(int position, bool backward) const {
  const char16_t* units = Chars();
  const int length = Length();
  if (!backward) {
    if (position >= length) {
      return length;
    }
    if (position < 0) {
      position = 0;
    }
    switch (ClassOf(units[position])) {
      case TUnitClass::kSymbol:
        position = SkipForward(units, length, position, TUnitClass::kSymbol);
        return SkipForward(units, length, position, TUnitClass::kSpace);
      case TUnitClass::kWord:
        position = SkipForward(units, length, position, TUnitClass::kWord);
        return SkipForward(units, length, position, TUnitClass::kSpace);
      case TUnitClass::kSpace:
        return SkipForward(units, length, position, TUnitClass::kSpace);
      case TUnitClass::kBracket:
      case TUnitClass::kOther:
        return position + 1;
    }
    return position;
  }

  if (position <= 1) {
    return 0;
  }
  if (position > length) {
    position = length;
  }
  switch (ClassOf(units[position - 1])) {
    case TUnitClass::kSymbol:
      position = SkipBackward(units, position, TUnitClass::kSymbol);
      return SkipBackward(units, position, TUnitClass::kSpace);
    case TUnitClass::kWord:
      return SkipBackward(units, position, TUnitClass::kWord);
    case TUnitClass::kSpace:
      position = SkipBackward(units, position, TUnitClass::kSpace);
      if (position > 0) {
        const TUnitClass before = ClassOf(units[position - 1]);
        if (before == TUnitClass::kWord || before == TUnitClass::kSymbol) {
          return SkipBackward(units, position, before);
        }
      }
      return position;
    case TUnitClass::kBracket:
    case TUnitClass::kOther:
      return position - 1;
  }
  return position;
}
