#pragma once

// What the LFO effect views share: the "Reset" button of an LFO's trigger parameter and the
// small bipolar bar that shows the LFO's position.
//
// A trigger rests at -1; a click sets its audio value to 0 with a notification even when it is
// 0 already (the audio side had no block to put it back yet, as with the engine stopped), so
// every click reaches the audio side as its own restart request. Then the parameter-edit hook
// hears of it, flagged for a right click. GUI thread only.

#include "base/core/Ptr.h"

#include <functional>

class TAudioMeterView;
class TButton;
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
