/*
 * Builds the parameter set of a second-generation flanger and processes no audio itself. Six
 * parameters are created in the initialiser list and registered in saved order, after which the
 * base class adds its trigger and filter parameters. Unlike the first-generation flanger, it holds
 * "Delay" as a 0 .. 1 value and "Amplitude" in samples.
 */
#include "model/devices/modulation/Flanger2Device.h"

#include "dsp/converters/ChorusDelayConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/modulation/ModulationConverters.h"

// The type name; the base constructor receives the shorter display name separately.
TString TFlanger2Device::DeviceName() { return TString(u"Flanger 2"); }

// "Delay" is squared for display, so the default 0.01 reads 100 · 0.0001 = 0.01 ms and 0.5 reads
// 25 ms. "Amplitude" starts at its maximum of 80, a sweep of up to 160 samples, or about 3.6 ms at
// 44.1 kHz.
TFlanger2Device::TFlanger2Device()
    : TSweptFilterDevice(DeviceName(), TString(u"Flanger")),
      mpAmount(MakeDeviceParameter(u"Amount", -1.0f, 1.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                   NewModulationConverter(-100.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpRate(MakeDeviceParameter(u"Rate", kMinimumRate, 1.5f, 0.2f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 NewModulationConverter(kMinimumRate, 1.5f, TString(u"Hz"), u"%.4f"))),
      mpAmplitude(MakeDeviceParameter(u"Amplitude", 0.0f, kMaximumAmplitude, kMaximumAmplitude,
                                      TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                      TFilterDeviceParameter::kDeviceOnly)),
      mpFeedBack(MakeDeviceParameter(u"Feedback", -1.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                     NewModulationConverter(-100.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpDelay(MakeDeviceParameter(u"Delay", 0.0f, 1.0f, 0.01f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                  new TFlanger2DelayConverter(TRange<float>(0.0f, 100.0f)))),
      mpDephase(MakeDeviceParameter(u"Phase", 0.0f, kPi, kHalfPi, TFilterDeviceParameter::kRamped,
                                    TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                    NewModulationConverter(0.0f, 180.0f, TString(u"\u00B0"), u"%.3f"))) {
  // Registration order is saved order. The strings carry the saved spelling, which differs from
  // the labels in places: "Feedback" is registered as mpFeedBack and "Phase" as mpDephase.
  AddParameterMember(mpAmount.Get(), TString(u"mpAmount"));
  AddParameterMember(mpRate.Get(), TString(u"mpRate"));
  AddParameterMember(mpAmplitude.Get(), TString(u"mpAmplitude"));
  AddParameterMember(mpFeedBack.Get(), TString(u"mpFeedBack"));
  AddParameterMember(mpDelay.Get(), TString(u"mpDelay"));
  AddParameterMember(mpDephase.Get(), TString(u"mpDephase"));
  // Must stay after the six calls above, or the trigger and filter members would move ahead of
  // them in the saved order.
  AddTriggerAndFilterParameters();
}
