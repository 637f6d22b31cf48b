/*
 * Reads, writes and orders product versions. The suffix is kept as text, and its stage and number
 * are worked out from that text on each call, so ordering depends on Stage and StageNumber while
 * equality compares the raw suffix. Parsing fills local values first and assigns the whole object
 * only once everything has been read.
 */
#include "base/values/ProductVersion.h"

#include "base/text/NumberFormatting.h"

namespace {

// The stage's letters at the start of a suffix: "a", "b" or "rc", ignoring case.
int StageLetterCount(TProductVersion::TStage stage) {
  switch (stage) {
    case TProductVersion::kAlpha:
    case TProductVersion::kBeta:
      return 1;
    case TProductVersion::kReleaseCandidate:
      return 2;
    case TProductVersion::kFinal:
      break;
  }
  return 0;
}

// -1, 0 or 1.
int Compare(int a, int b) { return (a > b) - (a < b); }

}  // namespace

// Only the start of the suffix is tested, so "beta" counts as kBeta just as "b2" does.
TProductVersion::TStage TProductVersion::Stage() const {
  if (mSuffix.StartsWithNoCase(u"a")) {
    return kAlpha;
  }
  if (mSuffix.StartsWithNoCase(u"b")) {
    return kBeta;
  }
  if (mSuffix.StartsWithNoCase(u"rc")) {
    return kReleaseCandidate;
  }
  return kFinal;
}

int TProductVersion::StageNumber() const {
  const TStage stage = Stage();
  // An unknown suffix counts as final, so digits in it are never read: "x7" gives 0.
  if (stage == kFinal) {
    return 0;
  }
  int number = 0;
  // For "rc3" the two stage letters are skipped and "3" is read.
  if (!StringToInt(number, mSuffix.SubString(StageLetterCount(stage)), DefaultIntFormat())) {
    return 0;
  }
  return number;
}

TString TProductVersion::ToString() const {
  if (mMajor == 0 && mMinor == 0 && mRevision == 0 && mSuffix.IsEmpty()) {
    return TString();
  }
  TString text = u"V" + IntToString(mMajor) + u"." + IntToString(mMinor) + u"." + IntToString(mRevision);
  if (!mSuffix.IsEmpty()) {
    text += u" ";
    text += mSuffix;
  }
  return text;
}

bool TProductVersion::FromString(const TString& text) {
  // Handled first, as the search below starts at Length() - 1, which needs at least one character.
  // It also reads back what ToString writes for 0.0.0.
  if (text.IsEmpty()) {
    *this = TProductVersion();
    return true;
  }
  TString numbers = text;
  TString suffix;
  // Searches backwards from the end. In "V1.5.0 b2" the space is at index 6, which leaves "V1.5.0"
  // as the numbers and "b2" as the suffix.
  const int lastSpace = text.FindChar(u' ', text.Length() - 1, true);
  if (lastSpace >= 0) {
    numbers = text.SubString(0, lastSpace);
    suffix = text.SubString(lastSpace + 1);
  }
  numbers.RemoveFirstNoCase(u"V");
  const TStringDeque parts = numbers.SplitAtChar(u'.');
  if (parts.size() != 3) {
    return false;
  }
  int values[3] = {};
  for (int i = 0; i < 3; ++i) {
    // A failure at any of the three parts returns before the object is touched.
    if (!StringToInt(values[i], parts[i], DefaultIntFormat())) {
      return false;
    }
  }
  *this = TProductVersion(values[0], values[1], values[2], suffix);
  return true;
}

bool TProductVersion::operator==(const TProductVersion& other) const {
  return mMajor == other.mMajor && mMinor == other.mMinor && mRevision == other.mRevision &&
         mSuffix == other.mSuffix;
}

bool TProductVersion::operator>=(const TProductVersion& other) const {
  int order = Compare(mMajor, other.mMajor);
  if (order == 0) {
    order = Compare(mMinor, other.mMinor);
  }
  if (order == 0) {
    order = Compare(mRevision, other.mRevision);
  }
  if (order == 0) {
    // This relies on the numeric order of TStage: 1.5.0 rc1 is above 1.5.0 b2 because 2 > 1, and
    // 1.5.0 without suffix is above both with 3.
    order = Compare(Stage(), other.Stage());
  }
  if (order == 0) {
    order = Compare(StageNumber(), other.StageNumber());
  }
  // A tie in the computed order still needs identical suffix text, so a false result does not
  // prove that the other version is greater or equal.
  return order > 0 || *this == other;
}
