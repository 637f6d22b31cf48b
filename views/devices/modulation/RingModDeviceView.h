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
class TFilterDeviceParameter;
class TFilterDeviceSwitchButtonField;
class TRingModDevice;
template <class T>
class TConstValue;

// The oscillator row of the ring modulators' views, appended to the column: the parameter's
// name, a field of picture buttons (the names as texts, the pictures' files under the skin in
// button order, texts cleared where a picture is given), its automation indicator and the
// value text.
TPtr<TFilterDeviceSwitchButtonField> AppendRingModOscillatorRow(TColumnRack& column, TFilterDeviceParameter& oscillator,
                                                                TConstValue<TString>* valueText,
                                                                const std::vector<const char16_t*>& names,
                                                                const std::vector<const char16_t*>& pictures);

class TRingModDeviceView : public TFilterDeviceView {
public:
  // The header's width is the content width less this.
  static constexpr int kHeaderReserve = 96;

  explicit TRingModDeviceView(TRingModDevice* device);
  ~TRingModDeviceView() override;

  // The display text of the Oscillator's audio value, "Sawtooth" for instance.
  TString GetOscillatorText() const;

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TFilterDeviceSwitchButtonField* WaveformField() const { return mWaveformField.Get(); }

private:
  TPtr<TColumnRack> mMainColumn;
  TPtr<TFilterDeviceSwitchButtonField> mWaveformField;
};
