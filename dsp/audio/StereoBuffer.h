#pragma once

// TStereoBuffer: a two-channel float buffer in one aligned block, used as scratch and as the
// copy of an input that a host passes in place. With R = the frame count rounded up to a
// multiple of 8, the block holds exactly 2 * R floats, the left channel at its start and the
// right one R floats on, so both channels start on a 32-byte boundary and vector code needs no
// peeling. A count of 0 or less holds no block and null channels.
//
// SetNumFrames allocates and runs where the owner may allocate (block-size changes); the
// contents are not meaningful after a size change. Everything else allocates nothing.

#include "base/vector/AlignedVector.h"

#include <cstddef>

class TStereoBuffer {
public:
  TStereoBuffer();
  TStereoBuffer(const TStereoBuffer&) = delete;
  TStereoBuffer& operator=(const TStereoBuffer&) = delete;

  // Does nothing for the current count. Throws TOutOfMemoryException when the block cannot be
  // had; the buffer then keeps its previous count and block.
  void SetNumFrames(int frames);
  // Zeros both channels (all 2 * R floats).
  void Clear();

  // -1 before the first SetNumFrames.
  int NumFrames() const { return mNumFrames; }
  // R: the floats from the left channel's start to the right one's.
  std::size_t Stride() const { return mSamples.size() / 2; }
  float* Left() const { return mLeft; }
  float* Right() const { return mRight; }

private:
  int mNumFrames = -1;
  float* mLeft = nullptr;
  float* mRight = nullptr;
  TAlignedVector<float> mSamples;
};
