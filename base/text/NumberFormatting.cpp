/*
 * Converts numbers and booleans to text and back, mostly under a printf or scanf format that the
 * caller supplies. Both directions pass the format through MakeSafeFormat, which leaves at most
 * one live conversion of the wanted kind, and then choose the C argument type from that
 * conversion's length. The C library calls run while the thread is switched to the "C" locale. A
 * few frequent values skip this path when the constants are ready and the format is the expected
 * one. ReadPlainNumber stands apart: it takes no format, uses std::from_chars and accepts a text
 * only as a whole.
 */
#include "base/text/NumberFormatting.h"

#include "base/text/CharacterClasses.h"
#include "base/text/ConstantStrings.h"

#include <locale.h>
#include <sys/types.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// ---- the "C" locale, for the calling thread only

locale_t CLocale() {
  // Made once, on first use, and never freed, so a thread can have it installed at any time. If
  // newlocale fails, the null handle makes uselocale leave the thread's locale unchanged.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// printf and scanf of the calling thread see the "C" locale for the scope's lifetime; the
// process locale is never touched.
class TScopedThreadCLocale {
public:
  // uselocale returns the locale it replaces; keeping that one lets scopes nest and lets a thread
  // with its own locale get it back.
  TScopedThreadCLocale() : mPrevious(uselocale(CLocale())) {}
  ~TScopedThreadCLocale() { uselocale(mPrevious); }
  // A copy would restore the saved locale a second time, at the wrong moment.
  TScopedThreadCLocale(const TScopedThreadCLocale&) = delete;
  TScopedThreadCLocale& operator=(const TScopedThreadCLocale&) = delete;

private:
  locale_t mPrevious;
};

// ---- formats

enum class ENumberKind { kNone, kInteger, kFloat };

// The length modifier of a conversion. kNone means that none was written: int for integers, double
// for printing and float for scanning.
enum class ELength {
  kChar,
  kShort,
  kNone,
  kLong,
  kLongLong,
  kIntMax,
  kSize,
  kPointerDifference,
  kLongDouble
};

// What MakeSafeFormat kept. When mKind is kNone nothing was kept, and the other two fields hold
// only their defaults.
struct TConversion {
  ENumberKind mKind = ENumberKind::kNone;
  ELength mLength = ELength::kNone;
  bool mSigned = true;
};

// The set's terminator ends the search before it is compared, so a zero character is never found.
bool IsIn(char c, const char* set) {
  for (; *set; ++set) {
    if (c == *set) {
      return true;
    }
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies `format` to `safe` keeping only the first conversion that fits `wanted`; every
// other '%' becomes "%%", so that the rest reads as literal text. printf formats may carry
// flags and a precision, scanf formats neither.
TConversion MakeSafeFormat(const std::string& format, ENumberKind wanted, bool forPrintf, std::string& safe) {
  TConversion found;
  safe.clear();
  safe.reserve(format.size() + 4);
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      safe += format[i++];
      continue;
    }
    // An escaped percent sign is copied as a pair; otherwise its second '%' would be taken for the
    // start of a conversion.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      safe += "%%";
      i += 2;
      continue;
    }
    // j runs ahead over the conversion while i stays on its '%', so the whole span can be copied
    // or escaped once its kind is known.
    std::size_t j = i + 1;
    // Only one argument is ever passed, so once a conversion is kept the later ones become text:
    // "%d %d" turns into "%d %%d".
    bool usable = found.mKind == ENumberKind::kNone;
    if (forPrintf) {
      while (j < format.size() && IsIn(format[j], "-+ #0'")) {
        ++j;
      }
    }
    // The width must be written in digits. A '*' ends up as the conversion character and is
    // escaped, since printf would fetch a further argument for it: "%*d" becomes "%%*d".
    while (j < format.size() && IsDigit(format[j])) {
      ++j;
    }
    // In a scanf format the '.' is left to be read as the conversion character, which fits no
    // kind, so "%.3f" becomes the literal "%%.3f".
    if (forPrintf && j < format.size() && format[j] == '.') {
      ++j;
      while (j < format.size() && IsDigit(format[j])) {
        ++j;
      }
    }
    ELength length = ELength::kNone;
    auto next = [&](char c) { return j < format.size() && format[j] == c; };
    if (next('h')) {
      ++j;
      // A doubled letter is a modifier of its own; the comma expression steps over the second
      // letter before giving the length.
      length = next('h') ? (++j, ELength::kChar) : ELength::kShort;
    } else if (next('l')) {
      ++j;
      length = next('l') ? (++j, ELength::kLongLong) : ELength::kLong;
    } else if (next('q')) {
      ++j;
      length = ELength::kLongLong;
    } else if (next('L')) {
      ++j;
      length = ELength::kLongDouble;
    } else if (next('j')) {
      ++j;
      length = ELength::kIntMax;
    } else if (next('z')) {
      ++j;
      length = ELength::kSize;
    } else if (next('t')) {
      ++j;
      length = ELength::kPointerDifference;
    }
    // Zero means that the format ended inside a conversion. The span then stops at j, so a
    // trailing lone '%' comes out as "%%".
    const char conversion = j < format.size() ? format[j] : 0;
    // Whatever is in neither list, such as 's' or 'n', stays kNone and is escaped, because no
    // argument of a fitting type is passed for it.
    ENumberKind kind = ENumberKind::kNone;
    if (conversion && IsIn(conversion, "diouxX")) {
      kind = ENumberKind::kInteger;
    } else if (conversion && IsIn(conversion, "eEfFgGaA")) {
      kind = ENumberKind::kFloat;
    }
    // A conversion of the other kind does not use up the single place: with a float wanted, "%d
    // %f" becomes "%%d %f".
    usable = usable && kind == wanted;
    const std::size_t end = conversion ? j + 1 : j;
    if (usable) {
      safe.append(format, i, end - i);
      found.mKind = kind;
      found.mLength = length;
      found.mSigned = conversion == 'd' || conversion == 'i';
    } else {
      // Every '%' in the span is doubled, not just the first: "%5%" becomes "%%5%%".
      for (std::size_t k = i; k < end; ++k) {
        safe += format[k];
        if (format[k] == '%') {
          safe += '%';
        }
      }
    }
    i = end;
  }
  return found;
}

