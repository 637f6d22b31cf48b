/*
 * Sets up the phaser's parameters on the document side; no audio is processed here. The
 * constructor's initializer list creates each parameter with its range, default and display
 * converter, and the body then registers them with the base class in the order in which they are
 * saved. The device holds a TPtr to each parameter and registers the raw pointer taken from it, so
 * creation has to come before registration. InitTypeName follows the last registration.
 */
#include "model/devices/modulation/Phaser2Device.h"

#include "dsp/converters/FrequencyValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/ModulationConverters.h"
#include "model/devices/modulation/SweptFilterDevice.h"

// Static, so the constructor can pass it to the base class before any member exists. The shown
// name "Phaser" is shared with TPhaserDevice; this one tells the two apart.
TString TPhaser2Device::DeviceName() { return TString(u"Phaser 2"); }

// The edges hold a 0 .. 1 position on the frequency scale, not Hz: the defaults 0 and 1 stand for
// 20 Hz and 20000 Hz. A linear converter whose range differs from the parameter's rescales for
// display only: Feedback 0.7 on -1 .. 1 reads 70 %, and Phase kHalfPi on 0 .. kPi reads 90
// degrees.
TPhaser2Device::TPhaser2Device()
    : TEffectDevice(DeviceName(), TString(u"Phaser"), TString()),
      mpFloor(MakeDeviceParameter(u"Floor", 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                  new TFrequencyValueConverter(20.0f, 20000.0f))),
      mpCeilling(MakeDeviceParameter(u"Ceiling", 0.0f, 1.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                     new TFrequencyValueConverter(20.0f, 20000.0f))),
      mpRate(MakeDeviceParameter(u"Rate", 0.01f, 4.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 NewModulationConverter(0.01f, 4.0f, TString(u"Hz"), u"%.4f"))),
      mpFeedback(MakeDeviceParameter(u"Feedback", -1.0f, 1.0f, 0.7f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                     NewModulationConverter(-100.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpDepth(MakeDeviceParameter(u"Depth", 0.0f, 0.5f, 0.25f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpDephase(MakeDeviceParameter(u"Phase", 0.0f, TSweptFilterDevice::kPi, TSweptFilterDevice::kHalfPi,
                                    TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                    TFilterDeviceParameter::kDeviceOnly,
                                    NewModulationConverter(0.0f, 180.0f, TString(u"\u00B0"), u"%.3f"))),
      mpReset(new TNonContinuesDeviceParameter(TString(u"Reset"))),
      mpStages(MakeDeviceParameter(u"Stages", 1.0f, static_cast<float>(kMaximumStages), 6.0f,
                                   TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
                                   TFilterDeviceParameter::kDeviceOnly,
                                   NewModulationConverter(1.0f, static_cast<float>(kMaximumStages), TString(), u"%.f"))) {
  AddParameterMember(mpFloor.Get(), TString(u"mpFloor"));
  // The double l is part of the saved name "Ceilling", so correcting it here would stop matching
  // existing documents. The visible label is set separately, in the MakeDeviceParameter call.
  AddParameterMember(mpCeilling.Get(), TString(u"mpCeilling"));
  AddParameterMember(mpRate.Get(), TString(u"mpRate"));
  AddParameterMember(mpFeedback.Get(), TString(u"mpFeedback"));
  AddParameterMember(mpDepth.Get(), TString(u"mpDepth"));
  AddParameterMember(mpDephase.Get(), TString(u"mpDephase"));
  AddParameterMember(mpReset.Get(), TString(u"mpReset"));
  AddParameterMember(mpStages.Get(), TString(u"mpStages"));
  InitTypeName();
}
