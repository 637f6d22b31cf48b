#pragma once

// TInstrumentMacroParameter: one macro of an instrument, a parameter with a value from 0 to
// 100 that drives the parameters in its mapping list. The plug-in presents the eight macros
// as the host's automatable parameters. This form holds the value, the name (saved as "Name")
// and the mapping list ("Mappings").
//
// Everything here runs on the GUI thread, except the value conversions of the parameter.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"

class TInstrumentMacroParameter : public TFilterDeviceParameter {
public:
  // 0 to 7 for the eight macros.
  TInstrumentMacroParameter(const TString& name, int macroIndex);
  ~TInstrumentMacroParameter() override;

  int InstrumentMacroIndex() const { return mInstrumentMacroIndex; }
  TDocumentList<TInstrumentParameterMapping>& Mappings() const { return *mpMappings; }
  void AddMapping(TInstrumentParameterMapping* mapping);

private:
  TPtr<TDocumentList<TInstrumentParameterMapping>> mpMappings;
  int mInstrumentMacroIndex;
};