// ---- printing

// The integer in the type that the conversion's length names, as printf reads it.
int PrintInteger(char* buffer, std::size_t size, const char* format, const TConversion& conversion,
                 unsigned long long bits) {
  // Both names view the same 64 bits. Signed callers have sign-extended them, so -1 prints as -1
  // under "%d" and as 4294967295 under "%u".
  const auto s = static_cast<long long>(bits);
  const bool sign = conversion.mSigned;
  switch (conversion.mLength) {
    case ELength::kChar:
      // Variadic arguments of this width travel as int, so the value is narrowed here first: 300
      // under "%hhd" prints 44.
      return sign ? std::snprintf(buffer, size, format, static_cast<int>(static_cast<signed char>(s)))
                  : std::snprintf(buffer, size, format,
                                  static_cast<unsigned>(static_cast<unsigned char>(bits)));
    case ELength::kShort:
      return sign ? std::snprintf(buffer, size, format, static_cast<int>(static_cast<short>(s)))
                  : std::snprintf(buffer, size, format,
                                  static_cast<unsigned>(static_cast<unsigned short>(bits)));
    case ELength::kNone:
      // Only the low 32 bits count without a modifier: 4294967297 under "%d" prints 1.
      return sign ? std::snprintf(buffer, size, format, static_cast<int>(s))
                  : std::snprintf(buffer, size, format, static_cast<unsigned>(bits));
    case ELength::kLong:
      return sign ? std::snprintf(buffer, size, format, static_cast<long>(s))
                  : std::snprintf(buffer, size, format, static_cast<unsigned long>(bits));
    case ELength::kIntMax:
      return sign ? std::snprintf(buffer, size, format, static_cast<intmax_t>(s))
                  : std::snprintf(buffer, size, format, static_cast<uintmax_t>(bits));
    case ELength::kSize:
      return sign ? std::snprintf(buffer, size, format, static_cast<ssize_t>(s))
                  : std::snprintf(buffer, size, format, static_cast<std::size_t>(bits));
    case ELength::kPointerDifference:
      return std::snprintf(buffer, size, format, static_cast<std::ptrdiff_t>(s));
    case ELength::kLongLong:
    case ELength::kLongDouble:  // "%Ld" is "%lld" to the C library
      return sign ? std::snprintf(buffer, size, format, s) : std::snprintf(buffer, size, format, bits);
  }
  // Each enumerator returns above; PrintNumber would turn this negative count into an empty
  // string.
  return -1;
}

