#pragma once

// TPhaser2DeviceView: the view of "Phaser 2". Sliders for "Floor", "Ceiling", "Rate",
// "Feedback" and "Depth", and right of them, below the header row, a framed column with the
// LFO's "Phase", the "Reset" button over the LFO position bar, and the "Stages" box (whole
// stages, 1 .. 36). Every control is bound to its parameter, so the view observes nothing
// itself. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/modulation/LfoResetControls.h"

class TFilterDeviceValueBox;
class TPhaser2Device;

class TPhaser2DeviceView : public TLfoResetDeviceView {
public:
  static constexpr int kSideColumnY = 22;
  static constexpr int kResetButtonWidth = 64;
  static constexpr int kPhaseSliderWidth = 67;

  explicit TPhaser2DeviceView(TPhaser2Device* device);

  TFilterDeviceValueBox* StagesBox() const { return mStagesBox.Get(); }

private:
  TPtr<TFilterDeviceValueBox> mStagesBox;
};
