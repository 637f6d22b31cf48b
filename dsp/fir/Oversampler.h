#pragma once

// TOversampler: a device's oversampling at "1x", "2x", "4x" or "8x". The device sets mFactor
// and mMaxBlockSize and calls Prepare (which allocates: on a set-up, never per block); per block
// it sets mPendingFrames, upsamples its input into mBuffer through Selected() and processes
// there, and Downsample brings the result back. All three FIR oversamplers are built at
// construction, whatever the factor.

#include "base/core/Ptr.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/fir/FirOversamplerBase.h"

#include <cstdint>

class TOversampler {
public:
  enum class TFactor : int32_t { kOff = 0, k2x = 1, k4x = 2, k8x = 3 };

  TOversampler();

  // Sizes the buffer to Factor x mMaxBlockSize frames of silence and resets the selected
  // oversampler; nothing when the factor is off.
  void Prepare();
  // 0 when off, else the taps over the factor in whole base-rate samples: 15 for each factor.
  int Latency() const;
  // Decimates Factor x mPendingFrames frames of mBuffer into mPendingFrames output frames;
  // mPendingFrames becomes 0 in any case.
  void Downsample(float* outLeft, float* outRight);

  int Factor() const { return 1 << mFactor; }
  // The oversampler of the current factor, null when off.
  TFirOversamplerBase* Selected() const { return mOversamplers[mFactor].Get(); }

  int32_t mFactor = 0;
  int32_t mMaxBlockSize = 0;
  int32_t mPendingFrames = 0;
  TPtr<TFirOversamplerBase> mOversamplers[4];
  TStereoBuffer mBuffer;
};
