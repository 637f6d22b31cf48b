/*
 * Runs one channel of reverb in place: pre-delay, all-passes in series, parallel combs with a
 * low-pass in the loop, then one output all-pass. SetQuality picks the delay times and stage
 * counts for a side and calls SetSampleRate, which turns the times into ring positions and gains
 * and empties every line. The setters for reverb time, low-pass and pre-delay change only indices,
 * so they leave the sounding tail in place. Each ring's delay is the distance between its read and
 * write positions, which advance together.
 */
#include "devices/delay_reverb/VelkoVerb.h"

#include <algorithm>
#include <cmath>

namespace {

// The arrays fit the largest setup; the counts tell how many entries are in use.
struct TVelkoVerbSetup {
  int mSeriesCount;
  float mSeries[5];
  int mCombCount;
  float mCombs[6];
  float mOutput;
};

// [quality][side]: the series all-passes, the combs and the output all-pass, in seconds.
constexpr TVelkoVerbSetup kVelkoVerbSetups[3][2] = {
    {{3, {0.00312f, 0.00895f, 0.01087f}, 3, {0.05175f, 0.05235f, 0.05662f}, 0.00618f},
     {3, {0.00367f, 0.00931f, 0.01279f}, 3, {0.05299f, 0.05388f, 0.05525f}, 0.00593f}},
    {{4, {0.00312f, 0.00399f, 0.00895f, 0.01087f}, 4, {0.05175f, 0.06235f, 0.07984f, 0.09865f}, 0.00618f},
     {4, {0.00367f, 0.00477f, 0.00931f, 0.01279f}, 4, {0.05299f, 0.06488f, 0.08099f, 0.09995f}, 0.00593f}},
    {{5, {0.00312f, 0.00349f, 0.00699f, 0.00895f, 0.00923f}, 6,
      {0.05175f, 0.05375f, 0.06235f, 0.07421f, 0.07984f, 0.09865f}, 0.01087f},
     {5, {0.00367f, 0.00477f, 0.00699f, 0.00931f, 0.00963f}, 6,
      {0.05299f, 0.05523f, 0.06488f, 0.07623f, 0.08099f, 0.09995f}, 0.01279f}},
};

constexpr float kVelkoVerbTwoPi = 6.28319f;
// 2 pi / 44100: the low-pass coefficients of every rate below 44100.
constexpr float kVelkoVerbCoefficientAt44k = 0.00014247595f;
// 60 dB in 0.1 s and in 0.42 s.
constexpr float kVelkoVerbShortDecay = -30.0f;
constexpr float kVelkoVerbLongDecay = -7.1428576f;

// Reads the delayed sample before writing the new one. The stored value is the input plus the
// output scaled by mG, and the output subtracts the input scaled by the same mG.
inline float RunVelkoAllPass(TVelkoVerb::TAllPass& allPass, float x) {
  const float v = allPass.mBuffer[static_cast<std::size_t>(allPass.mRead)] - allPass.mG * x;
  allPass.mBuffer[static_cast<std::size_t>(allPass.mWrite)] = v * allPass.mG + x;
  allPass.mV = v;
  if (++allPass.mRead >= TVelkoVerb::kAllPassSize) {
    allPass.mRead = 0;
  }
  if (++allPass.mWrite >= TVelkoVerb::kAllPassSize) {
    allPass.mWrite = 0;
  }
  return v;
}

}  // namespace

TVelkoVerb::TVelkoVerb(int sampleRate) : mSampleRate(std::min(sampleRate, kMaximumSampleRate)) {}

void TVelkoVerb::SetQuality(int quality, int side) {
  // An unknown quality falls back to 0, and any side other than 1 to the first.
  mQuality = quality == 1 || quality == 2 ? quality : 0;
  const TVelkoVerbSetup& setup = kVelkoVerbSetups[mQuality][side == 1 ? 1 : 0];
  mCombDelays.fill(0.0f);
  mAllPassDelays.fill(0.0f);
  for (int i = 0; i < setup.mSeriesCount; ++i) {
    mAllPassDelays[static_cast<std::size_t>(i)] = setup.mSeries[i];
  }
  // The output all-pass sits directly after the series ones, so its index is always mAllPassCount
  // - 1.
  mAllPassDelays[static_cast<std::size_t>(setup.mSeriesCount)] = setup.mOutput;
  mAllPassCount = setup.mSeriesCount + 1;
  for (int i = 0; i < setup.mCombCount; ++i) {
    mCombDelays[static_cast<std::size_t>(i)] = setup.mCombs[i];
  }
  mCombCount = setup.mCombCount;
  // Dividing the input among the combs keeps the level from growing with their number.
  mCombInputGain = 1.0f / static_cast<float>(mCombCount);
  SetSampleRate(mSampleRate);
}