// `units` is the size of the result buffer, terminator included.
TString PrintNumber(const TString& format, ENumberKind kind, unsigned long long bits, double value,
                    int units) {
  std::string safe;
  // The kind decides which of the two inputs is printed: bits for an integer, value for a float.
  // The other is ignored.
  const TConversion conversion = MakeSafeFormat(format.ToStdString(TString::kEncodingUtf8), kind, true, safe);
  // Four bytes per unit cover every UTF-8 form of `units` units.
  char buffer[512 * 4];
  // The array is sized for 512 units and this product is not checked against it, so units must not
  // exceed 512; the callers pass 256 or 512.
  const std::size_t size = static_cast<std::size_t>(units) * 4;
  int written;
  {
    // The inner block limits the locale switch to the snprintf calls.
    const TScopedThreadCLocale cLocale;
    if (conversion.mKind == ENumberKind::kInteger) {
      written = PrintInteger(buffer, size, safe.c_str(), conversion, bits);
    } else if (conversion.mKind == ENumberKind::kFloat) {
      // The argument must match the modifier: 'L' makes printf read a long double, while "%f" and
      // "%lf" both read a double.
      written = conversion.mLength == ELength::kLongDouble
                    ? std::snprintf(buffer, size, safe.c_str(), static_cast<long double>(value))
                    : std::snprintf(buffer, size, safe.c_str(), value);
    } else {
      // Without a live conversion the format is plain text with "%%" pairs, and the 0 is an extra
      // argument that printf ignores.
      written = std::snprintf(buffer, size, safe.c_str(), 0);
    }
  }
  // Covers both an output error, which is negative, and an empty result.
  if (written <= 0) {
    return TString();
  }
  // snprintf returns the length the full text would have had. For 256 units the size is 1024, so a
  // count of 2000 means that 1023 bytes are in the buffer.
  const int byteCount = written < static_cast<int>(size) ? written : static_cast<int>(size) - 1;
  TString result;
  result.AssignBytes(buffer, byteCount, TString::kEncodingUtf8);
  // The byte limit alone would let ASCII text grow to four times the allowed units, so the length
  // is cut again, to 255 or 511.
  if (result.Length() > units - 1) {
    result = result.SubString(0, units - 1);
  }
  return result;
}

TString PrintInteger(const TString& format, unsigned long long bits, int units) {
  return PrintNumber(format, ENumberKind::kInteger, bits, 0.0, units);
}

// NaN and the infinities by name, the fast-path values while the constants are built, else
// printf.
TString PrintFloat(double value, const TString& format, const char* fastFormat, int units) {
  // NaN and the infinities are answered without looking at the format, so text around its
  // conversion does not appear. ParseFloatingPoint recognises the same names.
  if (std::isnan(value)) {
    return ConstantValue(EConstantValue::kNaN);
  }
  if (std::isinf(value)) {
    return ConstantValue(value > 0 ? EConstantValue::kInfinity : EConstantValue::kMinusInfinity);
  }
  // Another format may want another text: 0.5 under "%.3f" has to print as "0.500". The constants
  // also keep a decimal point, "1.0", where "%.9g" itself prints "1". Negative zero equals 0.0 and
  // gives "0.0".
  if (ConstantValuesReady() && format == fastFormat) {
    if (value == 0.0) {
      return ConstantValue(EConstantValue::kZeroPointZero);
    }
    if (value == 1.0) {
      return ConstantValue(EConstantValue::kOnePointZero);
    }
    if (value == 0.5) {
      return ConstantValue(EConstantValue::kZeroPointFive);
    }
  }
  return PrintNumber(format, ENumberKind::kFloat, 0, value, units);
}

// The constant of -1, 0 or 1 when the format is the fast path's, else kCount.
EConstantValue SmallIntegerConstant(long long value, const TString& format, const char* fastFormat) {
  if (!ConstantValuesReady() || value < -1 || value > 1 || !(format == fastFormat)) {
    return EConstantValue::kCount;
  }
  return value < 0 ? EConstantValue::kMinusOne : (value == 0 ? EConstantValue::kZero : EConstantValue::kOne);
}

// ---- scanning

// The first field of `text` under the format, in the type the conversion names.
struct TScanned {
  ENumberKind mKind = ENumberKind::kNone;
  long long mSigned = 0;
  unsigned long long mUnsigned = 0;
  // Wide enough to hold a scanned float or double exactly, so one field serves the three lengths.
  long double mFloat = 0;
};

