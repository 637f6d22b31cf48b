#pragma once

// TOversampledStage: the oversampler of a device that may run at a higher rate, with the two
// delay lines that keep its latency while the device is bypassed. The oversampler's buffer is
// sized for 8x whenever the maximum block size changes, and the bypass rings once at
// construction, so that a factor change (a document change on the Audio role) only selects
// and clears: nothing allocates after construction and SetMaxBlockSize.
//
// Audio role, except construction.

#include "dsp/audio/SampleDelayLine.h"
#include "dsp/fir/Oversampler.h"

#include <algorithm>
#include <cstdint>

class TOversampledStage {
public:
  TOversampledStage();

  // Selects the factor index (0 .. 3) and clears its oversampler when it is not off.
  void SelectFactor(int32_t index);
  // Sizes the buffer for the largest factor when the size changes (allocates).
  void SetMaxBlockSize(int frames);
  // The bypass lines delay by the latency when it is above 0; else they are cleared.
  void UpdateBypassDelay();
  // Both channels through the bypass lines while they delay.
  void ProcessBypassed(float* left, float* right, int frames);
  // The oversampler's buffer and filters, and the bypass lines.
  void Clear();

  int Latency() const { return mOversampler.Latency(); }
  int Factor() const { return mOversampler.Factor(); }
  int32_t FactorIndex() const { return mOversampler.mFactor; }

  // Calls run(left, right, frames) once, or in parts of the maximum block size when the
  // oversampler is on and the block is longer than its buffer holds.
  template <class TRun>
  void RunInParts(float* left, float* right, int frames, TRun run) {
    const int most = mOversampler.mMaxBlockSize;
    if (mOversampler.mFactor == 0 || frames <= most) {
      run(left, right, frames);
      return;
    }
    if (most <= 0) {
      return;
    }
    for (int done = 0; done < frames; done += most) {
      run(left + done, right + done, std::min(most, frames - done));
    }
  }

  // Runs the whole block through render(left, right, frames) at the selected factor: in parts
  // of the maximum block size, each upsampled into the stage's buffer, rendered at the factor's
  // rate and downsampled back; at 1x render works on the block itself.
  template <class TRender>
  void ProcessOversampled(float* left, float* right, int frames, TRender render) {
    RunInParts(left, right, frames, [this, &render](float* partLeft, float* partRight, int partFrames) {
      mOversampler.mPendingFrames = partFrames;
      if (mOversampler.mFactor == 0) {
        render(partLeft, partRight, partFrames);
      } else {
        float* workLeft = mOversampler.mBuffer.Left();
        float* workRight = mOversampler.mBuffer.Right();
        mOversampler.Selected()->UpsampleStereo(partLeft, partRight, workLeft, workRight, partFrames);
        render(workLeft, workRight, Factor() * partFrames);
        mOversampler.Downsample(partLeft, partRight);
      }
      mOversampler.mPendingFrames = 0;
    });
  }

  TOversampler mOversampler;

private:
  TSampleDelayLine mBypassLeft;
  TSampleDelayLine mBypassRight;
  bool mBypassDelayed = false;
};
