#pragma once

// TBusCompressorStage: one detector stage of the Bus Compressor, in double precision: a 600 Hz
// high-pass (Q 0.55) in front of a level follower (the feed-forward stage smooths the mean
// square, the feedback stage the peak), the amount above the knee start smoothed with attack
// and release in the dB domain, and a soft knee of half-width K around the threshold offset
// (Threshold - 10 dB). Its gain is g((s - 1) × knee curve), s being 1 - slope / 2 for the
// feed-forward stage and 1 - slope for the feedback stage. Audio role; allocates nothing.

#include "dsp/audio/TimeConstant.h"
#include "dsp/filters/RbjBiquad.h"

#include <cmath>
#include <initializer_list>

struct TBusCompressorStage {
  static constexpr double kHighPassFrequency = 600.0;
  static constexpr double kHighPassQ = 0.55;
  static constexpr double kStartLevel = 1e-25;

  // dB of a level: 0 at exactly 1, -200 at and below 1e-12 (in single precision).
  static double Decibels(double level) {
    if (level == 1.0) {
      return 0.0;
    }
    return level > 9.999999960041972e-13 ? std::log(level) * 8.685889638065035 : -200.0;
  }
  static double Gain(double decibels) { return std::exp(decibels * 0.1151292546497023); }

  void Init(double rate, int levelMode, double levelMs) {
    mRate = rate;
    for (TTimeConstant* constant : {&mAttack, &mRelease, &mLevel}) {
      constant->mSampleRate = rate;
    }
    mAttack.mMode = 1;
    mAttack.mTimeMs = 5.0;
    mRelease.mMode = 0;
    mRelease.mTimeMs = 100.0;
    mLevel.mMode = levelMode;
    mLevel.mTimeMs = levelMs;
    for (TTimeConstant* constant : {&mAttack, &mRelease, &mLevel}) {
      constant->Recompute();
    }
    mHighPass.SetParameters(1, kHighPassFrequency, rate, kHighPassQ, 0.0);
  }
  void SetSampleRate(double rate) {
    mRate = rate;
    for (TTimeConstant* constant : {&mAttack, &mRelease, &mLevel}) {
      if (constant->mSampleRate != rate) {
        constant->mSampleRate = rate;
        constant->Recompute();
      }
    }
    mHighPass.SetParameters(1, kHighPassFrequency, rate, kHighPassQ, 0.0);
  }
  void SetKnee(double halfWidth) {
    mKnee = halfWidth;
    mKneeStart = mThresholdOffset - mKnee;
  }
  void SetThresholdOffset(double offset) {
    mThresholdOffset = offset;
    mKneeStart = mThresholdOffset - mKnee;
  }
  // No gain reduction from the first frames on.
  void ResetLevels() {
    const double start = mKneeStart;
    const double gain = start == 0.0 ? 1.0 : start > -200.0 ? std::exp(start * (std::log(10.0) / 20.0)) : 0.0;
    mLevelState = gain * gain;
    mEnvelope = start;
  }

  // The gain of a level in dB (the follower already advanced).
  double GainOfLevel(double level) {
    const double over = std::fmax(0.0, level - mKneeStart);
    mEnvelope = over + (mEnvelope - over) * (over > mEnvelope ? mAttack.mCoefficient : mRelease.mCoefficient);
    const double d = mEnvelope - mKnee;
    double y = d;
    if (d < -mKnee) {
      y = 0.0;
    } else if (d < mKnee) {
      y = d * d * (0.25 / mKnee) + 0.5 * d + 0.25 * mKnee;
    }
    return Gain((mS - 1.0) * y);
  }
  // The feed-forward stage: the RMS of the high-passed pair.
  double RmsGain(double left, double right) {
    const double yl = mHighPass.ProcessChannelSample(0, left);
    const double yr = mHighPass.ProcessChannelSample(1, right);
    const double p = 0.5 * (yl * yl + yr * yr);
    mLevelState = p + (mLevelState - p) * mLevel.mCoefficient;
    return GainOfLevel(Decibels(std::sqrt(mLevelState)));
  }
  // The feedback stage: the peak of the high-passed pair.
  double PeakGain(double left, double right) {
    const double yl = mHighPass.ProcessChannelSample(0, left);
    const double yr = mHighPass.ProcessChannelSample(1, right);
    const double peak = std::fmax(std::fabs(yl), std::fabs(yr));
    mLevelState = peak + (mLevelState - peak) * mLevel.mCoefficient;
    return GainOfLevel(Decibels(mLevelState));
  }

  double mStartLevel = kStartLevel;
  double mKneeStart = -10.0;
  double mThresholdOffset = 0.0;
  double mKnee = 10.0;
  double mRate = 44100.0;
  TTimeConstant mAttack;
  TTimeConstant mRelease;
  TTimeConstant mLevel;
  TRbjBiquad mHighPass;
  double mLevelState = kStartLevel;
  double mEnvelope = kStartLevel;
  double mS = 0.5;
};
