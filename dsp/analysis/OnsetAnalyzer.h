#pragma once

// TOnsetSpectrumAnalyzer: the first half of onset detection. Each call takes one frame of a
// mono signal, windows it with a symmetric Hann window, transforms it and whitens it: every
// magnitude is divided by a per-bin peak that follows the bin's magnitude up at once and down
// over the relax time (by a factor of about 10 per relax time), with a floor of 0.1, so that a
// quiet passage's onsets stand out as much as a loud one's. Phases are kept as they are.
//
// Frames are N samples (a power of two of at least 4) following each other by the hop size;
// the hop only enters the peaks' decay. Everything is allocated at construction (which sets a
// transform up, so not on the audio thread); AnalyzeFrame allocates nothing. One thread at a
// time.

#include "dsp/analysis/OnsetFrame.h"
#include "dsp/fft/ComplexFft.h"

#include <cstdint>
#include <vector>

// A frame size is a power of two from 4 to 2^30 and a hop at least 1; anything else is the
// caller's fault (asserted), and builds without assertions take a frame of 4 and a hop of 1.
bool IsValidOnsetFrameSize(uint64_t frameSize);
uint64_t ValidOnsetFrameSize(uint64_t frameSize);
uint64_t ValidOnsetHopSize(uint64_t hopSize);

class TOnsetSpectrumAnalyzer {
public:
  TOnsetSpectrumAnalyzer(float sampleRate, uint64_t frameSize, uint64_t hopSize, float relaxTime);
  TOnsetSpectrumAnalyzer(const TOnsetSpectrumAnalyzer&) = delete;
  TOnsetSpectrumAnalyzer& operator=(const TOnsetSpectrumAnalyzer&) = delete;

  // Analyses the frame's N samples; the result is valid until the next call.
  const TSpectrumFrame& AnalyzeFrame(const float* samples);

  uint64_t FrameSize() const { return mFrameSize; }
  uint64_t BinCount() const { return mBinCount; }
  float PeakDecay() const { return mPeakDecay; }
  const std::vector<float>& Window() const { return mWindow; }

private:
  void TransformFrame(const float* samples);
  void Whiten();

  float mSampleRate;
  uint64_t mFrameSize;
  uint64_t mHopSize;
  uint64_t mBinCount;
  float mRelaxTime;
  float mPeakDecay;
  float mFloor = 0.1f;
  // Slot 0 follows mFirstReal, slots 1 .. mBinCount the bins, the last one mFirstImag.
  std::vector<float> mPeaks;
  TSpectrumFrame mFrame;
  std::vector<float> mWindow;
  TComplexFft mFft;
  // The magnitudes and phases of a frame before they are interleaved into mFrame.
  std::vector<float> mMagnitudes;
  std::vector<float> mPhases;
};

// The names it also goes by, so that a search under either finds it.
using TWhitenedSpectrumAnalyzer = TOnsetSpectrumAnalyzer;
