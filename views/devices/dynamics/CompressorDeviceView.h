#pragma once

// TCompressorDeviceView: the view of "Compressor". A slider for every parameter but
// "IsActive", and right of them a framed meter rack reaching up into the header row: the dB
// legend and the input (marking the threshold 2^"Threshold"), gain and output meters. The
// side-chain indicator stands on the header row. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/dynamics/CompressorMeters.h"

class TCompressorDevice;
class TRowRack;

class TCompressorDeviceView : public TDynamicsDeviceView {
public:
  static constexpr int kMeterHeight = 108;
  static constexpr int kRackBackgroundStyle = 6;

  explicit TCompressorDeviceView(TCompressorDevice* device);

  TRowRack* MeterRack() const { return mMeterRack.Get(); }
  const TCompressorMeters& Meters() const { return mMeters; }

private:
  TPtr<TRowRack> mMeterRack;
  TCompressorMeters mMeters;
};
