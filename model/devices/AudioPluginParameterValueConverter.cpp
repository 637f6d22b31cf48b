/*
 * Gives a parameter's value as text, preferring the plug-in's own wording over the base
 * converter's number format.
 */
#include "model/devices/AudioPluginParameterValueConverter.h"

TAudioPluginParameterValueConverter::TAudioPluginParameterValueConverter(TAudioPlugin* plugin, int index)
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"), TString(u"%g")),
      mpPlugin(plugin),
      mIndex(index) {}

TString TAudioPluginParameterValueConverter::ValueToString(float value, const TRange<float>& range) const {
  // Without a plug-in, or without a display for this index, the base class formats the value.
  if (mpPlugin && mpPlugin->HasParameterDisplay(mIndex)) {
    return mpPlugin->ParameterDisplay(mIndex, value);
  }
  return TValueConverter<float>::ValueToString(value, range);
}
