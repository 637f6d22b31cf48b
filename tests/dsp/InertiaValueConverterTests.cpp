// The display of the filter devices' "Inertia": mirrored percentages between "Slow" and
// "Instant", and the words and numbers typed back.

#include "dsp/converters/InertiaValueConverter.h"

#include "base/core/Ptr.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Both limits are powers of two, 2^-14 and 2^-7, so the floats hold them exactly and the end
// values can be recognised without rounding trouble.
constexpr float kMinimum = 0.00006103515625f;
constexpr float kMaximum = 0.0078125f;

}  // namespace

TEST(InertiaValueConverterTest, TheEndsHaveWordsAndTheMiddleAMirroredPercentage) {
  const TPtr<TInertiaValueConverter<float>> converter(new TInertiaValueConverter<float>());
  const TRange<float> range(kMinimum, kMaximum);
  EXPECT_EQ(converter->DisplayRange(), TRange<float>(0.0f, 100.0f));
  // The percentage counts down as the value rises: a share s of the range is shown as 100 * (1 -
  // s). Values past either end get that end's word instead of a percentage below 0 or above 100.
  const struct {
    float mValue;
    const char* mText;
  } shown[] = {
      {kMinimum, "Slow"},
      {0.0f, "Slow"},
      {kMaximum, "Instant"},
      {1.0f, "Instant"},
      {(kMinimum + kMaximum) * 0.5f, "50.000 %"},
      // A quarter of the way up from the slow end: three quarters slow.
      {kMinimum + 0.25f * (kMaximum - kMinimum), "75.000 %"},
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(c.mValue);
    EXPECT_EQ(converter->ValueToString(c.mValue, range), TString(c.mText));
  }
}

TEST(InertiaValueConverterTest, WordsAndNumbersReadBack) {
  const TPtr<TInertiaValueConverter<float>> converter(new TInertiaValueConverter<float>());
  const TRange<float> range(kMinimum, kMaximum);
  // Words are found anywhere in the text and in either case, and "slow" wins when both occur. A
  // number is the mirrored percentage: 25 lies a quarter of the range below the maximum.
  const struct {
    const char* mText;
    bool mRead;
    float mValue;
  } read[] = {
      {"instant", true, kMaximum},
      {"rather SLOW", true, kMinimum},
      {"slow or instant", true, kMinimum},
      {"25", true, kMaximum - 0.25f * (kMaximum - kMinimum)},
      {"100 %", true, kMinimum},
      {"x", false, -1.0f},
      {"", false, -1.0f},
  };
  for (const auto& c : read) {
    SCOPED_TRACE(c.mText);
    float value = -1.0f;
    EXPECT_EQ(converter->StringToValue(value, TString(c.mText), range), c.mRead);
    // Checked for failed reads as well: their rows list the initial -1, so the output must be left
    // alone.
    EXPECT_FLOAT_EQ(value, c.mValue);
  }
}
