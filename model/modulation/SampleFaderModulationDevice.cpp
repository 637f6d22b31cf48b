/*
 * Sets up a fade between two levels, with a duration and a delay that are stored as values from 0
 * to 1. Two converters translate those values, one for milliseconds and one for beats, and
 * mTempoSynced picks the one in force. When the sync changes, InstallTimeConverters swaps the
 * converter shown by both parameters, and OnTempoSyncChanged rewrites the stored values to suit
 * the new scale.
 */
#include "model/modulation/SampleFaderModulationDevice.h"

#include "document/NamingRules.h"
#include "model/modulation/SampleModulationBeatsConverter.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationMsConverter.h"

namespace {

// The stored range of Duration and Delay. A stored value means a time only together with a
// converter, so the same number stands for different times with sync on and off.
const TRange<float> kFaderUnitRange(0.0f, 1.0f);
constexpr float kFaderDefaultDurationMs = 1000.0f;

}  // namespace

TSampleFaderModulationDevice::TSampleFaderModulationDevice()
    : TSampleModulationDevice(TString(u"Fader"), TString(u"Fader")),
      mpBeatsConverter(new TSampleModulationBeatsConverter(TRange<float>(0.0f, 16384.0f))),
      mpMsConverter(new TSampleModulationMsConverter(TRange<float>(0.0f, 32000.0f))) {
  AddObservableMember(mScaling, LUMBO_MEMBER_ELEMENT_NAME(mScaling), kXmlReadWrite | kUndoable);
  WatchForPresetChange(mScaling);
  mpFrom = AddModulationParameter(u"mpFrom", u"From", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
  mpTo = AddModulationParameter(u"mpTo", u"To", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
  // The default is worked out by the millisecond converter, which the initializer list has already
  // created. It follows from 1000 ms, so a change to the converter's range moves the stored
  // default too.
  mpDuration = TPtr<TSampleModulationDeviceParameter>(new TSampleModulationDeviceParameter(
      TString(u"Duration"), kFaderUnitRange, mpMsConverter->FromDisplayValue(kFaderDefaultDurationMs, kFaderUnitRange)));
  AddParameterMember(mpDuration.Get(), TString(u"mpDuration"));
  mpDelay = TPtr<TSampleModulationDeviceParameter>(
      new TSampleModulationDeviceParameter(TString(u"Delay"), kFaderUnitRange, 0.0f));
  AddParameterMember(mpDelay.Get(), TString(u"mpDelay"));
  // The notifier below reports changes only, so the first converter is installed by hand.
  InstallTimeConverters();
  mTempoSynced.AddDidChangeNotifier<&TSampleFaderModulationDevice::InstallTimeConverters>(
      this, TObservable::kDeliverDirect);
  // This variant also covers the moment of attaching and so needs no separate first call. From and
  // To have to exist by now, because FollowBipolar passes them on.
  mBipolar.AddAttachAndDidChangeNotifier<&TSampleFaderModulationDevice::FollowBipolar>(
      this, TObservable::kDeliverDirect);
  InitTypeName();
}

// Both observables belong to the base class and outlive this part of the object. The mBipolar
// notifier is removed in the same combined form in which it was added.
TSampleFaderModulationDevice::~TSampleFaderModulationDevice() {
  mBipolar.RemoveNotifier(TObservable::BindAttachAndDidChange<&TSampleFaderModulationDevice::FollowBipolar>(this));
  mTempoSynced.RemoveDidChangeNotifier<&TSampleFaderModulationDevice::InstallTimeConverters>(this);
}

void TSampleFaderModulationDevice::ResetPropertiesToDefaults() {
  TSampleModulationDevice::ResetPropertiesToDefaults();
  mScaling.SetEnumValue(kScalingLinear);
}

void TSampleFaderModulationDevice::InstallTimeConverters() {
  // Both branches build the same pointer type because the two converter classes have no common
  // type for the conditional. Duration and Delay then share one converter object.
  const TPtr<TValueConverter<float>> converter =
      mTempoSynced.Value() ? TPtr<TValueConverter<float>>(mpBeatsConverter.Get())
                           : TPtr<TValueConverter<float>>(mpMsConverter.Get());
  mpDuration->SetValueConverter(converter);
  mpDelay->SetValueConverter(converter);
}

void TSampleFaderModulationDevice::FollowBipolar() {
  ShowPolarity({mpFrom.Get(), mpTo.Get()}, 0.0f, 1.0f);
}

// mTempoSynced already holds the new state, so true means converting from milliseconds to beats.
// Both converters are named here instead of being taken from the parameters, whose own converter
// InstallTimeConverters may already have replaced.
void TSampleFaderModulationDevice::OnTempoSyncChanged() {
  const bool synced = mTempoSynced.Value();
  const TValueConverter<float>& from = synced ? static_cast<const TValueConverter<float>&>(*mpMsConverter)
                                              : static_cast<const TValueConverter<float>&>(*mpBeatsConverter);
  const TValueConverter<float>& to = synced ? static_cast<const TValueConverter<float>&>(*mpBeatsConverter)
                                            : static_cast<const TValueConverter<float>&>(*mpMsConverter);
  const float duration = ConvertedTimeValue(*mpDuration, from, to, synced);
  const float delay = ConvertedTimeValue(*mpDelay, from, to, synced);
  mpDuration->mValue = duration;
  mpDelay->mValue = delay;
}

// The reference points to a converter this device owns, so it must not be kept beyond the device's
// life.
const TValueConverter<float>& TSampleFaderModulationDevice::ActiveTimeConverter() const {
  if (mTempoSynced.Value()) {
    return *mpBeatsConverter;
  }
  return *mpMsConverter;
}

// The sync state is an argument, so the result follows the caller's state and not the current
// mTempoSynced, unlike the two display methods below.
float TSampleFaderModulationDevice::AudioTimeValue(const TSampleModulationDeviceParameter& parameter,
                                                   bool synced) const {
  return AudioDisplayValue(parameter, *mpMsConverter, *mpBeatsConverter, synced);
}

// The result is in milliseconds or in the beats converter's unit, depending on mTempoSynced at the
// time of the call.
float TSampleFaderModulationDevice::DurationDisplayValue() const {
  return ActiveTimeConverter().ToDisplayValue(mpDuration->mValue.Value(), mpDuration->ValueRange());
}

float TSampleFaderModulationDevice::DelayDisplayValue() const {
  return ActiveTimeConverter().ToDisplayValue(mpDelay->mValue.Value(), mpDelay->ValueRange());
}
