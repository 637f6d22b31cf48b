#pragma once

// TParameterSetChangedObservable: one change of a device's parameter set, told with codes 2
// and 3 through a one-shot copy of the device's persistent holder; it carries the device and
// its parameter list as it was when the event was made. The device holds and makes it: the
// constructor that takes the device is built beside it (FilterDevice.cpp).

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observable.h"

#include <utility>
#include <vector>

class TFilterDevice;
class TFilterDeviceParameter;

class TParameterSetChangedObservable : public TObservableOneShotBang {
public:
  TParameterSetChangedObservable() = default;
  TParameterSetChangedObservable(TFilterDevice* device, std::vector<TPtr<TFilterDeviceParameter>> parameters);
  ~TParameterSetChangedObservable() override;

  // Null for the persistent holder, and once the device died.
  TFilterDevice* Device() const { return mDevice.Get(); }
  const std::vector<TPtr<TFilterDeviceParameter>>& Parameters() const { return mParameters; }

private:
  TWeakPtr<TFilterDevice> mDevice;
  std::vector<TPtr<TFilterDeviceParameter>> mParameters;
};
