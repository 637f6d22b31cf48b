#pragma once

// TStereoExpanderDeviceView: the view of "Stereo Expander": sliders for "Expand" and
// "Surround", then, after a 4-pixel gap, "Mono Mix" with one button per way of making mono
// ("L", "R", "L+R"), bound to the device's mix mode. Each edit is one undo step; the view
// observes nothing itself. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TStereoExpanderDevice;
template <class T>
class TSwitchButtonField;

class TStereoExpanderDeviceView : public TFilterDeviceView {
public:
  explicit TStereoExpanderDeviceView(TStereoExpanderDevice* device);

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TSwitchButtonField<int>* MonoMixField() const { return mMonoMixField.Get(); }

private:
  TPtr<TColumnRack> mMainColumn;
  TPtr<TSwitchButtonField<int>> mMonoMixField;
};
