#pragma once

// TDistortionFilter: the band-pass voice of the old "Distortion": one biquad state over a bank
// of 129 band-pass designs (bands 1 .. 129, centres from about 98 Hz to 13.4 kHz, wider as they
// rise), precomputed per sample rate so that a change of band costs nothing. All bands share
// the one state, so a change of band goes on from where the filter stands. Single precision
// throughout, as the old device computed it.
//
// Built and refilled off the audio thread or on it (SetSampleRate allocates nothing); processed
// by the thread of its device.

#include "base/core/ReferenceCountable.h"

#include <array>

class TDistortionFilter : public TReferenceCountable {
public:
  static constexpr int kBandCount = 130;
  static constexpr int kLowestBand = 1;
  static constexpr int kHighestBand = 129;

  // Fills bands 1 .. 129 for the rate; the state stays.
  void SetSampleRate(int sampleRate);
  // One sample through the band's design (kLowestBand .. kHighestBand).
  float Process(int band, float x);
  // Clears the state.
  void Reset();

  float LastOutput() const { return mLastOutput; }
  float CentreFrequency(int band) const;
  float B0(int band) const { return mB0[band]; }
  float NegatedA1(int band) const { return mNegatedA1[band]; }
  float NegatedA2(int band) const { return mNegatedA2[band]; }

private:
  float mLastOutput = 0.0f;
  float mX1 = 0.0f;
  float mX2 = 0.0f;
  float mY1 = 0.0f;
  float mY2 = 0.0f;
  std::array<float, kBandCount> mB0{};
  std::array<float, kBandCount> mB1{};
  std::array<float, kBandCount> mB2{};
  std::array<float, kBandCount> mNegatedA1{};
  std::array<float, kBandCount> mNegatedA2{};
};
