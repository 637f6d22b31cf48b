#include "devices/delay_reverb/VelkoVerb2.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr float kVelkoLeftAllpasses[TVelkoVerb2::kAllpassCount] = {0.00212f, 0.00349f, 0.00699f,
                                                                   0.00895f, 0.00923f, 0.01087f};
constexpr float kVelkoRightAllpasses[TVelkoVerb2::kAllpassCount] = {0.00267f, 0.00477f, 0.00699f,
                                                                    0.00931f, 0.00963f, 0.01279f};
constexpr float kVelkoLeftCombs[TVelkoVerb2::kCombCount] = {0.04175f, 0.05375f, 0.06235f,
                                                            0.07421f, 0.07984f, 0.09865f};
constexpr float kVelkoRightCombs[TVelkoVerb2::kCombCount] = {0.04299f, 0.05523f, 0.06488f,
                                                             0.07623f, 0.08099f, 0.09995f};
// The decay time of every all-pass, in seconds.
constexpr float kVelkoAllpassDecay = 0.42f;
constexpr float kVelkoSmoothing = 1.0f / 256.0f;
constexpr float kVelkoPanScale = 1.4142135f;
constexpr float kVelkoColorQ = 0.66f;
constexpr float kVelkoColorLimit = 8.0f;
constexpr float kVelkoPi = 3.14159265358979f;

uint32_t VelkoPowerOfTwo(int size) { return std::bit_ceil(static_cast<uint32_t>(std::max(size, 1))); }

void VelkoResize(std::vector<float>& buffer, uint32_t& mask, int size) {
  const uint32_t length = VelkoPowerOfTwo(size);
  buffer.assign(length, 0.0f);
  mask = length - 1;
}

// A float truncated to an int within [lowest, highest]; NaN gives the lowest.
int VelkoTruncate(float value, int lowest, int highest) {
  if (!(value >= static_cast<float>(lowest))) {
    return lowest;
  }
  if (value >= static_cast<float>(highest)) {
    return highest;
  }
  return static_cast<int>(value);
}

bool VelkoStepMoves(const TRampable<float>& value, float factor) {
  return value.NextValueWithFactor(factor) != value.mCurrent;
}

inline float VelkoAllpass(TVelkoVerb2::TAllpassFilter& filter, float x) {
  const float v = filter.mBuffer[filter.mRead] - filter.mGain * x;
  filter.mBuffer[filter.mWrite] = v * filter.mGain + x;
  filter.mRead = (filter.mRead + 1) & filter.mMask;
  filter.mWrite = (filter.mWrite + 1) & filter.mMask;
  filter.mV = v;
  return v;
}

}  // namespace

// ---- filters

void TVelkoVerb2::TPreDelay::Setup(int rate) {
  VelkoResize(mBuffer, mMask, rate * 250 / 1000);
  mPosition = 0;
}

void TVelkoVerb2::TCombFilter::Setup(float time, int rate) {
  VelkoResize(mBuffer, mMask, rate / 5);
  mRead = 0;
  mWrite = static_cast<uint32_t>(static_cast<float>(rate) * time) & mMask;
  mGains[0] = 0.0f;
  for (int j = 1; j < kDecaySteps; ++j) {
    mGains[j] = std::pow(10.0f, (-30.0f / static_cast<float>(j)) * time);
  }
  mY = 0.0f;
  mLowpass = 0.0f;
}

void TVelkoVerb2::TAllpassFilter::Setup(float time, float decay, int rate) {
  VelkoResize(mBuffer, mMask, rate / 50);
  mRead = 0;
  mWrite = static_cast<uint32_t>(static_cast<float>(rate) * time) & mMask;
  mGain = std::pow(10.0f, (time / decay) * -3.0f);
}

// ---- engine

TVelkoVerb2::TVelkoVerb2(int sampleRate) {
  for (TRampable<float>* value : {&mLeftPan, &mRightPan, &mDryGain, &mWetGain}) {
    value->mCoefficient = kVelkoSmoothing;
  }
  mLeftPan.SetImmediately(1.0f);
  mRightPan.SetImmediately(1.0f);
  mDryGain.SetImmediately(1.0f);
  mWetGain.SetImmediately(0.5f);
  std::copy(std::begin(kVelkoLeftCombs), std::end(kVelkoLeftCombs), mLeft.mCombTimes);
  std::copy(std::begin(kVelkoLeftAllpasses), std::end(kVelkoLeftAllpasses), mLeft.mAllpassTimes);
  std::copy(std::begin(kVelkoRightCombs), std::end(kVelkoRightCombs), mRight.mCombTimes);
  std::copy(std::begin(kVelkoRightAllpasses), std::end(kVelkoRightAllpasses), mRight.mAllpassTimes);
  SetSampleRate(sampleRate);
}

