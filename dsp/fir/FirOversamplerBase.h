#pragma once

#include "base/core/ReferenceCountable.h"

// TFirOversamplerBase: a polyphase linear-phase FIR interpolator and decimator for two
// channels at a fixed factor. Buffers never alias within a call; nothing here allocates.
class TFirOversamplerBase : public TReferenceCountable {
public:
  virtual int TapCount() const = 0;
  // count input frames per channel become Factor x count output frames per channel.
  virtual void UpsampleStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                              int count) = 0;
  // The same on the left up state.
  virtual void UpsampleMono(const float* in, float* out, int count) = 0;
  // count oversampled frames per channel become count / Factor output frames; a remainder is
  // left unread.
  virtual void DownsampleStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                int count) = 0;
  // The same on the left down state.
  virtual void DownsampleMono(const float* in, float* out, int count) = 0;
  // Clears every delay line.
  virtual void Reset() = 0;
};
