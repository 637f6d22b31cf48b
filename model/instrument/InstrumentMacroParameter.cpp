/*
 * Keeps a macro's list of mappings in step with the mapped flags on the device parameters they
 * reach, and tells listeners when the list or a mapping's shape changes. Additions and removals go
 * through the document list, whose events come back to OnMappingAdded and OnMappingRemoved, where
 * the flags and the change notifiers are set up or taken down. The upkeep operations rewrite
 * stored chain and device indices through two shared templates, which take the index member as a
 * pointer and a filter choosing the mappings concerned. They act on this macro's own list, so an
 * edit that moves a chain or device has to call them on each macro that may point there.
 */
#include "model/instrument/InstrumentMacroParameter.h"

#include "document/NamingRules.h"
#include "model/instrument/OwningInstrument.h"

// The mappings still in the list carry the notifiers that AttachShapeNotifiers gave them. A list
// or mapping that someone else still holds would otherwise call into a destroyed macro.
TInstrumentMacroParameter::~TInstrumentMacroParameter() {
  mpMappings->RemovedObservable().RemoveNotifier(this, &TInstrumentMacroParameter::OnMappingRemoved);
  mpMappings->AddedObservable().RemoveNotifier(this, &TInstrumentMacroParameter::OnMappingAdded);
  for (TInstrumentParameterMapping* mapping : GetMappings()) {
    DetachShapeNotifiers(*mapping);
  }
}

// Marks the targets from the stored mappings whatever the value of succeeded. A mapping whose
// stored position leads to no parameter gives a null target and is passed over.
void TInstrumentMacroParameter::OnAfterLoading(bool succeeded) {
  TMacroParameter::OnAfterLoading(succeeded);
  for (TInstrumentParameterMapping* mapping : GetMappings()) {
    if (TFilterDeviceParameter* target = mapping->GetTargetParameter()) {
      target->SetMacroMapping(true, GetMacroIndex());
    }
  }
}

TKorvaneInstrument* TInstrumentMacroParameter::GetInstrument() const { return FindOwningInstrument(this); }

// Copies the pointers, so a loop over the result is not disturbed when the list itself changes.
// The vector owns nothing: a mapping removed from the list meanwhile may be gone.
std::vector<TInstrumentParameterMapping*> TInstrumentMacroParameter::GetMappings() const {
  std::vector<TInstrumentParameterMapping*> mappings;
  mappings.reserve(static_cast<std::size_t>(mpMappings->Count()));
  for (int i = 0; i < mpMappings->Count(); ++i) {
    mappings.push_back(mpMappings->At(i));
  }
  return mappings;
}

// Only appends; OnMappingAdded does the rest when the list reports the new element. Set the
// mapping's target before this call, because the flag goes to the target found at that moment.
void TInstrumentMacroParameter::AddMapping(TInstrumentParameterMapping* mapping) { mpMappings->AppendNode(mapping); }

int TInstrumentMacroParameter::CountMappingsTo(const TFilterDeviceParameter* parameter) const {
  int count = 0;
  // Testing the parameter here makes the count for null 0. Without it, mappings whose target
  // cannot be resolved, which also give null, would be counted as hits.
  for (int i = 0; parameter && i < mpMappings->Count(); ++i) {
    if (mpMappings->At(i)->GetTargetParameter() == parameter) {
      ++count;
    }
  }
  return count;
}

bool TInstrumentMacroParameter::HasMappingTo(const TFilterDeviceParameter* parameter) const {
  return CountMappingsTo(parameter) > 0;
}

