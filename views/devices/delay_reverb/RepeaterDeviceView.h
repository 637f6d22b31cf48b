#pragma once

// TRepeaterDeviceView: the view of the "Repeater": the "Mode" buttons, the "Divisor" slider and
// the "Sync" buttons in the left column, the Hold switch in its lower right corner, and the
// divisor pad on a panel to the right, reaching up beside the header. The divisor's text depends
// on the mode ("1 / 4" in the stepped modes, "1 / 4.00" in Free), so a mode change renders the
// slider's text anew. Every control edits the device document. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TFilterDeviceSlider;
class TFilterDeviceSwitchButtonField;
class TObservable;
class TRepeaterDevice;
class TRepeaterDevicePadView;
class TRowRack;
template <class T>
class TSwitchButton;

class TRepeaterDeviceView : public TFilterDeviceView {
public:
  static constexpr int kPadWidth = 289;
  static constexpr int kPadHeight = 113;
  static constexpr int kHoldWidth = 40;
  static constexpr int kHoldHeight = 18;

  explicit TRepeaterDeviceView(TRepeaterDevice* device);
  ~TRepeaterDeviceView() override;

  TColumnRack* LeftColumn() const { return mLeftColumn.Get(); }
  TFilterDeviceSlider* DivisorSlider() const { return mDivisorSlider.Get(); }
  TFilterDeviceSwitchButtonField* ModeField() const { return mModeField.Get(); }
  TFilterDeviceSwitchButtonField* SyncField() const { return mSyncField.Get(); }
  TSwitchButton<bool>* HoldSwitch() const { return mHoldSwitch.Get(); }
  TRowRack* PadRack() const { return mPadRack.Get(); }
  TRepeaterDevicePadView* Pad() const { return mPad.Get(); }

private:
  void OnModeChanged(TObservable* sender, int code);

  TPtr<TColumnRack> mLeftColumn;
  TPtr<TFilterDeviceSlider> mDivisorSlider;
  TPtr<TFilterDeviceSwitchButtonField> mModeField;
  TPtr<TFilterDeviceSwitchButtonField> mSyncField;
  TPtr<TSwitchButton<bool>> mHoldSwitch;
  TPtr<TRowRack> mPadRack;
  TPtr<TRepeaterDevicePadView> mPad;
  TPtr<TRepeaterDevice> mDevice;
};
