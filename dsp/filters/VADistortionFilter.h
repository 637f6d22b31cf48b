#pragma once

// TVADistortionFilter: a waveshaper (mode 0, "shape": (G + 1) v / (|v| G + 1)) or a sine folder
// (mode 1, "fold": |sin(|v| G pi / 2)|^1.2412 with v's sign, from the table sine) followed by a
// high shelf at 1200 Hz (TStateVariableFilter, q 1.5) of -8 dB at tone 0 to +8 dB at tone 1,
// flat at 0.5. The amount sets the shaping factor G and the level L; the drive stage gets half
// the drive. The frame's rules (VAFilterFrame.h) hold; the shelf keeps its own cache and state.
//
// A block is shaped first (stored as floats) and then filtered by the shelf as a whole;
// StepChannel, the single-sample step, runs the shelf on the shaped sample in double precision.

#include "base/math/FastSine.h"
#include "dsp/filters/StateVariableFilter.h"
#include "dsp/filters/va/VAFilterFrame.h"

#include <cmath>
#include <cstdint>

struct TVADistortionChannel {};

class TVADistortionFilter : public TVAFilterFrame<TVADistortionFilter, TVADistortionChannel> {
public:
  void SetParameters(int32_t mode, double tone, double sampleRate, double amount, double drive);

  void Process(float* samples, int count);
  void ProcessStereo(float* left, float* right, int count);

  double StepChannel(int channel, double sample) { return mShelf.ProcessChannelSample(channel, Shape(sample)); }
  void CopyChannelState() {
    mShelf.mS1[1] = mShelf.mS1[0];
    mShelf.mS2[1] = mShelf.mS2[0];
  }
  void Reset() { mShelf.Reset(); }

  // The shaping, drive and output level of one sample, before the shelf.
  double Shape(double sample) const {
    const double v = sample * mInputLevel;
    double y;
    if (mMode == 1) {
      const double sign = std::signbit(v) ? -1.0 : 1.0;
      const double theta = std::fabs(v) * mShapingFactor * 1.570796327;
      const double index = theta * kFastSineIndexPerRadian;
      // A 32-bit angle; inputs far beyond full scale saturate.
      const int32_t n = index < 2147483647.0 ? static_cast<int32_t>(index) : INT32_MAX;
      const float magnitude = std::fabs(FastSineOfIndex(n));
      y = FastPow2(static_cast<float>(1.2412067651748657 * FastLog2(magnitude))) * sign * mLevel;
    } else {
      y = (mShapingFactor + 1.0) * v / (std::fabs(v) * mShapingFactor + 1.0) * mLevel;
    }
    return Finish(y);
  }

  double SampleRate() const { return mInputs.mInputs[2]; }

  // Mode, tone, sample rate, amount, drive.
  TVASetUpCache<5> mInputs;
  int32_t mMode = 0;
  double mShapingFactor = 0.0;
  double mLevel = 1.0;
  TStateVariableFilter mShelf;
};
