#pragma once

// TMaximizerDeviceView: the view of "Maximizer". A slider for every parameter but "IsActive",
// and right of them a framed meter rack reaching up into the header row: the dB legend, the
// input meter (marking the threshold), the reduction meter with the peak-release light inside
// it, and the output meter. No side-chain indicator. GUI thread only.
//
// TMaximizerLedView: the light of the fast release for transients. Dark until its first update
// pass; from then on it follows the device's peak-release flag at every update pass while it
// and its ancestors are visible (a hidden light keeps its colour and catches up when shown) and
// invalidates itself only when its colour changes, so a steady flag costs no redraw.

#include "base/core/Ptr.h"
#include "base/values/Color.h"
#include "views/devices/DeviceLedView.h"
#include "views/devices/dynamics/CompressorMeters.h"

class TMaximizerDevice;
class TRowRack;

class TMaximizerLedView : public TDeviceLedView {
public:
  static constexpr TColor kOff{90, 30, 0};
  static constexpr TColor kOn{180, 80, 40};

  explicit TMaximizerLedView(TMaximizerDevice* device);
  ~TMaximizerLedView() override;

  void OnUpdate() override;

private:
  TPtr<TMaximizerDevice> mDevice;
};

class TMaximizerDeviceView : public TDynamicsDeviceView {
public:
  static constexpr int kMeterHeight = 108;
  static constexpr int kLedSize = 10;
  static constexpr int kLedBottomGap = 2;

  explicit TMaximizerDeviceView(TMaximizerDevice* device);

  TRowRack* MeterRack() const { return mMeterRack.Get(); }
  TMaximizerLedView* Led() const { return mLed.Get(); }
  const TCompressorMeters& Meters() const { return mMeters; }

private:
  TPtr<TRowRack> mMeterRack;
  TPtr<TMaximizerLedView> mLed;
  TCompressorMeters mMeters;
};
