/*
 * Convolves the input with one stretch of a longer response by partitioned FFTs. Load sizes the
 * buffers and builds the response spectra, Reset attaches the engine's ring and output block, and
 * then one Tick per hop moves the stage on. Reset must follow Load, since it places the counter
 * and the read position by the phase stored there. mCounter drives both halves of Tick: its wrap
 * triggers a transform, and its value is the play position inside the current output slot.
 */
#include "dsp/fir/ConvolutionStage.h"

#include <algorithm>

void TConvolutionStage::Load(const float* response, int length, float gain, int irOffset, int partitionCount,
                             int partitionSize, int phase) {
  mIrOffset = irOffset;
  mPartitionCount = partitionCount;
  mPartitionSize = partitionSize;
  mFftSize = 2 * partitionSize;
  // A real FFT of N points needs N + 2 floats for its N / 2 + 1 complex bins, rounded up here to a
  // multiple of 4: partitions of 64 give N = 128, 130 floats and a stride of 132.
  mSpectrumStride = (mFftSize + 2 + 3) / 4 * 4;
  mPhase = phase;
  mFft.SetUp(mFftSize, EFftNormalisation::kNone);
  const std::size_t stride = static_cast<std::size_t>(mSpectrumStride);
  mFftBuffer.assign(stride, 0.0f);
  mInputSpectra.assign(stride * static_cast<std::size_t>(partitionCount), 0.0f);
  mIrSpectra.assign(stride * static_cast<std::size_t>(partitionCount), 0.0f);
  mActivePartitions.assign(static_cast<std::size_t>(partitionCount), 1);
  mOutputSlots.assign(3 * static_cast<std::size_t>(partitionSize), 0.0f);

  TRealFft scaled;
  // The factor 1 / N goes into the response spectra once, because mFft scales in neither
  // direction.
  scaled.SetUp(mFftSize, EFftNormalisation::kDivideForwardByN);
  for (int i = 0; i < partitionCount; ++i) {
    float* spectrum = mIrSpectra.data() + stride * static_cast<std::size_t>(i);
    const int start = irOffset + i * partitionSize;
    // Turns short or negative past the end of the response; samples not written stay at the zeros
    // assigned above.
    const int available = std::min(partitionSize, length - start);
    for (int k = 0; k < available; ++k) {
      spectrum[k] = response[start + k] * gain;
    }
    scaled.Forward(spectrum);
  }

  // Offset 192 with partitions of 64 gives a delay of 2 hops in 3 slots; an offset equal to the
  // partition size gives 0, and the single slot is read in the Tick that wrote it.
  mDelayBlocks = (irOffset - partitionSize) / 64;
  mDelayLine.assign(static_cast<std::size_t>(mDelayBlocks + 1) * 64, 0.0f);
}

void TConvolutionStage::Reset(float* ring, int ringSize, float* outputBlock, int hop) {
  mInputRing = ring;
  mRingSize = ringSize;
  mOutputBlock = outputBlock;
  mHop = hop;
  std::fill(mInputSpectra.begin(), mInputSpectra.end(), 0.0f);
  std::fill(mOutputSlots.begin(), mOutputSlots.end(), 0.0f);
  std::fill(mDelayLine.begin(), mDelayLine.end(), 0.0f);
  // A phase brings the first transform forward: with phase 128, partitions of 256 and hops of 64
  // it falls on the second Tick, and its first 128 samples come from the end of the ring.
  mCounter = mPhase;
  mRingReadPos = ringSize - mPhase;
  mSpectrumIndex = 0;
  mOutputSlot = 0;
  mDelaySlot = 0;
}

void TConvolutionStage::Tick() {
  const int h = mPartitionSize;
  const std::size_t stride = static_cast<std::size_t>(mSpectrumStride);
  mCounter += mHop;
  if (mCounter >= h) {
    mCounter -= h;
    float* slot = mInputSpectra.data() + stride * static_cast<std::size_t>(mSpectrumIndex);
    for (int k = 0; k < h; ++k) {
      slot[k] = mInputRing[(mRingReadPos + k) % mRingSize];
    }
    // Overwrites what is left of the slot's old spectrum and pads with zeros, so that the 2h - 1
    // samples of each product do not wrap round.
    std::fill(slot + h, slot + stride, 0.0f);
    mRingReadPos = (mRingReadPos + h) % mRingSize;
    mFft.Forward(slot);

    std::fill(mFftBuffer.begin(), mFftBuffer.end(), 0.0f);
    float* sum = mFftBuffer.data();
    const int complexBins = h + 1;
    int n = mSpectrumIndex;
    for (int i = 0; i < mPartitionCount; ++i) {
      if (mActivePartitions[static_cast<std::size_t>(i)] != 0) {
        const float* ir = mIrSpectra.data() + stride * static_cast<std::size_t>(i);
        const float* x = mInputSpectra.data() + stride * static_cast<std::size_t>(n);
        for (int b = 0; b < complexBins; ++b) {
          const float ar = ir[2 * b], ai = ir[2 * b + 1];
          const float br = x[2 * b], bi = x[2 * b + 1];
          sum[2 * b] += ar * br - ai * bi;
          sum[2 * b + 1] += ar * bi + ai * br;
        }
      }
      // Partition i needs the input block i steps back: with 4 partitions and the newest block in
      // slot 1 they read slots 1, 0, 3, 2. The step is taken for inactive partitions too, which
      // keeps the later ones aligned.
      n = n == 0 ? mPartitionCount - 1 : n - 1;
    }
    mFft.Inverse(sum);
    const int w = mOutputSlot;
    float* overlap = mOutputSlots.data() + static_cast<std::size_t>((w + 1) % 3) * static_cast<std::size_t>(h);
    float* fresh = mOutputSlots.data() + static_cast<std::size_t>((w + 2) % 3) * static_cast<std::size_t>(h);
    // The first half completes the slot that holds the previous block's tail and plays next; the
    // second half replaces a slot already played out, hence the plain assignment.
    for (int k = 0; k < h; ++k) {
      overlap[k] += sum[k];
      fresh[k] = sum[h + k];
    }
    mOutputSlot = (w + 1) % 3;
    mSpectrumIndex = (mSpectrumIndex + 1) % mPartitionCount;
  }

  const float* playing = mOutputSlots.data() + static_cast<std::size_t>(mOutputSlot) * static_cast<std::size_t>(h) +
                         mCounter;
  float* delayed = mDelayLine.data() + static_cast<std::size_t>(mDelaySlot) * 64;
  std::copy(playing, playing + mHop, delayed);
  mDelaySlot = (mDelaySlot + 1) % (mDelayBlocks + 1);
  const float* heard = mDelayLine.data() + static_cast<std::size_t>(mDelaySlot) * 64;
  for (int k = 0; k < mHop; ++k) {
    mOutputBlock[k] += heard[k];
  }
}
