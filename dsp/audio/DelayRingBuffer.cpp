/*
 * Rounds a length up to a power-of-two ring: going from 1000 to 1024 keeps samples and position.
 */
#include "dsp/audio/DelayRingBuffer.h"

void TDelayRingBuffer::SetLength(int length) {
  if (length == mLength) {
    return;
  }
  mLength = length;
  if (length <= 0) {
    ReleaseDelayRing(mRing);
    mPosition = 0;
    return;
  }
  const int size = DelayRingSize(length);
  if (size != Size()) {
    ResizeDelayRing(mRing, size);
    mPosition = 0;
  }
}
