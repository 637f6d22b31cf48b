/*
 * Sets up the device that holds one base value per modulation target, and takes away the base
 * class features it has no use for. The base constructors register target, operator, polarity,
 * sync and preset state; this constructor adds six parameters and the pitch range, then
 * unregisters that state. The C++ fields themselves stay in place, so base class code such as
 * ResetPropertiesToDefaults can still write them. GetParameterForTarget leads from a target number
 * to its base value.
 */
#include "model/modulation/SampleMixerModulationDevice.h"

#include "document/NamingRules.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"

namespace {

// The initialiser of mPitchModulationRange in the header repeats this 12; both must agree, or a
// reset device would differ from a new one.
constexpr float kMixerPitchRangeDefault = 12.0f;

// Value range and display range are separate: Cutoff, Resonance and Drive run from 0 to 127 but
// show as 0 to 1. The shown maximum is 1 for each parameter, so only the shown minimum is passed
// in.
TPtr<TFilterDeviceParameter> NewMixerParameter(const char16_t* name, float minimum, float maximum,
                                               float defaultValue, TFilterDeviceParameter::TParameterPolarity polarity,
                                               float displayMinimum) {
  TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
      TString(name), TRange<float>(minimum, maximum), defaultValue, TFilterDeviceParameter::kRamped, polarity,
      TFilterDeviceParameter::kDeviceOnly));
  parameter->SetValueConverter(TPtr<TValueConverter<float>>(new TValueConverter<float>(
      TRange<float>(displayMinimum, 1.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g"))));
  return parameter;
}

}  // namespace

TSampleMixerModulationDevice::TSampleMixerModulationDevice()
    : TSampleModulationDevice(TString(u"Mixer"), TString(u"Mixer")),
      mpVolume(NewMixerParameter(u"Volume", 0.0f, 1.0f, 1.0f, TFilterDeviceParameter::kUnipolar, 0.0f)),
      mpPanning(NewMixerParameter(u"Panning", -1.0f, 1.0f, 0.0f, TFilterDeviceParameter::kBipolar, -1.0f)),
      mpPitch(NewMixerParameter(u"Pitch", -1.0f, 1.0f, 0.0f, TFilterDeviceParameter::kBipolar, -1.0f)),
      mpCutoff(NewMixerParameter(u"Cutoff", 0.0f, 127.0f, 63.5f, TFilterDeviceParameter::kUnipolar, 0.0f)),
      mpResonance(NewMixerParameter(u"Resonance", 0.0f, 127.0f, 63.5f, TFilterDeviceParameter::kUnipolar, 0.0f)),
      mpDrive(NewMixerParameter(u"Drive", 0.0f, 127.0f, 0.0f, TFilterDeviceParameter::kUnipolar, 0.0f)) {
  AddParameterMember(mpVolume.Get(), TString(u"mpVolume"));
  AddParameterMember(mpPanning.Get(), TString(u"mpPanning"));
  AddParameterMember(mpPitch.Get(), TString(u"mpPitch"));
  AddObservableMember(mPitchModulationRange, LUMBO_MEMBER_ELEMENT_NAME(mPitchModulationRange),
                      kXmlReadWrite | kUndoable);
  AddParameterMember(mpCutoff.Get(), TString(u"mpCutoff"));
  AddParameterMember(mpResonance.Get(), TString(u"mpResonance"));
  AddParameterMember(mpDrive.Get(), TString(u"mpDrive"));
  // The head of a set is no device the user picks, names, compares or targets.
  RemoveObservableMember(mTarget);
  RemoveObservableMember(mOperator);
  RemoveObservableMember(mBipolar);
  RemoveObservableMember(mTempoSynced);
  RemoveObservableMember(SelectedPresetNameMember());
  RemoveObservableMember(SelectedPresetLibraryMember());
  RemoveObservableMember(SelectedPresetIsModifiedMember());
  // The two compare presets are child nodes and not observable values, so they are taken out
  // through RemoveNodeMember.
  RemoveNodeMember(&RunTimePresetA());
  RemoveNodeMember(&RunTimePresetB());
  RemoveObservableMember(mCustomDeviceName);
  RemoveObservableMember(mIsMaximized);
  RemoveObservableMember(mIsSelected);
  InitTypeName();
}

void TSampleMixerModulationDevice::ResetPropertiesToDefaults() {
  TSampleModulationDevice::ResetPropertiesToDefaults();
  mPitchModulationRange = kMixerPitchRangeDefault;
}

TFilterDeviceParameter* TSampleMixerModulationDevice::GetParameterForTarget(int target) const {
  switch (target) {
    case TInstrumentTypes::kModulationTargetPanning:
      return mpPanning.Get();
    case TInstrumentTypes::kModulationTargetPitch:
      return mpPitch.Get();
    case TInstrumentTypes::kModulationTargetCutoff:
      return mpCutoff.Get();
    case TInstrumentTypes::kModulationTargetResonance:
      return mpResonance.Get();
    case TInstrumentTypes::kModulationTargetDrive:
      return mpDrive.Get();
    default:
      // Volume also answers for numbers outside the listed targets, so a caller gets a parameter
      // for any number; the Mixer keeps ownership of it.
      return mpVolume.Get();
  }
}
