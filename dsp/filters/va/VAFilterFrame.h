#pragma once

// What every virtual-analog filter model shares (the models: VA2PoleFilter.h and the files
// beside it). A model is a plain value class without virtual functions; the filter bank holds
// one in its storage and tells the classes apart by the filter type alone.
//
// - The set-up cache (TVASetUpCache): SetParameters compares its inputs with the last ones
//   exactly (a NaN never compares equal) and returns at once when all are equal, so callers may
//   set up once per block or once per sample; otherwise it stores them and recomputes every
//   coefficient (tan, pow and sqrt run only there).
// - Levels: the output level and the input level, 1.0 when built. The filter bank sets 32767
//   and 1/32767, so that the models compute at a nominal +-1 while the engine runs at +-32768.
// - State: double precision, channel 0 (mono or left) and channel 1 (right) apart; audio is
//   read and written as floats in place.
// - Process runs one channel with channel 0's state and then copies channel 0's state to
//   channel 1 (also for 0 samples), so that a later stereo block continues where the mono
//   block ended. ProcessStereo runs left with channel 0 and right with channel 1, sample by
//   sample, and copies nothing.
// - The drive stage (TVADriveStage) runs only while the drive is above 0.
//
// A model derives from TVAFilterFrame<Model, ChannelState> and provides
// `double Step(ChannelState&, double sample)`, the per-sample update with levels and drive. A
// model whose channels hold more than their state (the comb's delay lines) provides
// `StepChannel(channel, sample)` and `CopyChannelState()` of its own instead.
//
// Everything here runs on the thread that owns the model (the audio thread or an audio worker)
// without a lock or an allocation; ComputeResponse allocates and is for response views only.

#include "dsp/fft/LogFrequencyResponse.h"
#include "dsp/filters/va/VADoublePair.h"
#include "dsp/filters/va/VADriveStage.h"

#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

template <int kCount>
struct TVASetUpCache {
  // True, with the inputs stored, when any differs from the stored one.
  template <class... TInputs>
  bool Update(TInputs... inputs) {
    static_assert(sizeof...(TInputs) == kCount, "one value per cached input");
    const double next[kCount] = {static_cast<double>(inputs)...};
    bool same = true;
    for (int i = 0; i < kCount; ++i) {
      same = same && next[i] == mInputs[i];
    }
    if (same) {
      return false;
    }
    for (int i = 0; i < kCount; ++i) {
      mInputs[i] = next[i];
    }
    return true;
  }

  double mInputs[kCount] = {};
};

template <class TModel, class TChannelState>
class TVAFilterFrame {
public:
  using TState = TChannelState;

  void SetLevels(double outputLevel, double inputLevel) {
    mOutputLevel = outputLevel;
    mInputLevel = inputLevel;
  }

  void Process(float* samples, int count) {
    TModel& model = Self();
    for (int i = 0; i < count; ++i) {
      samples[i] = static_cast<float>(model.StepChannel(0, samples[i]));
    }
    model.CopyChannelState();
  }

  void ProcessStereo(float* left, float* right, int count) {
    TModel& model = Self();
    // A model that steps a channel state of its own (Step) rather than channels that hold more
    // (StepChannel) keeps both channels' states in locals for the block, so that the two chains
    // of each sample's steps overlap instead of waiting on the stores of the outputs.
    if constexpr (requires(TChannelState& state) { model.Step(state, 0.0); }) {
      TChannelState leftState = mState[0];
      TChannelState rightState = mState[1];
      for (int i = 0; i < count; ++i) {
        left[i] = static_cast<float>(model.Step(leftState, left[i]));
        right[i] = static_cast<float>(model.Step(rightState, right[i]));
      }
      mState[0] = QuietStateNaNs(leftState);
      mState[1] = QuietStateNaNs(rightState);
    } else {
      for (int i = 0; i < count; ++i) {
        left[i] = static_cast<float>(model.StepChannel(0, left[i]));
        right[i] = static_cast<float>(model.StepChannel(1, right[i]));
      }
    }
  }

  // A stereo block with both channels in the lanes of TVADoublePair (VADoublePair.h): state
  // holds both channels' states as pairs, and the model's StepLanes<TVADoublePair>(state, x)
  // steps them. The models that run so split state back into mState afterwards.
  template <class TPairState>
  void ProcessStereoInLanes(TPairState& state, float* left, float* right, int count) const {
    const TModel& model = static_cast<const TModel&>(*this);
    for (int i = 0; i < count; ++i) {
      const TVADoublePair y = model.template StepLanes<TVADoublePair>(state, TVADoublePair(left[i], right[i]));
      left[i] = static_cast<float>(y.Left());
      right[i] = static_cast<float>(y.Right());
    }
  }

  // One step of channel 0, in double precision from input to output.
  double ProcessSample(double x) { return Self().StepChannel(0, x); }

  // One step of either channel; the other channel's state is not touched.
  double StepChannel(int channel, double x) {
    const double y = Self().Step(mState[channel], x);
    mState[channel] = QuietStateNaNs(mState[channel]);
    return y;
  }
  void CopyChannelState() { mState[1] = mState[0]; }

  // Zeroes the state of both channels; coefficients stay.
  void Reset() {
    mState[0] = TChannelState();
    mState[1] = TChannelState();
  }

  // The magnitude curve of the model's impulse response over 16384 samples at the model's
  // sample rate (LogFrequencyResponse.h). Channel 0's state is consumed: callers use a model
  // of their own, set up with drive 0.
  void ComputeResponse(std::span<float> response) {
    std::vector<float> impulse(16384, 0.0f);
    impulse[0] = 1.0f;
    for (float& sample : impulse) {
      sample = static_cast<float>(ProcessSample(sample));
    }
    ComputeLogFrequencyResponse(impulse, response, Self().SampleRate());
  }

  double mOutputLevel = 1.0;
  double mInputLevel = 1.0;
  TVADriveStage mDriveStage;
  TChannelState mState[2];

protected:
  // The end of every model's step: the drive stage while active, then the output level.
  double Finish(double y) const { return FinishLanes<double>(y); }
  template <class V>
  V FinishLanes(V y) const {
    return VAQuietNaNs(mDriveStage.RunLanes<V>(y) * mOutputLevel);
  }
  // After a block in lanes, split back into mState: both channels' states as a scalar step
  // leaves them.
  void QuietChannelStateNaNs() {
    mState[0] = QuietStateNaNs(mState[0]);
    mState[1] = QuietStateNaNs(mState[1]);
  }
  // The state with every NaN the one quiet NaN (VAQuietNaNs): the states a block leaves behind
  // and a scalar step's are the same bits. Models split states in lanes back through this.
  static TChannelState QuietStateNaNs(TChannelState state) {
    static_assert(std::is_trivially_copyable_v<TChannelState> && sizeof(TChannelState) % sizeof(double) == 0,
                  "a state of doubles");
    double values[sizeof(TChannelState) / sizeof(double)];
    std::memcpy(values, &state, sizeof(state));
    for (double& value : values) {
      value = VAQuietNaNs(value);
    }
    std::memcpy(&state, values, sizeof(state));
    return state;
  }

private:
  TModel& Self() { return static_cast<TModel&>(*this); }
};
