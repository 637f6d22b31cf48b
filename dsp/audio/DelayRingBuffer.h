#pragma once

// TDelayRingBuffer: only the sized ring that the chorus, flanger and delay devices read and
// write themselves, with the owner's position in it. SetLength sizes it (it allocates; never
// while the audio thread processes); the owner wraps its positions with Mask().

#include "dsp/audio/DelayRing.h"

#include <cstdint>

class TDelayRingBuffer {
public:
  TDelayRingBuffer() = default;

  // Nothing for the current length. 0 or less frees the ring; a length needing another
  // power-of-two size gives a ring of zeros and position 0; the same size changes nothing else.
  void SetLength(int length);

  int Length() const { return mLength; }
  int Size() const { return static_cast<int>(mRing.size()); }
  // Size − 1; only for a ring that is not empty.
  uint32_t Mask() const { return DelayRingMask(mRing); }
  float* Samples() { return mRing.data(); }
  const float* Samples() const { return mRing.data(); }
  int Position() const { return mPosition; }
  void SetPosition(int position) { mPosition = position; }

private:
  int32_t mLength = 0;
  TDelayRing mRing;
  int32_t mPosition = 0;
};
