#include "dsp/audio/StereoBuffer.h"

#include <algorithm>

TStereoBuffer::TStereoBuffer() { SetNumFrames(0); }

void TStereoBuffer::SetNumFrames(int frames) {
  if (frames == mNumFrames) {
    return;
  }
  if (frames <= 0) {
    TAlignedVector<float>().swap(mSamples);
    mLeft = nullptr;
    mRight = nullptr;
    mNumFrames = frames;
    return;
  }
  // In 64 bits: counts near INT_MAX must not overflow while rounding up.
  const std::size_t stride = (static_cast<std::size_t>(frames) + 7) / 8 * 8;
  if (mSamples.size() != 2 * stride) {
    // A new block of exactly 2 * R zeros; the old one stays until it is had.
    TAlignedVector<float> samples(2 * stride);
    mSamples.swap(samples);
  }
  mLeft = mSamples.data();
  mRight = mLeft + stride;
  mNumFrames = frames;
}

void TStereoBuffer::Clear() {
  std::fill(mSamples.begin(), mSamples.end(), 0.0f);
}
