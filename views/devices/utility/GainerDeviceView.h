#pragma once

// TGainerDeviceView: the view of "Gainer": sliders for "Gain" and "Panning", then, after a
// 4-pixel gap, "Inverse" with one polarity switch per channel ("Left" and "Right", the caption
// on both faces, the pressed look telling the states apart), bound to the device's two phase
// members. The smoothing switch has no control here. Each edit is one undo step; the view
// observes nothing itself. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TGainerDevice;
template <class T>
class TSwitchButton;

class TGainerDeviceView : public TFilterDeviceView {
public:
  explicit TGainerDeviceView(TGainerDevice* device);

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TSwitchButton<bool>* LeftInvertSwitch() const { return mLeftInvertSwitch.Get(); }
  TSwitchButton<bool>* RightInvertSwitch() const { return mRightInvertSwitch.Get(); }

private:
  TPtr<TColumnRack> mMainColumn;
  TPtr<TSwitchButton<bool>> mLeftInvertSwitch;
  TPtr<TSwitchButton<bool>> mRightInvertSwitch;
};
