/*
 * Holds one destination as three indices (track, effect, parameter) and resolves them to a live
 * parameter on demand. A change of an index makes the link watch the new destination's name, point
 * the Min and Max converters at that parameter's converter, and reset the display values. The
 * resolved parameter is held only for its name notifier; the getters walk the chains anew at each
 * call. SetDestination and Clear choose a destination, while Remap follows one whose position has
 * changed.
 */
#include "model/devices/MetaDeviceLink.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceAddressing.h"

#include <cmath>

namespace {

// Example: index 0 gives "Out1 Track" with several links and "Dest. Track" with one.
TString MetaLinkParameterName(const char16_t* word, int index, bool oneLink) {
  if (oneLink) {
    return TString(u"Dest. ") + TString(word);
  }
  return TString(u"Out") + IntToString(index + 1) + TString(u" ") + TString(word);
}

// The range starts at 0, yet the three index parameters pass -1 as default: "none" lies
// deliberately below the range, and readers test for a negative value.
TPtr<TFilterDeviceParameter> NewMetaLinkParameter(const TString& name, float maximum, float defaultValue,
                                                  TFilterDeviceParameter::TParameterType type,
                                                  const TPtr<TValueConverter<float>>& converter) {
  TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
      name, TRange<float>(0.0f, maximum), defaultValue, type, TFilterDeviceParameter::kUnipolar,
      TFilterDeviceParameter::kDeviceOnly));
  parameter->SetValueConverter(converter);
  parameter->SetAppliedImmediately(1);
  return parameter;
}

// The first shown number offsets the display only. With 1 the stored track 0 shows as 1, with 0 an
// effect or parameter shows its index unchanged, and -1 shows as "None".
TPtr<TValueConverter<float>> NewMetaLinkIndexConverter(float firstShown) {
  return TPtr<TValueConverter<float>>(new TSpecialValueValueConverter<float>(
      TRange<float>(firstShown, firstShown + 255.0f), TString(), TString(), -1.0f, TString(u"None"), TString(u"%.0f"),
      TString(u"%f")));
}

int MetaLinkIndexOf(const TFilterDeviceParameter& parameter) {
  // Rounds instead of truncating, so a float of 2.9999 still reads as index 3.
  return static_cast<int>(std::lround(parameter.AudioValue().Value()));
}

}  // namespace

TMetaDeviceLink::TMetaDeviceLink(TMetaDeviceLinkOwner* device, int index, bool oneLink)
    : TObserver(kThreadRoleGui),
      mIndex(index),
      mpMinConverter(new TValueConverterProxy<float>()),
      mpMaxConverter(new TValueConverterProxy<float>()),
      mDevice(device) {
  const TPtr<TValueConverter<float>> effectConverter = NewMetaLinkIndexConverter(0.0f);
  mpTrack = NewMetaLinkParameter(MetaLinkParameterName(u"Track", index, oneLink), 255.0f, -1.0f,
                                 TFilterDeviceParameter::kQuantized, NewMetaLinkIndexConverter(1.0f));
  mpEffect = NewMetaLinkParameter(MetaLinkParameterName(u"Effect", index, oneLink), 255.0f, -1.0f,
                                  TFilterDeviceParameter::kQuantized, effectConverter);
  mpParameter = NewMetaLinkParameter(MetaLinkParameterName(u"Parameter", index, oneLink), 255.0f, -1.0f,
                                     TFilterDeviceParameter::kQuantized, effectConverter);
  mpMin = NewMetaLinkParameter(MetaLinkParameterName(u"Min", index, oneLink), 1.0f, 0.0f,
                               TFilterDeviceParameter::kRamped, mpMinConverter);
  mpMax = NewMetaLinkParameter(MetaLinkParameterName(u"Max", index, oneLink), 1.0f, 1.0f,
                               TFilterDeviceParameter::kRamped, mpMaxConverter);
  // Until a destination is found, Min and Max show plain values from 0 to 1.
  mpMinConverter->SetTarget(nullptr, TRange<float>(0.0f, 1.0f));
  mpMaxConverter->SetTarget(nullptr, TRange<float>(0.0f, 1.0f));
  for (TFilterDeviceParameter* parameter : {mpTrack.Get(), mpEffect.Get(), mpParameter.Get()}) {
    parameter->mValue.AddDidChangeNotifier<&TMetaDeviceLink::OnTargetValueChanged>(this);
  }
}

