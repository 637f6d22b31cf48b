/*
 * Assembles the gate's controls from small local factories for times, cutoffs and two-way choices,
 * which all end in MakeGate2Parameter. The constructor then registers the parameters together with
 * the listen switch, which is a plain observable value and needs its own flags and preset watch.
 * Levels for the meters are not registered, so they stay out of saved songs and presets.
 */
#include "model/devices/dynamics/Gate2Device.h"

#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/dynamics/GateDevice.h"

namespace {

// Returns a bare new object that no pointer holds yet; the callers here hand it straight to a
// parameter.
TValueConverter<float>* NewGate2Converter(float minimum, float maximum, const char* unit, const char* format,
                                          float smallStep, float largeStep) {
  auto* converter = new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(),
                                               TString(format), DefaultFloatScanFormat());
  converter->SetSteps(smallStep, largeStep);
  return converter;
}

// Parameters are ramped unless a type is given; the two-way choices pass kQuantized.
TPtr<TFilterDeviceParameter> MakeGate2Parameter(const char16_t* name, float minimum, float maximum,
                                                float defaultValue, TValueConverter<float>* converter,
                                                TFilterDeviceParameter::TParameterType type =
                                                    TFilterDeviceParameter::kRamped) {
  return MakeDeviceParameter(name, minimum, maximum, defaultValue, type, TFilterDeviceParameter::kUnipolar,
                             TFilterDeviceParameter::kDeviceOnly, converter);
}

// One minimum and maximum feed both parameter and converter, so the stored number is the time in
// milliseconds as displayed.
TPtr<TFilterDeviceParameter> MakeGate2Time(const char16_t* name, float minimum, float maximum, float defaultValue) {
  return MakeGate2Parameter(name, minimum, maximum, defaultValue,
                            NewGate2Converter(minimum, maximum, "ms", "%.2f", 1.0f, 10.0f));
}

TPtr<TFilterDeviceParameter> MakeGate2Cutoff(const char16_t* name, float defaultValue) {
  // The parameter takes its own reference to the shared converter.
  const TPtr<TValueConverter<float>> converter = CreateValueConverter(3);
  // The local TPtr lives until the return value is built, so its reference cannot be dropped
  // before the parameter has taken one.
  return MakeGate2Parameter(name, 0.0f, 127.0f, defaultValue, converter.Get());
}

// The order of the texts defines the stored numbers: 0 stands for the first and 1 for the second.
// Swapping them would reverse the meaning of saved songs, and the default has to be given as a
// number too, such as 1 for "Stereo".
TPtr<TFilterDeviceParameter> MakeGate2Choice(const char16_t* name, const char* first, const char* second,
                                             float defaultValue) {
  return MakeGate2Parameter(name, 0.0f, 1.0f, defaultValue,
                            new TEnumValueConverter<float>(TStringDeque{TString(first), TString(second)}),
                            TFilterDeviceParameter::kQuantized);
}

}  // namespace

// The device name differs from the shown one, which the constructor takes from
// TGateDevice::DeviceName(); both gates therefore look alike to the user but remain distinct
// kinds.
TString TGate2Device::DeviceName() { return TString(u"Gate 2"); }

// The filter defaults sit at the outer ends of the cutoff range, high-pass at 0 (20 Hz) and
// low-pass at 127 (18020 Hz), so a new gate listens to the widest band. Floor is a linear gain,
// and its default 0 means that a fully closed gate lets nothing through.
TGate2Device::TGate2Device()
    : TEffectDevice(DeviceName(), TGateDevice::DeviceName(), TString()),
      mpThreshold(MakeGate2Parameter(u"Threshold", -60.0f, 0.0f, -18.0f,
                                     NewGate2Converter(-60.0f, 0.0f, "dB", "%.3f", 1.0f, 3.0f))),
      mpAttack(MakeGate2Time(u"Attack", 0.01f, 200.0f, 1.0f)),
      mpHold(MakeGate2Time(u"Hold", 0.0f, 250.0f, 20.0f)),
      mpRelease(MakeGate2Time(u"Release", 5.0f, 1500.0f, 100.0f)),
      mpFloor(MakeGate2Parameter(u"Floor", 0.0f, 1.0f, 0.0f, new TVolumeValueConverter(0.0f, 1.0f))),
      mpSideChainHpFreq(MakeGate2Cutoff(u"HighPass", 0.0f)),
      mpSideChainLpFreq(MakeGate2Cutoff(u"LowPass", 127.0f)),
      mpType(MakeGate2Choice(u"Type", "Gate", "Duck", 0.0f)),
      mpMixMode(MakeGate2Choice(u"MixMode", "Mono", "Stereo", 1.0f)) {
  AddParameterMember(mpThreshold.Get(), TString(u"mpThreshold"));
  AddParameterMember(mpAttack.Get(), TString(u"mpAttack"));
  AddParameterMember(mpHold.Get(), TString(u"mpHold"));
  AddParameterMember(mpRelease.Get(), TString(u"mpRelease"));
  AddParameterMember(mpFloor.Get(), TString(u"mpFloor"));
  // Unlike the parameters, which are registered under their raw member names, this switch has its
  // name converted explicitly, to "ListenToSideChain", and states its own flags: read and written
  // in XML, and undoable.
  AddObservableMember(mListenToSideChain, MemberNameToElementName(TString(u"mListenToSideChain")),
                      kXmlReadWrite | kUndoable);
  // The saved names "SideChainHpFreq" and "SideChainLpFreq" are unrelated to the labels "HighPass"
  // and "LowPass", so the labels can change without touching stored songs.
  AddParameterMember(mpSideChainHpFreq.Get(), TString(u"mpSideChainHpFreq"));
  AddParameterMember(mpSideChainLpFreq.Get(), TString(u"mpSideChainLpFreq"));
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  AddParameterMember(mpMixMode.Get(), TString(u"mpMixMode"));
  InitTypeName();
  // Makes a change of the listen switch mark the selected preset as modified; without it the
  // switch could differ from the preset with no sign of it.
  WatchForPresetChange(mListenToSideChain);
}
