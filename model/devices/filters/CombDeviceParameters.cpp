/*
 * Creates the feedback and inertia parameters for both comb devices, so that their ranges,
 * defaults and display stay identical.
 */
#include "model/devices/filters/CombDeviceParameters.h"

#include "dsp/converters/InertiaValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"

// The value itself stays a factor of -1 .. 1 and the percent range belongs to the converter, so
// the default 0.75 stands for 75 %.
TPtr<TFilterDeviceParameter> MakeCombFeedbackParameter() {
  return MakeDeviceParameter(u"Feedback", -1.0f, 1.0f, 0.75f, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                             new TValueConverter<float>(TRange<float>(-100.0f, 100.0f), TString(u"%"), TString(),
                                                        TString(u"%.3f"), TString(u"%f")));
}

// The lower bound lies above 0, so the range holds no glide speed of zero. The default equals the
// upper bound, 1/64.
TPtr<TFilterDeviceParameter> MakeCombInertiaParameter() {
  return MakeDeviceParameter(u"Inertia", 1.0f / 16384.0f, 1.0f / 64.0f, 1.0f / 64.0f,
                             TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                             TFilterDeviceParameter::kDeviceOnly, new TInertiaValueConverter<float>());
}
