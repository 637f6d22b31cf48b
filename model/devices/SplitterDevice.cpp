/*
 * Sets up a two-chain device on top of TSubChainDevice: two gains, a split frequency and the order
 * in which its members enter the document. The base constructor makes the chains and macros, so
 * the constructor here can register them at once. Two change notifiers then keep derived texts
 * current: the type renames gains and chains, and a preset change rebuilds the link-target text.
 * Loading and resetting run the base step first and add the Splitter's own part after it.
 */
#include "model/devices/SplitterDevice.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroParameter.h"

#include <cmath>

namespace {

// The parameter's range and its converter take the same limits, so both must change together. The
// default of 1.0 is unity gain, 0 dB.
TPtr<TFilterDeviceParameter> NewSplitterGain(const char16_t* name) {
  TPtr<TFilterDeviceParameter> gain(new TFilterDeviceParameter(
      TString(name), TRange<float>(0.0f, TSplitterDevice::MaximumGain()), 1.0f, TFilterDeviceParameter::kRamped,
      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kMixerAndDevice));
  gain->SetValueConverter(
      TPtr<TValueConverter<float>>(new TVolumeValueConverter(0.0f, TSplitterDevice::MaximumGain())));
  return gain;
}

}  // namespace

// 3 dB is 10^(3/20), written here through exp and log: about 1.4125.
float TSplitterDevice::MaximumGain() { return static_cast<float>(std::exp(3.0 * std::log(10.0) / 20.0)); }

TSplitterDevice::TSplitterDevice()
    : TSubChainDevice(2, kMacroCount, TString(u"Splitter"), TString(u"Splitter"), TString(u"Splitter")),
      mpVolumeChain1(NewSplitterGain(u"Gain 1")),
      mpVolumeChain2(NewSplitterGain(u"Gain 2")),
      mpSplitFrequency(new TFilterDeviceParameter(TString(u"Frequency"), TRange<float>(0.0f, 1.0f),
                                                  kDefaultSplitFrequency, TFilterDeviceParameter::kRamped,
                                                  TFilterDeviceParameter::kUnipolar,
                                                  TFilterDeviceParameter::kDeviceOnly)) {
  mpSplitFrequency->SetValueConverter(TPtr<TValueConverter<float>>(new TFrequencyValueConverter(0.0f, 22050.0f)));
  const int flags = kXmlReadWrite | kUndoable;
  // Registered by hand instead of through RegisterSubChainMembers, which would give "Macro0" where
  // this device's element is "Macros0", and would put the chains ahead of the macros.
  for (int index = 0; index < MacroCount(); ++index) {
    AddNodeMember(&Macro(index), TString(u"Macros") + IntToString(index), flags);
  }
  AddObservableMember(mNumActiveMacros, TString(u"NumActiveMacros"), flags);
  AddObservableMember(mShowDevices, TString(u"ShowDevices"), flags);
  AddObservableMember(mCurrentlyVisibleChain, TString(u"CurrentlyVisibleChain"), flags);
  AddObservableMember(mMonitorVisibleChain, TString(u"MonitorVisibleChain"), flags);
  AddObservableMember(mType, TString(u"Type"), flags);
  AddParameterMember(mpVolumeChain1.Get(), TString(u"mpVolumeChain1"));
  AddParameterMember(mpVolumeChain2.Get(), TString(u"mpVolumeChain2"));
  AddParameterMember(mpSplitFrequency.Get(), TString(u"mpSplitFrequency"));
  for (int index = 0; index < ChainCount(); ++index) {
    AddNodeMember(&Chain(index), TString(u"DeviceChains") + IntToString(index), flags);
  }
  // The casts give the list one element type; the five members have different observable types.
  for (TObservable* watched : {static_cast<TObservable*>(&mNumActiveMacros), static_cast<TObservable*>(&mShowDevices),
                               static_cast<TObservable*>(&mCurrentlyVisibleChain),
                               static_cast<TObservable*>(&mMonitorVisibleChain), static_cast<TObservable*>(&mType)}) {
    WatchForPresetChange(*watched);
  }
  PresetChangedObservable().AddDidChangeNotifier<&TSplitterDevice::UpdateLinkTargetName>(this);
  mType.AddDidChangeNotifier<&TSplitterDevice::UpdateNamesForType>(this);
  // The base constructor made this call too, but while the object was still only a
  // TSubChainDevice.
  InitTypeName();
  // The notifier covers later changes of the type only; this call replaces the initial "Gain 1"
  // and "Gain 2" with "L1 Gain" and "L2 Gain".
  UpdateNamesForType();
}

void TSplitterDevice::OnAfterLoading(bool succeeded) {
  TSubChainDevice::OnAfterLoading(succeeded);
  UpdateLinkTargetName();
}

void TSplitterDevice::ResetPropertiesToDefaults() {
  TSubChainDevice::ResetPropertiesToDefaults();
  mMonitorVisibleChain = -1;
  mType.SetEnumValue(kParallel);
}

void TSplitterDevice::UpdateLinkTargetName() {
  const TString name = GetSelectedPresetName();
  // With a library but no preset name the text is a bare "S:"; it is empty only when both are
  // empty.
  if (name.IsEmpty() && GetSelectedPresetLibrary().IsEmpty()) {
    SetLinkTargetName(TString());
  } else {
    SetLinkTargetName(TString(u"S:") + name);
  }
}

void TSplitterDevice::UpdateNamesForType() {
  struct TTypeNames {
    const char16_t* mGain1;
    const char16_t* mGain2;
    const char16_t* mChain1;
    const char16_t* mChain2;
  };
  // Rows follow the values of TType, so a new type needs a row here and a higher limit in the
  // check below.
  static constexpr TTypeNames kNames[] = {
      {u"L1 Gain", u"L2 Gain", u"Layer 1", u"Layer 2"},
      {u"Mid Gain", u"Side Gain", u"Mid", u"Side"},
      {u"Low Gain", u"High Gain", u"Low", u"High"},
  };
  const int type = static_cast<int>(mType.Value());
  // A value outside the enum leaves the former names in place and keeps the table index in range.
  if (type < 0 || type > 2) {
    return;
  }
  mpVolumeChain1->DisplayName().SetValue(TString(kNames[type].mGain1));
  mpVolumeChain2->DisplayName().SetValue(TString(kNames[type].mGain2));
  Chain(0).mChainName = TString(kNames[type].mChain1);
  Chain(1).mChainName = TString(kNames[type].mChain2);
}
