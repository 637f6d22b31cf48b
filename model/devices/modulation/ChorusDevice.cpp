/*
 * Sets up the parameters of the first-generation chorus on top of a base class that owns the three
 * filter parameters. The constructor passes the legacy catalogue and filter parameters down,
 * creates and registers its own six, and only then registers the filter ones and starts following
 * the filter type. From there on the base class reacts to type changes without help from this
 * class.
 */
#include "model/devices/modulation/ChorusDevice.h"

#include "dsp/converters/ChorusDelayConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/modulation/FilterTypeHandler.h"
#include "model/devices/modulation/ModulationConverters.h"

TString TChorusDevice::DeviceName() { return TString(u"Chorus"); }

// The catalogue argument is a function-local static, so the reference the base class keeps stays
// valid for the life of the device. "Delay" squares its value for display: 0.5 reads 1000 · 0.25 =
// 250 ms. The default "Phase" of pi puts the two LFOs half a cycle apart.
TChorusDevice::TChorusDevice()
    : TFilterTypeEffectDevice(DeviceName(), DeviceName(), LegacyFilterTypeCatalogue(), MakeLegacyFilterTypeParameter(),
                              MakeLegacyFilterFreqParameter(), MakeLegacyFilterResonanceParameter()),
      mpLfoRate(MakeDeviceParameter(u"Rate", kMinimumRate, 10.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                    TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                    NewModulationConverter(kMinimumRate, 10.0f, TString(u"Hz"), u"%.4f"))),
      mpLfoDepth(MakeDeviceParameter(u"Depth", 0.0f, 1.0f, 0.4f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpFeedback(MakeDeviceParameter(u"Feedback", -1.0f, 1.0f, 0.4f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                     NewModulationConverter(-100.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpDelay(MakeDeviceParameter(u"Delay", 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                  new TChorusDelayConverter(TRange<float>(0.0f, 1000.0f)))),
      mpDryWetMix(MakeDeviceParameter(u"Dry/Wet", 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                      NewModulationConverter(0.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpPhase(MakeDeviceParameter(u"Phase", 0.0f, kPi, kPi, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                  NewModulationConverter(0.0f, 180.0f, TString(u"\u00B0"), u"%.3f"))) {
  // The order of these calls is the order of the saved members.
  AddParameterMember(mpLfoRate.Get(), TString(u"mpLfoRate"));
  AddParameterMember(mpLfoDepth.Get(), TString(u"mpLfoDepth"));
  AddParameterMember(mpFeedback.Get(), TString(u"mpFeedback"));
  AddParameterMember(mpDelay.Get(), TString(u"mpDelay"));
  AddParameterMember(mpDryWetMix.Get(), TString(u"mpDryWetMix"));
  AddParameterMember(mpPhase.Get(), TString(u"mpPhase"));
  // The base class has already created these three; registering them here places them after the
  // chorus's own parameters.
  AddFilterParameters();
  InitTypeName();
  // Runs the type handler at once, which relabels the frequency and resonance parameters for the
  // default type.
  FollowFilterType();
}

