/*
 * Converts int and float ranges to and from their stored text, and fills level pairs. Both readers
 * split the text at ':' through one helper, then parse the two pieces with the number format of
 * their type.
 */
#include "base/values/Range.h"

#include "base/text/NumberFormatting.h"
#include "base/text/String.h"

namespace {

// The two ':' pieces of a range text, or false.
bool SplitRange(const TString& text, TString& minimum, TString& maximum) {
  const TStringDeque pieces = text.SplitAtChar(u':');
  // "5" gives one piece and "1:2:3" three; both are rejected.
  if (pieces.size() != 2) {
    return false;
  }
  minimum = pieces[0];
  maximum = pieces[1];
  return true;
}

}  // namespace

template <>
TString TRange<int>::ToString() const {
  return IntToString(mMinimum) + u":" + IntToString(mMaximum);
}

// Nine significant digits are enough for a finite float to be read back as the same value.
template <>
TString TRange<float>::ToString() const {
  return FloatToString(mMinimum, DefaultFloatPrintFormat()) + u":" +
         FloatToString(mMaximum, DefaultFloatPrintFormat());
}

template <>
bool TRange<int>::FromString(const TString& text) {
  TString minimumText, maximumText;
  int minimum = 0, maximum = 0;
  // The split must come first, since it fills the two texts that the number readers use. In "5:x"
  // the 5 lands only in a local, so the failure leaves the range unchanged.
  if (!SplitRange(text, minimumText, maximumText) || !StringToInt(minimum, minimumText, DefaultIntFormat()) ||
      !StringToInt(maximum, maximumText, DefaultIntFormat())) {
    return false;
  }
  *this = TRange(minimum, maximum);
  return true;
}

template <>
bool TRange<float>::FromString(const TString& text) {
  TString minimumText, maximumText;
  float minimum = 0.0f, maximum = 0.0f;
  if (!SplitRange(text, minimumText, maximumText) ||
      !StringToFloat(minimum, minimumText, DefaultFloatScanFormat()) ||
      !StringToFloat(maximum, maximumText, DefaultFloatScanFormat())) {
    return false;
  }
  *this = TRange(minimum, maximum);
  return true;
}

// The product is taken in double precision: level 100 and fraction 0.5 give the threshold 50. A
// later change to mLevel does not update it.
void MakeLevelPair(TLevelPair& pair, double level, float fraction) {
  pair.mLevel = level;
  pair.mThreshold = level * static_cast<double>(fraction);
}
