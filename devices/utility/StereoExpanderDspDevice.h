#pragma once

// TStereoExpanderDspDevice: the audio side of "Stereo Expander", in place, one pass per frame.
// Width below 0.5 mixes towards mono by the mix mode, 0.5 and above scales the side signal by
// 4w - 1 with the mid kept. With surround s > 0 the left channel becomes 2 lp - x of a low-pass
// at LookupExponentialCurve(1 - s) × 22050 Hz; at s = 0 the filter runs on silently so that it
// follows the signal. Both values glide by 1/256 per frame (jumping on playback start and
// wake-up); the filter is set up again only when its cutoff or the rate changes, so once per
// frame only while the surround ramp moves. A surround rising from exactly 0 clears the filter
// at the start of the block.
//
// Audio role; allocates nothing after construction.

#include "dsp/audio/Rampable.h"
#include "dsp/filters/StateVariableFilter.h"
#include "player/chains/DspDevice.h"

class TStereoExpanderDevice;

class TStereoExpanderDspDevice : public TDspDevice {
public:
  explicit TStereoExpanderDspDevice(TStereoExpanderDevice* document);

  void Process(float* left, float* right, int frames) override;
  void Reset() override;

  const TRampable<float>& WidthRamp() const { return mWidth; }
  const TRampable<float>& SurroundRamp() const { return mSurround; }
  const TStateVariableFilter& SurroundFilter() const { return mFilter; }

private:
  void OnParameterChanged(TObservable* sender);

  TStereoExpanderDevice* mpExpander;
  TRampable<float> mWidth;
  TRampable<float> mSurround;
  int mMonoMixMode = 2;
  TStateVariableFilter mFilter;
};
