/*
 * Splits an impulse response into a 64-tap direct head and FFT stages, and sums their outputs
 * sample by sample. Load plans the stages, sizes the input ring and output block they share, and
 * ends in Reset, which hands both buffers to the stages. Process fills the ring and ticks the
 * stages after each full 64-sample block; what they produce is heard during the next block, while
 * the head covers the first 64 samples of the response.
 */
#include "dsp/fir/PartitionedConvolver.h"

#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/fir/LinearPhaseFir.h"

#include <algorithm>

TPartitionedConvolver::TPartitionedConvolver() = default;
TPartitionedConvolver::~TPartitionedConvolver() = default;

void TPartitionedConvolver::Load(const float* response, int length, int maxPartition, int channel, float gain) {
  length = std::max(length, 0);
  mBlockSize = 64;
  mOutputBlockSize = 64;
  mHeadLength = kHeadLength;
  if (!mHead) {
    mHead = std::make_unique<TLinearPhaseFir>(kHeadLength);
  }
  float* taps = mHead->Taps();
  const int headCount = std::min(length, kHeadLength);
  for (int k = 0; k < kHeadLength; ++k) {
    taps[k] = k < headCount ? response[k] * gain : 0.0f;
  }
  mHead->ForgetDesign();
  mHead->ClearDelayLines();

  // Partitions double (or grow fourfold) along the response. Long stretches of small
  // partitions are cut short when more than five tenths of the partitions beyond the limit
  // would remain for the larger sizes to take.
  const int growthBits = (maxPartition / 64) & 0xAAAA;
  // The first growth step lets the sizes land on maxPartition: 2048 gives 64, 128, 512, 2048, and
  // 1024 gives 64, 256, 1024. After a cut to the limit, the next stage starts at twice its
  // partition size, as in 64 + 3 * 64 = 256 for size 128.
  int shift = growthBits != 0 ? 1 : 2;
  int limit = growthBits != 0 ? 3 : 7;
  int multiple = 1 << shift;
  int offset = 64;
  int size = 64;
  mStageCount = 0;
  mLargestPartition = 64;
  while (offset < length && mStageCount < kMaxStages) {
    int count = (length - offset + size - 1) / size;
    // For length 10000 and maxPartition 2048, 156 partitions of 64 give kept = 153 - 77 = 76 and
    // are cut to 3; 77 of 128 give 53 and are cut to 6; 18 of 512 give 9 and take the rest.
    if (size < maxPartition && count > limit) {
      const int beyond = count - limit;
      const int kept = beyond - (beyond + multiple - 1) / multiple;
      if (static_cast<float>(kept) * 0.1f > 5.0f) {
        count = limit;
      }
    }
    const int phase = size <= 64 ? 0 : (size / 2 + 64 * (channel + mStageCount)) % size;
    mStages[mStageCount].Load(response, length, gain, offset, count, size, phase);
    mLargestPartition = size;
    ++mStageCount;
    const int nextSize = size << shift;
    offset += count * size;
    if (offset < length) {
      shift = 2;
      multiple = 4;
      limit = 6;
    }
    size = nextSize;
  }
  // A multiple of 64, so no block straddles the wrap.
  mRingSize = 2 * mLargestPartition;
  mInputRing.assign(static_cast<std::size_t>(mRingSize), 0.0f);
  mOutputBlock.assign(static_cast<std::size_t>(mOutputBlockSize), 0.0f);
  // Must follow the assigns, which may move the buffers handed to the stages.
  Reset();
}

void TPartitionedConvolver::Reset() {
  mBlockPos = 0;
  mRingWritePos = 0;
  mOutputPos = 0;
  std::fill(mInputRing.begin(), mInputRing.end(), 0.0f);
  std::fill(mOutputBlock.begin(), mOutputBlock.end(), 0.0f);
  if (mHead) {
    mHead->ClearDelayLines();
  }
  for (int s = 0; s < mStageCount; ++s) {
    mStages[s].Reset(mInputRing.data(), mRingSize, mOutputBlock.data(), mBlockSize);
  }
}

void TPartitionedConvolver::Process(const float* in, float* out, int count) {
  if (count <= 0) {
    return;
  }
  if (!mHead) {
    std::fill(out, out + count, 0.0f);
    return;
  }
  TScopedFlushToZero flushToZero;
  mHead->ProcessMono(in, out, count);
  if (mStageCount == 0) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    // The head has already written out, so an in that shared its memory would feed filtered
    // samples to the stages.
    mInputRing[static_cast<std::size_t>(mRingWritePos + mBlockPos)] = in[i];
    out[i] += mOutputBlock[static_cast<std::size_t>(mOutputPos + mBlockPos)];
    if (++mBlockPos == mBlockSize) {
      mRingWritePos += mBlockSize;
      if (mRingWritePos >= mRingSize) {
        mRingWritePos = 0;
      }
      mOutputPos += mBlockSize;
      if (mOutputPos >= mOutputBlockSize) {
        mOutputPos = 0;
        // Cleared before the loop, since the stages share this one block.
        std::fill(mOutputBlock.begin(), mOutputBlock.end(), 0.0f);
        for (int s = 0; s < mStageCount; ++s) {
          mStages[s].Tick();
        }
      }
      mBlockPos = 0;
    }
  }
}
