/*
 * Sets up the parameters, saved members and defaults of the signal follower; the audio work itself
 * is not done here. The helpers build each parameter with its range, default and display
 * converter. The constructor then registers them with the link's members in the order in which
 * they are saved, and names the type last. After that the class only refreshes its link text and
 * resets its settings.
 */
#include "model/devices/meta/SignalFollowerDevice.h"

#include "document/NamingRules.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

// The lower end is 0.0001, not 0, and the callers pass the parameter's own maximum, so display and
// parameter cover the same seconds: Attack up to 0.25, Release up to 1.
TValueConverter<float>* NewFollowerSecondsConverter(float maximum) {
  auto* converter = new TValueConverter<float>(TRange<float>(0.0001f, maximum), TString(u"sec"), TString(),
                                               TString(u"%1.3f"), TString(u"%g"));
  converter->SetSteps(0.01f, 0.1f);
  return converter;
}

TPtr<TFilterDeviceParameter> MakeFollowerParameter(const TString& name, float minimum, float maximum,
                                                   float defaultValue,
                                                   TFilterDeviceParameter::TParameterPolarity polarity,
                                                   TValueConverter<float>* converter = nullptr) {
  TPtr<TFilterDeviceParameter> parameter =
      MakeDeviceParameter(name, minimum, maximum, defaultValue, TFilterDeviceParameter::kRamped, polarity,
                          TFilterDeviceParameter::kDeviceOnly, converter);
  // The follower reads them per tick and per block, not per sample.
  parameter->SetAppliedImmediately(1);
  return parameter;
}

// Two names are in play: the parameter is created under `name`, while `shownName` replaces only
// the display name, as with "LowPass" and "LP Filter". No converter is passed to the helper,
// because this function sets one itself.
TPtr<TFilterDeviceParameter> MakeFollowerCutoffParameter(const TString& name, const TString& shownName,
                                                         float defaultValue) {
  TPtr<TFilterDeviceParameter> parameter =
      MakeFollowerParameter(name, 0.0f, 127.0f, defaultValue, TFilterDeviceParameter::kUnipolar);
  parameter->SetValueConverter(CreateValueConverter(3));
  parameter->DisplayName().SetValue(shownName);
  return parameter;
}

}  // namespace

TString TSignalFollowerDevice::DisplayName() { return TString(u"*Signal Follower"); }

TSignalFollowerDevice::TSignalFollowerDevice()
    : TMetaDevice(DisplayName(), TString(), TString(), 1),
      mpDestOffset(MakeFollowerParameter(TString(u"Dest. Offset"), 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kBipolar,
                                         new TValueConverter<float>(TRange<float>(-100.0f, 100.0f), TString(u"%"),
                                                                    TString(), TString(u"%.3f"), TString(u"%g")))),
      mpAttack(MakeFollowerParameter(TString(u"Attack"), 0.0001f, 0.25f, 0.0001f, TFilterDeviceParameter::kUnipolar,
                                     NewFollowerSecondsConverter(0.25f))),
      mpRelease(MakeFollowerParameter(TString(u"Release"), 0.0001f, 1.0f, 0.1f, TFilterDeviceParameter::kUnipolar,
                                      NewFollowerSecondsConverter(1.0f))),
      mpSensitivity(
          MakeFollowerParameter(TString(u"Sensitivity"), 0.0f, 1.0f, 0.75f, TFilterDeviceParameter::kUnipolar)),
      mpLpFreq(MakeFollowerCutoffParameter(TString(u"LowPass"), TString(u"LP Filter"), 127.0f)),
      mpHpFreq(MakeFollowerCutoffParameter(TString(u"HighPass"), TString(u"HP Filter"), 0.0f)) {
  // The order of these calls fixes both the parameter indices and the saved order, so a new member
  // must not be slipped in between.
  RegisterLinkTrack();
  RegisterLinkEffect();
  RegisterLinkParameter();
  RegisterLinkMin();
  RegisterLinkMax();
  AddParameterMember(mpDestOffset.Get(), TString(u"mpDestOffset"));
  AddParameterMember(mpAttack.Get(), TString(u"mpAttack"));
  AddParameterMember(mpRelease.Get(), TString(u"mpRelease"));
  AddParameterMember(mpSensitivity.Get(), TString(u"mpSensitivity"));
  // The scaling is an observable member, not a parameter: it takes a place in the saved order
  // between "Sensitivity" and "LpFreq" but leaves the parameter indices 6 .. 11 unbroken.
  RegisterLinkScaling();
  AddParameterMember(mpLpFreq.Get(), TString(u"mpLpFreq"));
  AddParameterMember(mpHpFreq.Get(), TString(u"mpHpFreq"));
  AddObservableMember(mInputMode, MemberNameToElementName(TString(u"mInputMode")), kXmlReadWrite | kUndoable);
  AddObservableMember(mLookAhead, MemberNameToElementName(TString(u"mLookAhead")), kXmlReadWrite | kUndoable);
  AddObservableMember(mListenToInput, MemberNameToElementName(TString(u"mListenToInput")), kXmlReadWrite | kUndoable);
  // These three are plain observables, so each is watched explicitly to make its edits count as
  // preset edits.
  WatchForPresetChange(mInputMode);
  WatchForPresetChange(mLookAhead);
  WatchForPresetChange(mListenToInput);
  InitTypeName();
}

// Link(0) exists because the constructor asks the base class for one link.
void TSignalFollowerDevice::UpdateDisplayName() { SetLinkTargetName(TString(u"*SFW>") + Link(0).DestinationName()); }

// The base class resets its share first; the values of the parameters, such as Attack or
// Sensitivity, are not touched here.
void TSignalFollowerDevice::ResetPropertiesToDefaults() {
  TMetaDevice::ResetPropertiesToDefaults();
  mInputMode.SetEnumValue(kLeftAndRight);
  mLookAhead.SetValue(0.0f);
  mListenToInput.SetValue(false);
}