// Null once the owner is gone, as the link holds it weakly; the resolving methods check this
// before they use mDevice.
const TFilterDevice* TMetaDeviceLink::OwnDevice() const {
  const TMetaDeviceLinkOwner* owner = mDevice.Get();
  return owner ? &owner->LinkingDevice() : nullptr;
}

int TMetaDeviceLink::TrackValue() const { return MetaLinkIndexOf(*mpTrack); }

int TMetaDeviceLink::EffectValue() const { return MetaLinkIndexOf(*mpEffect); }

int TMetaDeviceLink::ParameterValue() const { return MetaLinkIndexOf(*mpParameter); }

bool TMetaDeviceLink::AddressesOwnChain() const {
  const int track = TrackValue();
  // Example: for a device on track 2, both -1 and 2 give true. Outside a song the own index is -1,
  // so a track of 0 or above gives false.
  return track < 0 || track == OwnChainIndex(OwnDevice());
}

TFilterDeviceContainer* TMetaDeviceLink::GetDestinationChain() const {
  const TFilterDevice* device = OwnDevice();
  if (!device) {
    return nullptr;
  }
  const int track = TrackValue();
  // A device without sibling chains ignores its track value and falls through to its own chain.
  if (track >= 0 && CanAddressOtherChains(device)) {
    if (mDevice->TargetsOnlyFollowingDevices() && track < OwnChainIndex(device)) {
      return nullptr;
    }
    return ChainByIndex(device, track);
  }
  return TFilterDevice::GetOwningDeviceContainer(device);
}

TFilterDevice* TMetaDeviceLink::GetDestinationDevice() const {
  const TFilterDevice* device = OwnDevice();
  const TFilterDeviceContainer* ownChain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  const TFilterDeviceContainer* chain = GetDestinationChain();
  if (!ownChain || !chain) {
    return nullptr;
  }
  const int effect = EffectValue();
  // The indices can outlive the device they named, so the position is checked against the current
  // chain at each call.
  if (effect < 0 || effect >= chain->DeviceCount()) {
    return nullptr;
  }
  if (mDevice->TargetsOnlyFollowingDevices()) {
    if (AddressesOwnChain()) {
      // Itself and the devices after it.
      if (effect < ownChain->IndexOfDevice(device)) {
        return nullptr;
      }
    } else if (!(OwnChainIndex(device) < TrackValue())) {
      return nullptr;
    }
  }
  return chain->GetDevice(effect);
}

TFilterDeviceParameter* TMetaDeviceLink::GetDestinationParameter() const {
  const TFilterDevice* device = GetDestinationDevice();
  // Null outside the list.
  return device ? device->ParameterAt(ParameterValue()) : nullptr;
}

void TMetaDeviceLink::SetDestination(const TFilterDeviceParameter* parameter) {
  const TFilterDevice* device = OwnDevice();
  const TFilterDevice* destination = TFilterDeviceParameter::GetOwningFilterDevice(parameter);
  const TFilterDeviceContainer* chain = destination ? TFilterDevice::GetOwningDeviceContainer(destination) : nullptr;
  const TFilterDeviceContainer* ownChain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  // The destination's chain must be in a document and be either the device's own or reachable as a
  // sibling. The rule of TargetsOnlyFollowingDevices is applied when the link is resolved, not
  // here.
  const bool reachable =
      chain && chain->GetParentNode() && device && (chain == ownChain || CanAddressOtherChains(device));
  if (!reachable) {
    Clear();
    return;
  }
  // The parameter is unset first and written last, so the steps between resolve to no parameter.
  // Going from 0/2/5 to 1/4/3 would otherwise pass through 1/2/5, a parameter nobody chose.
  mpParameter->mValue = -1.0f;
  int track = -1;
  if (chain != ownChain) {
    // The sibling index of the destination's chain, as seen from a device inside it.
    track = OwnChainIndex(destination);
  }
  mpTrack->mValue = static_cast<float>(track);
  mpEffect->mValue = static_cast<float>(chain->IndexOfDevice(destination));
  mpParameter->mValue = static_cast<float>(parameter->IndexInDevice());
}