// T must be exactly the type that the conversion names, because sscanf writes through the pointer
// without knowing the target's size.
template <class T>
bool ScanAs(const char* text, const char* format, T& target) {
  // sscanf gives 0 when nothing matches and a negative value when the text ends first; both count
  // as failure. Text after the number is not examined, so "12abc" under "%d" succeeds with 12.
  return std::sscanf(text, format, &target) >= 1;
}

bool ScanNumber(const TString& textString, const TString& format, ENumberKind kind, TScanned& scanned) {
  std::string safe;
  const TConversion conversion =
      MakeSafeFormat(format.ToStdString(TString::kEncodingUtf8), kind, false, safe);
  // Without a usable conversion there is nothing to assign, so the call fails before it touches
  // the result.
  if (conversion.mKind == ENumberKind::kNone) {
    return false;
  }
  // This string and the escaped format own the bytes that t and f point to, so both must live
  // until the scan is done.
  const std::string text = textString.ToStdString(TString::kEncodingUtf8);
  const TScopedThreadCLocale cLocale;
  const char* t = text.c_str();
  const char* f = safe.c_str();
  bool ok = false;
  scanned.mKind = conversion.mKind;
  if (conversion.mKind == ENumberKind::kFloat) {
    if (conversion.mLength == ELength::kLongDouble) {
      ok = ScanAs(t, f, scanned.mFloat);
    } else if (conversion.mLength == ELength::kLong) {
      // Unlike printf, scanf tells the two types apart: "%lf" stores a double and "%f" a float, so
      // each needs a target of its own.
      double d = 0;
      ok = ScanAs(t, f, d);
      scanned.mFloat = d;
    } else {
      float v = 0;
      ok = ScanAs(t, f, v);
      scanned.mFloat = v;
    }
    return ok;
  }
  const bool sign = conversion.mSigned;
  // The arguments serve as typed zeros: their types choose the instantiation, and the parameters
  // are the variables that sscanf fills. After a failed scan the zero is what gets stored.
  auto scanInteger = [&](auto signedValue, auto unsignedValue) {
    if (sign) {
      ok = ScanAs(t, f, signedValue);
      scanned.mSigned = signedValue;
    } else {
      ok = ScanAs(t, f, unsignedValue);
      // Unsigned results share the signed field: 4294967295 under "%u" is kept as that number, and
      // StringToInt then narrows it to -1.
      scanned.mSigned = static_cast<long long>(unsignedValue);
    }
  };
  switch (conversion.mLength) {
    case ELength::kChar:
      scanInteger(static_cast<signed char>(0), static_cast<unsigned char>(0));
      break;
    case ELength::kShort:
      scanInteger(static_cast<short>(0), static_cast<unsigned short>(0));
      break;
    case ELength::kNone:
      scanInteger(0, 0u);
      break;
    case ELength::kLong:
      scanInteger(0L, 0UL);
      break;
    case ELength::kIntMax:
      scanInteger(intmax_t{0}, uintmax_t{0});
      break;
    case ELength::kSize:
      scanInteger(ssize_t{0}, std::size_t{0});
      break;
    case ELength::kPointerDifference:
      scanInteger(std::ptrdiff_t{0}, std::ptrdiff_t{0});
      break;
    case ELength::kLongLong:
    case ELength::kLongDouble:
      scanInteger(0LL, 0ULL);
      break;
  }
  return ok;
}

// Case-free comparison with a 7-bit literal, without building a string.
bool EqualsNoCase(const TString& text, const char* literal) {
  // Relies on the units ending in a zero, which stops the walk when the text is shorter than the
  // literal.
  const char16_t* units = text.Chars();
  for (; *literal; ++units, ++literal) {
    if (!*units || FoldCase(*units) != FoldCase(static_cast<char16_t>(*literal))) {
      return false;
    }
  }
  // The literal is used up here, so the text must end too: "yes" matches, "yes!" does not.
  return *units == 0;
}

// Does not look beyond the literal, so "Infinity" starts with "INF".
bool StartsWithNoCase(const TString& text, const char* literal) {
  const char16_t* units = text.Chars();
  for (; *literal; ++units, ++literal) {
    if (!*units || FoldCase(*units) != FoldCase(static_cast<char16_t>(*literal))) {
      return false;
    }
  }
  return true;
}

