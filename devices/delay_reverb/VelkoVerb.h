#pragma once

// TVelkoVerb: the mono engine of the "reVoduri": a pre-delay line, all-pass filters in series,
// parallel combs whose feedback runs through a one-pole low-pass, and one output all-pass.
// Quality 0, 1 and 2 run 3/3/1, 4/4/1 and 5/6/1 series all-passes, combs and output all-pass,
// with slightly different delays for the left (side 0) and the right (side 1) engine; any
// other quality runs as 0. Every buffer and table lives inside the object (one allocation of
// about 1.3 MB), so nothing allocates after it was made.
//
// Rates above 192000 are handled as 192000, which keeps every delay inside its buffer. The
// reverb-time index is limited to 0 .. 99 and the low-pass index to 10 .. 4999 where they are
// set, so no value reads outside the tables.
//
// Audio role.

#include "base/core/ReferenceCountable.h"

#include <array>
#include <cstdint>

class TVelkoVerb : public TReferenceCountable {
public:
  static constexpr int kMaximumSampleRate = 192000;
  static constexpr int kPreDelaySize = 65536;
  static constexpr int kCombSize = 38401;
  static constexpr int kAllPassSize = 3841;
  static constexpr int kMaximumCombs = 6;
  static constexpr int kMaximumAllPasses = 6;
  static constexpr int kGainCount = 100;
  static constexpr int kLowestFrequency = 10;
  static constexpr int kHighestFrequency = 4999;

  struct TComb {
    int32_t mRead = 0;
    int32_t mWrite = 0;
    float mY = 0.0f;
    float mState = 0.0f;
    std::array<float, kGainCount> mGains{};
    std::array<float, kCombSize> mBuffer{};
  };
  struct TAllPass {
    int32_t mRead = 0;
    int32_t mWrite = 0;
    float mV = 0.0f;
    float mG = 0.0f;
    std::array<float, kAllPassSize> mBuffer{};
  };

  explicit TVelkoVerb(int sampleRate);

  // Takes the delay lists of the quality (other values: those of 0) and side, then
  // SetSampleRate with the stored rate, which clears the engine.
  void SetQuality(int quality, int side);
  // Recomputes every length, gain and coefficient and clears every buffer.
  void SetSampleRate(int rate);
  // In place; adds every output sample to `sum`.
  void Process(float* buffer, int frames, float& sum);

  // The decay in tenths of a second (0 .. 99), the low-pass frequency in Hz (10 .. 4999).
  void SetReverbTime(int index);
  void SetLowpass(int frequency);
  // Moves the pre-delay's write position to `ms` ahead of its read position (not cleared).
  void SetPreDelay(int ms);
  void SetDry(float dry) { mDry = dry; }
  void SetWet(float wet) { mWet = wet; }

  // ---- state, for the device's tests
  int ReverbTime() const { return mReverbTime; }
  int Lowpass() const { return mLowpass; }
  int SampleRate() const { return mSampleRate; }
  // The quality that runs: 0, 1 or 2; -1 before SetQuality.
  int Quality() const { return mQuality; }
  int CombCount() const { return mCombCount; }
  // Series all-passes, without the output all-pass.
  int SeriesAllPassCount() const { return mAllPassCount - 1; }
  float CombDelay(int comb) const { return mCombDelays[static_cast<std::size_t>(comb)]; }
  float AllPassDelay(int allPass) const { return mAllPassDelays[static_cast<std::size_t>(allPass)]; }
  const TComb& Comb(int comb) const { return mCombs[static_cast<std::size_t>(comb)]; }
  const TAllPass& AllPass(int allPass) const { return mAllPasses[static_cast<std::size_t>(allPass)]; }
  float LowpassCoefficient(int frequency) const { return mCoefficients[static_cast<std::size_t>(frequency)]; }
  int PreDelayRead() const { return mPreDelayRead; }
  int PreDelayWrite() const { return mPreDelayWrite; }
  float CombInputGain() const { return mCombInputGain; }

private:
  int32_t mReverbTime = 0;
  int32_t mLowpass = kLowestFrequency;
  int32_t mPreDelay = 0;
  float mDry = 0.0f;
  float mWet = 0.0f;
  std::array<float, kMaximumCombs> mCombDelays{};
  std::array<float, kMaximumAllPasses> mAllPassDelays{};
  int32_t mCombCount = 0;
  int32_t mAllPassCount = 0;
  float mCombInputGain = 0.0f;
  std::array<float, kPreDelaySize> mPreDelayLine{};
  int32_t mPreDelayRead = 0;
  int32_t mPreDelayWrite = 0;
  std::array<TComb, kMaximumCombs> mCombs{};
  std::array<TAllPass, kMaximumAllPasses> mAllPasses{};
  std::array<float, kHighestFrequency + 1> mCoefficients{};
  int32_t mSampleRate = 0;
  int32_t mQuality = -1;
};
