#pragma once

// Sample channels and voice states as the instrument's sample voices hand them to the
// resampler: each channel is allocated zero-filled with frames + 3 floats and its data starts
// one float in, so frame -1 and frames `frames` and `frames` + 1 exist and hold zeros.

#include "base/core/Ptr.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/DspTestSignals.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <vector>

class TTestSampleBuffer {
public:
  TTestSampleBuffer(int frames, int channels) : mFrames(frames) {
    for (int c = 0; c < channels; ++c) {
      mChannels.emplace_back(static_cast<std::size_t>(frames) + 3, 0.0f);
    }
  }

  int Frames() const { return mFrames; }
  int Channels() const { return static_cast<int>(mChannels.size()); }
  // The data of a channel: index -1 .. frames + 1 readable.
  float* Data(int channel) { return mChannels[static_cast<std::size_t>(channel)].data() + 1; }

  // Fills frames 0 .. frames - 1 of every channel with independent noise of the given peak
  // (the guard frames stay 0).
  void FillWithNoise(unsigned seed, float peak) {
    for (int c = 0; c < Channels(); ++c) {
      const std::vector<float> noise = MakeNoiseSignal(seed + static_cast<unsigned>(c), static_cast<std::size_t>(mFrames), peak);
      std::copy(noise.begin(), noise.end(), Data(c));
    }
  }

private:
  int mFrames;
  std::vector<std::vector<float>> mChannels;
};

// What a sample voice writes into its state when a note starts, for a sample panned to pan
// (0 .. 1) and played at step (32.32) from frame 0.
inline void StartResamplerStateLikeAVoice(TResamplerState& state, TTestSampleBuffer& buffer, float pan,
                                          uint64_t step) {
  state.Reset();
  state.mNumChannels = static_cast<uint32_t>(buffer.Channels());
  state.mNumFrames = static_cast<uint32_t>(buffer.Frames());
  state.mpLeft = buffer.Data(0);
  state.mpRight = buffer.Channels() == 2 ? buffer.Data(1) : nullptr;
  state.mVolume = 1.0f;
  state.mLeftGain = std::sqrt(1.0f - pan) / 0.70710677f;
  state.mRightGain = std::sqrt(pan) / 0.70710677f;
  state.mStep = step;
}

// A resampler as the engine mixer makes one (its table takes a moment to fill: one per test).
inline TPtr<TResampler> MakeTestResampler() { return TPtr<TResampler>(new TResampler()); }

// Switches the resampler's exact interpolation for the scope (off again afterwards, as built).
class TScopedPreciseResampler {
public:
  TScopedPreciseResampler(TResampler& resampler, bool precise) : mResampler(resampler) { mResampler.mPrecise = precise; }
  ~TScopedPreciseResampler() { mResampler.mPrecise = false; }
  TScopedPreciseResampler(const TScopedPreciseResampler&) = delete;
  TScopedPreciseResampler& operator=(const TScopedPreciseResampler&) = delete;

private:
  TResampler& mResampler;
};

// Plays as at another sample rate for the scope (factor 44100 / rate), back at 44.1 kHz after.
class TScopedRampRateFactor {
public:
  explicit TScopedRampRateFactor(float factor) { SetRampRateFactor(factor); }
  ~TScopedRampRateFactor() { SetRampRateFactor(1.0f); }
  TScopedRampRateFactor(const TScopedRampRateFactor&) = delete;
  TScopedRampRateFactor& operator=(const TScopedRampRateFactor&) = delete;
};
