#pragma once

// TMultiBandFilter: one mono signal through a fixed number of second-order bands in series:
// the first band a low shelf, the last a high shelf, those between peaking bands (with one
// band the only band is the high shelf). The coefficients are the Audio EQ Cookbook's; each
// band's gain (dB), frequency (Hz) and bandwidth (shelf slope, or octaves for a peaking band)
// glide sample by sample towards new targets (1/32, 1/128 and 1/32 of the distance per sample
// at 44.1 kHz, the same time at other rates), and a band's coefficients are recomputed only
// while its values move. Bands that are flat (0 dB) and at rest are skipped, so a flat engine
// leaves the samples untouched; a skipped band keeps its state for when it comes back.
//
// Inside the cascade samples are scaled by 2^-16 (full scale ±0.5) and filtered in double
// precision, direct form II.
//
// The EQ devices own two engines each, one per channel; the response views use the band
// classes alone (SetParameters, then Magnitude). One thread at a time (the owner's audio
// thread); processing allocates nothing. Both the engine and its bands are deleted on the GUI
// thread when their last reference goes elsewhere (the counted objects' default).

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "dsp/audio/Rampable.h"

#include <cstdint>
#include <vector>

class TMultiBandFilter : public TReferenceCountable {
public:
  // One band: its coefficients, its two state values and the values of its last calculation.
  class TBiquad : public TReferenceCountable {
  public:
    TBiquad() = default;

    // Recomputes the coefficients when any value compares below or above the last
    // calculation's (a NaN never counts as a change, and a NaN among the values keeps the
    // coefficients as they are).
    void SetParameters(float frequency, float gain, float bandwidth, float sampleRate);
    // The linear magnitude at the frequency (limited to 0 .. fs/2 - 1), from the stored
    // coefficients and sample rate.
    float Magnitude(float frequency) const;
    void ClearState() {
      mState1 = 0.0;
      mState2 = 0.0;
    }

    // One sample, direct form II.
    double Filter(double x) {
      const double w = x + mFeedback1 * mState1 + mFeedback2 * mState2;
      const double y = mFeedforward0 * w + mFeedforward1 * mState1 + mFeedforward2 * mState2;
      mState2 = mState1;
      mState1 = w;
      return y;
    }

    double mFeedback1 = 0.0;
    double mFeedback2 = 0.0;
    double mFeedforward0 = 0.0;
    double mFeedforward1 = 0.0;
    double mFeedforward2 = 0.0;
    double mState1 = 0.0;
    double mState2 = 0.0;
    float mFrequency = 22050.0f;
    float mGain = 1.0f;
    float mBandwidth = 0.0f;
    float mSampleRate = 44100.0f;

  protected:
    virtual void CalculateCoefficients(float frequency, float gain, float bandwidth, float sampleRate) = 0;
    // Stores b0..b2 and a1, a2 divided by a0.
    void StoreCoefficients(double a0, double a1, double a2, double b0, double b1, double b2);
  };

  // Shelf slope S as the bandwidth (kept at most 1 by the devices).
  class TLowShelfBiquad : public TBiquad {
  protected:
    void CalculateCoefficients(float frequency, float gain, float bandwidth, float sampleRate) override;
  };
  class THighShelfBiquad : public TBiquad {
  protected:
    void CalculateCoefficients(float frequency, float gain, float bandwidth, float sampleRate) override;
  };
  // Bandwidth in octaves, at least 441 / fs.
  class TBandBiquad : public TBiquad {
  protected:
    void CalculateCoefficients(float frequency, float gain, float bandwidth, float sampleRate) override;
  };

  // Gains start at 0 dB, frequencies and bandwidths (bandCount values each) at the arrays; no
  // coefficient is computed yet. A band count below 1 counts as 1. Allocates.
  TMultiBandFilter(const float* frequencies, const float* bandwidths, int bandCount, int sampleRate);

  // New targets for every band (bandCount values each).
  void SetGains(const float* gainsDb);
  void SetFrequencies(const float* frequenciesHz);
  void SetBandwidths(const float* bandwidths);
  // Every ramp jumps to its target; the bands take the new values.
  void SnapToTargets();
  void ClearState();
  // The engine as a new one at the rate would start, in place and without allocating: gains
  // at 0 dB, frequencies and bandwidths at the arrays, the bands cleared and uncalculated.
  void Restart(const float* frequencies, const float* bandwidths, int sampleRate);
  // Filters the samples in place.
  void Process(float* samples, int count);

  int BandCount() const { return mBandCount; }
  TBiquad& Band(int index) const { return *mBands[static_cast<std::size_t>(index)]; }
  const TRampable<float>& GainRamp(int index) const { return mGains[static_cast<std::size_t>(index)]; }
  const TRampable<float>& FrequencyRamp(int index) const { return mFrequencies[static_cast<std::size_t>(index)]; }
  const TRampable<float>& BandwidthRamp(int index) const { return mBandwidths[static_cast<std::size_t>(index)]; }
  // The bands the last Process call ran, in order.
  int ActiveBandCount() const { return static_cast<int>(mActive.size()); }

private:
  struct TActiveBand {
    TBiquad* mBand;
    int32_t mIndex;
  };
  void ProcessSettled(float* samples, int count) const;

  std::vector<TRampable<float>> mGains;
  std::vector<TRampable<float>> mFrequencies;
  std::vector<TRampable<float>> mBandwidths;
  std::vector<TPtr<TBiquad>> mBands;
  std::vector<TActiveBand> mActive;
  int32_t mBandCount;
  float mSampleRate;
};

// 10^(gain / 40), the amplitude of the cookbook formulas, by the fastpow2 approximation in
// single precision (0 dB gives exactly 1).
float MultiBandFilterAmplitude(float gainDb);
