#pragma once

// TPhaser2DeviceView: the view of "Phaser 2". Sliders for "Floor", "Ceiling", "Rate",
// "Feedback" and "Depth", and right of them, below the header row, a framed column with the
// LFO's "Phase", the "Reset" button over the LFO position bar, and the "Stages" box (whole
// stages, 1 .. 36). Every control is bound to its parameter, so the view observes nothing
// itself. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TAudioMeterView;
class TButton;
class TColumnRack;
class TFilterDeviceValueBox;
class TPhaser2Device;

class TPhaser2DeviceView : public TFilterDeviceView {
public:
  static constexpr int kSideColumnY = 22;
  static constexpr int kResetButtonWidth = 64;
  static constexpr int kPhaseSliderWidth = 67;

  explicit TPhaser2DeviceView(TPhaser2Device* device);
  ~TPhaser2DeviceView() override;

  // The position bar's level of the LFO's current output.
  float LfoLevel() const;
  void OnResetClick();
  void OnResetRightClick();

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TColumnRack* SideColumn() const { return mSideColumn.Get(); }
  TButton* ResetButton() const { return mResetButton.Get(); }
  TAudioMeterView* LfoBar() const { return mLfoBar.Get(); }
  TFilterDeviceValueBox* StagesBox() const { return mStagesBox.Get(); }

private:
  TPhaser2Device* Phaser() const;

  TPtr<TColumnRack> mSliderColumn;
  TPtr<TColumnRack> mSideColumn;
  TPtr<TButton> mResetButton;
  TPtr<TAudioMeterView> mLfoBar;
  TPtr<TFilterDeviceValueBox> mStagesBox;
};
