/*
 * Checks the converters that turn parameter values into text and back, first on their own and then
 * through parameters. Parameters of the same type share a converter from a table in global
 * storage, which exists only as long as some parameter does. A parameter shows and reads its audio
 * value through its current converter, and replacing that converter changes the text at once.
 */
#include "base/globals/GlobalStorage.h"
#include "model/devices/DeviceParameterConverters.h"
#include "model/devices/FilterDeviceQuantizedValueConverter.h"
#include "model/devices/SwitchValueConverter.h"
#include "tests/model/DeviceParameterTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using TParameter = TFilterDeviceParameter;

class DeviceParameterConverterTest : public DeviceParameterTest {};

TEST_F(DeviceParameterConverterTest, SteppedAndSwitchConvertersWriteAndReadTheirTexts) {
  const TFilterDeviceQuantizedValueConverter quantized;
  const TSwitchValueConverter<float> onOff;
  const TRange<float> range(0.0f, 255.0f);
  struct TWriteCase {
    const TValueConverter<float>* mConverter;
    float mValue;
    const char* mText;
  };
  // Stepped values round to the nearest whole number, with halves going away from zero: 2.5 gives
  // "3" and -2.5 gives "-3". A switch is on only above 0.5, so 0.5 itself is "Off".
  const std::vector<TWriteCase> written{{&quantized, 2.5f, "3"},  {&quantized, -2.5f, "-3"}, {&quantized, 2.49f, "2"},
                                        {&onOff, 0.51f, "On"},    {&onOff, 0.5f, "Off"},     {&onOff, 1.0f, "On"}};
  for (const TWriteCase& testCase : written) {
    EXPECT_EQ(PresetUtf8(testCase.mConverter->ValueToString(testCase.mValue, range)), testCase.mText) << testCase.mValue;
  }
  struct TReadCase {
    const TValueConverter<float>* mConverter;
    const char* mText;
    std::optional<float> mValue;
  };
  // The switch looks for "on" or "off" within the text and ignores case, so "Done" reads as on,
  // while "1" contains neither and is refused.
  const std::vector<TReadCase> read{{&quantized, "7", 7.0f},  {&quantized, "-4", -4.0f}, {&quantized, "x", std::nullopt},
                                    {&onOff, "Done", 1.0f},   {&onOff, "ON", 1.0f},      {&onOff, "off", 0.0f},
                                    {&onOff, "1", std::nullopt}};
  for (const TReadCase& testCase : read) {
    // A marker value: a refused text must leave the output at 42.
    float value = 42.0f;
    EXPECT_EQ(testCase.mConverter->StringToValue(value, PresetText(testCase.mText), range), testCase.mValue.has_value())
        << testCase.mText;
    EXPECT_EQ(value, testCase.mValue.value_or(42.0f)) << testCase.mText;
  }
  // The step functions return the size of the step, not the new value, so up and down from 3 both
  // give 1.
  EXPECT_EQ(quantized.StepUp(3, range), 1.0f);
  EXPECT_EQ(quantized.StepDown(3, range), 1.0f);
  EXPECT_EQ(quantized.LargeStepUp(3, range), 10.0f);
  EXPECT_EQ(quantized.LargeStepDown(3, range), 10.0f);
  EXPECT_EQ(onOff.StepUp(0, TRange<float>(0, 1)), 1.0f);
  EXPECT_EQ(onOff.LargeStepDown(0, TRange<float>(0, 1)), 1.0f);
}

TEST_F(DeviceParameterConverterTest, ParametersShareOneConverterPerTypeWhileAnyLives) {
  // The optionals let the test release each parameter at a chosen point.
  std::optional<TPtr<TParameter>> ramped(MakeParameter(0, 1, 0, TParameter::kRamped));
  std::optional<TPtr<TParameter>> trigger(MakeParameter(0, 1, 0, TParameter::kTrigger));
  const auto* table =
      static_cast<TDeviceParameterConverters*>(GetGlobalStorageSlot(TDeviceParameterConverters::kGlobalStorageSlot));
  ASSERT_NE(table, nullptr);
  // Counts parameters using the table, not converters.
  EXPECT_EQ(table->ParameterCount(), 2);
  std::optional<TPtr<TParameter>> otherRamped(MakeParameter(-1, 1, 0, TParameter::kRamped));
  EXPECT_EQ((*ramped)->ValueConverter(), (*otherRamped)->ValueConverter());
  EXPECT_NE((*ramped)->ValueConverter(), (*trigger)->ValueConverter());
  EXPECT_NE(dynamic_cast<TSwitchValueConverter<float>*>(MakeParameter(0, 1, 0, TParameter::kSwitch)->ValueConverter().Get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TFilterDeviceQuantizedValueConverter*>(
                MakeParameter(0, 9, 0, TParameter::kQuantized)->ValueConverter().Get()),
            nullptr);
  ramped.reset();
  trigger.reset();
  // One ramped parameter is still alive and keeps the table in place.
  EXPECT_NE(GetGlobalStorageSlot(TDeviceParameterConverters::kGlobalStorageSlot), nullptr);
  otherRamped.reset();
  // Lets pending work finish before the slot is expected to be empty.
  PumpUntilIdle();
  EXPECT_EQ(GetGlobalStorageSlot(TDeviceParameterConverters::kGlobalStorageSlot), nullptr);
}

TEST_F(DeviceParameterConverterTest, TheAudioValueIsShownAndTypedThroughTheConverter) {
  const TPtr<TParameter> parameter = MakeParameter(0, 1, 0.5f, TParameter::kRamped);
  EXPECT_EQ(PresetUtf8(parameter->AudioValueString()), "50.000 %");
  struct TTypedCase {
    const char* mText;
    float mValue;
  };
  // Typed numbers are percentages limited to the range: "150" would be 1.5 and becomes 1. The
  // cases share one parameter, so "loud" starts from the 0 left by "-20" and ends there, not at
  // the default 0.5.
  const std::vector<TTypedCase> cases{{"75", 0.75f}, {"150", 1.0f}, {"-20", 0.0f}, {"loud", 0.0f}};
  for (const TTypedCase& testCase : cases) {
    parameter->SetAudioValueFromString(PresetText(testCase.mText));
    EXPECT_FLOAT_EQ(parameter->AudioValue().Value(), testCase.mValue) << testCase.mText;
  }
  TPresetBangCounter changed;
  parameter->ConverterChangedObservable().AddNotifier(&changed, &TPresetBangCounter::OnBang);
  const TPtr<TValueConverter<float>> own(new TFilterDeviceQuantizedValueConverter());
  parameter->SetValueConverter(own);
  // Setting the same converter again is not a change and sends no second notification.
  parameter->SetValueConverter(own);
  EXPECT_EQ(changed.mCount, 1);
  parameter->AudioValue().SetValue(0.6f);
  // The new converter is in use: 0.6 rounds to "1" and is no longer shown as a percentage.
  EXPECT_EQ(PresetUtf8(parameter->AudioValueString()), "1");
  // The counter was declared after the parameter and so is destroyed first; it has to be detached
  // before that.
  parameter->ConverterChangedObservable().RemoveNotifier(&changed, &TPresetBangCounter::OnBang);
}

}  // namespace
