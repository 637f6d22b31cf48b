#pragma once

// Observable values: one stored value of a type, its text form, and notifications 2 and 3
// around every change (Observable.h). Document nodes register them as members; XML files and
// undo records hold their texts.
//
//   TObservableBaseType<float> gain(1.0f);
//   gain.AddNotifier(view, &TGainView::OnGainChanged);
//   gain = 0.5f;                   // SetValue: 2, assign, 3
//   gain.FromString(u"0.25");      // parsed, then SetValue
//   gain.FromString(u"loud");      // does not parse: unchanged, nothing sent
//
// TObservableConstBaseType<T> is the read-only form: its setters and FromString do nothing.
//
// The text form, the equality that decides whether SetValue notifies, and whether the text is
// plain come from TValueText<T>. The framework's value types have theirs here:
//
//   bool                "true" / "false"; reads yes, true, 1, no, false, 0 in any case
//   char, short         "%d"; read with "%d", keeping the low 8 or 16 bits
//   int                 "%d"
//   unsigned            "%u"
//   unsigned long long  "%llu"
//   float               "%.9g", read with "%g"; equal when the bit patterns are (so 0 and -0
//                       differ, and a NaN equals the same NaN)
//   double              "%.17lg", read with "%lg"; ordered equality (a NaN never equals)
//   TRange<int>, TRange<float>      "min:max"
//   TColor              "r,g,b", components clamped to 0..255 when read
//   TDate, TDayTime     their own texts
//   TEnvelopePoint      "time,value,curve"; two parts read with curve 0; the envelope
//                       point's equality (floats within 1e-8)
//   TProductVersion     its own text
//   TString             the text itself; equal unit by unit; free text
//   TDirectory          the path, normalised when read; the folder's equality; free text
//   TPointT<int>        "x,y" (TIntPairValueText below)
//
// Higher layers give their own types a TValueText (pairs of ints use TIntPairValueText).
//
// int, float and double values read from UTF-8 (FromUtf8, the XML reader) take their plain
// forms straight from the bytes (ReadPlainValue); other texts go the way of FromString.

#include "base/core/RelaxedAccess.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "document/Serializable.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

struct TColor;
class TDate;
class TDayTime;
class TDirectory;
class TProductVersion;
struct TEnvelopePoint;
template <class T>
class TRange;

template <class T>
struct TValueText;

#define LUMBO_DECLARE_VALUE_TEXT(Type, plainText)             \
  template <>                                                 \
  struct TValueText<Type> {                                   \
    static constexpr bool kPlainText = plainText;             \
    static TString ToString(const Type& value);               \
    static bool FromString(Type& value, const TString& text); \
    static bool Equal(const Type& a, const Type& b);          \
  }

LUMBO_DECLARE_VALUE_TEXT(bool, true);
LUMBO_DECLARE_VALUE_TEXT(char, true);
LUMBO_DECLARE_VALUE_TEXT(short, true);
LUMBO_DECLARE_VALUE_TEXT(int, true);
LUMBO_DECLARE_VALUE_TEXT(unsigned, true);
LUMBO_DECLARE_VALUE_TEXT(unsigned long long, true);
LUMBO_DECLARE_VALUE_TEXT(float, true);
LUMBO_DECLARE_VALUE_TEXT(double, true);
LUMBO_DECLARE_VALUE_TEXT(TRange<int>, true);
LUMBO_DECLARE_VALUE_TEXT(TRange<float>, true);
LUMBO_DECLARE_VALUE_TEXT(TColor, true);
LUMBO_DECLARE_VALUE_TEXT(TDate, true);
LUMBO_DECLARE_VALUE_TEXT(TDayTime, true);
LUMBO_DECLARE_VALUE_TEXT(TEnvelopePoint, true);
LUMBO_DECLARE_VALUE_TEXT(TProductVersion, true);
LUMBO_DECLARE_VALUE_TEXT(TString, false);
LUMBO_DECLARE_VALUE_TEXT(TDirectory, false);

// The plain forms of the number types from UTF-8 (ReadPlainNumber, base/text/NumberFormatting.h).
bool ReadPlainValue(int& value, std::string_view text);
bool ReadPlainValue(float& value, std::string_view text);
bool ReadPlainValue(double& value, std::string_view text);

#undef LUMBO_DECLARE_VALUE_TEXT

