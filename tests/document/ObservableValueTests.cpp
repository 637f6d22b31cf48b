/*
 * Checks how observable values compare, convert to and from text, and announce their changes. The
 * shared tool is TWatched, which ties a value to a recording observer; the template helpers feed a
 * text to such a value and compare the stored result and the codes sent. An announced change sends
 * 2 while the old value is still stored and 3 once the new one is, and attaching a notifier sends
 * 0 at once, so the record is cleared before a change is judged. Two small test types, a pair and
 * an enum, plug into the text conversion through template specializations that must precede their
 * first use.
 */
#include "document/ObservableValue.h"

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/values/Color.h"
#include "base/values/Date.h"
#include "base/values/Point.h"
#include "base/values/ProductVersion.h"
#include "base/values/Range.h"
#include "document/EnvelopePoint.h"
#include "document/ObservableEnum.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// A pair type of a higher layer, with the text form those layers use.
struct TTestPosition {
  // The zero defaults make TTestPosition{} a usable starting value that differs from the {3, 4}
  // read over it.
  int mSequence = 0;
  int mLine = 0;
  bool operator==(const TTestPosition&) const = default;
};
// The order of the member pointers is the order of the fields in the text: {3, 4} is written as
// "3,4" with mSequence first.
template <>
struct TValueText<TTestPosition>
    : TIntPairValueText<TTestPosition, &TTestPosition::mSequence, &TTestPosition::mLine> {};

// The enumerators count from 0 without gaps, so each one is the index of its name in the table
// below. A new enumerator needs its name at the same position.
enum class TTestSortOption { kAlphabetic, kDate, kSize };
template <>
struct TEnumValueNames<TTestSortOption> {
  static TObservableEnumBase::TNames Names() {
    // Static storage keeps the array alive after the call, even if TNames does no more than refer
    // to it.
    static constexpr const char* kNames[] = {"Alphabetic", "Date", "Size"};
    return kNames;
  }
};

