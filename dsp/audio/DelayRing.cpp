/*
 * Resizes, frees and zeroes delay rings; a ring's storage is replaced by a swap with a local
 * vector.
 */
#include "dsp/audio/DelayRing.h"

#include <algorithm>

void ResizeDelayRing(TDelayRing& ring, int size) {
  TDelayRing resized(static_cast<std::size_t>(size), 0.0f);
  ring.swap(resized);
}

void ResizeDelayRingWithin(TDelayRing& ring, int size) {
  if (ring.capacity() < static_cast<std::size_t>(std::max(size, 0))) {
    ResizeDelayRing(ring, size);
    return;
  }
  // Emptied first, so that resize writes a zero to each element, not just to added ones.
  ring.clear();
  ring.resize(static_cast<std::size_t>(std::max(size, 0)), 0.0f);
}

void ReleaseDelayRing(TDelayRing& ring) {
  TDelayRing empty;
  ring.swap(empty);
}

void ZeroDelayRing(TDelayRing& ring) { std::fill(ring.begin(), ring.end(), 0.0f); }
