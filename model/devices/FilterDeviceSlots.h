#pragma once

// The slots that hold one device or one device preset (TDocumentSlot<TFilterDevice>,
// TDocumentSlot<TFilterDevicePreset>) accept their one element class by name: their constructors
// are specialised, and built beside the device (FilterDevice.cpp). Every file that makes such a
// slot (the device, the clipboard and the preset holders) sees these declarations, so that none
// makes the generic one.

#include "document/DocumentSlot.h"

class TFilterDevice;
class TFilterDevicePreset;

template <>
TDocumentSlot<TFilterDevice>::TDocumentSlot();
template <>
TDocumentSlot<TFilterDevicePreset>::TDocumentSlot();
