/*
 * Shares one counted table of value converters among the parameters of an instance. Acquire finds
 * or makes the table in the instance's storage slot and counts the caller; Release counts down and
 * frees the table at zero. Each Acquire therefore needs exactly one Release.
 */
#include "model/devices/DeviceParameterConverters.h"

#include "base/globals/GlobalStorage.h"
#include "model/devices/FilterDeviceQuantizedValueConverter.h"
#include "model/devices/SwitchValueConverter.h"

#include <mutex>

namespace {

// One lock serves the tables of all instances; the language guarantees that its first use is
// thread-safe.
std::mutex& ParameterConvertersLock() {
  static std::mutex lock;
  return lock;
}

TValueConverter<float>* NewPercentConverter() {
  return new TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"),
                                    TString(u"%g"));
}

}  // namespace

TDeviceParameterConverters::TDeviceParameterConverters() : mGlobalStorageIndex(CurrentGlobalStorageIndex()) {
  mConverters[0] = NewPercentConverter();
  mConverters[1] = new TSwitchValueConverter<float>();
  mConverters[2] = new TFilterDeviceQuantizedValueConverter();
  mConverters[3] = NewPercentConverter();
}

TDeviceParameterConverters* TDeviceParameterConverters::Acquire() {
  const std::lock_guard<std::mutex> guard(ParameterConvertersLock());
  auto* table = static_cast<TDeviceParameterConverters*>(GetGlobalStorageSlot(kGlobalStorageSlot));
  if (!table) {
    table = new TDeviceParameterConverters();
    SetGlobalStorageSlot(kGlobalStorageSlot, table);
  }
  // A new table starts at 0, so its first user brings it to 1. Counting under the lock that covers
  // the lookup keeps a concurrent Release from freeing the table in between.
  ++table->mParameterCount;
  return table;
}

void TDeviceParameterConverters::Release(TDeviceParameterConverters* table) {
  if (!table) {
    return;
  }
  {
    const std::lock_guard<std::mutex> guard(ParameterConvertersLock());
    if (--table->mParameterCount > 0) {
      return;
    }
    // The slot of the instance that made the table, whichever instance is current here.
    const TGlobalStorageScope storage(table->mGlobalStorageIndex);
    if (GetGlobalStorageSlot(kGlobalStorageSlot) == table) {
      SetGlobalStorageSlot(kGlobalStorageSlot, nullptr);
    }
  }
  // The slot no longer leads to the table, so it can be destroyed without holding the lock.
  delete table;
}

const TPtr<TValueConverter<float>>& TDeviceParameterConverters::ConverterOfType(int type) const {
  // A type outside 0 to 3, such as -1 or 7, gets the Ramped converter.
  return mConverters[type >= 0 && type < 4 ? type : 3];
}
