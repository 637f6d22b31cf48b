#pragma once

// The four converters that device parameters share by type, one table per instance: made
// with the instance's first parameter, released with its last, so that thousands of
// parameters cost one converter per type. Trigger and Ramped: display range 0 to 100, "%",
// "%.3f" and "%g"; Switch: TSwitchValueConverter<float>; Quantized:
// TFilterDeviceQuantizedValueConverter.
//
// Parameters are made and destroyed on the GUI thread and on the threads that load documents;
// the table's count and slot are guarded.

#include "base/globals/GlobalStorageSlots.h"
#include "model/ModelGlobalStorageSlots.h"
#include "base/core/Ptr.h"
#include "dsp/converters/ValueConverter.h"

#include <cstdint>

class TDeviceParameterConverters {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotDeviceParameterConverters;

  // The table of the current instance, made when it has none; one parameter more.
  static TDeviceParameterConverters* Acquire();
  // One parameter less; the last one frees the table and empties its slot.
  static void Release(TDeviceParameterConverters* table);

  // By parameter type (0 Trigger, 1 Switch, 2 Quantized, 3 Ramped).
  const TPtr<TValueConverter<float>>& ConverterOfType(int type) const;
  int ParameterCount() const { return mParameterCount; }

private:
  TDeviceParameterConverters();
  TPtr<TValueConverter<float>> mConverters[4];
  int32_t mGlobalStorageIndex = 0;
  int mParameterCount = 0;
};
