#pragma once

// TLadderFilter: a stereo four-stage ladder with resonance feedback and a cubic saturation of
// the last stage, in double precision at the engine scale (the input is taken down by 2^19 and
// the outputs brought back). Modes: 0 low-pass, 1 high-pass, 2 band-pass, 3 band-stop, 4 low
// shelf, 5 high shelf; in any other mode ProcessStereo leaves buffers and state alone.
//
// The set-up is cached by exact comparison and never touches the state. The per-sample
// routines run channel 0 in their own mode, whatever the stored one; response views use them
// on objects of their own. Each object belongs to one thread; nothing here allocates.

#include <algorithm>
#include <cstdint>

struct TLadderFilter {
  static constexpr double kEngineScale = 524288.0;
  static constexpr double kInputScale = 1.0 / 524288.0;
  static constexpr double kStageLimit = 6.249809265136719;

  struct TChannel {
    double mU0 = 0.0;
    double mY1 = 0.0;
    double mY2 = 0.0;
    double mY3 = 0.0;
    double mY4 = 0.0;
  };

  void SetParameters(int32_t mode, double frequency, double sampleRate, double resonance, double gainDb);

  void ProcessStereo(float* left, float* right, int count);

  double ProcessSampleLowPass(double x) { return Output<0>(mState[0], x); }
  double ProcessSampleHighPass(double x) { return Output<1>(mState[0], x); }
  double ProcessSampleBandPass(double x) { return Output<2>(mState[0], x); }
  double ProcessSampleBandStop(double x) { return Output<3>(mState[0], x); }
  double ProcessSampleLowShelf(double x) { return Output<4>(mState[0], x); }
  double ProcessSampleHighShelf(double x) { return Output<5>(mState[0], x); }

  // Advances a channel by one input and returns the stage input s.
  double Advance(TChannel& state, double x) const {
    const double s = x * kInputScale - mFeedback * state.mY4;
    const double n1 = (s + state.mU0) * mP - mK * state.mY1;
    const double n2 = (n1 + state.mY1) * mP - mK * state.mY2;
    const double n3 = (n2 + state.mY2) * mP - mK * state.mY3;
    double n4 = (n3 + state.mY3) * mP - mK * state.mY4;
    state.mY1 = n1;
    state.mY2 = n2;
    state.mY3 = n3;
    n4 -= n4 * n4 * n4 * 0.16666666666666666;
    state.mY4 = std::clamp(n4, -kStageLimit, kStageLimit);
    state.mU0 = s;
    return s;
  }

  template <int kMode>
  double Output(TChannel& state, double x) const {
    const double s = Advance(state, x);
    if constexpr (kMode == 0) {
      return (mFeedback + 1.0) * state.mY4 * kEngineScale;
    } else if constexpr (kMode == 1) {
      return (s - state.mY4 - (state.mY2 - state.mY3)) * kEngineScale;
    } else if constexpr (kMode == 2) {
      return (state.mY3 - state.mY4) * 3.1 * kEngineScale;
    } else if constexpr (kMode == 3) {
      return x - (state.mY3 - state.mY4) * 3.1 * kEngineScale;
    } else if constexpr (kMode == 4) {
      const double v = (s - state.mY4 - (state.mY2 - state.mY3)) * kEngineScale;
      return (v - x) * mLinearGain + v;
    } else {
      const double v = (mFeedback + 1.0) * state.mY4 * kEngineScale;
      return (v - x) * mLinearGain + v;
    }
  }

  int32_t mMode = -1;
  double mFrequency = 0.0;
  double mSampleRate = 0.0;
  double mResonance = 0.0;
  double mGain = 0.0;
  double mP = 0.0;
  double mK = 0.0;
  double mFeedback = 0.0;
  double mLinearGain = 0.0;
  TChannel mState[2];
};

// The names it also goes by, so that a search under either finds it.
using TMoogLadderFilter = TLadderFilter;
