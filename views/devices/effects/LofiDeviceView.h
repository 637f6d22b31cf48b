#pragma once

// TLofiDeviceView: the view of "LofiMat": five sliders in a column that wraps after five rows
// and, at the top right of the column area beside the header, the picture toggle of "Smooth"
// (the smooth picture while on, the crunch picture while off; a click flips it) with its
// automation indicator. The header is the column width - 130, which leaves the toggle its
// room however wide the column grows. Every control edits the device's parameters, each edit
// one undo step. GUI thread only.

#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TFilterDeviceSwitchButton;
class TLofiDevice;

class TLofiDeviceView : public TFilterDeviceView {
public:
  static constexpr int kHeaderReserve = 130;
  static constexpr int kToggleRightMargin = 4;
  static constexpr int kToggleY = 6;

  explicit TLofiDeviceView(TLofiDevice* device);
  ~TLofiDeviceView() override;

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TFilterDeviceSwitchButton* SmoothToggle() const { return mSmoothToggle.Get(); }
  TView* SmoothPair() const { return mSmoothPair.Get(); }

private:
  TPtr<TColumnRack> mSliderColumn;
  TPtr<TFilterDeviceSwitchButton> mSmoothToggle;
  TPtr<TView> mSmoothPair;
};
