#pragma once

// TAudioPluginParameterValueConverter: the value texts of a hosted plug-in's parameter, as the
// plug-in writes them when it can; otherwise the shared number form (0 to 100 "%").

#include "base/core/Ptr.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/AudioPlugin.h"

class TAudioPluginParameterValueConverter : public TValueConverter<float> {
public:
  TAudioPluginParameterValueConverter(TAudioPlugin* plugin, int index);

  TString ValueToString(float value, const TRange<float>& range) const override;

private:
  TPtr<TAudioPlugin> mpPlugin;
  int mIndex;
};
