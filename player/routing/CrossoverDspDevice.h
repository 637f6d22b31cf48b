#pragma once

// TCrossoverDspDevice: the audio side of the multiband send. It splits its input into three
// bands with the chosen filter set (two IIR splits in series for "LR2", "LR4" and "LR8", whose
// cutoffs follow the split ramps frame by frame while they move; or three linear-phase FIR
// bands, which follow the split parameters at once and delay by 16 or 32 samples), sends band i
// through slot i, and keeps in the chain the bands that do not leave it.
//
// Threads and real time as TMultiSendDspDevice; FIR redesigns run in the document
// notifications on the Audio role and allocate nothing.

#include "dsp/audio/Rampable.h"
#include "dsp/audio/SampleDelayLine.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/filters/CrossoverFilter.h"
#include "player/routing/LinkwitzRiley8Crossover.h"
#include "player/routing/MultibandCrossovers.h"
#include "player/routing/MultiSendDspDevice.h"

class TCrossoverDevice;

class TCrossoverDspDevice : public TMultiSendDspDevice {
public:
  static constexpr int kBands = 3;

  explicit TCrossoverDspDevice(TCrossoverDevice* document);
  ~TCrossoverDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override;
  int OwnLatency() const override { return LatencyInSamples(); }
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  // The split ramps snap when the device wakes or playback starts: the IIR filters follow.
  void OnResumed() override { SetIirCutoffs(true, true); }
  void OnPlaybackStarted(double position) override { SetIirCutoffs(true, true); }

  int CrossoverType() const { return mType; }
  const TStereoBuffer& Band(int band) const { return mBands[band]; }
  const TFirCrossover& SteepFir() const { return mSteepFir; }
  const TLinkwitzRiley8Crossover& LowLr8() const { return mLr8[0]; }

  TRampable<float> mLowSplit;
  TRampable<float> mHighSplit;

private:
  void OnDocumentChanged(TObservable* sender, int code);
  void SelectType(int type);
  void SplitBands(const float* left, const float* right, int frames);
  // The IIR pair of the current type on one stretch of frames.
  void SplitIir(const float* left, const float* right, int offset, int frames);
  void SetIirCutoffs(bool low, bool high);

  TPtr<TCrossoverDevice> mpCrossoverDocument;
  // -1 until the first notification applies the document's type.
  int mType = -1;
  TStereoBuffer mKept;
  TStereoBuffer mMuted;
  TStereoBuffer mBands[kBands];
  TSampleDelayLine mLatencyLeft;
  TSampleDelayLine mLatencyRight;
  TCrossoverFilter mLr2[2];
  TLinkwitzRiley4Crossover mLr4[2];
  TLinkwitzRiley8Crossover mLr8[2];
  TFirCrossover mFastFir;
  TFirCrossover mSteepFir;
};

// The audio device factory's creator for multiband send documents.
TDspDevice* CreateCrossoverDspDevice(TFilterDevice* document, int flag);
