/*
 * InitTypeName runs in the constructor body, after the direction has been stored.
 */
#include "model/devices/FilterDevicePort.h"

TFilterDevicePort::TFilterDevicePort(int direction) : mDirection(direction) { InitTypeName(); }