void TVelkoVerb2::SetSampleRate(int rate) {
  if (rate == mSampleRate || rate <= 0) {
    return;
  }
  mSampleRate = rate;
  const float rateValue = static_cast<float>(rate);
  for (int f = kLowestLowpass; f <= kHighestLowpass; ++f) {
    mLowpassTable[f] = rate >= 44100 ? static_cast<float>(f) * (6.28319f / rateValue)
                                     : static_cast<float>(f) * 0.00014247595f;
  }
  for (TChannel* channel : {&mLeft, &mRight}) {
    channel->mPreDelay.Setup(rate);
    for (int c = 0; c < kCombCount; ++c) {
      channel->mCombs[c].Setup(channel->mCombTimes[c], rate);
    }
    for (int a = 0; a < kAllpassCount; ++a) {
      channel->mAllpasses[a].Setup(channel->mAllpassTimes[a], kVelkoAllpassDecay, rate);
    }
  }
  UpdatePreDelaySamples();
  SetLowGain(mLowGain);
  SetColor(mColor);
}

void TVelkoVerb2::SetLowGain(float decibels) {
  const float previous = mLowGain;
  mLowGain = decibels;
  const float rate = static_cast<float>(mSampleRate);
  if (decibels > 0.0f) {
    mLowCoefficient = 439.823f / rate;
    mShelfGain = std::pow(10.0f, decibels * 0.05f) - 1.0f;
    if (!(previous > 0.0f)) {
      mLeft.mShelf = 0.0f;
      mRight.mShelf = 0.0f;
    }
  } else if (decibels < 0.0f) {
    mLowCoefficient = 2839.9998f / rate - (std::pow(10.0f, decibels * 0.05f) - 0.1258f) * (3173.0088f / rate);
    if (!(previous < 0.0f)) {
      for (TChannel* channel : {&mLeft, &mRight}) {
        channel->mLowCut[0] = 0.0f;
        channel->mLowCut[1] = 0.0f;
      }
    }
  }
}

void TVelkoVerb2::SetColor(float value) {
  const float previous = mColorAmount;
  mColor = value;
  mColorFrequency = 500.0f + 2500.0f * value;
  mColorAmount = std::min(54.0f * value, kVelkoColorLimit);
  if (!(mColorAmount > 0.0f)) {
    mColorT = 0.0f;
    mColorT2 = 0.0f;
    mColorGain = 0.0f;
    mColorQ = 0.0f;
    return;
  }
  mColorT = std::tan(mColorFrequency * kVelkoPi / static_cast<float>(mSampleRate));
  mColorT2 = mColorT * mColorT;
  mColorGain = std::pow(10.0f, mColorAmount * 0.05f);
  mColorQ = kVelkoColorQ;
  if (!(previous > 0.0f)) {
    for (TChannel* channel : {&mLeft, &mRight}) {
      channel->mColor[0] = 0.0f;
      channel->mColor[1] = 0.0f;
    }
  }
}

void TVelkoVerb2::SetPan(float position) {
  // A position from an old or edited file outside 0..1 would take a root of a negative number.
  const float clamped = std::isnan(position) ? 0.5f : std::clamp(position, 0.0f, 1.0f);
  mLeftPan.SetTarget(std::sqrt(1.0f - clamped) * kVelkoPanScale);
  mRightPan.SetTarget(std::sqrt(clamped) * kVelkoPanScale);
}

void TVelkoVerb2::SetDecayIndex(float duration) { mDecayIndex = VelkoTruncate(duration, 0, kDecaySteps - 1); }

void TVelkoVerb2::SetLowpassIndex(float hertz) {
  mLowpassIndex = VelkoTruncate(hertz, kLowestLowpass, kHighestLowpass);
}

void TVelkoVerb2::SetPreDelay(float milliseconds) {
  mPreDelayMs = static_cast<float>(VelkoTruncate(milliseconds, 0, 1000000));
  UpdatePreDelaySamples();
}

void TVelkoVerb2::UpdatePreDelaySamples() {
  const float samples = static_cast<float>(mSampleRate) * mPreDelayMs / 1000.0f;
  const int longest = std::max(1, static_cast<int>(mLeft.mPreDelay.mMask));
  mPreDelaySamples = VelkoTruncate(samples, 1, longest);
}

void TVelkoVerb2::Clear() {
  for (TChannel* channel : {&mLeft, &mRight}) {
    channel->mPreDelay.mPosition = 0;
    std::fill(channel->mPreDelay.mBuffer.begin(), channel->mPreDelay.mBuffer.end(), 0.0f);
    for (TCombFilter& comb : channel->mCombs) {
      std::fill(comb.mBuffer.begin(), comb.mBuffer.end(), 0.0f);
      comb.mY = 0.0f;
      comb.mLowpass = 0.0f;
    }
    for (TAllpassFilter& allpass : channel->mAllpasses) {
      std::fill(allpass.mBuffer.begin(), allpass.mBuffer.end(), 0.0f);
    }
    channel->mShelf = 0.0f;
    channel->mLowCut[0] = channel->mLowCut[1] = 0.0f;
    channel->mColor[0] = channel->mColor[1] = 0.0f;
  }
}

