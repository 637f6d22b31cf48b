#pragma once

// TRange<T>: the closed range of a parameter or value, for T = int and T = float. The two
// ends are kept as given: a range built as (5, 2) keeps 5 as its minimum and has a negative
// length, and callers that need an ordered range order it themselves.

#include <cstdint>
#include <type_traits>

class TString;

template <class T>
class TRange {
  static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>, "ranges exist for int and float");

 public:
  constexpr TRange() = default;
  constexpr TRange(const T& minimum, const T& maximum) : mMinimum(minimum), mMaximum(maximum) {}

  constexpr T Min() const { return mMinimum; }
  constexpr T Max() const { return mMaximum; }

  // Maximum − minimum. For int the difference wraps instead of overflowing, so that the range
  // of all ints does not stop the program; it then has no meaningful length.
  constexpr T Length() const {
    if constexpr (std::is_same_v<T, int>) {
      return static_cast<int>(static_cast<uint32_t>(mMaximum) - static_cast<uint32_t>(mMinimum));
    } else {
      return mMaximum - mMinimum;
    }
  }

  // The stored text: both ends joined by ':', ints with "%d", floats with "%.9g" (such as
  // "0:127" or "-1.5:0.5").
  TString ToString() const;
  // Exactly two ':' pieces, ints read with "%d", floats with "%g"; anything else fails and
  // leaves the range as it was.
  bool FromString(const TString& text);

  // Both ends equal (for float the ordered comparison: a NaN end never equals anything).
  constexpr bool operator==(const TRange& other) const {
    return mMinimum == other.mMinimum && mMaximum == other.mMaximum;
  }

 private:
  T mMinimum{};
  T mMaximum{};
};

template <>
TString TRange<int>::ToString() const;
template <>
TString TRange<float>::ToString() const;
template <>
bool TRange<int>::FromString(const TString& text);
template <>
bool TRange<float>::FromString(const TString& text);

using TIntRange = TRange<int>;
using TFloatRange = TRange<float>;

// A level and the threshold at which the master mixer starts to act on it: level × fraction,
// fixed when the pair is made. The mixer makes one from full scale 32767 and the single-precision
// fraction 0.85f, so the threshold is 32767 × 0.85000002384…, about 27851.95.
struct TLevelPair {
  double mLevel = 0.0;
  double mThreshold = 0.0;
};

void MakeLevelPair(TLevelPair& pair, double level, float fraction);
