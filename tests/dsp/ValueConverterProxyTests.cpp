/*
 * Checks converters the way a control uses them, first alone and then behind a proxy that forwards
 * to a target. A converter gets its display range when it is built and the value range with the
 * call, so one object can serve values held as 0..1 or in their own unit. The proxy cases set a
 * target together with the range its values live in, then follow a value into that range and the
 * answer back into the caller's. The reentrancy count is read after forwarded calls, where it has
 * to be 0 again, even when the target threw.
 */
#include "dsp/converters/HexCharConverter.h"
#include "dsp/converters/ValueConverterProxy.h"

#include "base/core/Ptr.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TPtr<TValueConverter<float>> MakeProxyTestConverter(TRange<float> displayRange, const char* unit) {
  return TPtr<TValueConverter<float>>(
      new TValueConverter<float>(displayRange, TString(unit), TString(), TString("%.1f"), TString("%g")));
}

// A target that fails while formatting, to show the counter comes down again.
class TThrowingProxyTarget : public TValueConverter<float> {
public:
  TThrowingProxyTarget()
      : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(), TString(), TString("%g"),
                               TString("%g")) {}
  TString ValueToString(float, const TRange<float>&) const override { throw std::runtime_error("format"); }
};

}  // namespace

TEST(ValueConverterWidgetSideTest, IntAndPercentConvertersStepAndMapAsTheWidgetsExpect) {
  TValueConverter<int> midi(TRange<int>(0, 127), TString(), TString(), TString("%d"), TString("%d"));
  const TRange<int> midiRange(0, 127);
  // Int steps do not follow the display span: a tenth of 127 would be cut to 12, yet the large
  // step is 10.
  EXPECT_EQ(midi.StepUp(64, midiRange), 1);
  EXPECT_EQ(midi.LargeStepDown(64, midiRange), 10);
  EXPECT_EQ(midi.ToDisplayValue(77, midiRange), 77);
  EXPECT_EQ(midi.ValueToString(77, midiRange), TString("77"));
  int parsed = -5;
  // The leading blank and the trailing word are both passed over, and 12 needs no mapping because
  // the value and display ranges are equal.
  EXPECT_TRUE(midi.StringToValue(parsed, TString(" 12 steps"), midiRange));
  EXPECT_EQ(parsed, 12);
  EXPECT_FALSE(midi.StringToValue(parsed, TString("many"), midiRange));
  EXPECT_EQ(parsed, 12) << "a refused text leaves the value alone";

  const auto percent = MakeProxyTestConverter(TRange<float>(0.0f, 100.0f), "%");
  const TRange<float> unit(0.0f, 1.0f);
  EXPECT_FLOAT_EQ(percent->ToDisplayValue(0.5f, unit), 50.0f);
  EXPECT_FLOAT_EQ(percent->FromDisplayValue(50.0f, unit), 0.5f);
  // The display step is 1, a hundredth of 0..100; over a value range of length 1 that becomes 1 ×
  // 1 / 100 = 0.01.
  EXPECT_FLOAT_EQ(percent->StepUp(0.5f, unit), 0.01f);
  EXPECT_EQ(percent->ValueToString(0.5f, unit), TString("50.0 %"));
  // Positions clamp to the scale; an empty value range sits at position 0.
  EXPECT_FLOAT_EQ(percent->PositionToValue(-20.0f, 100, unit), 0.0f);
  EXPECT_FLOAT_EQ(percent->PositionToValue(250.0f, 100, unit), 1.0f);
  EXPECT_EQ(percent->ValueToPosition(3.0f, TRange<float>(3.0f, 3.0f), 100), 0.0f);
}

TEST(ValueConverterWidgetSideTest, HexCharConverterShowsAndReadsTwoHexDigits) {
  const TRange<float> byte(0.0f, 255.0f);
  THexCharConverter plain(false);
  THexCharConverter prefixed(true);
  EXPECT_EQ(plain.ValueToString(10.0f, byte), TString("0A"));
  EXPECT_EQ(plain.ValueToString(255.0f, byte), TString("FF"));
  EXPECT_EQ(plain.ValueToString(10.9f, byte), TString("0A")) << "cut to a whole byte";
  EXPECT_EQ(plain.ValueToString(-3.0f, byte), TString("00")) << "never more than two digits";
  EXPECT_EQ(prefixed.ValueToString(171.0f, byte), TString("0xAB"));
  // A channel held as 0..1 shows as its byte.
  EXPECT_EQ(plain.ValueToString(1.0f, TRange<float>(0.0f, 1.0f)), TString("FF"));

  struct TCase {
    const THexCharConverter* mConverter;
    const char* mText;
    bool mRead;
    float mValue;
  };
  // The prefix is optional on reading and its x may be in either case. "ABC" stops after AB, 10 ×
  // 16 + 11 = 171, while "0x" alone holds no digit and is refused.
  const TCase cases[] = {
      {&plain, "ff", true, 255.0f},   {&plain, "0A", true, 10.0f},   {&prefixed, "0XfF", true, 255.0f},
      {&prefixed, "1f", true, 31.0f}, {&plain, "zz", false, -1.0f},  {&prefixed, "0x", false, -1.0f},
      {&plain, "", false, -1.0f},     {&plain, "ABC", true, 171.0f},  // two digits at most
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mText);
    // No byte reads as -1, so finding it afterwards proves that a refused text did not write to
    // the value.
    float value = -1.0f;
    EXPECT_EQ(c.mConverter->StringToValue(value, TString(c.mText), byte), c.mRead);
    EXPECT_FLOAT_EQ(value, c.mValue);
  }
  EXPECT_FLOAT_EQ(plain.StepUp(0.0f, byte), 1.0f);
  // A large step of 16 moves the first hex digit by one and keeps the second.
  EXPECT_FLOAT_EQ(plain.LargeStepUp(0.0f, byte), 16.0f);
}