// Tries the exact constants, then the names of the special values, and only then the scanner. The
// value is written only when the result is true.
template <class T>
bool ParseFloatingPoint(T& value, const TString& text, const TString& format, const char* fastFormat) {
  if (ConstantValuesReady()) {
    if (format == fastFormat) {
      if (text == "0.0") {
        value = 0;
        return true;
      }
      if (text == "1.0") {
        value = 1;
        return true;
      }
      if (text == "0.5") {
        value = T(0.5);
        return true;
      }
    }
    // The names are tried whatever the format is, and as prefixes, so "-Infinity" is accepted like
    // "-INF".
    if (StartsWithNoCase(text, ConstantValueText(EConstantValue::kMinusInfinity))) {
      value = -std::numeric_limits<T>::infinity();
      return true;
    }
    if (StartsWithNoCase(text, ConstantValueText(EConstantValue::kInfinity))) {
      value = std::numeric_limits<T>::infinity();
      return true;
    }
    if (StartsWithNoCase(text, ConstantValueText(EConstantValue::kNaN))) {
      value = std::numeric_limits<T>::quiet_NaN();
      return true;
    }
  }
  // The decimal point of the "C" locale is '.': a ',' written by a locale that uses it
  // reads as '.'.
  TString scanText = text;
  // Works on a copy, as the caller's text is const. "1,5" reads as 1.5, and "1,234" as 1.234,
  // since a comma is never taken for a thousands separator.
  scanText.ReplaceChar(u',', u'.');
  TScanned scanned;
  if (!ScanNumber(scanText, format, ENumberKind::kFloat, scanned)) {
    return false;
  }
  value = static_cast<T>(scanned.mFloat);
  return true;
}

}  // namespace

// ---- format accessors

TString DefaultIntFormat() { return ConstantFormat(EConstantFormat::kInt); }
TString DefaultLongFormat() { return ConstantFormat(EConstantFormat::kLong); }
TString DefaultULongFormat() { return ConstantFormat(EConstantFormat::kUnsignedLong); }
TString DefaultUInt64Format() { return ConstantFormat(EConstantFormat::kUnsignedLongLong); }
// Nine significant digits are enough for a float to survive the way to decimal text and back; a
// double needs the 17 of the next format.
TString DefaultFloatPrintFormat() { return ConstantFormat(EConstantFormat::kGeneral9); }
TString DefaultDoublePrintFormat() { return ConstantFormat(EConstantFormat::kDoubleGeneral17); }
TString DefaultFloatDisplayFormat() { return ConstantFormat(EConstantFormat::kFloat3); }
// Scan formats carry no precision: scanf has no such syntax, and MakeSafeFormat would turn "%.9g"
// into literal text.
TString DefaultFloatScanFormat() { return ConstantFormat(EConstantFormat::kGeneral); }
// The 'l' is essential when scanning, as it makes ScanNumber read a double instead of a float.
TString DefaultDoubleScanFormat() { return ConstantFormat(EConstantFormat::kDoubleGeneral); }

// ---- formatting

TString BoolToString(bool value) {
  return ConstantValue(value ? EConstantValue::kTrue : EConstantValue::kFalse);
}

TString IntToString(int32_t value, const TString& format) {
  // The constant is right only for the bare format; 1 under "%03d" must become "001" and so goes
  // on to FormatInt.
  const EConstantValue constant = SmallIntegerConstant(value, format, "%d");
  return constant != EConstantValue::kCount ? ConstantValue(constant) : FormatInt(value, format);
}

TString FormatInt(int32_t value, const TString& format) {
  // Going through long long extends the sign, so -5 keeps its value under "%lld" too.
  return PrintInteger(format, static_cast<unsigned long long>(static_cast<long long>(value)), 256);
}

TString LongToString(long value, const TString& format) {
  const EConstantValue constant = SmallIntegerConstant(value, format, "%ld");
  return constant != EConstantValue::kCount
             ? ConstantValue(constant)
             : PrintInteger(format, static_cast<unsigned long long>(static_cast<long long>(value)), 256);
}

TString ULongToString(unsigned long value, const TString& format) {
  // The range is tested before the cast to signed: the largest 64-bit value would turn into -1 and
  // come out as the constant "-1".
  const EConstantValue constant = value <= 1
                                      ? SmallIntegerConstant(static_cast<long long>(value), format, "%lu")
                                      : EConstantValue::kCount;
  return constant != EConstantValue::kCount ? ConstantValue(constant) : PrintInteger(format, value, 256);
}

