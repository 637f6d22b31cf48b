#pragma once

// TFadingDelayLine: delays a signal by a delay given per block, crossfading over 255 samples
// from the old delay's tap to the new one when it changes. An input sample leaves the line
// exactly `delay` steps later (read before write); a delay of 0 reads the slot about to be
// overwritten, a whole ring ago. Delays beyond the ring wrap within it.
//
// SetMaxDelay sizes the ring (it allocates; never while the audio thread processes); Process
// allocates nothing. A line without a ring passes its input through.

#include "dsp/audio/DelayRing.h"

#include <cstdint>

class TFadingDelayLine {
public:
  static constexpr int kFadeLength = 255;

  TFadingDelayLine() = default;

  // Nothing for the current maximum; any other value clears the line, also when the ring
  // keeps its size (the power of two of the maximum). 0 or less frees the ring.
  void SetMaxDelay(int maxDelay);
  // Zeros the ring and starts again as after SetMaxDelay, keeping the storage; allocates nothing.
  void Clear();
  // In place allowed. The first block after a clear takes its delay without a fade; a delay
  // that differs from the previous one starts the fade at the block's first sample, and a new
  // change during a fade restarts it from the latest delay's tap.
  void Process(const float* input, float* output, int count, int delay);

  int MaxDelay() const { return mMaxDelay; }
  int RingSize() const { return static_cast<int>(mRing.size()); }
  int CurrentDelay() const { return mCurrentDelay; }
  int FadeRemaining() const { return mFadeRemaining; }

private:
  int32_t mMaxDelay = 0;
  TDelayRing mRing;
  int32_t mWritePos = 0;
  // Where the old delay's tap reads during a crossfade.
  int32_t mFadeReadPos = 0;
  int32_t mFadeRemaining = 0;
  // The delay of the last processed sample; −1 until the first block.
  int32_t mCurrentDelay = -1;
};
