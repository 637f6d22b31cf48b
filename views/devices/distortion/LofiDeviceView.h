#pragma once

// TLofiDeviceView: the view of "LofiMat": five sliders in a column that wraps after five rows
// and, at the top right of the column area beside the header, the picture toggle of "Smooth"
// (the smooth picture while on, the crunch picture while off; a click flips it) with its
// automation indicator. The header is the column width - 130, which leaves the toggle its
// room however wide the column grows. Every control edits the device's parameters, each edit
// one undo step. GUI thread only.

#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TFilterDeviceParameter;
class TFilterDeviceSwitchButton;
class TLofiDevice;

// What both LofiMat generations show of "Smooth": the 24 x 16 picture toggle (the smooth
// picture while the value is above 0.5, the crunch picture otherwise), named by the
// parameter's name as its tooltip, beside its 12 x 12 automation indicator.
struct TLofiSmoothBlock {
  TPtr<TFilterDeviceSwitchButton> mToggle;
  TPtr<TView> mBlock;
};
TLofiSmoothBlock NewLofiSmoothBlock(TFilterDeviceParameter& smooth);
// Builds the view's frame for the column (the header the column width - 130), puts the column
// below the header and the Smooth block at that height, 4 pixels in from the column's right.
void PlaceLofiPanel(TFilterDeviceView& view, TColumnRack& column, TView& smoothBlock, int smoothY);

class TLofiDeviceView : public TFilterDeviceView {
public:
  static constexpr int kHeaderReserve = 130;
  static constexpr int kToggleRightMargin = 4;
  static constexpr int kToggleY = 6;

  explicit TLofiDeviceView(TLofiDevice* device);

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TFilterDeviceSwitchButton* SmoothToggle() const { return mSmoothToggle.Get(); }
  TView* SmoothPair() const { return mSmoothPair.Get(); }

private:
  TPtr<TColumnRack> mSliderColumn;
  TPtr<TFilterDeviceSwitchButton> mSmoothToggle;
  TPtr<TView> mSmoothPair;
};
