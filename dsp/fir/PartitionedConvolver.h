#pragma once

// TPartitionedConvolver: one channel convolved with an impulse response of any length, block
// by block and without latency. The first 64 samples of the response run through a direct
// 64-tap FIR (the head); the rest through up to eight uniformly partitioned FFT stages whose
// partitions grow along the response, each heard exactly at its offset, so that the output is
// the convolution of the input with the whole response.
//
// Load allocates (it builds the stages: run it where the owner may allocate); Reset and
// Process allocate nothing, and Process does bounded work per 64-sample block. A response of length 0
// or less loads as silence. Each engine belongs to one thread at a time.

#include "base/vector/AlignedVector.h"
#include "dsp/fir/ConvolutionStage.h"

#include <cstdint>
#include <memory>

class TLinearPhaseFir;

class TPartitionedConvolver {
public:
  static constexpr int kMaxStages = 8;
  static constexpr int kHeadLength = 64;

  TPartitionedConvolver();
  ~TPartitionedConvolver();
  TPartitionedConvolver(const TPartitionedConvolver&) = delete;
  TPartitionedConvolver& operator=(const TPartitionedConvolver&) = delete;

  // maxPartition: the largest partition size wanted (2048 for long responses, 64 to keep the
  // work even); channel spreads the stages' heavy blocks of two engines apart; gain scales the
  // response, which is read during the call only.
  void Load(const float* response, int length, int maxPartition, int channel, float gain);
  // out = in convolved with the response; in and out are different arrays.
  void Process(const float* in, float* out, int count);
  // Clears every delay and state; keeps the response.
  void Reset();

  int StageCount() const { return mStageCount; }
  const TConvolutionStage& Stage(int index) const { return mStages[index]; }

  int32_t mBlockPos = 0;
  int32_t mRingWritePos = 0;
  int32_t mOutputPos = 0;
  int32_t mBlockSize = 0;
  int32_t mOutputBlockSize = 0;
  int32_t mLargestPartition = 0;
  int32_t mStageCount = 0;
  int32_t mRingSize = 0;
  TAlignedVector<float> mInputRing;
  TAlignedVector<float> mOutputBlock;
  int32_t mHeadLength = 0;
  std::unique_ptr<TLinearPhaseFir> mHead;
  TConvolutionStage mStages[kMaxStages];
};
