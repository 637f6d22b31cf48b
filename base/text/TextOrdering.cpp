#include "base/text/TextOrdering.h"

#include "base/text/CharacterClasses.h"
#include "base/text/String.h"

#include <algorithm>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- Natural order ---------------------------------------------------------------------

// The order walks two texts unit by unit:
//   End(p)    the text ends at p;
//   Space(p)  white space, skipped;
//   Digit(p)  a unit of a digit run;
//   Order(p)  punctuation before everything else, then the upper-case unit; the end orders as
//             a unit 0 that is not punctuation.
// The walk is written over a reader of units so that the order reads as its rules; the keys
// of TNaturalSortKeys spell the same order out as symbols compared one after the other.
struct TTextUnits {
  using TPosition = const char16_t*;
  static bool End(TPosition p) { return *p == 0; }
  static bool Space(TPosition p) { return IsWhiteSpaceChar(*p); }
  static bool Digit(TPosition p) { return IsDigitChar(*p); }
  static uint32_t Order(TPosition p) {
    // The order needs one case of the two, and upper case keeps the ASCII punctuation between
    // 'Z' and 'a' out of the letters.
    const char16_t upper = ToUpperCase(*p);
    return (IsPunctuationChar(upper) ? 0u : 0x10000u) | upper;
  }
};

constexpr uint32_t kKeyOrderBits = 0x1FFFF;
constexpr uint32_t kZeroOrder = 0x10000u | u'0';
constexpr uint32_t kKeySpace = 1u << 21;
constexpr uint32_t kKeyDigit = 1u << 22;

// Digit runs that start with '0' compare as fractions: unit by unit, the run that ends first
// is smaller.
template <class TUnits>
int CompareFractionRuns(typename TUnits::TPosition a, typename TUnits::TPosition b) {
  for (;; ++a, ++b) {
    const bool aDigit = TUnits::Digit(a);
    const bool bDigit = TUnits::Digit(b);
    if (!aDigit && !bDigit) {
      return 0;
    }
    if (!aDigit) {
      return -1;
    }
    if (!bDigit) {
      return 1;
    }
    if (TUnits::Order(a) != TUnits::Order(b)) {
      return TUnits::Order(a) < TUnits::Order(b) ? -1 : 1;
    }
  }
}

// Other digit runs compare as integers: the longer run is larger, and for runs of equal length
// the first differing unit decides.
template <class TUnits>
int CompareIntegerRuns(typename TUnits::TPosition a, typename TUnits::TPosition b) {
  int firstDifference = 0;
  for (;; ++a, ++b) {
    const bool aDigit = TUnits::Digit(a);
    const bool bDigit = TUnits::Digit(b);
    if (!aDigit && !bDigit) {
      return firstDifference;
    }
    if (!aDigit) {
      return -1;
    }
    if (!bDigit) {
      return 1;
    }
    if (firstDifference == 0 && TUnits::Order(a) != TUnits::Order(b)) {
      firstDifference = TUnits::Order(a) < TUnits::Order(b) ? -1 : 1;
    }
  }
}

