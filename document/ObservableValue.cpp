/*
 * Turns values into their texts and back, and decides when two values count as equal, which is
 * what makes SetValue notify or stay silent. A reader returns false for a text it refuses.
 * TObservableBaseType hands the readers a copy of its value and calls SetValue only after true, so
 * a refused text changes and notifies nothing. Nothing here sends notifications or keeps state;
 * composite texts are split at commas and their parts go through the same number helpers as single
 * values.
 */
#include "document/ObservableValue.h"

#include "base/files/Directory.h"
#include "base/text/ConstantStrings.h"
#include "base/text/NumberFormatting.h"
#include "base/values/Color.h"
#include "base/values/Date.h"
#include "base/values/ProductVersion.h"
#include "base/values/Range.h"
#include "document/EnvelopePoint.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// "%d" read into an int of fewer bits: the low bits are kept.
template <class TSmall>
bool ReadLowBits(TSmall& value, const TString& text) {
  int32_t parsed = 0;
  if (!StringToInt(parsed, text)) {
    return false;
  }
  using TUnsigned = std::make_unsigned_t<TSmall>;
  // Going through the unsigned type cuts the number modulo its width: "300" read into a signed
  // char is 0x12C, keeps 0x2C and gives 44, and "200" gives -56. A number that is too large is
  // accepted, not refused.
  value = static_cast<TSmall>(static_cast<TUnsigned>(static_cast<uint32_t>(parsed)));
  return true;
}

// "0" and "1" need no scanning.
template <class TUnsigned>
bool ReadZeroOrOne(TUnsigned& value, const TString& text) {
  // The whole text must match. False means only that the shortcut does not apply, and the callers
  // then go on to the full scan.
  if (text == u"0" || text == u"1") {
    value = text == u"1" ? 1 : 0;
    return true;
  }
  return false;
}

}  // namespace

// --- bool and integers ---------------------------------------------------------------------

TString TValueText<bool>::ToString(const bool& value) { return BoolToString(value); }
bool TValueText<bool>::FromString(bool& value, const TString& text) { return StringToBool(value, text); }
bool TValueText<bool>::Equal(const bool& a, const bool& b) { return a == b; }

TString TValueText<char>::ToString(const char& value) {
  // A char is written as a number, so 'A' gives "65". Whether plain char is signed depends on the
  // platform; the cast makes the byte 0xFF read "-1" on each of them.
  return FormatInt(static_cast<signed char>(value), DefaultIntFormat());
}
bool TValueText<char>::FromString(char& value, const TString& text) {
  signed char parsed = 0;
  if (!ReadLowBits(parsed, text)) {
    return false;
  }
  value = static_cast<char>(parsed);
  return true;
}
bool TValueText<char>::Equal(const char& a, const char& b) { return a == b; }

TString TValueText<short>::ToString(const short& value) { return FormatInt(value, DefaultIntFormat()); }
// No range check: "40000" is stored as -25536.
bool TValueText<short>::FromString(short& value, const TString& text) { return ReadLowBits(value, text); }
bool TValueText<short>::Equal(const short& a, const short& b) { return a == b; }

TString TValueText<int>::ToString(const int& value) { return IntToString(value); }
bool TValueText<int>::FromString(int& value, const TString& text) { return StringToInt(value, text); }

// The text ends at its first 0 byte, as its decoded TString would.
bool ReadPlainValue(int& value, std::string_view text) { return ReadPlainNumber(text.substr(0, text.find('\0')), value); }
// Without a 0 byte, find gives npos and substr keeps the whole text. The reference parameter binds
// to its exact type only, so FromUtf8 takes this way for int, float and double but not for short
// or bool; after false it falls back to the general reading.
bool ReadPlainValue(float& value, std::string_view text) { return ReadPlainNumber(text.substr(0, text.find('\0')), value); }
bool ReadPlainValue(double& value, std::string_view text) { return ReadPlainNumber(text.substr(0, text.find('\0')), value); }
bool TValueText<int>::Equal(const int& a, const int& b) { return a == b; }