namespace {

// Compares the stored bytes, so a NaN matches an identical NaN and 0 differs from -0; operator==
// would answer the other way in both cases.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A value with a recording observer attached (its code 0 already forgotten).
template <class TValueClass>
struct TWatched {
  TValueClass mValue;
  TPtr<TRecordingObserver> mObserver{new TRecordingObserver(kThreadRoleGui)};
  // The arguments go straight to the value's constructor; with none, the value is
  // default-constructed, as the enum test needs.
  template <class... TArguments>
  explicit TWatched(TArguments&&... arguments) : mValue(std::forward<TArguments>(arguments)...) {
    // The clearing has to follow the attaching, because code 0 arrives during AddNotifier. Left in
    // the record, it would turn an expected {2, 3} into {0, 2, 3}.
    mValue.AddNotifier(mObserver.Get(), &TRecordingObserver::OnNotify);
    mObserver->Clear();
  }
  // The destructor body runs before the members are destroyed, so the notifier is detached while
  // both objects still exist. After that mObserver goes first and mValue second, the reverse of
  // their declaration.
  ~TWatched() { mValue.RemoveNotifier(mObserver.Get(), &TRecordingObserver::OnNotify); }
  std::vector<int> Codes() const { return mObserver->Codes(); }
};

using ObservableValueTest = ObservationTest;

// The value gives the text, and the text read into a value that held something else gives the
// value back, notifying 2 and 3 once.
template <class T>
void ExpectRoundTrip(const T& value, const char16_t* text, const T& other) {
  const TString expectedText(text);
  SCOPED_TRACE(Utf8(expectedText));
  TObservableBaseType<T> stored(value);
  EXPECT_EQ(Utf8(stored.ToString()), Utf8(expectedText));
  // `other` must differ from `value` by the type's own equality. Setting an equal value sends
  // nothing, and the {2, 3} expected below would then fail, which is why false starts from true
  // and 0u from 7u.
  TWatched<TObservableBaseType<T>> read(other);
  read.mValue.FromString(expectedText);
  // Uses the type's own equality instead of ==, so that the float NaN case can pass.
  EXPECT_TRUE(TValueText<T>::Equal(read.mValue.Value(), value));
  EXPECT_EQ(read.Codes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(Utf8(read.mValue.ToString()), Utf8(expectedText));
}

// The text is read as `expected` (which differs from the initial value).
template <class T>
void ExpectReads(const char16_t* text, const T& expected, const T& initial) {
  SCOPED_TRACE(Utf8(TString(text)));
  // If the initial value equalled the expected one, a text that was ignored would pass unnoticed.
  TObservableBaseType<T> value(initial);
  value.FromString(TString(text));
  EXPECT_TRUE(TValueText<T>::Equal(value.Value(), expected));
}

// A text that does not parse changes nothing and sends nothing.
template <class T>
void ExpectRefused(const char16_t* text, const T& initial) {
  SCOPED_TRACE(Utf8(TString(text)));
  TWatched<TObservableBaseType<T>> value(initial);
  value.mValue.FromString(TString(text));
  // Both checks are needed: the value could be overwritten with an equal one and still notify, or
  // change without a notification.
  EXPECT_TRUE(TValueText<T>::Equal(value.mValue.Value(), initial));
  EXPECT_TRUE(value.Codes().empty());
}

TEST_F(ObservableValueTest, EveryValueTypeRoundTripsItsText) {
  ExpectRoundTrip(true, u"true", false);
  ExpectRoundTrip(false, u"false", true);
  // The template argument is spelled out because a bare -5 would be deduced as int. A char is
  // written as a number here, not as a character.
  ExpectRoundTrip<char>(-5, u"-5", 0);
  ExpectRoundTrip<char>(127, u"127", 0);
  ExpectRoundTrip<short>(-32768, u"-32768", 0);
  ExpectRoundTrip(-1, u"-1", 0);
  ExpectRoundTrip(123456, u"123456", 0);
  ExpectRoundTrip(INT_MIN, u"-2147483648", 0);
  ExpectRoundTrip(0u, u"0", 7u);
  ExpectRoundTrip(1u, u"1", 7u);
  ExpectRoundTrip(4294967295u, u"4294967295", 7u);
  ExpectRoundTrip(18446744073709551615ull, u"18446744073709551615", 7ull);
  ExpectRoundTrip(0ull, u"0", 7ull);
  // Nine significant digits are enough to bring any float back exactly, hence 0.100000001 for
  // 0.1f. The double cases below use seventeen for the same reason.
  ExpectRoundTrip(0.1f, u"0.100000001", 2.0f);
  ExpectRoundTrip(0.75f, u"0.75", 2.0f);
  ExpectRoundTrip(1e-3f, u"0.00100000005", 2.0f);
  ExpectRoundTrip(-2.5f, u"-2.5", 2.0f);
  ExpectRoundTrip(std::numeric_limits<float>::infinity(), u"INF", 2.0f);
  ExpectRoundTrip(std::numeric_limits<float>::quiet_NaN(), u"NaN", 2.0f);
  ExpectRoundTrip(0.1, u"0.10000000000000001", 2.0);
  ExpectRoundTrip(1e300, u"1.0000000000000001e+300", 2.0);
  ExpectRoundTrip(TRange<int>(0, 127), u"0:127", TRange<int>());
  ExpectRoundTrip(TRange<float>(-1.5f, 0.5f), u"-1.5:0.5", TRange<float>());
  ExpectRoundTrip(TColor(255, 128, 0), u"255,128,0", TColor());
  ExpectRoundTrip(TDate(2025, 11, 19), u"2025-11-19", TDate::Unset());
  ExpectRoundTrip(TDayTime(7, 5, 9), u"07:05:09", TDayTime());
  ExpectRoundTrip(TEnvelopePoint(3, 0.5f, -0.25f), u"3,0.5,-0.25", TEnvelopePoint());
  ExpectRoundTrip(TProductVersion(1, 4, 4), u"V1.4.4", TProductVersion());
  ExpectRoundTrip(TProductVersion(1, 5, 0, TString(u"b2")), u"V1.5.0 b2", TProductVersion());
  // The text form is the raw string: quotes, angle brackets and the ampersand come out unescaped.
  ExpectRoundTrip(TString(u"Ünïcode \"text\" <&>"), u"Ünïcode \"text\" <&>", TString());
  ExpectRoundTrip(TDirectory(TString(u"/home/user/Samples/")), u"/home/user/Samples/", TDirectory());
  ExpectRoundTrip(TTestPosition{3, 4}, u"3,4", TTestPosition{});
  ExpectRoundTrip(TPointT<int>(3, 4), u"3,4", TPointT<int>());
  ExpectRoundTrip(TPointT<int>(-1, -1), u"-1,-1", TPointT<int>());
}

TEST_F(ObservableValueTest, TextsAreReadTheWaysTheirTypesAllow) {
  ExpectReads(u"TRUE", true, false);
  ExpectReads(u"yes", true, false);
  ExpectReads(u"1", true, false);
  ExpectReads(u"No", false, true);
  ExpectReads(u"0", false, true);
  // Integers too large for a narrow type wrap around: 300 - 256 = 44, -129 + 256 = 127, and for
  // short 70000 - 65536 = 4464.
  ExpectReads<char>(u"300", 44, 0);
  ExpectReads<char>(u"-129", 127, 0);
  ExpectReads<short>(u"70000", 4464, 0);
  // Leading blanks are skipped and reading stops at the first character that is no digit. Junk in
  // front of the number is refused instead, as "x1" shows in the next test.
  ExpectReads(u"  42xyz", 42, 0);
  ExpectReads(u"0.5", 0.5f, 0.0f);
  ExpectReads(u"1,5", 1.5f, 0.0f);
  ExpectReads(u"-inf", -std::numeric_limits<double>::infinity(), 0.0);
  // Colour parts are clamped to 0..255 and do not wrap: 300 becomes 255 and -5 becomes 0. The
  // temporary string lives until the call returns, so its Chars() pointer stays valid throughout.
  ExpectReads(TString(u"300,-5,7").Chars(), TColor(255, 0, 7), TColor());
  // The third field may be left out and then reads as 0. The initial point has 1.0 there, which
  // shows that the old field is not kept.
  ExpectReads(u"4,0.75", TEnvelopePoint(4, 0.75f, 0.0f), TEnvelopePoint(1, 1.0f, 1.0f));
  ExpectReads(u"11/19/2025", TDate(2025, 11, 19), TDate::Unset());
  // Doubled slashes collapse, ".." removes the folder before it, and a closing slash is added.
  ExpectReads(u"/a//b/../c", TDirectory(TString(u"/a/c/")), TDirectory());
  ExpectReads(u"", TString(), TString(u"x"));
}

TEST_F(ObservableValueTest, TextThatDoesNotParseLeavesTheValueAndSendsNothing) {
  ExpectRefused(u"maybe", true);
  ExpectRefused(u"", false);
  ExpectRefused<char>(u"z", 5);
  ExpectRefused<short>(u"-", 5);
  ExpectRefused(u"abc", 17);
  ExpectRefused(u"", 17);
  ExpectRefused(u"abc", 17u);
  ExpectRefused(u"abc", 17ull);
  ExpectRefused(u"x1", 0.25f);
  ExpectRefused(u"", 0.25);
  // A range needs exactly two numbers, so both three and one are refused.
  ExpectRefused(u"1:2:3", TRange<int>(1, 2));
  ExpectRefused(u"5", TRange<int>(1, 2));
  ExpectRefused(u"a:1", TRange<float>(1.0f, 2.0f));
  ExpectRefused(u"1,2", TColor(1, 2, 3));
  ExpectRefused(u"1,2,3,4", TColor(1, 2, 3));
  // An envelope point takes two or three fields; one or four are refused.
  ExpectRefused(u"1", TEnvelopePoint(1, 0.5f, 0.0f));
  ExpectRefused(u"1,0.5,0.1,9", TEnvelopePoint(1, 0.5f, 0.0f));
  ExpectRefused(u"a,0.5", TEnvelopePoint(1, 0.5f, 0.0f));
  // The first field parses but the second does not, and the point must still be left whole. No
  // field may be stored before all have been read.
  ExpectRefused(u"1,b,0.5", TEnvelopePoint(1, 0.5f, 0.0f));
  ExpectRefused(u"garbage", TDate(2020, 1, 2));
  ExpectRefused(u"noon", TDayTime(1, 2, 3));
  ExpectRefused(u"1.2", TProductVersion(1, 4, 4));
  ExpectRefused(u"1,2,3", TTestPosition{5, 6});
  ExpectRefused(u"1", TTestPosition{5, 6});
  ExpectRefused(u"1,x", TTestPosition{5, 6});
  ExpectRefused(u"1,2,3", TPointT<int>(-1, -1));
  ExpectRefused(u"1", TPointT<int>(-1, -1));
  ExpectRefused(u"x,y", TPointT<int>(-1, -1));
}

// Reading UTF-8 bytes (as the XML reader does) sets the same value and sends the same codes as
// reading the decoded text, for plain forms and everything else alike.
template <class T>
void ExpectUtf8ReadsLikeText(const char* utf8, const T& start) {
  SCOPED_TRACE(utf8);
  // Both values start equal and differ only in the route the text takes, so the helper demands
  // agreement and not a particular result.
  TWatched<TObservableBaseType<T>> fromText(start);
  TWatched<TObservableBaseType<T>> fromBytes(start);
  fromText.mValue.FromString(TString(utf8, TString::kEncodingUtf8));
  fromBytes.mValue.FromUtf8(std::string(utf8));
  // Bytes are compared for floating point because an ordered comparison calls two NaNs different
  // and would miss a lost minus sign on zero.
  if constexpr (std::is_floating_point_v<T>) {
    const T a = fromBytes.mValue.Value();
    const T b = fromText.mValue.Value();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(T)), 0) << a << " and " << b;  // NaN included
  } else {
    EXPECT_TRUE(TValueText<T>::Equal(fromBytes.mValue.Value(), fromText.mValue.Value()));
  }
  // The codes can differ even when the values agree, for instance if one route announced "42" over
  // a stored 42.
  EXPECT_EQ(fromBytes.Codes(), fromText.Codes());
}

