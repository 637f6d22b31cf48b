/*
 * Implements an oscillator device whose speed and start delay are stored as positions from 0 to 1
 * and get their unit from a converter. Each of the two has one converter for free time and one for
 * tempo sync, and mTempoSynced picks the pair. The base method SetTempoSynced changes that flag,
 * which makes a notifier install the matching pair, and then calls OnTempoSyncChanged to recompute
 * the stored positions at the current tempo. The audio getters take the sync state as an argument
 * instead of reading the flag.
 */
#include "model/modulation/SampleLfoModulationDevice.h"

#include "document/NamingRules.h"
#include "model/modulation/LogarithmicValueConverter.h"
#include "model/modulation/SampleModulationBeatsConverter.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationFrequencyBeatsConverter.h"
#include "model/modulation/SampleModulationMsConverter.h"

#include <algorithm>

namespace {

const TRange<float> kLfoUnitRange(0.0f, 1.0f);
constexpr float kLfoDefaultHertz = 2.0f;

}  // namespace

// The converters are built in the initialiser list because the body already needs them, for the
// default speed and for InstallConverters.
TSampleLfoModulationDevice::TSampleLfoModulationDevice()
    : TSampleModulationDevice(TString(u"LFO"), TString(u"LFO")),
      mpFrequencyBeatsConverter(
          new TSampleModulationFrequencyBeatsConverter(TRange<float>(0.001373291015625f, 14.0625f))),
      mpFrequencyHzConverter(new TLogarithmicValueConverter<float>(TRange<float>(0.001953125f, 20.0f), TString(u"Hz"),
                                                                   TString(), TString(u"%.3g"), TString(u"%g"))),
      mpDelayBeatsConverter(new TSampleModulationBeatsConverter(TRange<float>(0.0f, 4096.0f))),
      mpDelayMsConverter(new TSampleModulationMsConverter(TRange<float>(0.0f, 8000.0f))) {
  AddObservableMember(mMode, LUMBO_MEMBER_ELEMENT_NAME(mMode), kXmlReadWrite | kUndoable);
  WatchForPresetChange(mMode);
  // The default of 2 Hz is turned into its position between 0 and 1, since the parameter stores
  // positions and not Hertz.
  mpFrequency = TPtr<TSampleModulationDeviceParameter>(new TSampleModulationDeviceParameter(
      TString(u"Frequency"), kLfoUnitRange, mpFrequencyHzConverter->FromDisplayValue(kLfoDefaultHertz, kLfoUnitRange)));
  AddParameterMember(mpFrequency.Get(), TString(u"mpFrequency"));
  mpAmplitude = AddModulationParameter(u"mpAmplitude", u"Amplitude", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
  mpDephase = TPtr<TSampleModulationDeviceParameter>(
      new TSampleModulationDeviceParameter(TString(u"Dephase"), TRange<float>(0.0f, 360.0f), 0.0f));
  mpDephase->SetValueConverter(NewDisplayConverter(0.0f, 360.0f, u"\u00b0"));
  AddParameterMember(mpDephase.Get(), TString(u"mpDephase"));
  mpDelay = TPtr<TSampleModulationDeviceParameter>(
      new TSampleModulationDeviceParameter(TString(u"Delay"), kLfoUnitRange, 0.0f));
  AddParameterMember(mpDelay.Get(), TString(u"mpDelay"));
  InstallConverters();
  mTempoSynced.AddDidChangeNotifier<&TSampleLfoModulationDevice::InstallConverters>(
      this, TObservable::kDeliverDirect);
  InitTypeName();
}

TSampleLfoModulationDevice::~TSampleLfoModulationDevice() {
  // mTempoSynced belongs to the base class and outlives this part of the object, so the callback
  // has to be removed before this part is gone.
  mTempoSynced.RemoveDidChangeNotifier<&TSampleLfoModulationDevice::InstallConverters>(this);
}

void TSampleLfoModulationDevice::ResetPropertiesToDefaults() {
  // The base part sets multiply and unipolar but ends in the virtual ApplyTargetDefaults, which
  // changes them to add and bipolar here.
  TSampleModulationDevice::ResetPropertiesToDefaults();
  mMode.SetEnumValue(TInstrumentTypes::kModulationLfoSin);
}

void TSampleLfoModulationDevice::ApplyTargetDefaults(int target) {
  mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorAdd);
  mBipolar = true;
}

