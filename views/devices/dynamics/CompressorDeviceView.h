#pragma once

// TCompressorDeviceView: the view of "Compressor". A slider for every parameter but
// "IsActive", and right of them a framed meter rack reaching up into the header row: the dB
// legend and the input (marking the threshold 2^"Threshold"), gain and output meters. The
// side-chain indicator stands on the header row. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"
#include "views/devices/dynamics/CompressorMeters.h"

class TColumnRack;
class TCompressorDevice;
class TRowRack;
class TSideChainIndicatorView;

class TCompressorDeviceView : public TFilterDeviceView {
public:
  static constexpr int kMeterHeight = 108;
  static constexpr int kRackBackgroundStyle = 6;
  static constexpr int kHeaderY = 4;

  explicit TCompressorDeviceView(TCompressorDevice* device);
  ~TCompressorDeviceView() override;

  // What the input meter marks: the threshold's level.
  float InputMarker() const;

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TRowRack* MeterRack() const { return mMeterRack.Get(); }
  TSideChainIndicatorView* SideChainIndicator() const { return mSideChainIndicator.Get(); }
  const TCompressorMeters& Meters() const { return mMeters; }

private:
  TCompressorDevice* Compressor() const;

  TPtr<TColumnRack> mMainColumn;
  TPtr<TRowRack> mMeterRack;
  TPtr<TSideChainIndicatorView> mSideChainIndicator;
  TCompressorMeters mMeters;
};