TEST_F(ObservableValueTest, Utf8TextReadsLikeTheDecodedText) {
  // The list mixes plain digits with forms that need more care: 2147483648 is one above INT_MAX,
  // and others have blanks, signs or trailing letters. Starting from 5 and from 42 covers both a
  // change and a repeat of the stored value.
  for (const char* text : {"42", "-7", "0", "007", "2147483648", " 42", "42xyz", "+3", "", "x", "1e3"}) {
    ExpectUtf8ReadsLikeText(text, 5);
    ExpectUtf8ReadsLikeText(text, 42);
  }
  // 1e39 is beyond the float range but fits a double, so the same text takes a different course in
  // the two types.
  for (const char* text : {"0.5", "-0", "0", "1,5", "1e-3", ".25", "3.40282347e+38", "1e39", "-inf", "NaN", "0x1p3",
                           " 0.5", "abc", ""}) {
    ExpectUtf8ReadsLikeText(text, 0.5f);
    // Starting from zero matters for "-0": it differs from 0.0f in its sign bit, so a float should
    // announce it.
    ExpectUtf8ReadsLikeText(text, 0.0f);
    ExpectUtf8ReadsLikeText(text, 0.5);
    ExpectUtf8ReadsLikeText(text, 1e300);
  }
  for (const char* text : {"true", "No", "1", "maybe"}) {
    ExpectUtf8ReadsLikeText(text, false);
  }
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and \x9Fe would be one oversized escape. The last entry is a four-byte sequence,
  // which needs two char16_t units.
  for (const char* text : {"Gr\xC3\xB6\xC3\x9F" "e", "plain", "", "\xF0\x9F\x8E\xB9"}) {
    ExpectUtf8ReadsLikeText(text, TString(u"x"));
  }
}