inline float TVelkoVerb2::RunChannel(TChannel& channel, float input, float wet, float lowpass) {
  TPreDelay& line = channel.mPreDelay;
  line.mBuffer[(line.mPosition + static_cast<uint32_t>(mPreDelaySamples)) & line.mMask] = input * wet;
  float x = line.mBuffer[line.mPosition];
  line.mPosition = (line.mPosition + 1) & line.mMask;
  for (int a = 0; a < kAllpassCount - 1; ++a) {
    x = VelkoAllpass(channel.mAllpasses[a], x);
  }
  const float c = x * mCombInputGain;
  float s = 0.0f;
  for (TCombFilter& comb : channel.mCombs) {
    const float f = comb.mGains[mDecayIndex] * comb.mY + c;
    comb.mLowpass = comb.mLowpass + (f - comb.mLowpass) * lowpass;
    comb.mBuffer[comb.mWrite] = comb.mLowpass;
    comb.mY = comb.mBuffer[comb.mRead];
    comb.mRead = (comb.mRead + 1) & comb.mMask;
    comb.mWrite = (comb.mWrite + 1) & comb.mMask;
    s += comb.mY;
  }
  return VelkoAllpass(channel.mAllpasses[kAllpassCount - 1], s);
}

template <bool kRamping>
void TVelkoVerb2::ProcessBlock(float* left, float* right, int frames, float& sumLeft, float& sumRight) {
  const float factor = RampRateFactor();
  const float lowpass = mLowpassTable[mLowpassIndex];
  const bool widthActive = mWidth != 0.5f;
  const bool colorActive = mColorAmount > 0.0f;
  const float colorK = 2.0f * (1.0f - mColorQ) * mColorT;
  const float colorA0 = mColorT2 + colorK + 1.0f;
  const float colorA1 = 2.0f * (mColorT2 - 1.0f);
  const float colorA2 = mColorT2 + 1.0f - colorK;
  for (int i = 0; i < frames; ++i) {
    if constexpr (kRamping) {
      mLeftPan.AdvanceWithFactor(factor);
      mRightPan.AdvanceWithFactor(factor);
      mDryGain.AdvanceWithFactor(factor);
      mWetGain.AdvanceWithFactor(factor);
    }
    const float inL = left[i];
    const float inR = right[i];
    const float wet = kRamping ? mWetGain.mCurrent : mWetGain.mTarget;
    const float wetL = RunChannel(mLeft, inL, wet, lowpass);
    const float wetR = RunChannel(mRight, inR, wet, lowpass);
    float l = wetL;
    float r = wetR;
    if (widthActive) {
      const float w = mWidth;
      if (w > 0.5f) {
        l = (2.0f * wetL - wetR) * w + (1.0f - w) * wetR;
        r = (2.0f * wetR - wetL) * w + (1.0f - w) * wetL;
      } else {
        const float u = w + 0.5f;
        l = u * wetL + (1.0f - u) * wetR;
        r = u * wetR + (1.0f - u) * wetL;
      }
    }
    l *= kRamping ? mLeftPan.mCurrent : mLeftPan.mTarget;
    r *= kRamping ? mRightPan.mCurrent : mRightPan.mTarget;
    if (mLowGain > 0.0f) {
      for (auto [sample, channel] : {std::pair<float*, TChannel*>{&l, &mLeft}, {&r, &mRight}}) {
        const float in = *sample;
        *sample = in + channel->mShelf * mShelfGain;
        channel->mShelf = channel->mShelf + (in - channel->mShelf) * mLowCoefficient;
      }
    } else if (mLowGain < 0.0f) {
      for (auto [sample, channel] : {std::pair<float*, TChannel*>{&l, &mLeft}, {&r, &mRight}}) {
        float* s = channel->mLowCut;
        const float out = *sample - 2.0f * s[0] - s[1];
        s[0] = s[0] + mLowCoefficient * out;
        s[1] = s[1] + mLowCoefficient * s[0];
        *sample = out;
      }
    }
    if (colorActive) {
      for (auto [sample, channel] : {std::pair<float*, TChannel*>{&l, &mLeft}, {&r, &mRight}}) {
        float* s = channel->mColor;
        const float w = (*sample - colorA1 * s[0] - colorA2 * s[1]) / colorA0;
        *sample = *sample + (w - s[1]) * colorK * mColorGain;
        s[1] = s[0];
        s[0] = w;
      }
    }
    const float dry = kRamping ? mDryGain.mCurrent : mDryGain.mTarget;
    left[i] = inL * dry + l;
    right[i] = inR * dry + r;
    sumLeft += left[i];
    sumRight += right[i];
  }
}

void TVelkoVerb2::Process(float* left, float* right, int frames, float& sumLeft, float& sumRight) {
  sumLeft = 0.0f;
  sumRight = 0.0f;
  if (mSampleRate <= 0) {
    return;
  }
  const float factor = RampRateFactor();
  const bool ramping = VelkoStepMoves(mLeftPan, factor) || VelkoStepMoves(mRightPan, factor) ||
                       VelkoStepMoves(mDryGain, factor) || VelkoStepMoves(mWetGain, factor);
  if (ramping) {
    ProcessBlock<true>(left, right, frames, sumLeft, sumRight);
  } else {
    ProcessBlock<false>(left, right, frames, sumLeft, sumRight);
  }
}
