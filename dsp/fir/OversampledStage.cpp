#include "dsp/fir/OversampledStage.h"

namespace {

// The FIR lines hold 16 frames at most (127 taps at 8x): lines sized for 16 serve every factor.
constexpr int kOversampledStageBypassRing = 16;

}  // namespace

TOversampledStage::TOversampledStage() {
  // The rings are sized here, once; the lines pass their input through until a latency is set.
  mBypassLeft.SetDelay(kOversampledStageBypassRing, false);
  mBypassRight.SetDelay(kOversampledStageBypassRing, false);
  mBypassLeft.Clear();
  mBypassRight.Clear();
}

void TOversampledStage::SelectFactor(int32_t index) {
  mOversampler.mFactor = index;
  if (index != 0) {
    mOversampler.mBuffer.Clear();
    mOversampler.Selected()->Reset();
  }
}

void TOversampledStage::SetMaxBlockSize(int frames) {
  if (frames == mOversampler.mMaxBlockSize) {
    return;
  }
  mOversampler.mMaxBlockSize = frames;
  // Sized for the largest factor, so that switching factors later allocates nothing.
  const int32_t factor = mOversampler.mFactor;
  mOversampler.mFactor = 3;
  mOversampler.Prepare();
  SelectFactor(factor);
}

void TOversampledStage::UpdateBypassDelay() {
  const int latency = Latency();
  if (latency > 0) {
    // The rings hold the delay already (sized at construction): no allocation.
    mBypassLeft.SetDelay(latency + 1, true);
    mBypassRight.SetDelay(latency + 1, true);
    mBypassDelayed = true;
  } else if (mBypassDelayed) {
    mBypassLeft.Clear();
    mBypassRight.Clear();
    mBypassDelayed = false;
  }
}

void TOversampledStage::ProcessBypassed(float* left, float* right, int frames) {
  if (mBypassDelayed) {
    mBypassLeft.Process(left, left, frames);
    mBypassRight.Process(right, right, frames);
  }
}

void TOversampledStage::Clear() {
  if (mOversampler.mFactor != 0) {
    mOversampler.mBuffer.Clear();
    mOversampler.Selected()->Reset();
  }
  mBypassLeft.Clear();
  mBypassRight.Clear();
}
