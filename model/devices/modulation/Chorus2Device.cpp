/*
 * Builds the parameter set of a second-generation chorus and processes no audio itself. The
 * constructor creates six parameters with range, default and display converter, registers them in
 * the order in which they are saved, and then hands over to the base class for the trigger and
 * filter parameters.
 */
#include "model/devices/modulation/Chorus2Device.h"

#include "dsp/converters/ChorusDelayConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/modulation/ModulationConverters.h"

// Static, so the constructor can pass it to the base class before the object exists.
TString TChorus2Device::DeviceName() { return TString(u"Chorus 2"); }

// Values and display use different units. "Phase" runs from 0 to pi radians inside and from 0 to
// 180 degrees on screen; "Delay" at 0.5 reads 100 · 0.25 = 25 ms. "Depth" is given no converter
// here.
TChorus2Device::TChorus2Device()
    : TSweptFilterDevice(DeviceName(), TString(u"Chorus")),
      mpRate(MakeDeviceParameter(u"Rate", 0.01f, 10.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 NewModulationConverter(0.01f, 10.0f, TString(u"Hz"), u"%.4f"))),
      mpDepth(MakeDeviceParameter(u"Depth", 0.0f, 1.0f, 0.4f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpFeedback(MakeDeviceParameter(u"Feedback", -1.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                     NewModulationConverter(-100.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpDelay(MakeDeviceParameter(u"Delay", 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                  new TChorus2DelayConverter(TRange<float>(0.0f, 100.0f)))),
      mpDryWetMix(MakeDeviceParameter(u"Dry/Wet", 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                      NewModulationConverter(0.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpDephase(MakeDeviceParameter(u"Phase", 0.0f, kPi, kHalfPi, TFilterDeviceParameter::kRamped,
                                    TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                    NewModulationConverter(0.0f, 180.0f, TString(u"\u00B0"), u"%.3f"))) {
  // These strings match the saved names, not the labels: "Phase" is registered as mpDephase and
  // "Dry/Wet" as mpDryWetMix. Changing a label leaves them alone.
  AddParameterMember(mpRate.Get(), TString(u"mpRate"));
  AddParameterMember(mpDepth.Get(), TString(u"mpDepth"));
  AddParameterMember(mpFeedback.Get(), TString(u"mpFeedback"));
  AddParameterMember(mpDelay.Get(), TString(u"mpDelay"));
  AddParameterMember(mpDryWetMix.Get(), TString(u"mpDryWetMix"));
  AddParameterMember(mpDephase.Get(), TString(u"mpDephase"));
  // Comes last so that the trigger and filter members follow the six above in the saved order.
  AddTriggerAndFilterParameters();
}
