#pragma once

// TLofi2DeviceView: the view of "LofiMat 2": sliders for "Bit Crunch", "Rate", "Noise",
// "Wet Mix" and "Dry Mix" in a column that wraps at 90 pixels, and the picture toggle of
// "Smooth" with its automation indicator right-aligned in the header row (4 pixels in from the
// column's right edge, at y 4). The header title is the column width - 130, which leaves the
// toggle its room. The toggle follows the parameter's GUI value (automation and MIDI
// included), so the view observes nothing itself; each edit is one undo step. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TFilterDeviceSwitchButton;
class TLofi2Device;

class TLofi2DeviceView : public TFilterDeviceView {
public:
  // The Smooth block's top; its right edge and the header follow the first generation's.
  static constexpr int kSmoothY = 4;

  explicit TLofi2DeviceView(TLofi2Device* device);

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TFilterDeviceSwitchButton* SmoothSwitch() const { return mSmoothSwitch.Get(); }
  TView* SmoothBlock() const { return mSmoothBlock.Get(); }

private:
  TPtr<TColumnRack> mMainColumn;
  TPtr<TFilterDeviceSwitchButton> mSmoothSwitch;
  TPtr<TView> mSmoothBlock;
};
