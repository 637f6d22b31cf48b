/*
 * Builds the envelope's parameters and keeps its four times readable in milliseconds or beats.
 * Both time converters live as long as the device, and the sync state picks which one the
 * parameters show through. A sync change has two separate parts: InstallTimeConverters swaps the
 * converter and leaves the values alone, while OnTempoSyncChanged rewrites the values. The audio
 * side is handed the sync state by its caller instead.
 */
#include "model/modulation/SampleAhdsrModulationDevice.h"

#include "model/modulation/SampleModulationBeatsConverter.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationMsConverter.h"

#include <array>

namespace {

// The stored range of all four times; seconds or beats appear only through a converter.
const TRange<float> kAhdsrUnitRange(0.0f, 1.0f);

}  // namespace

TSampleAhdsrModulationDevice::TSampleAhdsrModulationDevice()
    : TSampleModulationDevice(TString(u"AHDSR"), TString(u"AHDSR")),
      mpBeatsConverter(new TSampleModulationBeatsConverter(TRange<float>(0.0f, 30720.0f))),
      mpMsConverter(new TSampleModulationMsConverter(TRange<float>(0.0f, 60000.0f))),
      mpScalingConverter(NewDisplayConverter(-1.0f, 1.0f)) {
  // Lets the defaults below be written in milliseconds. It needs mpMsConverter, which the
  // initializer list has already built.
  const auto timeDefault = [this](float milliseconds) {
    return mpMsConverter->FromDisplayValue(milliseconds, kAhdsrUnitRange);
  };
  // Leaves the parameter without a time converter; InstallTimeConverters supplies it once all four
  // times exist.
  const auto addTime = [this](const char16_t* member, const char16_t* name, float defaultValue) {
    TPtr<TSampleModulationDeviceParameter> parameter(
        new TSampleModulationDeviceParameter(TString(name), kAhdsrUnitRange, defaultValue));
    AddParameterMember(parameter.Get(), TString(member));
    return parameter;
  };
  // The three scalings share one converter, which does not depend on the tempo sync.
  const auto addScaling = [this](const char16_t* member, const char16_t* name) {
    TPtr<TSampleModulationDeviceParameter> parameter(new TSampleModulationDeviceParameter(
        TString(name), TRange<float>(-1.0f, 1.0f), 0.0f, TFilterDeviceParameter::kRamped,
        TFilterDeviceParameter::kBipolar));
    parameter->SetValueConverter(mpScalingConverter);
    AddParameterMember(parameter.Get(), TString(member));
    return parameter;
  };
  mpAttack = addTime(u"mpAttack", u"Attack", timeDefault(100.0f));
  mpHold = addTime(u"mpHold", u"Hold", 0.0f);
  mpDecay = addTime(u"mpDecay", u"Decay", timeDefault(2000.0f));
  mpSustain = AddModulationParameter(u"mpSustain", u"Sustain", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
  mpRelease = addTime(u"mpRelease", u"Release", timeDefault(1000.0f));
  mpAttackScaling = addScaling(u"mpAttackScaling", u"Attack Scaling");
  mpDecayScaling = addScaling(u"mpDecayScaling", u"Decay Scaling");
  mpReleaseScaling = addScaling(u"mpReleaseScaling", u"Release Scaling");
  // Has to come after the four times are created, because it dereferences each of them. It is
  // called directly here since the notifier below reports only later changes.
  InstallTimeConverters();
  mTempoSynced.AddDidChangeNotifier<&TSampleAhdsrModulationDevice::InstallTimeConverters>(
      this, TObservable::kDeliverDirect);
  // Connected after mpSustain is created, which FollowBipolar dereferences.
  mBipolar.AddAttachAndDidChangeNotifier<&TSampleAhdsrModulationDevice::FollowBipolar>(
      this, TObservable::kDeliverDirect);
  InitTypeName();
}

TSampleAhdsrModulationDevice::~TSampleAhdsrModulationDevice() {
  // Both notifiers are bound to this object, so they are taken off before its members go away.
  mBipolar.RemoveNotifier(TObservable::BindAttachAndDidChange<&TSampleAhdsrModulationDevice::FollowBipolar>(this));
  mTempoSynced.RemoveDidChangeNotifier<&TSampleAhdsrModulationDevice::InstallTimeConverters>(this);
}

void TSampleAhdsrModulationDevice::InstallTimeConverters() {
  // Both branches build a pointer to the common base, because the conditional needs one type for
  // two different converters.
  const TPtr<TValueConverter<float>> converter =
      mTempoSynced.Value() ? TPtr<TValueConverter<float>>(mpBeatsConverter.Get())
                           : TPtr<TValueConverter<float>>(mpMsConverter.Get());
  for (TSampleModulationDeviceParameter* time : {mpAttack.Get(), mpHold.Get(), mpDecay.Get(), mpRelease.Get()}) {
    time->SetValueConverter(converter);
  }
}

void TSampleAhdsrModulationDevice::FollowBipolar() {
  // Sustain is the only level among the parameters, so it alone follows the polarity; the scalings
  // run from -1 to 1 in either case.
  ShowPolarity({mpSustain.Get()}, 0.0f, 1.0f);
}

void TSampleAhdsrModulationDevice::OnTempoSyncChanged() {
  // The flag already holds the new state here, so the old converter is the opposite one: when
  // synced is true, the values go from milliseconds to beats.
  const bool synced = mTempoSynced.Value();
  const TValueConverter<float>& from = synced ? static_cast<const TValueConverter<float>&>(*mpMsConverter)
                                              : static_cast<const TValueConverter<float>&>(*mpBeatsConverter);
  const TValueConverter<float>& to = synced ? static_cast<const TValueConverter<float>&>(*mpBeatsConverter)
                                            : static_cast<const TValueConverter<float>&>(*mpMsConverter);
  const std::array<TSampleModulationDeviceParameter*, 4> times{mpAttack.Get(), mpHold.Get(), mpDecay.Get(),
                                                               mpRelease.Get()};
  std::array<float, 4> values{};
  // All four are converted before the first is stored, so whatever a store sets off cannot
  // influence the remaining conversions.
  for (std::size_t i = 0; i < times.size(); ++i) {
    values[i] = ConvertedTimeValue(*times[i], from, to, synced);
  }
  for (std::size_t i = 0; i < times.size(); ++i) {
    times[i]->mValue = values[i];
  }
}

float TSampleAhdsrModulationDevice::AudioTimeValue(const TSampleModulationDeviceParameter& parameter,
                                                   bool synced) const {
  // Hands over both converters and the caller's sync state without reading mTempoSynced, so the
  // result fits the state the caller is working with.
  return AudioDisplayValue(parameter, *mpMsConverter, *mpBeatsConverter, synced);
}

float TSampleAhdsrModulationDevice::TimeDisplayValue(const TSampleModulationDeviceParameter& parameter) const {
  const TValueConverter<float>& active = mTempoSynced.Value()
                                             ? static_cast<const TValueConverter<float>&>(*mpBeatsConverter)
                                             : static_cast<const TValueConverter<float>&>(*mpMsConverter);
  // Reads the document value mValue, so it can differ from AudioTimeValue, which goes through the
  // parameter's audio value.
  return active.ToDisplayValue(parameter.mValue.Value(), parameter.ValueRange());
}
