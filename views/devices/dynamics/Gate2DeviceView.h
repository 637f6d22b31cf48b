#pragma once

// TGate2DeviceView: the view of "Gate 2". Sliders for the five envelope parameters, the
// side-chain indicator on the header row, and right of the sliders a framed panel reaching up
// into the header row: the prehear switch ("Env. Input", listening to the filtered detector
// signal; a device setting, not a parameter), the side-chain filters' mini sliders, the
// "Gate | Duck" and "Mono | Stereo" fields, the dB legend and the input (marking the threshold)
// and envelope meters. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/dynamics/CompressorMeters.h"

class TAudioMeterDbLegendView;
class TAudioMeterView;
class TColumnRack;
class TFilterDeviceSwitchButtonField;
class TGate2Device;
class TRowRack;
template <class T>
class TSwitchButton;

class TGate2DeviceView : public TDynamicsDeviceView {
public:
  static constexpr int kMeterHeight = 108;

  explicit TGate2DeviceView(TGate2Device* device);

  TRowRack* SidePanel() const { return mSidePanel.Get(); }
  TSwitchButton<bool>* PrehearSwitch() const { return mPrehear.Get(); }
  TFilterDeviceSwitchButtonField* TypeField() const { return mTypeField.Get(); }
  TFilterDeviceSwitchButtonField* MixModeField() const { return mMixModeField.Get(); }
  TAudioMeterDbLegendView* Legend() const { return mLegend.Get(); }
  TAudioMeterView* InputMeter() const { return mInputMeter.Get(); }
  TAudioMeterView* EnvelopeMeter() const { return mEnvelopeMeter.Get(); }

private:
  TPtr<TColumnRack> BuildControls(TGate2Device& device);
  TPtr<TRowRack> BuildMeters(TGate2Device& device);

  TPtr<TRowRack> mSidePanel;
  TPtr<TSwitchButton<bool>> mPrehear;
  TPtr<TFilterDeviceSwitchButtonField> mTypeField;
  TPtr<TFilterDeviceSwitchButtonField> mMixModeField;
  TPtr<TAudioMeterDbLegendView> mLegend;
  TPtr<TAudioMeterView> mInputMeter;
  TPtr<TAudioMeterView> mEnvelopeMeter;
};
