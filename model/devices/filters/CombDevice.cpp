/*
 * Sets up the older comb effect, whose pitch is a normalised frequency position instead of a note.
 * The constructor creates the parameters and then registers them under their member names.
 */
#include "model/devices/filters/CombDevice.h"

#include "dsp/converters/FrequencyValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/filters/CombDeviceParameters.h"

TString CombFilterDeviceName() { return TString(u"Comb Filter"); }

TString TCombDevice::DeviceName() { return CombFilterDeviceName(); }

// Frequency is held as 0 .. 1 and only its converter speaks of 20 .. 11025 Hz. The defaults of wet
// 1 and dry 0 make a new device put out the comb signal alone.
TCombDevice::TCombDevice()
    : TEffectDevice(CombFilterDeviceName(), CombFilterDeviceName(), TString(u"Comb")),
      mpFrequency(MakeDeviceParameter(u"Frequency", 0.0f, 1.0f, 0.2f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                      new TFrequencyValueConverter(20.0f, 11025.0f))),
      mpFeedback(MakeCombFeedbackParameter()),
      mpInertia(MakeCombInertiaParameter()),
      mpWetOut(MakeMixLevelParameter(u"Wet Mix", 1.0f)),
      mpDryOut(MakeMixLevelParameter(u"Dry Mix", 0.0f)) {
  // "Wet Mix" and "Dry Mix" are display names; the saved names follow mpWetOut and mpDryOut.
  AddParameterMember(mpFrequency.Get(), TString(u"mpFrequency"));
  AddParameterMember(mpFeedback.Get(), TString(u"mpFeedback"));
  AddParameterMember(mpInertia.Get(), TString(u"mpInertia"));
  AddParameterMember(mpWetOut.Get(), TString(u"mpWetOut"));
  AddParameterMember(mpDryOut.Get(), TString(u"mpDryOut"));
  InitTypeName();
}
