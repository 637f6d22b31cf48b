/*
 * Defines the destructor where the held parameters' type is complete.
 */
#include "model/devices/ParameterSetChangedObservable.h"

#include "model/devices/FilterDeviceParameter.h"

TParameterSetChangedObservable::~TParameterSetChangedObservable() = default;
