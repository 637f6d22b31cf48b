#pragma once

// TGate2DeviceView: the view of "Gate 2". Sliders for the five envelope parameters, the
// side-chain indicator on the header row, and right of the sliders a framed panel reaching up
// into the header row: the prehear switch ("Env. Input", listening to the filtered detector
// signal; a device setting, not a parameter), the side-chain filters' mini sliders, the
// "Gate | Duck" and "Mono | Stereo" fields, the dB legend and the input (marking the threshold)
// and envelope meters. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TAudioMeterDbLegendView;
class TAudioMeterView;
class TColumnRack;
class TFilterDeviceSwitchButtonField;
class TGate2Device;
class TRowRack;
class TSideChainIndicatorView;
template <class T>
class TSwitchButton;

class TGate2DeviceView : public TFilterDeviceView {
public:
  static constexpr int kMeterHeight = 108;
  static constexpr int kHeaderY = 4;

  explicit TGate2DeviceView(TGate2Device* device);
  ~TGate2DeviceView() override;

  // What the input meter marks: the threshold's level.
  float InputMarker() const;

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TRowRack* SidePanel() const { return mSidePanel.Get(); }
  TSideChainIndicatorView* SideChainIndicator() const { return mSideChainIndicator.Get(); }
  TSwitchButton<bool>* PrehearSwitch() const { return mPrehear.Get(); }
  TFilterDeviceSwitchButtonField* TypeField() const { return mTypeField.Get(); }
  TFilterDeviceSwitchButtonField* MixModeField() const { return mMixModeField.Get(); }
  TAudioMeterDbLegendView* Legend() const { return mLegend.Get(); }
  TAudioMeterView* InputMeter() const { return mInputMeter.Get(); }
  TAudioMeterView* EnvelopeMeter() const { return mEnvelopeMeter.Get(); }

private:
  TGate2Device* Gate() const;
  TPtr<TColumnRack> BuildControls(TGate2Device& device);
  TPtr<TRowRack> BuildMeters(TGate2Device& device);

  TPtr<TColumnRack> mMainColumn;
  TPtr<TRowRack> mSidePanel;
  TPtr<TSideChainIndicatorView> mSideChainIndicator;
  TPtr<TSwitchButton<bool>> mPrehear;
  TPtr<TFilterDeviceSwitchButtonField> mTypeField;
  TPtr<TFilterDeviceSwitchButtonField> mMixModeField;
  TPtr<TAudioMeterDbLegendView> mLegend;
  TPtr<TAudioMeterView> mInputMeter;
  TPtr<TAudioMeterView> mEnvelopeMeter;
};
