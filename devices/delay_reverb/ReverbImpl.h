#pragma once

// TReverbImpl: a fixed stereo room: per channel eight parallel comb filters with a one-pole
// low-pass in their feedback, into four all-pass filters in series; the right channel's
// lines are 23 samples longer. Lengths are fixed sample counts at every rate. All 24 buffers
// live inside the one object, so nothing allocates after it was made.
//
// The input to both channels is (left + right) x 0.01 x gain; the dry signal is added at its
// own gain and the reverb is cross-mixed by the width. Room size and damping are limited to
// 0 .. 1 (a number that is none counts as 0), so the combs always decay.
//
// Audio role.

#include "base/core/ReferenceCountable.h"

#include <array>
#include <cstdint>

class TReverbImpl : public TReferenceCountable {
public:
  static constexpr int kCombCount = 8;
  static constexpr int kAllPassCount = 4;
  static constexpr int kShortestComb = 1116;

  TReverbImpl();

  // Room size and damping 0 .. 1; width as given; gains as given.
  void SetRoomSize(float value);
  void SetDamp(float value);
  void SetWidth(float value);
  void SetDry(float value) { mDry = value; }
  void SetGain(float value) { mGain = value; }
  // Wet factors from the width; feedback and damping into every comb.
  void UpdateGains();
  // Zeroes every buffer and comb store; positions stay.
  void Clear();
  // In place; adds every written sample to the channel's sum.
  void Process(float* left, float* right, int frames, float& sumLeft, float& sumRight);

  float Room() const { return mRoom; }
  float Wet1() const { return mWet1; }
  float Wet2() const { return mWet2; }
  float Damp1() const { return mCombs[0].mDamp1; }
  float Damp2() const { return mCombs[0].mDamp2; }
  float CombFeedback() const { return mCombs[0].mFeedback; }

private:
  struct TComb {
    float mFeedback = 0.0f;
    float mStore = 0.0f;
    float mDamp1 = 0.0f;
    float mDamp2 = 0.0f;
    float* mBuffer = nullptr;
    int32_t mLength = 0;
    int32_t mPosition = 0;
  };
  struct TAllPass {
    float mFeedback = 0.5f;
    float* mBuffer = nullptr;
    int32_t mLength = 0;
    int32_t mPosition = 0;
  };

  float mRoom = 0.0f;
  float mDamp = 0.0f;
  float mWet1 = 0.0f;
  float mWet2 = 0.0f;
  float mWidth = 0.0f;
  float mDry = 0.0f;
  float mGain = 0.0f;
  // Left 1 .. 8, then right 1 .. 8.
  std::array<TComb, 2 * kCombCount> mCombs;
  std::array<float, 22232> mCombSamples;
  std::array<TAllPass, 2 * kAllPassCount> mAllPasses;
  std::array<float, 3218> mAllPassSamples;
};
