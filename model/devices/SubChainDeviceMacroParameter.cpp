/*
 * Keeps a macro's list of mappings, the mapped flags of their destinations and the
 * mappings-changed bang in step. Adding and removing only touch the list; the list's own events
 * then drive the flagging, the watching of range and curve, and the bang. The nested converter
 * reads the same list and, while there is a single resolvable mapping, lets the destination's
 * converter write and read the text.
 */
#include "model/devices/SubChainDeviceMacroParameter.h"

#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "dsp/converters/ScalingCurves.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/SubChainDeviceParts.h"

TSubChainDeviceMacroParameter::TSubChainDeviceMacroParameter(const TString& name)
    : TMacroParameter(name), mpMacroConverter(new TMacroValueConverter(this)), mpMappings(new TDocumentList<TSubChainDeviceMacroMapping>()) {
  AddNodeMember(mpMappings.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpMappings), kXmlReadWrite | kUndoable);
  // Listening to the list rather than working inside AddMapping and RemoveMapping means that a
  // change made directly through Mappings() gets the same bookkeeping.
  mpMappings->AddedObservable().AddNotifier(this, &TSubChainDeviceMacroParameter::OnMappingAdded);
  mpMappings->RemovedObservable().AddNotifier(this, &TSubChainDeviceMacroParameter::OnMappingRemoved);
  InitTypeName();
}

void TSubChainDeviceMacroParameter::OnAfterLoading(bool succeeded) {
  TMacroParameter::OnAfterLoading(succeeded);
  // Sent whether or not the load succeeded, so listeners read the list again in either case.
  mMappingsChanged.Notify(TObservable::kDidChange);
}

std::vector<TPtr<TSubChainDeviceMacroMapping>> TSubChainDeviceMacroParameter::GetMappings() const {
  // The returned pointers share ownership, so a caller may remove mappings while it walks the
  // copy, and each one lives until the copy is gone.
  std::vector<TPtr<TSubChainDeviceMacroMapping>> mappings;
  for (int i = 0; i < mpMappings->Count(); ++i) {
    mappings.emplace_back(mpMappings->At(i));
  }
  return mappings;
}

bool TSubChainDeviceMacroParameter::IsMappedTo(const TFilterDeviceParameter* parameter) const {
  for (int i = 0; i < mpMappings->Count(); ++i) {
    // The null test is needed because a mapping that points nowhere resolves to null and would
    // otherwise count as mapped to a null parameter.
    if (parameter && mpMappings->At(i)->GetDestinationParameter() == parameter) {
      return true;
    }
  }
  return false;
}

void TSubChainDeviceMacroParameter::AddMapping(TSubChainDeviceMacroMapping* mapping) {
  mpMappings->InsertNode(mapping, mpMappings->Count());
}

void TSubChainDeviceMacroParameter::RemoveMapping(TSubChainDeviceMacroMapping* mapping) {
  const int index = mpMappings->IndexOf(mapping);
  if (index >= 0) {
    mpMappings->RemoveAt(index);
  }
}