TString TValueText<unsigned>::ToString(const unsigned& value) {
  if (value <= 1) {
    return ConstantValue(value ? EConstantValue::kOne : EConstantValue::kZero);
  }
  // The cast keeps the bits and the format reads them as unsigned: 4294967295 is passed as -1 and
  // still written in full.
  return FormatInt(static_cast<int32_t>(value), ConstantFormat(EConstantFormat::kUnsigned));
}
bool TValueText<unsigned>::FromString(unsigned& value, const TString& text) {
  if (ReadZeroOrOne(value, text)) {
    return true;
  }
  int32_t parsed = 0;
  if (!StringToInt(parsed, text, ConstantFormat(EConstantFormat::kUnsigned))) {
    return false;
  }
  // The conversion is modulo 2^32, undoing the cast in ToString: a parsed -1 becomes 4294967295.
  value = static_cast<unsigned>(parsed);
  return true;
}
bool TValueText<unsigned>::Equal(const unsigned& a, const unsigned& b) { return a == b; }

TString TValueText<unsigned long long>::ToString(const unsigned long long& value) {
  return UInt64ToString(value);
}
bool TValueText<unsigned long long>::FromString(unsigned long long& value, const TString& text) {
  if (ReadZeroOrOne(value, text)) {
    return true;
  }
  // Integers read the same in every locale.
  const std::string utf8 = text.ToStdString(TString::kEncodingUtf8);
  unsigned long long parsed = 0;
  // One converted number is enough, so "12abc" reads as 12. "abc" converts nothing and an empty
  // text gives EOF; both are refused with the value untouched.
  if (std::sscanf(utf8.c_str(), "%llu", &parsed) != 1) {
    return false;
  }
  value = parsed;
  return true;
}
bool TValueText<unsigned long long>::Equal(const unsigned long long& a, const unsigned long long& b) {
  return a == b;
}

// --- floating point ------------------------------------------------------------------------

TString TValueText<float>::ToString(const float& value) { return FloatToString(value); }
bool TValueText<float>::FromString(float& value, const TString& text) { return StringToFloat(value, text); }
// By bit pattern: setting -0 over 0 is a change, and a NaN does not notify again and again.
bool TValueText<float>::Equal(const float& a, const float& b) {
  return std::memcmp(&a, &b, sizeof(float)) == 0;
}

TString TValueText<double>::ToString(const double& value) { return DoubleToString(value); }
bool TValueText<double>::FromString(double& value, const TString& text) {
  return StringToDouble(value, text);
}
// Unlike float, -0 over 0 counts as no change, so SetValue leaves the stored sign alone, and
// setting a NaN notifies each time.
bool TValueText<double>::Equal(const double& a, const double& b) { return a == b; }

// --- value types with texts of their own ---------------------------------------------------

TString TValueText<TRange<int>>::ToString(const TRange<int>& value) { return value.ToString(); }
bool TValueText<TRange<int>>::FromString(TRange<int>& value, const TString& text) {
  return value.FromString(text);
}
bool TValueText<TRange<int>>::Equal(const TRange<int>& a, const TRange<int>& b) { return a == b; }

TString TValueText<TRange<float>>::ToString(const TRange<float>& value) { return value.ToString(); }
bool TValueText<TRange<float>>::FromString(TRange<float>& value, const TString& text) {
  return value.FromString(text);
}
bool TValueText<TRange<float>>::Equal(const TRange<float>& a, const TRange<float>& b) { return a == b; }

TString TValueText<TColor>::ToString(const TColor& value) { return ColorToString(value); }
bool TValueText<TColor>::FromString(TColor& value, const TString& text) {
  return ColorFromString(value, text);
}
bool TValueText<TColor>::Equal(const TColor& a, const TColor& b) { return a == b; }