template <class TUnits>
int CompareNaturalUnits(typename TUnits::TPosition x, typename TUnits::TPosition y) {
  for (;;) {
    if (TUnits::End(x) && !TUnits::End(y)) {
      return -1;
    }
    if (TUnits::End(y) && !TUnits::End(x)) {
      return 1;
    }
    while (TUnits::Space(x)) {
      ++x;
    }
    while (TUnits::Space(y)) {
      ++y;
    }
    if (TUnits::Digit(x) && TUnits::Digit(y)) {
      const bool fraction = TUnits::Order(x) == kZeroOrder || TUnits::Order(y) == kZeroOrder;
      const int result = fraction ? CompareFractionRuns<TUnits>(x, y) : CompareIntegerRuns<TUnits>(x, y);
      if (result != 0) {
        return result;
      }
      // Equal runs are the same units: go on behind them.
      while (TUnits::Digit(x)) {
        ++x;
      }
      while (TUnits::Digit(y)) {
        ++y;
      }
      continue;
    }
    if (TUnits::End(x) && TUnits::End(y)) {
      return 0;
    }
    const uint32_t ox = TUnits::Order(x);
    const uint32_t oy = TUnits::Order(y);
    if (ox != oy) {
      return ox < oy ? -1 : 1;
    }
    ++x;
    ++y;
  }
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

int CompareStringsNoCase(const TString& a, const TString& b) { return CompareStringsNoCase(a, b.Chars()); }

int CompareStringsNoCase(const TString& a, const char16_t* b) {
  const char16_t* x = a.Chars();
  const char16_t* y = b;
  for (;; ++x, ++y) {
    const int difference = static_cast<int>(FoldCase(*x)) - static_cast<int>(FoldCase(*y));
    if (difference != 0 || *x == 0) {
      return difference;
    }
  }
}

int CompareNatural(const TString& a, const TString& b) { return CompareNaturalUnits<TTextUnits>(a.Chars(), b.Chars()); }

namespace {

uint32_t NaturalKeyOf(const char16_t* unit) {
  uint32_t key = TTextUnits::Order(unit);
  if (TTextUnits::Space(unit)) {
    key |= kKeySpace;
  }
  if (TTextUnits::Digit(unit)) {
    key |= kKeyDigit;
  }
  return key;
}

// The keys of the ASCII units, which most names consist of, looked up instead of classified.
struct TAsciiNaturalKeys {
  TAsciiNaturalKeys() {
    for (char16_t unit = 1; unit < 0x80; ++unit) {
      const char16_t text[] = {unit, 0};
      mKeys[unit] = NaturalKeyOf(text);
    }
  }
  uint32_t mKeys[0x80] = {};
};

// Symbols that a comparison may read past the end of the last key (four at a time).
constexpr std::size_t kNaturalKeyPadding = 4;

}  // namespace

TNaturalSortKeys::TNaturalSortKeys() : mStarts{0} {
  MakeRoom(kNaturalKeyPadding);
  std::fill(mUnits.get(), mUnits.get() + kNaturalKeyPadding, 0u);
}

void TNaturalSortKeys::MakeRoom(size_t room) {
  if (room <= mRoom) {
    return;
  }
  const size_t grown = room > 2 * mRoom ? room : 2 * mRoom;
  std::unique_ptr<uint32_t[]> units(new uint32_t[grown]);
  if (mUnits) {
    std::copy(mUnits.get(), mUnits.get() + mStarts.back() + kNaturalKeyPadding, units.get());
  }
  mUnits = std::move(units);
  mRoom = grown;
}

void TNaturalSortKeys::Reserve(size_t texts, size_t units) {
  mStarts.reserve(texts + 1);
  // Each text ends with a unit of its own.
  MakeRoom(mStarts.back() + units + texts + kNaturalKeyPadding);
}

// A text's key is the walk of CompareNatural written out, a symbol for each step it takes
// alone, so that two keys compare symbol by symbol:
//   at a step's start the end of the text is 0, below everything (the end is tested before
//   white space is skipped);
//   white space is skipped, and the end behind it is the end's order + 1;
//   a unit other than a digit is its order + 1;
//   a digit run is the digits' order + 1 (every digit orders between the same two other
//   units), then, for a run that starts with '0' (compared as a fraction, below every run
//   that does not), 0, each digit + 1 and 0 (the run that ends first is smaller); for another
//   run (compared as an integer), 1, its length and its digits.
// Two keys that are equal up to the shorter one's end are equal: each ends with an end
// symbol, which the other has at the same place only where it ends too.
// The key is written in place: a text of n units has at most 4n + 1 symbols (a run of k
// digits has k + 3).
int TNaturalSortKeys::Add(const TString& text) {
  static const TAsciiNaturalKeys ascii;
  const auto classify = [](const char16_t* unit) {
    return *unit < 0x80 ? ascii.mKeys[*unit] : NaturalKeyOf(unit);
  };
  const std::size_t start = mStarts.back();
  // Room for the longest key the text can make and the padding behind it.
  MakeRoom(start + 4 * static_cast<std::size_t>(text.Length()) + 1 + kNaturalKeyPadding);
  uint32_t* const key = mUnits.get() + start;
  uint32_t* out = key;
  const char16_t* unit = text.Chars();
  for (;;) {
    if (*unit == 0) {
      *out++ = 0;
      break;
    }
    uint32_t symbol = classify(unit);
    while ((symbol & kKeySpace) != 0) {
      symbol = classify(++unit);
    }
    if (*unit == 0) {
      *out++ = TTextUnits::Order(u"") + 1;
      break;
    }
    if ((symbol & kKeyDigit) == 0) {
      *out++ = (symbol & kKeyOrderBits) + 1;
      ++unit;
      continue;
    }
    *out++ = kZeroOrder + 1;
    const char16_t* run = unit;
    while (IsDigitChar(*unit)) {
      ++unit;
    }
    if (*run == u'0') {
      *out++ = 0;
      for (const char16_t* digit = run; digit != unit; ++digit) {
        *out++ = static_cast<uint32_t>(*digit - u'0') + 1;
      }
      *out++ = 0;
    } else {
      *out++ = 1;
      *out++ = static_cast<uint32_t>(unit - run);
      for (const char16_t* digit = run; digit != unit; ++digit) {
        *out++ = static_cast<uint32_t>(*digit - u'0');
      }
    }
  }
  const auto length = static_cast<uint32_t>(out - key);
  std::fill(out, out + kNaturalKeyPadding, 0u);
  if (mStarts.size() == 1) {
    mCommon = length;
  } else {
    const uint32_t* first = mUnits.get();
    uint32_t shared = 0;
    const uint32_t most = mCommon < length ? mCommon : length;
    while (shared < most && first[shared] == key[shared]) {
      ++shared;
    }
    mCommon = shared;
  }
  mStarts.push_back(static_cast<uint32_t>(start + length));
  return static_cast<int>(mStarts.size()) - 2;
}

int TNaturalSortKeys::Compare(int a, int b) const {
  const auto textA = static_cast<std::size_t>(a);
  const auto textB = static_cast<std::size_t>(b);
  const uint32_t startA = mStarts[textA];
  const uint32_t startB = mStarts[textB];
  const uint32_t lengthA = mStarts[textA + 1] - startA;
  const uint32_t lengthB = mStarts[textB + 1] - startB;
  const uint32_t* x = mUnits.get() + startA;
  const uint32_t* y = mUnits.get() + startB;
  const uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  // Every key begins with the shared symbols, and no key is shorter than they are.
  uint32_t i = mCommon;
#if defined(__SSE2__)
  // Four symbols at a time; those read past the shorter key's end (into the next key or the
  // padding) decide nothing.
  for (; i < common; i += 4) {
    const __m128i equal = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i)));
    const auto differing = static_cast<unsigned>(_mm_movemask_epi8(equal)) ^ 0xFFFFu;
    if (differing != 0) {
      const uint32_t at = i + (static_cast<uint32_t>(__builtin_ctz(differing)) >> 2);
      if (at < common) {
        return x[at] < y[at] ? -1 : 1;
      }
      break;
    }
  }