void TSubChainDeviceMacroParameter::RemoveMappingsTo(const TFilterDeviceParameter* parameter) {
  for (int i = 0; i < mpMappings->Count();) {
    if (mpMappings->At(i)->GetDestinationParameter() == parameter) {
      // The index stays put, because the next mapping has moved into this slot. With two matches
      // at 0 and 1, both are removed at i = 0.
      mpMappings->RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void TSubChainDeviceMacroParameter::WatchMappingValues(TSubChainDeviceMacroMapping& mapping, bool watch) {
  // The three members differ in type, so they are cast to their common base to share one loop. The
  // destination indices are not watched here. Every watch set on adding must be undone on removal,
  // with the same three members.
  for (TObservable* value : {static_cast<TObservable*>(&mapping.mMin), static_cast<TObservable*>(&mapping.mMax),
                             static_cast<TObservable*>(&mapping.mScaling)}) {
    if (watch) {
      value->AddDidChangeNotifier<&TSubChainDeviceMacroParameter::OnMappingValuesChanged>(this);
    } else {
      value->RemoveDidChangeNotifier<&TSubChainDeviceMacroParameter::OnMappingValuesChanged>(this);
    }
  }
}

void TSubChainDeviceMacroParameter::OnMappingAdded(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  auto* mapping = static_cast<TSubChainDeviceMacroMapping*>(static_cast<TDocumentListElementEvent*>(sender)->Node());
  WatchMappingValues(*mapping, true);
  // A mapping whose indices reach nothing is still kept, watched and announced; there is just no
  // parameter to flag.
  if (TFilterDeviceParameter* destination = mapping->GetDestinationParameter()) {
    destination->SetMacroMapping(true, GetMacroIndex());
  }
  mMappingsChanged.Notify(TObservable::kDidChange);
}

void TSubChainDeviceMacroParameter::OnMappingRemoved(TObservable* sender, int code) {
  // This has to happen before the removal, while the mapping still sits under its macro: the
  // destination is found through the mapping's parent.
  if (code == TObservable::kWillChange) {
    auto* mapping =
        static_cast<TSubChainDeviceMacroMapping*>(static_cast<TDocumentListElementEvent*>(sender)->Node());
    WatchMappingValues(*mapping, false);
    TFilterDeviceParameter* destination = mapping->GetDestinationParameter();
    const auto* holder = dynamic_cast<const TSubChainDeviceParts*>(GetOwningFilterDevice(this));
    // The mapping about to go is still counted, so 1 means it is the last. With two mappings to
    // one parameter, the first removal sees 2 and leaves the flag; the second sees 1 and clears
    // it.
    if (destination && holder && holder->CountMappingsOf(destination) == 1) {
      destination->SetMacroMapping(false, -1);
    }
  } else if (code == TObservable::kDidChange) {
    // Held back until the list has really changed, so listeners read it without the removed
    // mapping.
    mMappingsChanged.Notify(TObservable::kDidChange);
  }
}

void TSubChainDeviceMacroParameter::OnMappingValuesChanged() {
  mMappingsChanged.Notify(TObservable::kDidChange);
}

// ---- the macro converter

TSubChainDeviceMacroParameter::TMacroValueConverter::TMacroValueConverter(TSubChainDeviceMacroParameter* macro)
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(), TString(), TString(u"%.1f"), TString(u"%g")),
      mMacro(macro) {}

TSubChainDeviceMacroParameter::TMacroValueConverter::~TMacroValueConverter() = default;

bool TSubChainDeviceMacroParameter::TMacroValueConverter::SingleDestination(
    TSubChainDeviceMacroMapping*& mapping, TFilterDeviceParameter*& destination) const {
  // The macro is held weakly because it owns this converter; a strong pointer back would keep both
  // alive forever. A view may also keep the converter longer than the macro lives.
  const TSubChainDeviceMacroParameter* macro = mMacro.Get();
  if (!macro || macro->MappingCount() != 1) {
    return false;
  }
  mapping = macro->Mappings().At(0);
  destination = mapping->GetDestinationParameter();
  // The two outputs count only on true. On false the mapping may already be filled in while the
  // destination is null or has no converter.
  return destination && destination->ValueConverter();
}

TString TSubChainDeviceMacroParameter::TMacroValueConverter::ValueToString(float value,
                                                                           const TRange<float>& range) const {
  TSubChainDeviceMacroMapping* mapping = nullptr;
  TFilterDeviceParameter* destination = nullptr;
  if (!SingleDestination(mapping, destination)) {
    return TValueConverter<float>::ValueToString(value, range);
  }
  const TRange<float> destinationRange = destination->ValueRange();
  // The macro value first becomes the destination's value and is then written in the destination's
  // own range and units.
  const float destinationValue = MappedDestinationValue(value, range, mapping->mMin.Value(), mapping->mMax.Value(),
                                                        mapping->mScaling.Value(), destinationRange);
  return destination->ValueConverter()->ValueToString(destinationValue, destinationRange);
}

bool TSubChainDeviceMacroParameter::TMacroValueConverter::StringToValue(float& value, const TString& text,
                                                                        const TRange<float>& range) const {
  TSubChainDeviceMacroMapping* mapping = nullptr;
  TFilterDeviceParameter* destination = nullptr;
  if (!SingleDestination(mapping, destination)) {
    return TValueConverter<float>::StringToValue(value, text, range);
  }
  const TRange<float> destinationRange = destination->ValueRange();
  float destinationValue = 0.0f;
  // Text the destination cannot read leaves the caller's value untouched.
  if (!destination->ValueConverter()->StringToValue(destinationValue, text, destinationRange)) {
    return false;
  }
  // The way back from ValueToString: the same range ends and curve, turned into a macro value in
  // the caller's range.
  value = MacroValueForDestination(destinationValue, destinationRange, mapping->mMin.Value(), mapping->mMax.Value(),
                                   mapping->mScaling.Value(), range);
  return true;
}
