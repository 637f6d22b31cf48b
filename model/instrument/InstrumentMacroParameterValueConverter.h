#pragma once

// TInstrumentMacroParameterValueConverter: the texts of an instrument macro's value. A macro
// with a single stepped target (exactly one mapping, reaching a "Switch" or "Quantized"
// parameter) shows, and reads, the target's own texts for the value the macro gives it, so a
// macro driving a selector shows the selector's entry; any other macro shows one decimal.
//
// GUI thread, like the macro it belongs to.

#include "base/core/WeakPtr.h"
#include "dsp/converters/ValueConverter.h"

class TFilterDeviceParameter;
class TInstrumentMacroParameter;
class TInstrumentParameterMapping;

class TInstrumentMacroParameterValueConverter : public TValueConverter<float> {
public:
  explicit TInstrumentMacroParameterValueConverter(TInstrumentMacroParameter* macro);
  ~TInstrumentMacroParameterValueConverter() override;

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

private:
  // The macro's only mapping when it reaches a stepped parameter; else null.
  TInstrumentParameterMapping* SingleSteppedMapping(TFilterDeviceParameter*& target) const;

  TWeakPtr<TInstrumentMacroParameter> mMacro;
};