// Two ints joined by ",": exactly two parts, each read with "%d". For the points, plug-in
// effect aliases and sequence positions of the layers above:
//   template <> struct TValueText<TPatternSequencePos>
//       : TIntPairValueText<TPatternSequencePos, &TPatternSequencePos::mSequence,
//       &TPatternSequencePos::mLine> {};
TString IntPairToString(int first, int second);
bool IntPairFromString(int& first, int& second, const TString& text);

template <class T, int T::*First, int T::*Second>
struct TIntPairValueText {
  static constexpr bool kPlainText = true;
  static TString ToString(const T& value) { return IntPairToString(value.*First, value.*Second); }
  static bool FromString(T& value, const TString& text) {
    int first, second;
    if (!IntPairFromString(first, second, text)) {
      return false;
    }
    value.*First = first;
    value.*Second = second;
    return true;
  }
  static bool Equal(const T& a, const T& b) { return a.*First == b.*First && a.*Second == b.*Second; }
};

template <>
struct TValueText<TPointT<int>> : TIntPairValueText<TPointT<int>, &TPointT<int>::mX, &TPointT<int>::mY> {};

template <class T>
class TObservableConstBaseType : public TValue<T> {
public:
  TObservableConstBaseType() : mValue() {}
  explicit TObservableConstBaseType(const T& value) : mValue(value) {}
  explicit TObservableConstBaseType(T&& value) : mValue(std::move(value)) {}
  // A copy has the value only: it starts without notifiers.
  TObservableConstBaseType(const TObservableConstBaseType& other) : TValue<T>(other), mValue(other.mValue) {}

  const T* ValuePtr() const override { return &mValue; }
  bool IsPlainText() const override { return TValueText<T>::kPlainText; }
  TString ToString() const override { return TValueText<T>::ToString(mValue); }
  // Read only: none of these change the value.
  void FromString(const TString&) override {}
  void SetValue(const T&) override {}
  void SetValueAlways(const T&) override {}
  void SetValueSilently(const T&) override {}

protected:
  T mValue;
};

template <class T>
class TObservableBaseType : public TObservableConstBaseType<T> {
public:
  using TObservableConstBaseType<T>::TObservableConstBaseType;
  TObservableBaseType(const TObservableBaseType& other) : TObservableConstBaseType<T>(other) {}

  // Through SetValue: notifies when the value changes.
  TObservableBaseType& operator=(const T& value) {
    SetValue(value);
    return *this;
  }
  TObservableBaseType& operator=(const TObservableBaseType& other) {
    SetValue(other.mValue);
    return *this;
  }

  void SetValue(const T& value) override {
    if (TValueText<T>::Equal(this->mValue, value)) {
      return;
    }
    SetValueAlways(value);
  }
  // Scalar values are stored whole, because audio-side copies read them on their own thread
  // when they are told of the change.
  void SetValueAlways(const T& value) override {
    this->NotifyChange([this, &value] { StoreRelaxed(this->mValue, value); });
  }
  void SetValueSilently(const T& value) override { StoreRelaxed(this->mValue, value); }

  void FromString(const TString& text) override {
    if constexpr (std::is_same_v<T, TString>) {
      // Every text reads as a string value: no parsed copy to make.
      SetValue(text);
    } else {
      T parsed = this->mValue;
      if (TValueText<T>::FromString(parsed, text)) {
        SetValue(parsed);
      }
    }
  }
  void FromUtf8(std::string_view text) override {
    if constexpr (requires(T& v, std::string_view s) { ReadPlainValue(v, s); }) {
      T parsed = this->mValue;
      if (ReadPlainValue(parsed, text)) {
        SetValue(parsed);
        return;
      }
    }
    TSerializable::FromUtf8(text);
  }

  // The int value reads like an int.
  operator int() const requires std::is_same_v<T, int> { return this->mValue; }
  bool operator<(int value) const requires std::is_same_v<T, int> { return this->mValue < value; }
  bool operator>(const TObservableBaseType& other) const requires std::is_same_v<T, int> {
    return this->mValue > other.mValue;
  }
  // Two strings differ when any code unit does (case counts); nothing is notified.
  bool operator!=(const TObservableBaseType& other) const requires std::is_same_v<T, TString> {
    return !(this->mValue == other.mValue);
  }
};
