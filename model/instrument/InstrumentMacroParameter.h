#pragma once

// TInstrumentMacroParameter: one of the eleven macros of an instrument, with the list of
// mappings onto the device parameters it drives. The macro keeps the targets' mapped flags in
// step with its list: adding a mapping marks its target as mapped by this macro, removing the
// last mapping of any macro to a target clears the flag, and a loaded macro marks all its
// targets. The stored positions follow the chains, devices and phrases they name through the
// upkeep operations, each an ordinary undoable change inside the calling edit's undo step.
//
// Ranges of the upkeep operations are inclusive at both ends. Removals walk the list from the
// front and go on at the same position, so adjacent matches are all removed.
//
// GUI thread.
//
// The constructor is defined beside the macro's value converter
// (InstrumentMacroParameterValueConverter.cpp) and the notice of a removed mapping, which counts
// the mappings of every macro of the instrument, in InstrumentMappingTargets.cpp, so that the
// macro's own source includes neither the converter nor the instrument.

#include "base/core/Ptr.h"
#include "base/values/Range.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/devices/MacroParameter.h"

#include <vector>

class TInstrumentMacroParameter : public TMacroParameter {
public:
  explicit TInstrumentMacroParameter(const TString& name);
  ~TInstrumentMacroParameter() override;

  void OnAfterLoading(bool succeeded) override;

  // The instrument above the macro's global properties; null outside one.
  TKorvaneInstrument* GetInstrument() const;
  std::vector<TInstrumentParameterMapping*> GetMappings() const;
  TDocumentList<TInstrumentParameterMapping>& Mappings() const { return *mpMappings; }
  void AddMapping(TInstrumentParameterMapping* mapping);
  bool HasMappingTo(const TFilterDeviceParameter* parameter) const;
  void RemoveMappingsTo(const TFilterDeviceParameter* parameter);
  // How many of the macro's mappings reach the parameter.
  int CountMappingsTo(const TFilterDeviceParameter* parameter) const;

  // ---- upkeep of the stored positions, per chain type
  void ShiftChainMappings(int type, const TRange<int>& range, int delta);
  void RemoveChainMappings(int type, int index);
  void SwapChainMappings(int type, int first, int second);
  void ShiftDeviceMappings(int type, int chain, const TRange<int>& range, int delta);
  void RemoveDeviceMappings(int type, int chain, int device);
  void SwapDeviceMappings(int type, int chain, int first, int second);

  // Code 3 when a mapping was added or removed, or a mapping's minimum, maximum or scaling
  // changed.
  TObservableBang& MappingsChangedObservable() { return mMappingsChanged; }

private:
  void OnMappingAdded(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);
  void NotifyMappingsChanged();
  void AttachShapeNotifiers(TInstrumentParameterMapping& mapping);
  void DetachShapeNotifiers(TInstrumentParameterMapping& mapping);
  // Removes every mapping the predicate accepts, front to back.
  template <class TPredicate>
  void RemoveMappingsWhere(TPredicate accepts);

  TPtr<TDocumentList<TInstrumentParameterMapping>> mpMappings;
  TObservableBang mMappingsChanged;
};