TEST_F(ObservableValueTest, EqualityDecidesWhetherSetValueNotifies) {
  // Each case keeps its work in a function, so it runs inside the loop and a failure is reported
  // under its own name.
  struct TCase {
    const char* mName;
    std::function<std::vector<int>()> mRun;
    std::vector<int> mCodes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double nanDouble = std::numeric_limits<double>::quiet_NaN();
  // The type of the first argument selects the observable type, so 0.0f and 0.0 test different
  // equality rules.
  auto set = [](auto initial, auto next) {
    TWatched<TObservableBaseType<decltype(initial)>> value(initial);
    value.mValue.SetValue(next);
    return value.Codes();
  };
  // The envelope offsets are applied to a field that is 0 because floats near 0.5 lie about 3e-8
  // or more apart, and adding 5e-9 there would change nothing. A range with a NaN end always
  // counts as changed, unlike a lone float NaN.
  const TCase cases[] = {
      {"float 0 to -0 (bit patterns differ)", [&] { return set(0.0f, -0.0f); }, {2, 3}},
      {"float NaN to the same NaN", [&] { return set(nan, nan); }, {}},
      {"float 1 to 1", [&] { return set(1.0f, 1.0f); }, {}},
      {"double 0 to -0 (ordered equal)", [&] { return set(0.0, -0.0); }, {}},
      {"double NaN to NaN (never equal)", [&] { return set(nanDouble, nanDouble); }, {2, 3}},
      {"string differing in case", [&] { return set(TString(u"Kick"), TString(u"kick")); }, {2, 3}},
      {"string equal", [&] { return set(TString(u"Kick"), TString(u"Kick")); }, {}},
      {"envelope point within 1e-8",
       [&] { return set(TEnvelopePoint(2, 0.5f, 0.0f), TEnvelopePoint(2, 0.5f, 5e-9f)); },
       {}},
      {"envelope point beyond 1e-8",
       [&] { return set(TEnvelopePoint(2, 0.5f, 0.0f), TEnvelopePoint(2, 0.5f, 2e-8f)); },
       {2, 3}},
      {"envelope point at another time",
       [&] { return set(TEnvelopePoint(2, 0.5f, 0.0f), TEnvelopePoint(3, 0.5f, 0.0f)); },
       {2, 3}},
      {"colour equal", [&] { return set(TColor(1, 2, 3), TColor(1, 2, 3)); }, {}},
      {"float range NaN end",
       [&] { return set(TRange<float>(nan, 1.0f), TRange<float>(nan, 1.0f)); },
       {2, 3}},
      {"folder written differently",
       [&] { return set(TDirectory(TString(u"/a/b/")), TDirectory(TString(u"/a//b"))); },
       {}},
      // Folder names compare like the file system's: letter case counts.
      {"folder differing in case",
       [&] { return set(TDirectory(TString(u"/a/b/")), TDirectory(TString(u"/A/b/"))); },
       {2, 3}},
      {"version equal", [&] { return set(TProductVersion(1, 4, 4), TProductVersion(1, 4, 4)); }, {}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.mRun(), c.mCodes) << c.mName;
  }
  TObservableBaseType<float> value(nan);
  EXPECT_TRUE(SameBits(value.Value(), nan));
}

TEST_F(ObservableValueTest, SettersNotifyAroundTheChangeOrNotAtAll) {
  // Records the value as seen from inside each notification, which shows whether a code is sent
  // before or after the store.
  struct TSeen : TObserver {
    TObservableBaseType<int>* mValue = nullptr;
    std::vector<std::pair<int, int>> mSeen;
    TSeen() : TObserver(kThreadRoleGui) {}
    void OnNotify(TObservable*, int code) { mSeen.emplace_back(code, mValue->Value()); }
  };
  TObservableBaseType<int> value(5);
  TPtr<TSeen> seen(new TSeen());
  // Must be set before AddNotifier, which calls OnNotify at once with code 0 and so reads through
  // this pointer.
  seen->mValue = &value;
  value.AddNotifier(seen.Get(), &TSeen::OnNotify);
  value.SetValue(5);
  value.SetValue(6);
  value.SetValueAlways(6);
  // The silent 9 really is stored: assigning 9 next sends nothing, and the later change to 10
  // reports 9 as the old value.
  value.SetValueSilently(9);
  value = 9;
  value = 10;
  value.FromString(TString(u"10"));
  // In order: attaching, the change from 5 to 6, the forced repeat of 6, and the change from 9 to
  // 10. Setting 5 again, storing 9 silently, assigning 9 and reading "10" add no entries.
  const std::vector<std::pair<int, int>> expected = {{0, 5}, {2, 5}, {3, 6}, {2, 6}, {3, 6}, {2, 9}, {3, 10}};
  EXPECT_EQ(seen->mSeen, expected);
  EXPECT_EQ(value.Value(), 10);
  // Observer and value both end with this test, the observer first, so it is detached while it
  // still exists.
  value.RemoveNotifier(seen.Get(), &TSeen::OnNotify);
}

// A change that only the notifier a quiet scope names would hear reaches nobody and still
// changes the value; with another notifier attached both hear it, and outside the scope, or
// inside a nested scope that names another notifier, it is heard again.
TEST_F(ObservableValueTest, AQuietScopeSilencesChangesThatOnlyItsNotifierWouldHear) {
  TObservableBaseType<int> value(1);
  const TPtr<TRecordingObserver> named(new TRecordingObserver(kThreadRoleGui));
  const TPtr<TRecordingObserver> other(new TRecordingObserver(kThreadRoleGui));
  value.AddNotifier(named.Get(), &TRecordingObserver::OnNotify);
  named->Clear();
  {
    const TQuietNotifierScope scope(TObservable::Bind(named.Get(), &TRecordingObserver::OnNotify));
    value.SetValue(2);
    EXPECT_EQ(value.Value(), 2);
    EXPECT_TRUE(named->Codes().empty());
    {
      // Same observer but another method, hence another notifier. The innermost scope alone
      // decides, so the outer one does not silence this change.
      const TQuietNotifierScope inner(TObservable::Bind(named.Get(), &TRecordingObserver::OnOther));
      value.SetValue(3);
      EXPECT_EQ(named->Codes(), (std::vector<int>{2, 3}));
    }
    // Drops the {2, 3} heard in the inner scope so that the next check sees new codes only.
    named->Clear();
    value.FromString(TString(u"4"));
    EXPECT_EQ(value.Value(), 4);
    EXPECT_TRUE(named->Codes().empty()) << "the outer scope holds again";

    // A second listener lifts the silence for the named one too; the scope does not filter
    // notifiers one by one.
    value.AddNotifier(other.Get(), &TRecordingObserver::OnNotify);
    other->Clear();
    value.SetValue(5);
    EXPECT_EQ(named->Codes(), (std::vector<int>{2, 3}));
    EXPECT_EQ(other->Codes(), (std::vector<int>{2, 3}));
    value.RemoveNotifier(other.Get(), &TRecordingObserver::OnNotify);
  }
  named->Clear();
  value.SetValue(6);
  EXPECT_EQ(named->Codes(), (std::vector<int>{2, 3}));
  value.RemoveNotifier(named.Get(), &TRecordingObserver::OnNotify);
}

TEST_F(ObservableValueTest, AReadOnlyValueIgnoresTextAndSetters) {
  TWatched<TObservableConstBaseType<TString>> value(TString(u"fixed"));
  // Reading text and all three setters can be called on a read-only value but have no effect; even
  // SetValueAlways sends nothing.
  value.mValue.FromString(TString(u"other"));
  value.mValue.SetValue(TString(u"other"));
  value.mValue.SetValueAlways(TString(u"other"));
  value.mValue.SetValueSilently(TString(u"other"));
  EXPECT_EQ(value.mValue.Value(), TString(u"fixed"));
  EXPECT_EQ(value.mValue.ToString(), TString(u"fixed"));
  EXPECT_TRUE(value.Codes().empty());
  TObservableConstBaseType<TProductVersion> version(TProductVersion(1, 4, 4));
  EXPECT_EQ(version.ToString(), TString(u"V1.4.4"));
}

TEST_F(ObservableValueTest, ACopyHasTheValueButNoNotifiers) {
  TWatched<TObservableBaseType<TString>> original(TString(u"shared text"));
  TObservableBaseType<TString> copy(original.mValue);
  // The original has an observer attached at this point, so an empty list here means that copying
  // left it behind.
  EXPECT_FALSE(copy.HasNotifiers());
  EXPECT_EQ(copy.Value(), TString(u"shared text"));
  EXPECT_EQ(copy.Value().Buffer(), original.mValue.Value().Buffer()) << "the string shares its buffer";
  copy.SetValue(TString(u"changed"));
  // Changing the copy must not reach the original's observer, even though both began with one
  // shared buffer.
  EXPECT_TRUE(original.Codes().empty());
}

TEST_F(ObservableValueTest, TheIntValueReadsLikeAnInt) {
  TObservableBaseType<int> value;
  EXPECT_EQ(static_cast<int>(value), 0);
  value = 7;
  TObservableBaseType<int> other(3);
  EXPECT_TRUE(value < 8);
  // Equal operands tell a strict comparison from one that also accepts equality.
  EXPECT_FALSE(value < 7);
  EXPECT_TRUE(value > other);
  EXPECT_FALSE(other > value);
  EXPECT_EQ(value + 1, 8);
}

TEST_F(ObservableValueTest, StringsAndPathsAreFreeTextEverythingElsePlain) {
  EXPECT_TRUE(TObservableBaseType<bool>().IsPlainText());
  EXPECT_TRUE(TObservableBaseType<int>().IsPlainText());
  EXPECT_TRUE(TObservableBaseType<double>().IsPlainText());
  EXPECT_TRUE(TObservableBaseType<TColor>().IsPlainText());
  EXPECT_TRUE(TObservableBaseType<TEnvelopePoint>().IsPlainText());
  EXPECT_TRUE(TObservableBaseType<TTestPosition>().IsPlainText());
  EXPECT_TRUE(TObservableBaseType<TProductVersion>().IsPlainText());
  EXPECT_FALSE(TObservableBaseType<TString>().IsPlainText());
  EXPECT_FALSE(TObservableBaseType<TDirectory>().IsPlainText());
  // An enum is written by name and is not plain text either, unlike bool and the numbers.
  EXPECT_FALSE(TObservableEnum<TTestSortOption>().IsPlainText());
  EXPECT_FALSE(TObservableBaseType<int>().IsXmlFragment());
}

TEST_F(ObservableValueTest, EnumValuesAreWrittenAndReadByName) {
  TWatched<TObservableEnum<TTestSortOption>> option;
  EXPECT_EQ(option.mValue.EnumValue(), TTestSortOption::kAlphabetic);
  EXPECT_EQ(option.mValue.ToString(), TString(u"Alphabetic"));
  const std::vector<TString> names = {TString(u"Alphabetic"), TString(u"Date"), TString(u"Size")};
  EXPECT_EQ(option.mValue.GetValueNames(), names);

  // Names are matched without regard to case, while writing uses the spelling in the table. "date"
  // selects index 1.
  option.mValue.FromString(TString(u"date"));
  EXPECT_EQ(option.mValue.Value(), 1);
  EXPECT_EQ(option.Codes(), (std::vector<int>{2, 3}));
  option.mValue.FromString(TString(u"DATE"));
  option.mValue.FromString(TString());
  option.mValue.FromString(TString(u"Newest"));
  EXPECT_EQ(option.mValue.EnumValue(), TTestSortOption::kDate);
  // The record is not cleared after the first change, so the single {2, 3} still comes from
  // "date"; "DATE" names the value already stored.
  EXPECT_EQ(option.Codes(), (std::vector<int>{2, 3})) << "equal, empty and unknown texts send nothing";

  option.mValue.SetEnumValue(TTestSortOption::kSize);
  EXPECT_EQ(option.mValue.ToString(), TString(u"Size"));
  // SetValue takes any int without checking it against the names, so ToString has to cope with -1
  // and with 3, one past the last index.
  option.mValue.SetValue(-1);
  EXPECT_EQ(option.mValue.ToString(), TString());
  option.mValue.SetValue(3);
  EXPECT_EQ(option.mValue.ToString(), TString()) << "a value without a name has the empty text";
}

}  // namespace

// This test stands outside the unnamed namespace but can still use its names, which stay visible
// for the rest of the file.
TEST_F(ObservableValueTest, ObservableStringsCompareByTextAndIntsReadAsInts) {
  TWatched<TObservableBaseType<TString>> a(TString(u"Kick"));
  const TObservableBaseType<TString> same(TString(u"Kick"));
  const TObservableBaseType<TString> upper(TString(u"KICK"));
  const TObservableBaseType<TString> longer(TString(u"Kick 2"));
  EXPECT_FALSE(a.mValue != same);
  EXPECT_TRUE(a.mValue != upper) << "case counts";
  EXPECT_TRUE(a.mValue != longer) << "a text differs from a longer one it begins";
  EXPECT_TRUE(a.Codes().empty());

  // The value is const, so the arithmetic and comparison must work without changing it.
  const TObservableBaseType<int> count(5);
  EXPECT_EQ(count + 2, 7);
  EXPECT_EQ(count - 7, -2);
  EXPECT_TRUE(count > 4);
  EXPECT_FALSE(count > 5);
}