#else
  for (; i < common; ++i) {
    if (x[i] != y[i]) {
      return x[i] < y[i] ? -1 : 1;
    }
  }
#endif
  return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

// The symbols of the keys behind their shared beginning are numbered in their order (a set of
// bits over every symbol value, counted), and as many numbers as fit are packed into the head:
// eight of a listing that uses up to 256 symbols there, four of up to 65,536, else three.
// Behind a key's end its head holds 0s: where one key ends, another key with the same symbols
// up to there ends too, so the 0s are only ever compared with the 0s of an equal key.
std::vector<uint64_t> TNaturalSortKeys::Heads() const {
  const std::size_t texts = mStarts.size() - 1;
  std::vector<uint64_t> heads(texts, 0);
  if (texts == 0) {
    return heads;
  }
  // Symbols are at most kKeyOrderBits + 1, but for the length of a digit run longer than
  // that: keys with such a run get equal heads, and Compare decides.
  constexpr uint32_t kSymbolLimit = kKeyOrderBits + 2;
  std::vector<uint64_t> present((kSymbolLimit + 63) / 64, 0);
  const uint32_t* units = mUnits.get();
  for (std::size_t text = 0; text < texts; ++text) {
    for (uint32_t at = mStarts[text] + mCommon; at < mStarts[text + 1]; ++at) {
      if (units[at] >= kSymbolLimit) {
        return heads;
      }
      present[units[at] >> 6] |= uint64_t{1} << (units[at] & 63);
    }
  }
  // Only the numbers of symbols that occur are written, and only those are read.
  const std::unique_ptr<uint32_t[]> numbers(new uint32_t[kSymbolLimit]);
  uint32_t distinct = 0;
  for (std::size_t word = 0; word < present.size(); ++word) {
    for (uint64_t bits = present[word]; bits != 0; bits &= bits - 1) {
      numbers[word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))] = distinct++;
    }
  }
  const auto number = [&](uint32_t symbol) { return static_cast<uint64_t>(numbers[symbol]); };
  const int bits = distinct <= 256 ? 8 : (distinct <= 65536 ? 16 : 21);
  const int count = 64 / bits;
  for (std::size_t text = 0; text < texts; ++text) {
    const uint32_t start = mStarts[text] + mCommon;
    const uint32_t end = mStarts[text + 1];
    uint64_t head = 0;
    for (int i = 0; i < count; ++i) {
      const uint32_t at = start + static_cast<uint32_t>(i);
      head = (head << bits) | (at < end ? number(units[at]) : 0);
    }
    heads[text] = head;
  }
  return heads;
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
