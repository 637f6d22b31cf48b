#pragma once

// TSubChainDeviceMacroParameter: a macro of a sub-chain device (a Rodudi's, a Splitter's): a
// TMacroParameter whose mappings (TSubChainDeviceMacroMapping, saved and undoable, in the order
// they were added) drive parameters of the holding device and of the devices in its inner
// chains. A mapping added to a parameter flags it as mapped by this macro; removing the last
// mapping to it over all macros of the holding device clears the flag. The mappings-changed
// bang tells (code 3) of every added or removed mapping, of every change of a mapping's range
// or curve, and of every load. GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/instrument/MacroParameter.h"

#include <vector>

class TSubChainDeviceMacroParameter : public TMacroParameter {
public:
  explicit TSubChainDeviceMacroParameter(const TString& name);
  ~TSubChainDeviceMacroParameter() override;

  void OnAfterLoading(bool succeeded) override;

  std::vector<TPtr<TSubChainDeviceMacroMapping>> GetMappings() const;
  int MappingCount() const { return mpMappings->Count(); }
  bool IsMappedTo(const TFilterDeviceParameter* parameter) const;
  void AddMapping(TSubChainDeviceMacroMapping* mapping);
  // Nothing when the mapping is not one of this macro's.
  void RemoveMapping(TSubChainDeviceMacroMapping* mapping);
  // Every mapping whose destination is the parameter.
  void RemoveMappingsTo(const TFilterDeviceParameter* parameter);
  TDocumentList<TSubChainDeviceMacroMapping>& Mappings() const { return *mpMappings; }

  TObservableBang& MappingsChangedObservable() { return mMappingsChanged; }

private:
  void OnMappingAdded(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);
  void OnMappingValuesChanged(TObservable* sender, int code);
  void WatchMappingValues(TSubChainDeviceMacroMapping& mapping, bool watch);

  TObservableBang mMappingsChanged;
  TPtr<TDocumentList<TSubChainDeviceMacroMapping>> mpMappings;
};