const TValueConverter<float>& TSampleLfoModulationDevice::ActiveFrequencyConverter() const {
  if (mTempoSynced.Value()) {
    return *mpFrequencyBeatsConverter;
  }
  return *mpFrequencyHzConverter;
}

const TValueConverter<float>& TSampleLfoModulationDevice::ActiveDelayConverter() const {
  if (mTempoSynced.Value()) {
    return *mpDelayBeatsConverter;
  }
  return *mpDelayMsConverter;
}

// Changes only how the two values are shown and typed; moving the stored positions to the new
// scale is left to OnTempoSyncChanged.
void TSampleLfoModulationDevice::InstallConverters() {
  if (mTempoSynced.Value()) {
    mpFrequency->SetValueConverter(TPtr<TValueConverter<float>>(mpFrequencyBeatsConverter.Get()));
    mpDelay->SetValueConverter(TPtr<TValueConverter<float>>(mpDelayBeatsConverter.Get()));
  } else {
    mpFrequency->SetValueConverter(TPtr<TValueConverter<float>>(mpFrequencyHzConverter.Get()));
    mpDelay->SetValueConverter(TPtr<TValueConverter<float>>(mpDelayMsConverter.Get()));
  }
}

void TSampleLfoModulationDevice::OnTempoSyncChanged() {
  const bool synced = mTempoSynced.Value();
  const float tempo = CurrentTempo();
  const TRange<float> range = mpFrequency->ValueRange();
  float frequency = 0.0f;
  if (synced) {
    const float hertz = mpFrequencyHzConverter->ToDisplayValue(mpFrequency->mValue.Value(), range);
    // 2 Hz at 120 beats per minute gives 2 * 21600 / (120 * 256) = 1.40625 degrees per unit; 256
    // units then make 360 degrees, one cycle per beat.
    const float degrees = hertz * kDegreeSecondsPerCycleMinute / (tempo * kBeatUnitsPerBeat);
    frequency = mpFrequencyBeatsConverter->FromDisplayValue(degrees, range);
  } else {
    const float degrees = mpFrequencyBeatsConverter->ToDisplayValue(mpFrequency->mValue.Value(), range);
    const float hertz = degrees * kBeatUnitsPerBeat * tempo / kDegreeSecondsPerCycleMinute;
    frequency = mpFrequencyHzConverter->FromDisplayValue(hertz, range);
  }
  // Both converters are named outright, old scale first, because ActiveDelayConverter already
  // follows the new state of the flag.
  const TValueConverter<float>& delayFrom =
      synced ? static_cast<const TValueConverter<float>&>(*mpDelayMsConverter) : *mpDelayBeatsConverter;
  const TValueConverter<float>& delayTo =
      synced ? static_cast<const TValueConverter<float>&>(*mpDelayBeatsConverter) : *mpDelayMsConverter;
  const float delay = ConvertedTimeValue(*mpDelay, delayFrom, delayTo, synced);
  // The synced scale ends at 14.0625 degrees per unit, so a fast speed can meet the limit: 20 Hz
  // at 60 beats per minute would need 28.125. Switching back does not regain such a speed.
  mpFrequency->mValue = std::clamp(frequency, range.Min(), range.Max());
  mpDelay->mValue = delay;
}

float TSampleLfoModulationDevice::AudioFrequencyValue(bool synced) const {
  return AudioDisplayValue(*mpFrequency, *mpFrequencyHzConverter, *mpFrequencyBeatsConverter, synced);
}

float TSampleLfoModulationDevice::AudioDelayValue(bool synced) const {
  return AudioDisplayValue(*mpDelay, *mpDelayMsConverter, *mpDelayBeatsConverter, synced);
}

float TSampleLfoModulationDevice::FrequencyDisplayValue() const {
  return ActiveFrequencyConverter().ToDisplayValue(mpFrequency->mValue.Value(), mpFrequency->ValueRange());
}

float TSampleLfoModulationDevice::DelayDisplayValue() const {
  return ActiveDelayConverter().ToDisplayValue(mpDelay->mValue.Value(), mpDelay->ValueRange());
}
