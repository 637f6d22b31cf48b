#pragma once

// What the "Bus Compressor" and "Compressor" views share: their input, gain and output meters,
// the meters' dB legend, the input meters' threshold marker and the slider column of the
// device's parameters.
//
// The meters read the level fields that the audio side writes into the device once per block
// (relaxed atomics: no lock, no tearing; a value of another block shows for one refresh only).
// The input and output meters show the device's three left/right pairs (RMS, fast peak, held
// peak) on two bars; the gain meter shows the gain level (32768 for no reduction, also before
// any audio ran) on one bar. None shows a clip square. GUI thread only.

#include "base/core/Ptr.h"

#include <functional>

class TAudioMeterView;
class TColumnRack;
class TFilterDevice;
class TGainReductionLevel;
class TMeterLevels;
class TView;
struct TAudioMeterLevels;

inline constexpr int kCompressorMeterWidth = 16;
inline constexpr int kCompressorLegendWidth = 22;
inline constexpr int kCompressorMeterRackMargin = 4;

// The marker level of an input meter for a threshold in dB: 32767 · 10^(T/20), worked out in
// double precision and rounded to float before the scaling, so that 0 dB is exactly 32767; 0
// for T ≤ -200 (and for NaN).
float BusCompressorInputMarker(float thresholdDb);
// The marker level for a threshold given as log2 of an amplitude in the engine's scale: 2^T.
float CompressorInputMarker(float logThreshold);

// The three pairs of a level meter and the gain pair of the gain meter, the clip flag off.
void ReadCompressorLevels(const TMeterLevels& levels, TAudioMeterLevels& out);
void ReadCompressorGain(const TGainReductionLevel& gain, TAudioMeterLevels& out);

// The input or output meter of the levels (which must outlive it), `height` high.
TPtr<TAudioMeterView> NewCompressorLevelMeter(TView* owner, const TMeterLevels& levels, int height);
// The gain meter of the level, `height` high.
TPtr<TAudioMeterView> NewCompressorGainMeter(TView* owner, const TGainReductionLevel& gain, int height);
// The dB legend beside the meters, `height` high.
TPtr<TView> NewCompressorDbLegend(int height);

// The slider column of the parameters first .. end - 1 (every row a TFilterDeviceSlider),
// wrapping after five rows, laid out.
TPtr<TColumnRack> NewCompressorSliderColumn(TFilterDevice& device, int first, int end);