template <class TPredicate>
void TInstrumentMacroParameter::RemoveMappingsWhere(TPredicate accepts) {
  int i = 0;
  while (i < mpMappings->Count()) {
    if (accepts(*mpMappings->At(i))) {
      // The next mapping moves down into position i, so i must not advance. With matches at 1 and
      // 2, removing 1 brings the second match to 1, where the next round tests it against a
      // freshly read count.
      mpMappings->RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void TInstrumentMacroParameter::RemoveMappingsTo(const TFilterDeviceParameter* parameter) {
  // A null parameter would match the mappings whose target cannot be resolved and delete them.
  if (!parameter) {
    return;
  }
  RemoveMappingsWhere(
      [parameter](const TInstrumentParameterMapping& mapping) { return mapping.GetTargetParameter() == parameter; });
}

// ---- upkeep ----------------------------------------------------------------------------------

namespace {

using TMappingIndexMember = TObservableBaseType<int> TInstrumentParameterMapping::*;

// Adds delta to the index member of every accepted mapping whose index lies in the range.
template <class TPredicate>
void ShiftMappingIndices(const std::vector<TInstrumentParameterMapping*>& mappings, TMappingIndexMember member,
                         TPredicate accepts, const TRange<int>& range, int delta) {
  for (TInstrumentParameterMapping* mapping : mappings) {
    // Each mapping is visited once and judged by the index it had before, so none is moved twice.
    // With range 2 to 5 and delta 1, indices 2 and 5 become 3 and 6, while 1 and 6 stay.
    const int index = (mapping->*member).Value();
    if (accepts(*mapping) && index >= range.Min() && index <= range.Max()) {
      mapping->*member = index + delta;
    }
  }
}

// Exchanges the two indices in the index member of every accepted mapping, the first tested
// first.
template <class TPredicate>
void SwapMappingIndices(const std::vector<TInstrumentParameterMapping*>& mappings, TMappingIndexMember member,
                        TPredicate accepts, int first, int second) {
  for (TInstrumentParameterMapping* mapping : mappings) {
    if (!accepts(*mapping)) {
      continue;
    }
    const int index = (mapping->*member).Value();
    // Both tests use the index read before the write, so a mapping just given the other index is
    // not turned back. With 1 and 3, index 1 becomes 3, 3 becomes 1 and 2 stays.
    if (index == first) {
      mapping->*member = second;
    } else if (index == second) {
      mapping->*member = first;
    }
  }
}

}  // namespace

// The type filter is needed because modulation sets, sample chains and phrases are each numbered
// in their own list: index 2 names a different thing for each type. Device indices are left alone,
// so a mapping keeps its device within the moved chain.
void TInstrumentMacroParameter::ShiftChainMappings(int type, const TRange<int>& range, int delta) {
  ShiftMappingIndices(
      GetMappings(), &TInstrumentParameterMapping::mDestChainIndex,
      [type](const TInstrumentParameterMapping& mapping) { return mapping.mDestChainType.Value() == type; }, range,
      delta);
}

// OnMappingRemoved finds the target through the stored indices during the removal, so the index
// must still name the chain that is going. Had the chain already left its list, the index could
// lead to its successor and the wrong flag would be cleared.
void TInstrumentMacroParameter::RemoveChainMappings(int type, int index) {
  RemoveMappingsWhere([type, index](const TInstrumentParameterMapping& mapping) {
    return mapping.mDestChainType.Value() == type && mapping.mDestChainIndex.Value() == index;
  });
}

void TInstrumentMacroParameter::SwapChainMappings(int type, int first, int second) {
  SwapMappingIndices(
      GetMappings(), &TInstrumentParameterMapping::mDestChainIndex,
      [type](const TInstrumentParameterMapping& mapping) { return mapping.mDestChainType.Value() == type; }, first,
      second);
}

// Device positions start afresh in each chain, so type and chain must both match. The chain is
// compared with the index stored at the time of the call, which matters when one edit shifts
// chains as well as devices.
void TInstrumentMacroParameter::ShiftDeviceMappings(int type, int chain, const TRange<int>& range, int delta) {
  ShiftMappingIndices(
      GetMappings(), &TInstrumentParameterMapping::mDestDeviceIndex,
      [type, chain](const TInstrumentParameterMapping& mapping) {
        return mapping.mDestChainType.Value() == type && mapping.mDestChainIndex.Value() == chain;
      },
      range, delta);
}

void TInstrumentMacroParameter::RemoveDeviceMappings(int type, int chain, int device) {
  RemoveMappingsWhere([type, chain, device](const TInstrumentParameterMapping& mapping) {
    return mapping.mDestChainType.Value() == type && mapping.mDestChainIndex.Value() == chain &&
           mapping.mDestDeviceIndex.Value() == device;
  });
}

void TInstrumentMacroParameter::SwapDeviceMappings(int type, int chain, int first, int second) {
  SwapMappingIndices(
      GetMappings(), &TInstrumentParameterMapping::mDestDeviceIndex,
      [type, chain](const TInstrumentParameterMapping& mapping) {
        return mapping.mDestChainType.Value() == type && mapping.mDestChainIndex.Value() == chain;
      },
      first, second);
}

// ---- the mapped flags ------------------------------------------------------------------------

void TInstrumentMacroParameter::AttachShapeNotifiers(TInstrumentParameterMapping& mapping) {
  // All three values share one handler, so a changed shape reaches listeners as the same notice as
  // an added or removed mapping. OnMappingRemoved or the destructor undoes this.
  mapping.mMin.AddDidChangeNotifier<&TInstrumentMacroParameter::NotifyMappingsChanged>(this);
  mapping.mMax.AddDidChangeNotifier<&TInstrumentMacroParameter::NotifyMappingsChanged>(this);
  mapping.mScaling.AddDidChangeNotifier<&TInstrumentMacroParameter::NotifyMappingsChanged>(this);
}

void TInstrumentMacroParameter::DetachShapeNotifiers(TInstrumentParameterMapping& mapping) {
  mapping.mScaling.RemoveDidChangeNotifier<&TInstrumentMacroParameter::NotifyMappingsChanged>(this);
  mapping.mMax.RemoveDidChangeNotifier<&TInstrumentMacroParameter::NotifyMappingsChanged>(this);
  mapping.mMin.RemoveDidChangeNotifier<&TInstrumentMacroParameter::NotifyMappingsChanged>(this);
}

void TInstrumentMacroParameter::OnMappingAdded(TObservable* sender, int code) {
  // Acts on the second of the two notices, when the mapping is already in the list.
  if (code != TObservable::kDidChange) {
    return;
  }
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  auto* mapping = event ? dynamic_cast<TInstrumentParameterMapping*>(event->Node()) : nullptr;
  if (!mapping) {
    return;
  }
  if (TFilterDeviceParameter* target = mapping->GetTargetParameter()) {
    target->SetMacroMapping(true, GetMacroIndex());
  }
  AttachShapeNotifiers(*mapping);
  // Sent last, so listeners find the target marked and the mapping's notifiers in place.
  mMappingsChanged.Notify(TObservable::kDidChange);
}

void TInstrumentMacroParameter::NotifyMappingsChanged() { mMappingsChanged.Notify(TObservable::kDidChange); }
