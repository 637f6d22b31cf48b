#pragma once

// TInstrumentMacroParameter: one macro of an instrument and the device parameters it drives.
// This form holds the list of mappings and keeps their device positions right when devices
// of a chain move: every change is an undoable member change of the edit's undo step.

#include "base/core/Ptr.h"
#include "base/values/Range.h"
#include "document/DocumentList.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/MacroParameter.h"

#include <vector>

class TInstrumentMacroParameter : public TMacroParameter {
public:
  TInstrumentMacroParameter();
  ~TInstrumentMacroParameter() override;

  std::vector<TInstrumentParameterMapping*> GetMappings() const;
  void AddMapping(TInstrumentParameterMapping* mapping);

  // Mappings of the chain type and chain: device indices inside the inclusive range move by
  // delta; those at the device are removed; those at a and b exchange their devices.
  void ShiftDeviceMappings(int chainType, int chainIndex, const TRange<int>& range, int delta);
  void RemoveDeviceMappings(int chainType, int chainIndex, int deviceIndex);
  void SwapDeviceMappings(int chainType, int chainIndex, int first, int second);

  TDocumentList<TInstrumentParameterMapping>& Mappings() const { return *mpMappings; }

private:
  TPtr<TDocumentList<TInstrumentParameterMapping>> mpMappings;
};
