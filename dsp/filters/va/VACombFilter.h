#pragma once

// TVACombFilter: a feedback comb tuned to a note. Each channel reads its delay line of 16384
// samples with Catmull-Rom interpolation (in single precision) and writes the clipped feedback
// back (Clip4); the delay glides linearly to a new note at 4 samples per sample at 44.1 kHz
// (the ramp-rate factor scales it at other rates). A new comb starts at a delay of 500 samples
// and glides to its first note. The frame's rules (VAFilterFrame.h) hold; a mono block copies
// channel 0's write position and glide to channel 1, never the line's contents.
//
// Lines: a comb built on the Audio role or on an audio slave takes both lines from the
// instance's pool (VACombFilterDelayLineAllocator.h), so that building one there touches no
// heap while the pool has free lines; elsewhere, or without a pool, each line is a heap block
// (the emergency reserve after it, then TOutOfMemoryException, with nothing kept). The
// destructor gives the lines back where they came from. A comb keeps a counted reference to its
// pool, so the pool outlives every comb that holds its lines. Combs are not copied.

#include "dsp/audio/LinearRampable.h"
#include "dsp/filters/va/VAFilterFrame.h"

#include <cstdint>

class TVACombFilterDelayLineAllocator;

struct TVACombChannel {
  TVACombChannel() : mGlide(500.0f, 4.0f) {}

  int32_t mWritePosition = 0;
  // The delay in samples.
  TLinearRampable<float> mGlide;
};

class TVACombFilter : public TVAFilterFrame<TVACombFilter, TVACombChannel> {
public:
  static constexpr int kLineLength = 16384;
  static constexpr int32_t kLineMask = kLineLength - 1;
  static constexpr float kInitialDelay = 500.0f;
  static constexpr float kGlideStepSize = 4.0f;

  TVACombFilter();
  ~TVACombFilter();
  TVACombFilter(const TVACombFilter&) = delete;
  TVACombFilter& operator=(const TVACombFilter&) = delete;

  void SetParameters(double note, double sampleRate, double resonance, double drive);

  double StepChannel(int channel, double sample) {
    TVACombChannel& state = mState[channel];
    float* line = mLines[channel];
    state.mGlide.Advance();
    const float position = static_cast<float>(state.mWritePosition) - state.mGlide.mCurrent + static_cast<float>(kLineLength);
    const int32_t index = static_cast<int32_t>(position);
    const float t = position - static_cast<float>(index);
    const float a = line[(index - 1) & kLineMask];
    const float b = line[index & kLineMask];
    const float c = line[(index + 1) & kLineMask];
    const float e = line[(index + 2) & kLineMask];
    const float m0 = (c - a) * 0.5f;
    const float m1 = (e - b) * 0.5f;
    const float bend = m1 + 2.0f * (b - c) + m0;
    const float delayed = ((bend * t - (b - c + m0 + bend)) * t + m0) * t + b;
    const double x = sample * mInputLevel;
    line[state.mWritePosition] = static_cast<float>(Clip4(delayed * mFeedback + x));
    state.mWritePosition = (state.mWritePosition + 1) & kLineMask;
    return Finish(0.5 * delayed + x);
  }

  // The write position and the glide; each channel keeps its own line.
  void CopyChannelState() { mState[1] = mState[0]; }
  // Both lines cleared, both write positions 0, both glides at their targets.
  void Reset();

  double SampleRate() const { return mInputs.mInputs[1]; }
  bool LinesFromPool() const { return mPool != nullptr; }
  const float* Line(int channel) const { return mLines[channel]; }

  // Note, sample rate, resonance, drive.
  TVASetUpCache<4> mInputs;
  double mFeedback = 0.0;

private:
  // Null for heap lines.
  TVACombFilterDelayLineAllocator* mPool = nullptr;
  float* mLines[2] = {nullptr, nullptr};
};
