#pragma once

// TVelkoVerb2: the stereo engine of the "ruRozera 2". Each channel runs its own pre-delay
// line, five all-pass filters in series, six parallel combs whose feedback passes a one-pole
// lowpass and whose gain comes from a decay-time table, and one output all-pass; left and
// right use different delay times. After the two paths come width, placement (pan), the low
// section (a 70 Hz shelf boost or a low cut), the colour boost, and the dry signal.
//
// Every buffer has a power-of-two length, so positions wrap by masking, and is sized in
// SetSampleRate (a call with the stored rate keeps everything, tail included). The tangent and
// power functions run only in SetLowGain, SetColor and SetSampleRate; Process allocates
// nothing. Wet, dry and pan gains glide by 1/256 of the distance per sample at 44.1 kHz.
//
// One thread at a time: the owner's audio thread.

#include "base/core/ReferenceCountable.h"
#include "dsp/audio/Rampable.h"

#include <cstdint>
#include <vector>

class TVelkoVerb2 : public TReferenceCountable {
public:
  static constexpr int kCombCount = 6;
  static constexpr int kAllpassCount = 6;
  // Decay-time indices 0 .. 99 (entry 0 silent) and lowpass indices 10 .. 4999 Hz.
  static constexpr int kDecaySteps = 100;
  static constexpr int kLowestLowpass = 10;
  static constexpr int kHighestLowpass = 4999;

  struct TPreDelay {
    void Setup(int rate);
    std::vector<float> mBuffer;
    uint32_t mMask = 0;
    uint32_t mPosition = 0;
  };
  struct TCombFilter {
    void Setup(float time, int rate);
    uint32_t mRead = 0;
    uint32_t mWrite = 0;
    uint32_t mMask = 0;
    float mY = 0.0f;
    float mLowpass = 0.0f;
    float mGains[kDecaySteps] = {};
    std::vector<float> mBuffer;
  };
  struct TAllpassFilter {
    void Setup(float time, float decay, int rate);
    uint32_t mRead = 0;
    uint32_t mWrite = 0;
    uint32_t mMask = 0;
    float mV = 0.0f;
    float mGain = 0.0f;
    std::vector<float> mBuffer;
  };
  struct TChannel {
    float mCombTimes[kCombCount] = {};
    // The five series all-passes, then the output one.
    float mAllpassTimes[kAllpassCount] = {};
    TPreDelay mPreDelay;
    TCombFilter mCombs[kCombCount];
    TAllpassFilter mAllpasses[kAllpassCount];
    float mShelf = 0.0f;
    float mLowCut[2] = {};
    float mColor[2] = {};
  };

  explicit TVelkoVerb2(int sampleRate);

  // Rates of 0 and below are ignored.
  void SetSampleRate(int rate);
  void SetLowGain(float decibels);
  void SetColor(float value);
  // Not clamped.
  void SetPan(float position);
  void SetWetGain(float value) { mWetGain.SetTarget(value); }
  void SetDryGain(float value) { mDryGain.SetTarget(value); }
  // Values out of the tables' reach are limited to them: decay 0 .. 99, lowpass 10 .. 4999 Hz
  // (NaN takes the lowest), pre-delay at least one sample and less than the line.
  void SetDecayIndex(float duration);
  void SetLowpassIndex(float hertz);
  void SetPreDelay(float milliseconds);
  void SetWidth(float width) { mWidth = width; }
  // Clears every line and filter state; positions and gains stay.
  void Clear();

  // Both channels in place; the sums of the written samples.
  void Process(float* left, float* right, int frames, float& sumLeft, float& sumRight);

  // ---- the state, for the owner and its tests
  TRampable<float>& LeftPanGain() { return mLeftPan; }
  TRampable<float>& RightPanGain() { return mRightPan; }
  TRampable<float>& DryGain() { return mDryGain; }
  TRampable<float>& WetGain() { return mWetGain; }
  const TChannel& Channel(int index) const { return index == 0 ? mLeft : mRight; }
  int DecayIndex() const { return mDecayIndex; }
  int LowpassIndex() const { return mLowpassIndex; }
  float LowpassCoefficient(int hertz) const { return mLowpassTable[hertz]; }
  int PreDelaySamples() const { return mPreDelaySamples; }
  float ShelfGain() const { return mShelfGain; }
  float LowCoefficient() const { return mLowCoefficient; }
  float ColorAmount() const { return mColorAmount; }
  float ColorFrequency() const { return mColorFrequency; }
  int SampleRate() const { return mSampleRate; }

private:
  template <bool kRamping>
  void ProcessBlock(float* left, float* right, int frames, float& sumLeft, float& sumRight);
  float RunChannel(TChannel& channel, float input, float wet, float lowpass);
  void UpdatePreDelaySamples();

  int32_t mDecayIndex = 0;
  float mPreDelayMs = 0.0f;
  int32_t mPreDelaySamples = 1;
  int32_t mLowpassIndex = 0;
  float mLowGain = 0.0f;
  float mColor = 0.0f;
  float mWidth = 0.0f;
  TRampable<float> mLeftPan;
  TRampable<float> mRightPan;
  TRampable<float> mDryGain;
  TRampable<float> mWetGain;
  TChannel mLeft;
  TChannel mRight;
  float mCombInputGain = 1.0f / 6.0f;
  float mShelfGain = 0.0f;
  float mLowCoefficient = 0.0f;
  float mColorAmount = 0.0f;
  float mColorGain = 0.0f;
  float mColorFrequency = 0.0f;
  float mColorT = 0.0f;
  float mColorT2 = 0.0f;
  float mColorQ = 0.0f;
  float mLowpassTable[kHighestLowpass + 1] = {};
  int32_t mSampleRate = 0;
};
