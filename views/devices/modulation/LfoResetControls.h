#pragma once

// What the LFO effect views share: the "Reset" button of an LFO's trigger parameter and the
// small bipolar bar that shows the LFO's position.
//
// A trigger rests at -1; a click sets its audio value to 0 with a notification even when it is
// 0 already (the audio side had no block to put it back yet, as with the engine stopped), so
// every click reaches the audio side as its own restart request. Then the parameter-edit hook
// hears of it, flagged for a right click. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

#include <functional>

class TAudioMeterView;
class TButton;
class TColumnRack;
class TNonContinuesDeviceParameter;
class TRowRack;
class TView;

inline constexpr int kLfoResetButtonHeight = 18;
inline constexpr int kLfoPositionBarHeight = 5;

// The position bar's level for an LFO output in -1 .. 1: 0 for -1, the centre (16383.5) for 0,
// full scale for 1.
float LfoPositionLevel(float lfoValue);

void TriggerLfoReset(TNonContinuesDeviceParameter& reset, bool rightClick);

// "Reset", width × 18, with the trigger's mapping frame; both buttons trigger.
TPtr<TButton> NewLfoResetButton(TNonContinuesDeviceParameter& reset, int width);

// The bar (width × 5, linear, bipolar, one bar, no clip square, alternate colours) reading
// `lfoValue` through LfoPositionLevel, in a row with margins 2 left and right.
TPtr<TRowRack> NewLfoPositionBar(TView* owner, std::function<float()> lfoValue, int width,
                                 TPtr<TAudioMeterView>& meter);

// The view of an LFO effect (Chorus 2, Flanger 2, Phaser 2): its slider column and, beside it,
// the side column that holds the "Reset" button and the LFO's position bar among the kind's
// own controls. Both of the button's clicks trigger the reset.
class TLfoResetDeviceView : public TFilterDeviceView {
public:
  // The position bar's level of the LFO's current output.
  float LfoLevel() const;
  void OnResetClick();
  void OnResetRightClick();

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TColumnRack* SideColumn() const { return mSideColumn.Get(); }
  TButton* ResetButton() const { return mResetButton.Get(); }
  TAudioMeterView* LfoBar() const { return mLfoBar.Get(); }

protected:
  // The LFO's output is read through lfoValue.
  TLfoResetDeviceView(TFilterDevice* device, TNonContinuesDeviceParameter& reset, std::function<float()> lfoValue);

  // The "Reset" button, width wide, and the position bar for below it, width - inset wide.
  TButton& BuildResetButton(int width);
  TPtr<TRowRack> BuildLfoBar(int width);

  TPtr<TColumnRack> mSliderColumn;
  TPtr<TColumnRack> mSideColumn;

private:
  TNonContinuesDeviceParameter& mReset;
  std::function<float()> mLfoValue;
  TPtr<TButton> mResetButton;
  TPtr<TAudioMeterView> mLfoBar;
};
