#pragma once

// What the "Bus Compressor" and "Compressor" views share: their dB legend with the input, gain
// and output meters, the input meter's threshold marker and the slider column of the device's
// parameters.
//
// The meters read the level fields that the audio side writes into the device once per block
// (relaxed atomics: no lock, no tearing; a value of another block shows for one refresh only).
// The input and output meters show the device's three left/right pairs (RMS as the inner value,
// fast peak as the level, held peak as the hold) on two bars; the gain meter shows the gain
// level (32768 for no reduction, also before any audio ran) on one bar, in the alternate
// colours, growing from the top. None shows a clip square. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceView.h"

#include <functional>

class TAudioMeterDbLegendView;
class TColumnRack;
class TFilterDevice;
class TFilterDeviceParameter;
class TGainReductionLevel;
class TMeterLevels;
class TRowRack;
class TSideChainIndicatorView;
class TView;

inline constexpr int kCompressorMeterWidth = 16;
inline constexpr int kCompressorLegendWidth = 22;
inline constexpr int kCompressorMeterRackMargin = 4;

// The marker level of an input meter for a threshold in dB: 32767 · 10^(T/20), worked out in
// double precision and rounded to float before the scaling, so that 0 dB is exactly 32767; 0
// for T ≤ -200 (and for NaN).
float BusCompressorInputMarker(float thresholdDb);
// The marker level for a threshold given as log2 of an amplitude in the engine's scale: 2^T.
float CompressorInputMarker(float logThreshold);

// The three pairs of a level meter, the gain pair of the gain meter; the clip flag stays off.
void ReadCompressorLevels(const TMeterLevels& levels, float& innerL, float& innerR, float& levelL, float& levelR,
                          float& holdL, float& holdR);
void ReadCompressorGain(const TGainReductionLevel& gain, float& levelL, float& levelR);

struct TCompressorMeters {
  TPtr<TAudioMeterDbLegendView> mLegend;
  TPtr<TAudioMeterView> mInput;
  TPtr<TAudioMeterView> mGain;
  TPtr<TAudioMeterView> mOutput;
};

// Appends the legend (22 wide) and the input, gain and output meters (16 wide each), all
// `height` high, to the rack. The device's level fields must outlive the meters; `marker`
// gives the input meter's marker level.
TCompressorMeters AppendCompressorMeters(TRowRack& rack, TView* owner, const TMeterLevels& input,
                                         const TGainReductionLevel& gain, const TMeterLevels& output,
                                         std::function<float()> marker, int height);

// A level meter of the three pairs on two bars, `height` high, without a clip square.
TPtr<TAudioMeterView> NewCompressorLevelMeter(TView* owner, const TMeterLevels& levels,
                                              TAudioMeterView::TMarkerSource marker, int height);

// The slider column of the parameters first .. end - 1 (every row a TFilterDeviceSlider),
// wrapping after five rows, laid out.
TPtr<TColumnRack> NewCompressorSliderColumn(TFilterDevice& device, int first, int end);
// The framed rack the meters go in: margins of kCompressorMeterRackMargin, no spacing.
TPtr<TRowRack> NewCompressorMeterRack(int backgroundStyle);

// The view of a dynamics device (Bus Compressor, Compressor, Gate 2, Maximizer): the slider
// column, the input meter's marker of the device's threshold and, for a device with a side
// chain, its indicator on the header row.
class TDynamicsDeviceView : public TFilterDeviceView {
public:
  static constexpr int kHeaderY = 4;

  // What the input meter marks: the threshold's level.
  float InputMarker() const;

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TSideChainIndicatorView* SideChainIndicator() const { return mSideChainIndicator.Get(); }

protected:
  // The marker is `marker` of the threshold's audio value.
  TDynamicsDeviceView(TFilterDevice* device, TFilterDeviceParameter& threshold, float (*marker)(float));

  // Builds the frame for the column and, right of it and reaching up into the header row, the
  // panel; the side-chain indicator (when there is one) stands on the header row at the
  // column's right end. The header keeps titleReserve for the title.
  void PlaceBesideColumn(TView& panel, int titleReserve);

  TPtr<TColumnRack> mMainColumn;
  TPtr<TSideChainIndicatorView> mSideChainIndicator;

private:
  TFilterDeviceParameter& mThreshold;
  float (*mMarker)(float);
};
