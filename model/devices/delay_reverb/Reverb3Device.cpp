/*
 * Declares the nine parameters of the newer stereo reverb and converts its Color between value and
 * text. Each parameter is created in the initialiser list with its range, polarity and converter,
 * then registered in the constructor body, where the order gives the indices 1 to 9. Color treats
 * 0 as a separate "Off" state, while values above it run linearly from 500 to 3000 Hz.
 */
#include "model/devices/delay_reverb/Reverb3Device.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/PanValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/utility/StereoExpanderDevice.h"

#include <string>

namespace {

using TParameter = TFilterDeviceParameter;

// Steps are set only for a small step above 0; with the defaults the converter keeps its own, and
// a large step given alone has no effect.
TValueConverter<float>* NewReverb3Converter(float minimum, float maximum, const char16_t* unit,
                                            const char16_t* format, float smallStep = 0.0f,
                                            float largeStep = 0.0f) {
  auto* converter = new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(),
                                               TString(format), TString(u"%g"));
  if (smallStep > 0.0f) {
    converter->SetSteps(smallStep, largeStep);
  }
  return converter;
}

TPtr<TParameter> MakeReverb3Parameter(const char16_t* name, float minimum, float maximum, float defaultValue,
                                      TParameter::TParameterPolarity polarity,
                                      TValueConverter<float>* converter = nullptr) {
  return MakeDeviceParameter(TString(name), minimum, maximum, defaultValue, TParameter::kRamped, polarity,
                             TParameter::kDeviceOnly, converter);
}

}  // namespace

// ---- colour converter

TVelkoverbColorConverter::TVelkoverbColorConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(u"Hz"), TString(), TString(u"%.3f"),
                             TString(u"%g")) {}

TVelkoverbColorConverter::~TVelkoverbColorConverter() = default;

// Only exactly 0 is "Off"; the smallest value above it already shows as 500 Hz. Example: 0.2 gives
// 500 + 2500 x 0.2 = "1000 Hz".
TString TVelkoverbColorConverter::ValueToString(float value, const TRange<float>& range) const {
  if (value == 0.0f) {
    return TString(u"Off");
  }
  return FloatToString(500.0f + 2500.0f * value, TString(u"%.0f")) + TString(u" ") + mUnit;
}

bool TVelkoverbColorConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  // Looked for before any number and anywhere in the text, so the "Off" that ValueToString writes
  // can be read back.
  if (text.FindNoCase(TString(u"Off")) >= 0) {
    value = 0.0f;
    return true;
  }
  // Parsed into a local so that a failed parse cannot disturb the caller's value.
  float frequency = 0.0f;
  if (!StringToFloat(frequency, text, TString(u"%f"))) {
    return false;
  }
  // 0.0004 is 1 / 2500, the inverse of the display: 1000 Hz gives 0.2. Typing 500 gives exactly 0
  // and so shows as "Off", and lower frequencies give negative values, such as -0.1 for 250.
  value = (frequency - 500.0f) * 0.0004f;
  return true;
}

// ---- document

TString TReverb3Device::DisplayName() { return TString(u"ruRozera 2"); }

TReverb3Device::TReverb3Device()
    : TEffectDevice(DisplayName(), TString(u"reVoduri"), TString()),
      mpreVoduriTime(MakeReverb3Parameter(u"Duration", 1.0f, 99.0f, 30.0f, TParameter::kUnipolar,
                                          NewReverb3Converter(100.0f, 10000.0f, u"ms", u"%.0f", 10.0f, 100.0f))),
      mpPreDelay(MakeReverb3Parameter(u"Predelay", 0.0f, 249.0f, 10.0f, TParameter::kUnipolar,
                                      NewReverb3Converter(0.0f, 250.0f, u"ms", u"%.0f", 1.0f, 10.0f))),
      mpLPFilter(MakeReverb3Parameter(u"Low Cut", 10.0f, 5000.0f, 4000.0f, TParameter::kUnipolar,
                                      NewReverb3Converter(10.0f, 5000.0f, u"Hz", u"%.0f"))),
      mpLPGain(MakeReverb3Parameter(u"Low Gain", -18.0f, 18.0f, 0.0f, TParameter::kBipolar,
                                    NewReverb3Converter(-18.0f, 18.0f, u"dB", u"%.3f"))),
      mpColor(MakeReverb3Parameter(u"Color", 0.0f, 1.0f, 0.0f, TParameter::kUnipolar, new TVelkoverbColorConverter())),
      mpWidth(MakeReverb3Parameter(u"Width", 0.0f, 1.0f, 0.5f, TParameter::kBipolar, new TStereoExpanderConverter())),
      mpPan(MakeReverb3Parameter(u"Pan", 0.0f, 1.0f, 0.5f, TParameter::kBipolar, new TPanValueConverter())),
      mpWetMix(MakeReverb3Parameter(u"Wet Mix", 0.0f, 1.0f, 0.4f, TParameter::kUnipolar)),
      mpDryMix(MakeReverb3Parameter(u"Dry Mix", 0.0f, 1.0f, 1.0f, TParameter::kUnipolar)) {
  // Automation and files depend on these calls: their order gives the indices, and the member
  // names give the saved elements, so "Low Cut" is stored as "LPFilter" and "Low Gain" as
  // "LPGain". Wet Mix comes before Dry Mix here, the reverse of TReverb2Device.
  AddParameterMember(mpreVoduriTime.Get(), TString(u"mpreVoduriTime"));
  AddParameterMember(mpPreDelay.Get(), TString(u"mpPreDelay"));
  AddParameterMember(mpLPFilter.Get(), TString(u"mpLPFilter"));
  AddParameterMember(mpLPGain.Get(), TString(u"mpLPGain"));
  AddParameterMember(mpColor.Get(), TString(u"mpColor"));
  AddParameterMember(mpWidth.Get(), TString(u"mpWidth"));
  AddParameterMember(mpPan.Get(), TString(u"mpPan"));
  AddParameterMember(mpWetMix.Get(), TString(u"mpWetMix"));
  AddParameterMember(mpDryMix.Get(), TString(u"mpDryMix"));
  InitTypeName();
}