TString TValueText<TDate>::ToString(const TDate& value) { return value.ToString(); }
bool TValueText<TDate>::FromString(TDate& value, const TString& text) { return value.FromString(text); }
bool TValueText<TDate>::Equal(const TDate& a, const TDate& b) { return a == b; }

TString TValueText<TDayTime>::ToString(const TDayTime& value) { return value.ToString(); }
bool TValueText<TDayTime>::FromString(TDayTime& value, const TString& text) { return value.FromString(text); }
bool TValueText<TDayTime>::Equal(const TDayTime& a, const TDayTime& b) { return a == b; }

TString TValueText<TProductVersion>::ToString(const TProductVersion& value) { return value.ToString(); }
bool TValueText<TProductVersion>::FromString(TProductVersion& value, const TString& text) {
  return value.FromString(text);
}
bool TValueText<TProductVersion>::Equal(const TProductVersion& a, const TProductVersion& b) { return a == b; }

TString TValueText<TEnvelopePoint>::ToString(const TEnvelopePoint& value) {
  // All three parts are written even when the curve is 0: time 96, value 0.5 and curve 0 give
  // "96,0.5,0".
  TString text = IntToString(value.mTime);
  text.AppendChar(u',');
  text += FloatToString(value.mValue);
  text.AppendChar(u',');
  text += FloatToString(value.mCurve);
  return text;
}
bool TValueText<TEnvelopePoint>::FromString(TEnvelopePoint& value, const TString& text) {
  const TStringDeque parts = text.SplitAtChar(u',');
  if (parts.size() != 2 && parts.size() != 3) {
    return false;
  }
  // A fresh point keeps a two-part text from inheriting the curve already in value, and a bad
  // later part from leaving value half changed.
  TEnvelopePoint parsed;
  // The size test before parts[2] matters, as a two-part text has no such element.
  if (!StringToInt(parsed.mTime, parts[0]) || !StringToFloat(parsed.mValue, parts[1]) ||
      (parts.size() == 3 && !StringToFloat(parsed.mCurve, parts[2]))) {
    return false;
  }
  value = parsed;
  return true;
}
// Differences within the point's tolerance are no change, so SetValue neither stores nor announces
// them.
bool TValueText<TEnvelopePoint>::Equal(const TEnvelopePoint& a, const TEnvelopePoint& b) { return a == b; }

// --- free texts ----------------------------------------------------------------------------

TString TValueText<TString>::ToString(const TString& value) { return value; }
bool TValueText<TString>::FromString(TString& value, const TString& text) {
  // Cannot fail. TObservableBaseType<TString> skips this copy and passes the text straight to
  // SetValue.
  value = text;
  return true;
}
bool TValueText<TString>::Equal(const TString& a, const TString& b) { return a == b; }

TString TValueText<TDirectory>::ToString(const TDirectory& value) { return value.Path(); }
bool TValueText<TDirectory>::FromString(TDirectory& value, const TString& text) {
  // Setting the path normalises it, so ToString may afterwards return a different text from the
  // one read.
  value.SetPath(text);
  return true;
}
bool TValueText<TDirectory>::Equal(const TDirectory& a, const TDirectory& b) { return a == b; }

// --- pairs of ints -------------------------------------------------------------------------

TString IntPairToString(int first, int second) {
  TString text = IntToString(first);
  text.AppendChar(u',');
  text += IntToString(second);
  return text;
}

bool IntPairFromString(int& first, int& second, const TString& text) {
  const TStringDeque parts = text.SplitAtChar(u',');
  int a = 0, b = 0;
  // The count is tested first, so parts[1] is read only when it exists; "1" and "1,2,3" are both
  // refused.
  if (parts.size() != 2 || !StringToInt(a, parts[0]) || !StringToInt(b, parts[1])) {
    return false;
  }
  // Assigned only after both halves have parsed. On false the outputs are untouched, and
  // TIntPairValueText, which passes uninitialised ints, must not read them then.
  first = a;
  second = b;
  return true;
}
