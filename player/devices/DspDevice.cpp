/*
 * Defines construction and destruction where TFilterDevice is a complete type, for the TPtr
 * member.
 */
#include "player/devices/DspDevice.h"

#include "model/devices/FilterDevice.h"

TDspDevice::TDspDevice(TFilterDevice* device) : mpDocument(device) {}

TDspDevice::~TDspDevice() = default;
