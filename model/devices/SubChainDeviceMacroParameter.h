#pragma once

// TSubChainDeviceMacroParameter: a macro of a sub-chain device (a Rodudi's, a Splitter's): a
// TMacroParameter whose mappings (TSubChainDeviceMacroMapping, saved and undoable, in the order
// they were added) drive parameters of the holding device and of the devices in its inner
// chains. A mapping added to a parameter flags it as mapped by this macro; removing the last
// mapping to it over all macros of the holding device clears the flag. The mappings-changed
// bang tells (code 3) of every added or removed mapping, of every change of a mapping's range
// or curve, and of every load. GUI thread.
//
// The macro converter shows the macro's value in the units of its destination while the macro
// has exactly one mapping that reaches a parameter (a macro driving a cutoff shows Hz); else
// one decimal. It is not the parameter's own converter: the views that show the macro use it.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/MacroParameter.h"

#include <vector>

class TSubChainDeviceMacroParameter : public TMacroParameter {
public:
  class TMacroValueConverter : public TValueConverter<float> {
  public:
    explicit TMacroValueConverter(TSubChainDeviceMacroParameter* macro);
    ~TMacroValueConverter() override;

    // The destination's text of the value the mapping sends for the macro value.
    TString ValueToString(float value, const TRange<float>& range) const override;
    // The destination's converter reads the text; the macro value that sends that value
    // (clamped to the mapping's reach). A mapping whose ends are equal gives the value of its
    // minimum. False when the destination cannot read the text.
    bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  private:
    // The macro's one mapping and its destination, when the macro lives and has exactly one
    // mapping that reaches a parameter.
    bool SingleDestination(TSubChainDeviceMacroMapping*& mapping, TFilterDeviceParameter*& destination) const;

    TWeakPtr<TSubChainDeviceMacroParameter> mMacro;
  };

  explicit TSubChainDeviceMacroParameter(const TString& name);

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
  const TPtr<TMacroValueConverter>& MacroConverter() const { return mpMacroConverter; }

private:
  void OnMappingAdded(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);
  void OnMappingValuesChanged();
  void WatchMappingValues(TSubChainDeviceMacroMapping& mapping, bool watch);

  TPtr<TMacroValueConverter> mpMacroConverter;
  TObservableBang mMappingsChanged;
  TPtr<TDocumentList<TSubChainDeviceMacroMapping>> mpMappings;
};
