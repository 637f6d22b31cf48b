#pragma once

// TConvolutionStage: one uniformly partitioned FFT stage of the convolution engine. It covers
// t partitions of h samples of the response from mIrOffset, gathers h input samples from the
// engine's ring, multiplies their spectrum with each response partition's against the ring of
// past input spectra (every bin, the Nyquist bin included), and overlap-adds the result through
// three output slots. A partition's result becomes available h samples after its input starts;
// the stage's line delays it by the rest of its offset, mIrOffset - h, so that the stage is
// heard exactly where its part of the response lies.

#include "base/vector/AlignedVector.h"
#include "dsp/fft/RealFft.h"

#include <cstdint>

struct TConvolutionStage {
  // Sets the sizes up and transforms the stage's part of the response (allocates).
  void Load(const float* response, int length, float gain, int irOffset, int partitionCount, int partitionSize,
            int phase);
  // Clears the stage's state; ring and output block are the engine's.
  void Reset(float* ring, int ringSize, float* outputBlock, int hop);
  // One 64-sample block: gathers, computes a partition when one is complete, and adds its
  // share of output into the engine's output block.
  void Tick();

  int32_t mIrOffset = 0;
  int32_t mPartitionCount = 0;
  int32_t mPartitionSize = 0;
  int32_t mFftSize = 0;
  int32_t mSpectrumStride = 0;
  int32_t mHop = 64;
  int32_t mCounter = 0;
  int32_t mPhase = 0;
  int32_t mRingSize = 0;
  int32_t mRingReadPos = 0;
  int32_t mSpectrumIndex = 0;
  int32_t mOutputSlot = 0;
  float* mInputRing = nullptr;
  float* mOutputBlock = nullptr;
  TRealFft mFft;
  TAlignedVector<float> mFftBuffer;
  TAlignedVector<float> mInputSpectra;
  TAlignedVector<float> mIrSpectra;
  TAlignedVector<uint8_t> mActivePartitions;
  TAlignedVector<float> mOutputSlots;
  // The offset's share beyond h, in whole hops: mDelayBlocks + 1 hops of output.
  int32_t mDelayBlocks = 0;
  int32_t mDelaySlot = 0;
  TAlignedVector<float> mDelayLine;
};
