/*
 * Sets up the second lo-fi effect as a group of parameters; no sound is computed here. The
 * constructor creates the parameters with range, default and converter, then registers them with
 * the base by raw pointer while the TPtr members keep ownership. The bit converter is shared with
 * TLofiDevice, so a change to it alters both devices.
 */
#include "model/devices/distortion/Lofi2Device.h"

#include "dsp/converters/Lof2RateValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"

// TLofiDevice::DeviceName() already returns "LofiMat", so this name keeps the generations apart
// although both show the same text.
TString TLofi2Device::DeviceName() { return TString(u"LofiMat 2"); }

TValueConverter<float>* NewLofiBitCrunchConverter() {
  auto* converter = new TValueConverter<float>(TRange<float>(1.0f, 16.0f), TString(u"Bit"), TString(),
                                               TString(u"%.0f"), TString(u"%g"));
  // Whole-bit steps suit the "%.0f" text: a step of 0.2 up from 8 would still show 8.
  converter->SetSteps(1.0f, 2.0f);
  return converter;
}

TLofi2Device::TLofi2Device()
    : TEffectDevice(DeviceName(), TString(u"LofiMat"), TString()),
      mpBits(MakeDeviceParameter(u"Bit Crunch", 1.0f, 16.0f, 8.0f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 NewLofiBitCrunchConverter())),
      mpRate(MakeDeviceParameter(u"Rate", 0.0f, 1.0f, 0.771865725517273f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 new TLof2RateValueConverter())),
      mpNoise(MakeDeviceParameter(u"Noise", 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpWetOut(MakeMixLevelParameter(u"Wet Mix", 1.0f)),
      mpDryOut(MakeMixLevelParameter(u"Dry Mix", 0.0f)),
      mpInterpolate(MakeDeviceParameter(u"Smooth", 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kSwitch,
                                        TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {
  // The saved name is this string without "mp" ("mpBits" is saved as "Bits"), so changing it
  // breaks the match with stored songs; the label "Bit Crunch" is separate.
  AddParameterMember(mpBits.Get(), TString(u"mpBits"));
  AddParameterMember(mpRate.Get(), TString(u"mpRate"));
  AddParameterMember(mpNoise.Get(), TString(u"mpNoise"));
  AddParameterMember(mpWetOut.Get(), TString(u"mpWetOut"));
  AddParameterMember(mpDryOut.Get(), TString(u"mpDryOut"));
  AddParameterMember(mpInterpolate.Get(), TString(u"mpInterpolate"));
  InitTypeName();
}
