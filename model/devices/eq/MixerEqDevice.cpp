/*
 * Creates the five parameters of the mixer strip equaliser and registers them together with the
 * input mode and the views' gain range. The three gains come from one factory and so share range,
 * steps and visibility, while the mid band's frequency and width are built individually. After
 * registration the input mode alone is watched for preset changes.
 */
#include "model/devices/eq/MixerEqDevice.h"

#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "dsp/converters/MixerEQMidBandFreqValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

// A value shown as it is with three decimals; gains step by a tenth and a whole dB.
TValueConverter<float>* NewMixerEqPlainConverter(float minimum, float maximum, const char* unit) {
  return new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(), TString("%.3f"),
                                    DefaultFloatScanFormat());
}

// The bounds come from kGainRange, as do those of the parameter and the views' default range, so
// changing that constant moves them all together.
TValueConverter<float>* NewMixerEqGainConverter() {
  TValueConverter<float>* converter =
      NewMixerEqPlainConverter(-TMixerEqDevice::kGainRange, TMixerEqDevice::kGainRange, "dB");
  converter->SetSteps(0.1f, 1.0f);
  return converter;
}

// kMixerAndDevice makes the gains show in the mixer too. They are bipolar because 0 dB, the
// default, lies in the middle of -18 to +18.
TPtr<TFilterDeviceParameter> MakeMixerEqGain(const char16_t* name) {
  return MakeDeviceParameter(name, -TMixerEqDevice::kGainRange, TMixerEqDevice::kGainRange, 0.0f,
                             TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kBipolar,
                             TFilterDeviceParameter::kMixerAndDevice, NewMixerEqGainConverter());
}

}  // namespace

TString TMixerEqDevice::DeviceName() { return TString(u"Mixer EQ"); }

// The mid frequency is stored as a position from 0 to 1, not in Hz, so its default of 0.6 gets its
// meaning from the converter. The mid width is also a plain 0 to 1 value, shown as 0.500 by
// default, and keeps the converter's own steps.
TMixerEqDevice::TMixerEqDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpLowGain(MakeMixerEqGain(u"Low Gain")),
      mpMidGain(MakeMixerEqGain(u"Mid Gain")),
      mpMidFreq(MakeDeviceParameter(u"Mid Freq.", 0.0f, 1.0f, 0.6f, TFilterDeviceParameter::kRamped,
                                    TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                    new TMixerEQMidBandFreqValueConverter())),
      mpMidQ(MakeDeviceParameter(u"Mid Q", 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 NewMixerEqPlainConverter(0.0f, 1.0f, ""))),
      mpHiGain(MakeMixerEqGain(u"Hi Gain")) {
  const int flags = kXmlReadWrite | kUndoable;
  // The calls follow the saved order given in the header: both view and input settings first, then
  // the bands from low to high.
  AddObservableMember(mInputMode, MemberNameToElementName(TString(u"mInputMode")), flags);
  AddObservableMember(mMaxVisualizedGain, MemberNameToElementName(TString(u"mMaxVisualizedGain")), flags);
  AddParameterMember(mpLowGain.Get(), TString(u"mpLowGain"));
  AddParameterMember(mpMidGain.Get(), TString(u"mpMidGain"));
  AddParameterMember(mpMidFreq.Get(), TString(u"mpMidFreq"));
  AddParameterMember(mpMidQ.Get(), TString(u"mpMidQ"));
  AddParameterMember(mpHiGain.Get(), TString(u"mpHiGain"));
  InitTypeName();
  // The views' gain range is left unwatched on purpose of the preset rule: changing how the curve
  // is drawn must not mark the preset modified.
  WatchForPresetChange(mInputMode);
}

// Both values equal the member initialisers in the header, so a reset matches a new device. The
// band parameters are not touched here.
void TMixerEqDevice::ResetPropertiesToDefaults() {
  mInputMode.SetEnumValue(kInputStereo);
  mMaxVisualizedGain = kGainRange;
}