TEST(ValueConverterProxyTest, WithoutATargetItIsAPercentage) {
  TPtr<TValueConverterProxy<float>> proxy = new TValueConverterProxy<float>();
  const TRange<float> unit(0.0f, 1.0f);
  EXPECT_EQ(proxy->ValueToString(0.25f, unit), TString("25.000 %"));
  float value = 0.0f;
  EXPECT_TRUE(proxy->StringToValue(value, TString("40"), unit));
  EXPECT_FLOAT_EQ(value, 0.4f);
  // A proxy that held a counted pointer to itself could not be released, so the target has to stay
  // null here.
  proxy->SetTarget(proxy, unit);
  EXPECT_EQ(proxy->Target().Get(), nullptr) << "a proxy never targets itself";
}

TEST(ValueConverterProxyTest, ForwardsThroughTheTargetRangeAndMapsTheAnswerBack) {
  TPtr<TValueConverterProxy<float>> proxy = new TValueConverterProxy<float>();
  // The destination parameter: 20..220 Hz, shown as it is stored.
  const auto hertz = MakeProxyTestConverter(TRange<float>(20.0f, 220.0f), "Hz");
  proxy->SetTarget(hertz, TRange<float>(20.0f, 220.0f));
  const TRange<float> unit(0.0f, 1.0f);
  // 0.5 maps to 20 + 0.5 × 200 = 120 before the target formats it.
  EXPECT_EQ(proxy->ValueToString(0.5f, unit), TString("120.0 Hz"));
  // The target steps 2 Hz (a hundredth of 200); in 0..1 that is 0.01.
  EXPECT_FLOAT_EQ(proxy->StepUp(0.5f, unit), 0.01f);
  // Steps are lengths, so only the spans matter and the offset of 20 is left out: 20 Hz / 200 =
  // 0.1.
  EXPECT_FLOAT_EQ(proxy->LargeStepDown(0.5f, unit), 0.1f);
  float value = 0.0f;
  // The target reads 70 in its own range, and the proxy maps it back as (70 − 20) / 200 = 0.25.
  EXPECT_TRUE(proxy->StringToValue(value, TString("70 Hz"), unit));
  EXPECT_FLOAT_EQ(value, 0.25f);
  // The proxy must not map and store anything when the target refuses; the 0.25 from the read
  // before has to survive.
  EXPECT_FALSE(proxy->StringToValue(value, TString("low"), unit));
  EXPECT_FLOAT_EQ(value, 0.25f);
  EXPECT_EQ(proxy->ReentrancyCount(), 0);
}

TEST(ValueConverterProxyTest, AProxyLoopFallsBackToThePercentageWithoutRecursion) {
  TPtr<TValueConverterProxy<float>> outer = new TValueConverterProxy<float>();
  TPtr<TValueConverterProxy<float>> inner = new TValueConverterProxy<float>();
  const TRange<float> unit(0.0f, 1.0f);
  // The two ranges differ on purpose, so that a mapping left out on either leg would show. 0.25
  // becomes 0.5 in 0..2, and inner turns that into 0.25 of 0..1 again.
  outer->SetTarget(inner, TRange<float>(0.0f, 2.0f));
  inner->SetTarget(outer, TRange<float>(0.0f, 1.0f));
  // outer → inner (0..2) → outer again, which answers as a plain percentage of 0..1.
  EXPECT_EQ(outer->ValueToString(0.25f, unit), TString("25.000 %"));
  EXPECT_FLOAT_EQ(outer->StepUp(0.25f, unit), 0.01f);
  float value = 0.0f;
  EXPECT_TRUE(outer->StringToValue(value, TString("50"), unit));
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_EQ(outer->ReentrancyCount(), 0);
  EXPECT_EQ(inner->ReentrancyCount(), 0);
  outer->SetTarget(nullptr, unit);  // break the reference cycle
}

TEST(ValueConverterProxyTest, TheCounterComesDownWhenTheTargetThrowsAndEmptyRangesAreNotMapped) {
  TPtr<TValueConverterProxy<float>> proxy = new TValueConverterProxy<float>();
  proxy->SetTarget(new TThrowingProxyTarget(), TRange<float>(0.0f, 1.0f));
  EXPECT_THROW(proxy->ValueToString(0.5f, TRange<float>(0.0f, 1.0f)), std::runtime_error);
  // The exception skips any plain statement after the forwarded call, so the count must be lowered
  // during unwinding. Left at 1, it would look like a call still in progress.
  EXPECT_EQ(proxy->ReentrancyCount(), 0);

  // The target itself could show a number, but 4..4 has no length to divide by when an answer is
  // mapped back. The proxy therefore answers as a percentage, as it does without a target.
  proxy->SetTarget(MakeProxyTestConverter(TRange<float>(0.0f, 10.0f), "dB"), TRange<float>(4.0f, 4.0f));
  EXPECT_EQ(proxy->ValueToString(0.5f, TRange<float>(0.0f, 1.0f)), TString("50.000 %"))
      << "an empty target range cannot be mapped into";
}
