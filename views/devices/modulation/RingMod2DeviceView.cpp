/*
 * Passes the RingMod 2 parameters, shape names and pictures to the shared family constructor,
 * which builds the whole view.
 */
#include "views/devices/modulation/RingMod2DeviceView.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingMod2Device.h"

// Names and pictures pair by index: index 2 is Sawtooth here but Exponent in TRingModDeviceView.
TRingMod2DeviceView::TRingMod2DeviceView(TRingMod2Device* device)
    : TRingModFamilyDeviceView(device, device->OscillatorType(), {u"Sine", u"Triangle", u"Sawtooth", u"Square"},
                               {u"Icons/LFO_Sin.bmp", u"Icons/LFO_Tri.bmp", u"Icons/LFO_Saw.bmp", u"Icons/LFO_Pulse.bmp"},
                               {&device->Note(), &device->Transpose(), &device->Inertia(), &device->DryWet()}) {}
