#pragma once

// TMixerEQ: the three-band equaliser of the mixer EQ device: a low band, a mid band with
// adjustable frequency and width, and a high band, each boosting or cutting by up to 18 dB.
// A boost adds a shelving or peaking component to the signal; a cut runs it through a swept
// high-pass (low band), low-pass (high band) or band-reject structure (mid band). Either way
// the processed signal is crossfaded with the dry one by |gain| / 18, so a band at 0 dB passes
// its input exactly, and a band whose smoothed gain crosses 0 clears its memory, so that the
// two structures never share state.
//
// Every setting glides per sample (TRampable<float>, coefficient 1/256, the mid frequency
// 1/512); a band recomputes its coefficients only while one of its ramps moves. The filter
// arithmetic is double precision over float buffers. Rates below 44100 Hz are designed as
// 44100 Hz.
//
// The kernel runs on the audio thread of its device (its settings arrive there too); the
// device's response view builds a private one and feeds an impulse through ProcessSample.
// Nothing allocates.

#include "dsp/audio/Rampable.h"

class TMixerEQMidBandFreqValueConverter;

class TMixerEQ {
public:
  // The mid band's frequency position 0 .. 1, shown as 400 + 3000 × position² Hz.
  using TMidBandFreqValueConverter = TMixerEQMidBandFreqValueConverter;

  // What the high and the low band share: the gain ramp, the rate, the gain factor, the mix
  // and four values of memory.
  class TShelvingBand {
  public:
    bool IsRamping() const { return mGain.IsRamping(); }
    bool IsActive() const { return IsRamping() || mGain.mTarget != 0.0f; }
    void ClearMemory();

    // dB, −18 .. +18.
    TRampable<float> mGain;
    float mSampleRate = 44100.0f;
    // A − 1 with A the boost as a factor.
    double mA = 0.0;
    // The processed signal's share of the output, |gain| / 18.
    double mMix = 0.0;
    double mMemory[4] = {};
  };

  // The high band: a first-order shelf from 10500 Hz for a boost, a two-pole low-pass swept
  // from 22050 Hz (0 dB) down to 3000 Hz (−18 dB) for a cut.
  class THighBand : public TShelvingBand {
  public:
    // One smoothing step of the gain and the coefficients of the new gain.
    void Update();
    // One sample, updating first while the gain moves.
    double ProcessSample(double x);

    double mW = 0.0;
    double mK = 0.0;
  };

  // The low band: a first-order shelf below 70 Hz for a boost, a two-pole high-pass swept from
  // about 10.5 Hz (0 dB) up to 452 Hz (−18 dB) for a cut.
  class TLowBand : public TShelvingBand {
  public:
    void Update();
    double ProcessSample(double x);

    double mW = 0.0;
  };

  // The mid band at 400 + 3000 × position² Hz: a parallel band-pass for a boost, a
  // complementary pair of shelves around the band with an overall attenuation for a cut.
  class TMidBand {
  public:
    TMidBand();
    void Update();
    double ProcessSample(double x);
    bool IsRamping() const { return mGain.IsRamping() || mFrequency.IsRamping() || mWidth.IsRamping(); }
    bool IsActive() const { return IsRamping() || mGain.mTarget != 0.0f; }
    void ClearMemory();
    // The three ramps snap to their targets.
    void SnapRamps();

    TRampable<float> mGain;
    // The frequency position 0 .. 1 (coefficient 1/512).
    TRampable<float> mFrequency;
    // The "Mid Q" position 0 .. 1.
    TRampable<float> mWidth;
    double mSampleRate = 44100.0;
    // The cut's shelf coefficients below and above the band.
    double mLo = 0.0;
    double mHi = 0.0;
    double mK = 0.0;
    // The boost's damping share, 0.66 × width.
    double mD = 0.0;
    // The band's frequency in Hz.
    double mF = 0.0;
    double mA = 0.0;
    // The cut's shelf depth and overall attenuation.
    double mDepth = 0.0;
    double mV = 0.0;
    double mMix = 0.0;
    double mMemory[10] = {};
  };

  TMixerEQ() = default;

  // max(rate, 44100) for the kernel and every band, whose coefficients are then updated.
  void SetSampleRate(int sampleRate);
  // New targets on both channels' ramp.
  void SetLowGain(float gain);
  void SetHighGain(float gain);
  void SetMidGain(float gain);
  void SetMidFrequency(float position);
  void SetMidWidth(float position);
  // Target and current value at once, then the coefficients of both channels' band; the mid
  // band's other two ramps snap to their targets, and the right band takes the left's values.
  void SetLowGainImmediately(float gain);
  void SetHighGainImmediately(float gain);
  void SetMidGainImmediately(float gain);
  void SetMidFrequencyImmediately(float position);
  void SetMidWidthImmediately(float position);

  // In place through the left bands. A band is active while one of its ramps moves or its
  // gain target is not 0; without an active band the samples are not touched. The block runs
  // through the high, then the low, then the mid band.
  void ProcessMono(float* samples, int count);
  // Left bands on the left channel, right bands on the right, in place; a band kind is active
  // when its left or right band is.
  void ProcessStereo(float* left, float* right, int count);
  // One sample through the left high, low and mid band, without the activity test.
  double ProcessSample(double x);
  // Zeros the memory of all six bands.
  void Reset();

  float mSampleRate = 44100.0f;
  THighBand mHighLeft;
  THighBand mHighRight;
  TLowBand mLowLeft;
  TLowBand mLowRight;
  TMidBand mMidLeft;
  TMidBand mMidRight;
};