TString UInt64ToString(uint64_t value, const TString& format) {
  const EConstantValue constant = value <= 1
                                      ? SmallIntegerConstant(static_cast<long long>(value), format, "%llu")
                                      : EConstantValue::kCount;
  return constant != EConstantValue::kCount ? ConstantValue(constant) : PrintInteger(format, value, 512);
}

TString FloatToString(float value, const TString& format) { return PrintFloat(value, format, "%.9g", 256); }

TString DoubleToString(double value, const TString& format) {
  return PrintFloat(value, format, "%.17lg", 512);
}

// ---- parsing

bool StringToBool(bool& value, const TString& text) {
  // These spellings are also accepted by the case-free tests below, so the outcome is the same
  // whether or not the constants are ready.
  if (ConstantValuesReady()) {
    if (text == "true" || text == "YES") {
      value = true;
      return true;
    }
    if (text == "false" || text == "NO") {
      value = false;
      return true;
    }
  }
  if (EqualsNoCase(text, "yes") || EqualsNoCase(text, "true") || text == "1") {
    value = true;
    return true;
  }
  if (EqualsNoCase(text, "no") || EqualsNoCase(text, "false") || text == "0") {
    value = false;
    return true;
  }
  // Other text, empty text included, leaves the value as it was.
  return false;
}

bool StringToInt(int32_t& value, const TString& text, const TString& format) {
  if (ConstantValuesReady() && format == "%d") {
    if (text == "-1") {
      value = -1;
      return true;
    }
    if (text == "0") {
      value = 0;
      return true;
    }
    if (text == "1") {
      value = 1;
      return true;
    }
  }
  TScanned scanned;
  if (!ScanNumber(text, format, ENumberKind::kInteger, scanned)) {
    return false;
  }
  // Keeps the low 32 bits of a wider result: "4294967297" under "%lld" gives 1.
  value = static_cast<int32_t>(scanned.mSigned);
  return true;
}

namespace {

// Only digits, one sign at the start and one after the exponent letter, a point and the
// exponent letter: what std::from_chars and the scanner read alike.
bool HasPlainDecimalForm(std::string_view text) {
  // std::from_chars takes no leading '+', although the scanner does.
  if (text.empty() || text.front() == '+') {
    return false;
  }
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    // Checks the characters, not their order: "1-2" passes here and is refused by the end test in
    // ReadPlainFloatingPoint. Refusing other letters keeps out "inf" and "nan", which
    // std::from_chars would read.
    if (!digit && c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') {
      return false;
    }
  }
  return true;
}

template <class T>
bool ReadPlainFloatingPoint(std::string_view text, T& value) {
  if (!HasPlainDecimalForm(text)) {
    return false;
  }
  T parsed{};
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, parsed, std::chars_format::general);
  // The whole text must be used: "1.5.2" stops after "1.5" and fails. A number outside the type's
  // range, such as "1e999" for a double, fails through the error code.
  if (result.ec != std::errc() || result.ptr != end) {
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace

bool ReadPlainNumber(std::string_view text, int32_t& value) {
  if (text.empty() || !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9'))) {
    return false;
  }
  int32_t parsed = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, parsed, 10);
  // "2147483648" is out of range, "12a" stops before the letter and "-" has no digits; all three
  // fail and leave the value alone.
  if (result.ec != std::errc() || result.ptr != end) {
    return false;
  }
  value = parsed;
  return true;
}

// Parsed as a float from the start, so the decimal text is rounded once and not first to a double.
bool ReadPlainNumber(std::string_view text, float& value) { return ReadPlainFloatingPoint(text, value); }

bool ReadPlainNumber(std::string_view text, double& value) { return ReadPlainFloatingPoint(text, value); }

bool StringToFloat(float& value, const TString& text, const TString& format) {
  return ParseFloatingPoint(value, text, format, "%.9g");
}

bool StringToDouble(double& value, const TString& text, const TString& format) {
  return ParseFloatingPoint(value, text, format, "%.17lg");
}

bool IsPrefixFollowedByDigits(const TString& text, const TString& prefix) {
  // Equal lengths mean that no digit follows: with the prefix "item", "item12" passes, while
  // "item" and "item1a" do not.
  if (!text.StartsWith(prefix) || text.Length() == prefix.Length()) {
    return false;
  }
  for (int i = prefix.Length(); i < text.Length(); ++i) {
    // Only the ASCII digits count, not those of other scripts.
    if (text[i] < u'0' || text[i] > u'9') {
      return false;
    }
  }
  return true;
}
