#include "model/devices/ParameterSetChangedObservable.h"

#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"

TParameterSetChangedObservable::TParameterSetChangedObservable(TFilterDevice* device,
                                                               std::vector<TPtr<TFilterDeviceParameter>> parameters)
    : mDevice(device), mParameters(std::move(parameters)) {}

TParameterSetChangedObservable::~TParameterSetChangedObservable() = default;
