#pragma once

// TRingMod2DeviceView: the view of "RingMod 2": the oscillator row (four picture buttons for
// the wave shapes, then the chosen shape's name) above sliders for "Note", "Transpose",
// "Inertia" and "Dry/Wet". The buttons follow the parameter's GUI value through their field
// (automation and MIDI included) and the name is read again on every update pass, so the view
// observes nothing itself. GUI thread only.

#include "base/text/String.h"
#include "views/devices/modulation/RingModDeviceView.h"

class TRingMod2Device;

class TRingMod2DeviceView : public TRingModFamilyDeviceView {
public:
  explicit TRingMod2DeviceView(TRingMod2Device* device);

  // The display text of the Oscillator's audio value, "Square" for instance.
  TString OscillatorValueText() const { return OscillatorText(); }
};
