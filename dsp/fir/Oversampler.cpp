/*
 * Selects among three prebuilt oversamplers by an index whose entry 0 stays empty, which is why
 * the methods test mFactor before they use Selected().
 */
#include "dsp/fir/Oversampler.h"

#include "dsp/fir/FirOversampler.h"

TOversampler::TOversampler() {
  mOversamplers[1] = new TFirOversampler<2, 31>();
  mOversamplers[2] = new TFirOversampler<4, 63>();
  mOversamplers[3] = new TFirOversampler<8, 127>();
}

void TOversampler::Prepare() {
  if (mFactor == 0) {
    return;
  }
  mBuffer.SetNumFrames(Factor() * mMaxBlockSize);
  mBuffer.Clear();
  Selected()->Reset();
}

int TOversampler::Latency() const {
  // Integer division gives whole samples: 31 / 2, 63 / 4 and 127 / 8 all come to 15.
  return mFactor == 0 ? 0 : Selected()->TapCount() / Factor();
}

void TOversampler::Downsample(float* outLeft, float* outRight) {
  if (mFactor != 0) {
    Selected()->DownsampleStereo(mBuffer.Left(), mBuffer.Right(), outLeft, outRight, Factor() * mPendingFrames);
  }
  mPendingFrames = 0;
}
