#pragma once

// TRingModDeviceView: the view of "RingMod": the oscillator row (five picture buttons for the
// waveforms, then the name of the chosen one) above sliders for "Frequency", "Amount", "Phase"
// and "Inertia". The buttons follow the parameter through their field, and the name is read
// again on every update pass, so the view observes nothing itself. Every control edits the
// device's document values, each edit one undo step. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

class TColumnRack;
class TFilterDevice;
class TFilterDeviceParameter;
class TFilterDeviceSwitchButtonField;
class TRingModDevice;

// What both RingMod generations show: the oscillator row (the parameter's name, a field of
// picture buttons, one per wave shape, its automation indicator and the chosen shape's name,
// read again on every update pass) above a column of sliders that wraps after five rows. The
// header is the column's width less kHeaderReserve.
class TRingModFamilyDeviceView : public TFilterDeviceView {
public:
  // The header's width is the content width less this.
  static constexpr int kHeaderReserve = 96;

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TFilterDeviceSwitchButtonField* WaveformField() const { return mWaveformField.Get(); }

protected:
  // The shapes' names (the buttons' texts, cleared where a picture is given) and the pictures'
  // files under the skin, in button order; then the sliders' parameters.
  TRingModFamilyDeviceView(TFilterDevice* device, TFilterDeviceParameter& oscillator,
                           const std::vector<const char16_t*>& names, const std::vector<const char16_t*>& pictures,
                           const std::vector<TFilterDeviceParameter*>& sliders);

  // The display text of the oscillator's audio value.
  TString OscillatorText() const;

private:
  TFilterDeviceParameter& mOscillator;
  TPtr<TColumnRack> mMainColumn;
  TPtr<TFilterDeviceSwitchButtonField> mWaveformField;
};

class TRingModDeviceView : public TRingModFamilyDeviceView {
public:
  explicit TRingModDeviceView(TRingModDevice* device);

  // The display text of the Oscillator's audio value, "Sawtooth" for instance.
  TString GetOscillatorText() const { return OscillatorText(); }
};
