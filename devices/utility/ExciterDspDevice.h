#pragma once

// TExciterDspDevice: the audio side of "Exciter", in place. The input, scaled to ±1, is split
// by the low crossover into the low band and the rest, and the rest by the high crossover into
// the mid and the high band. In each band a saturating curve makes a wet signal from left and
// right, or from mid and side, which a fixed odd-harmonic polynomial with a DC blocker shapes;
// the output is the sum over the bands of the band turned down by its amount plus its wet
// signal. The crossover positions glide by 1/256 per frame (jumping on playback start and
// wake-up) with the coefficients recomputed every frame only while a glide moves, and once
// when a glide jumped to its end.
//
// Audio role; the band buffers are sized in SetMaxBlockSize, so Process allocates nothing.

#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/filters/CrossoverFilter.h"
#include "dsp/filters/HarmonicShaper.h"
#include "player/chains/DspDevice.h"

class TExciterDevice;

// The saturation of one channel: each x becomes (1 + Y) x / (|x| Y + 1) × Z × A. One plain
// loop over the frames, which the compiler vectorises; any split of a block gives the same bits.
void ExciterSaturate(const float* in, float* out, int count, float y, float z, float amount);

class TExciterDspDevice : public TDspDevice {
public:
  static constexpr int kBandCount = 3;
  static constexpr int kTailFrames = 16;

  struct TBand {
    int mIndex = 0;
    // 0 Stereo, 1 Mid/Side.
    int mChannelMode = 0;
    // Stereo, mid, side.
    float mSharpness[3] = {};
    // The amounts × 0.4.
    float mAmount[3] = {};
    float mDrive = 0.25f;
    THarmonicShaper mShaper;
    TStereoBuffer mBandBuffer;
    TStereoBuffer mWetBuffer;
    double mSampleRate = 44100.0;
  };

  explicit TExciterDspDevice(TExciterDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  const TRampable<float>& LowRamp() const { return mLowRamp; }
  const TRampable<float>& HighRamp() const { return mHighRamp; }
  const TCrossoverFilter& LowCrossover() const { return mLowCrossover; }
  const TCrossoverFilter& HighCrossover() const { return mHighCrossover; }
  const TBand& Band(int band) const { return mBands[band]; }

private:
  void OnParameterChanged(TObservable* sender, bool attached);
  void SplitBands(const float* left, const float* right, int frames);
  void ProcessBand(TBand& band, float* left, float* right, int frames);

  TExciterDevice* mpExciter;
  TRampable<float> mLowRamp;
  TRampable<float> mHighRamp;
  TCrossoverFilter mLowCrossover;
  TCrossoverFilter mHighCrossover;
  // The ramp values the crossovers were last set to: a ramp that jumped to its target
  // (playback start, wake-up, a change within one step) still needs its filter set once.
  float mLowPosition = 0.0f;
  float mHighPosition = 0.0f;
  TBand mBands[kBandCount];
};