void TVelkoVerb::SetSampleRate(int rate) {
  mSampleRate = std::min(rate, kMaximumSampleRate);
  const float sr = static_cast<float>(mSampleRate);
  mPreDelayRead = 0;
  // The stored pre-delay survives a rate change: 20 ms at 44100 puts the write position 882 ahead.
  // The mask wraps correctly only if kPreDelaySize is a power of two.
  mPreDelayWrite =
      static_cast<int32_t>(static_cast<double>(mPreDelay) * static_cast<double>(mSampleRate) * 0.001) &
      (kPreDelaySize - 1);
  mPreDelayLine.fill(0.0f);
  for (int i = 0; i < mCombCount; ++i) {
    TComb& comb = mCombs[static_cast<std::size_t>(i)];
    const float d = mCombDelays[static_cast<std::size_t>(i)];
    comb.mRead = 0;
    comb.mWrite = std::clamp(static_cast<int32_t>(sr * d), 0, kCombSize - 1);
    // Index 0 means no feedback and would divide by zero in the formula below.
    comb.mGains[0] = 0.0f;
    for (int j = 1; j < kGainCount; ++j) {
      // Index j makes the loop fall by 60 dB in j tenths of a second, before the low-pass takes
      // its share. For j = 10 and d = 0.05175 the gain is about 0.70 per pass.
      comb.mGains[static_cast<std::size_t>(j)] = std::pow(10.0f, (-30.0f / static_cast<float>(j)) * d);
    }
    comb.mBuffer.fill(0.0f);
    comb.mY = 0.0f;
    comb.mState = 0.0f;
  }
  const float step = mSampleRate >= 44100 ? kVelkoVerbTwoPi / sr : kVelkoVerbCoefficientAt44k;
  for (int f = kLowestFrequency; f <= kHighestFrequency; ++f) {
    mCoefficients[static_cast<std::size_t>(f)] = static_cast<float>(f) * step;
  }
  const int output = mAllPassCount - 1;
  for (int i = 0; i < mAllPassCount; ++i) {
    TAllPass& allPass = mAllPasses[static_cast<std::size_t>(i)];
    const float d = mAllPassDelays[static_cast<std::size_t>(i)];
    allPass.mRead = 0;
    allPass.mWrite = std::clamp(static_cast<int32_t>(sr * d), 0, kAllPassSize - 1);
    allPass.mBuffer.fill(0.0f);
    allPass.mV = 0.0f;
    // Only the output all-pass of qualities 0 and 1 uses the short decay: 0.00618 s gives about
    // 0.65, while a series stage of 0.00312 s gets about 0.95.
    const bool shortDecay = i == output && mQuality != 2;
    allPass.mG = std::pow(10.0f, d * (shortDecay ? kVelkoVerbShortDecay : kVelkoVerbLongDecay));
  }
}

// The limit matters because Process uses the index directly in each comb's gain table.
void TVelkoVerb::SetReverbTime(int index) { mReverbTime = std::clamp(index, 0, kGainCount - 1); }

void TVelkoVerb::SetLowpass(int frequency) { mLowpass = std::clamp(frequency, kLowestFrequency, kHighestFrequency); }

void TVelkoVerb::SetPreDelay(int ms) {
  mPreDelay = ms;
  // The negative factor makes t negative, so subtracting it moves the write position ahead of the
  // read position.
  const int32_t t = static_cast<int32_t>(static_cast<float>(mSampleRate) * static_cast<float>(ms) * -0.001f);
  mPreDelayWrite = (mPreDelayRead - t) & (kPreDelaySize - 1);
}

void TVelkoVerb::Process(float* buffer, int frames, float& sum) {
  if (mAllPassCount <= 0) {
    return;
  }
  const int series = mAllPassCount - 1;
  TAllPass& output = mAllPasses[static_cast<std::size_t>(series)];
  const float combGain = mCombInputGain;
  const float coefficient = mCoefficients[static_cast<std::size_t>(mLowpass)];
  const std::size_t gainIndex = static_cast<std::size_t>(mReverbTime);
  for (int n = 0; n < frames; ++n) {
    const float input = buffer[n];
    // The wet gain scales what enters the line, so a change leaves the tail already sounding as it
    // is. Writing before reading lets a pre-delay of 0 pass the sample in the same frame.
    mPreDelayLine[static_cast<std::size_t>(mPreDelayWrite)] = input * mWet;
    float x = mPreDelayLine[static_cast<std::size_t>(mPreDelayRead)];
    mPreDelayWrite = (mPreDelayWrite + 1) & (kPreDelaySize - 1);
    mPreDelayRead = (mPreDelayRead + 1) & (kPreDelaySize - 1);
    for (int i = 0; i < series; ++i) {
      x = RunVelkoAllPass(mAllPasses[static_cast<std::size_t>(i)], x);
    }
    const float c = x * combGain;
    float s = 0.0f;
    for (int i = 0; i < mCombCount; ++i) {
      TComb& comb = mCombs[static_cast<std::size_t>(i)];
      // mY still holds the sample read on the previous frame, so the feedback loop is one frame
      // longer than the distance between the ring positions.
      const float f = comb.mGains[gainIndex] * comb.mY + c;
      // The low-pass acts on the new input as well as the feedback, so even the first echo is
      // filtered.
      comb.mState = comb.mState + (f - comb.mState) * coefficient;
      comb.mBuffer[static_cast<std::size_t>(comb.mWrite)] = comb.mState;
      comb.mY = comb.mBuffer[static_cast<std::size_t>(comb.mRead)];
      if (++comb.mRead >= kCombSize) {
        comb.mRead = 0;
      }
      if (++comb.mWrite >= kCombSize) {
        comb.mWrite = 0;
      }
      s += comb.mY;
    }
    const float v = RunVelkoAllPass(output, s);
    const float out = input * mDry + v;
    buffer[n] = out;
    sum += out;
  }
}