TString TMetaDeviceLink::DestinationName() const {
  TFilterDeviceParameter* watched = mWatched.Get();
  return watched ? watched->DisplayName().Value() : TString(u"None");
}

void TMetaDeviceLink::UpdateWatchedParameter() {
  TFilterDeviceParameter* destination = GetDestinationParameter();
  TFilterDeviceParameter* watched = mWatched.Get();
  // Returning early for the same parameter keeps the name notifier from being added twice.
  if (destination == watched) {
    return;
  }
  // A watched parameter that has died reads as null here, and there is no notifier left to remove.
  if (watched) {
    watched->DisplayName().RemoveDidChangeNotifier<&TMetaDeviceLink::OnDestinationNameChanged>(this);
  }
  mWatched = destination;
  if (destination) {
    destination->DisplayName().AddDidChangeNotifier<&TMetaDeviceLink::OnDestinationNameChanged>(this);
  }
}

void TMetaDeviceLink::StopWatching() {
  if (TFilterDeviceParameter* watched = mWatched.Get()) {
    watched->DisplayName().RemoveDidChangeNotifier<&TMetaDeviceLink::OnDestinationNameChanged>(this);
  }
  mWatched = nullptr;
}

void TMetaDeviceLink::UpdateMinMaxConverters() {
  const TFilterDeviceParameter* destination = GetDestinationParameter();
  const TPtr<TValueConverter<float>> converter = destination ? destination->ValueConverter() : nullptr;
  // A link may point at its own Min or Max, whose converter is one of these two proxies. Taking it
  // as the target would make a proxy forward to itself, so the plain 0 to 1 range is used instead.
  const bool ownConverter = converter.Get() == mpMinConverter.Get() || converter.Get() == mpMaxConverter.Get();
  if (destination && converter && !ownConverter) {
    mpMinConverter->SetTarget(converter, destination->ValueRange());
    mpMaxConverter->SetTarget(converter, destination->ValueRange());
  } else {
    mpMinConverter->SetTarget(nullptr, TRange<float>(0.0f, 1.0f));
    mpMaxConverter->SetTarget(nullptr, TRange<float>(0.0f, 1.0f));
  }
  mConvertersChanged.Notify(TObservable::kDidChange);
}

void TMetaDeviceLink::Clear() {
  // The parameter goes first, so that no half-cleared address resolves to a parameter.
  mpParameter->mValue = -1.0f;
  mpEffect->mValue = -1.0f;
  mpTrack->mValue = -1.0f;
}

// Writes only the values that differ: moving effect 4 to 5 touches mpEffect alone and sends no
// notice for the others. The two mRemap notices enclose the writes, so an observer can tell a
// followed move from a newly chosen destination.
void TMetaDeviceLink::Remap(int track, int effect, int parameter) {
  mRemap.Notify(TObservable::kWillChange);
  if (parameter != ParameterValue()) {
    mpParameter->mValue = static_cast<float>(parameter);
  }
  if (effect != EffectValue()) {
    mpEffect->mValue = static_cast<float>(effect);
  }
  if (track != TrackValue()) {
    mpTrack->mValue = static_cast<float>(track);
  }
  mRemap.Notify(TObservable::kDidChange);
  ResetDisplayValues();
}

void TMetaDeviceLink::ResetDisplayValues() {
  // Relaxed stores set no order between the two values, so a reader on another thread may briefly
  // see one reset and the other not.
  mCurrentInputValue.store(0.0f, std::memory_order_relaxed);
  mCurrentOutputValue.store(0.0f, std::memory_order_relaxed);
}

void TMetaDeviceLink::OnTargetValueChanged() {
  UpdateWatchedParameter();
  UpdateMinMaxConverters();
  ResetDisplayValues();
}

// The display values are left alone, because a new name does not change the address.
void TMetaDeviceLink::OnDestinationNameChanged() {
  UpdateWatchedParameter();
  UpdateMinMaxConverters();
}
