#pragma once

// The storage of the delay lines (SampleDelayLine.h, FadingDelayLine.h, DelayRingBuffer.h): a
// vector of floats in framework memory whose size is a power of two, so that positions wrap with
// a mask. Rings are sized only by their owners' set-up calls (never while processing).
// ResizeDelayRing releases spare capacity, so a line holds no more memory than its size;
// ResizeDelayRingWithin keeps it, for lines that are resized on the audio thread.

#include "base/vector/AlignedVector.h"

#include <cstdint>

using TDelayRing = TAlignedVector<float>;

inline constexpr int kLargestDelayRing = 1 << 30;

// A value that is a power of two stays; otherwise its highest set bit doubled. For 1 and more;
// at most kLargestDelayRing (4 GiB of floats), so that the size stays an int.
inline int DelayRingSize(int value) {
  if (value >= kLargestDelayRing) {
    return kLargestDelayRing;
  }
  const uint32_t v = static_cast<uint32_t>(value);
  if ((v & (v - 1)) == 0) {
    return value;
  }
  uint32_t highest = 1;
  while (highest <= v / 2) {
    highest <<= 1;
  }
  return static_cast<int>(highest << 1);
}

// Size - 1 of a non-empty ring; a position or a difference of positions wraps with it.
inline uint32_t DelayRingMask(const TDelayRing& ring) { return static_cast<uint32_t>(ring.size()) - 1u; }

// (position + offset) wrapped into the ring; unsigned, so that no difference can overflow.
inline int DelayRingIndex(const TDelayRing& ring, int position, int offset) {
  return static_cast<int>((static_cast<uint32_t>(position) + static_cast<uint32_t>(offset)) & DelayRingMask(ring));
}

// (position − distance) wrapped into the ring.
inline int DelayRingIndexBefore(const TDelayRing& ring, int position, int distance) {
  return static_cast<int>((static_cast<uint32_t>(position) - static_cast<uint32_t>(distance)) & DelayRingMask(ring));
}

// Resizes to `size` zeros and gives spare capacity back. Throws TOutOfMemoryException.
void ResizeDelayRing(TDelayRing& ring, int size);
// Resizes to `size` zeros within the storage the ring has (allocating nothing), or, when that
// is too small, as ResizeDelayRing does.
void ResizeDelayRingWithin(TDelayRing& ring, int size);
// Empties the ring and frees its memory.
void ReleaseDelayRing(TDelayRing& ring);
void ZeroDelayRing(TDelayRing& ring);
