#pragma once

// TSplitterDspDevice: the audio side of the Splitter. It splits its input into its two chains
// ("Parallel": both get it; "Mid/Side": mid and side; "Frequency": the crossover's low and high
// bands), runs each chain on its own buffer and through its alignment delay, and combines the
// results with each chain's gain ramp (one-pole, 1/256; they start at 0, so a new Splitter
// fades in unless playback start or a wake-up snaps them). A monitored chain is heard alone.
// While the split frequency glides the crossover's coefficients follow it frame by frame.
//
// Bypassed, its output is its input: with latency 0 the input passes untouched while the
// chains run their bypass paths; with latency, half the input goes through each chain's
// bypass path and alignment, so the signal keeps the device's latency.
//
// Threads and real time as TSubChainDspDevice: buffers are sized in SetMaxBlockSize.

#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "player/routing/LinkwitzRiley8Crossover.h"
#include "player/routing/SubChainDspDevice.h"

class TSplitterDevice;

class TSplitterDspDevice : public TSubChainDspDevice {
public:
  static constexpr int kChains = 2;

  explicit TSplitterDspDevice(TSplitterDevice* document);
  ~TSplitterDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  int Type() const { return mType; }
  // -1 while no chain is monitored.
  int MonitoredChain() const { return mMonitoredChain; }
  const TLinkwitzRiley8Crossover& Crossover() const { return mCrossover; }
  const TStereoBuffer& ChainBuffer(int chain) const { return mChainBuffers[chain]; }

  TRampable<float> mGains[kChains];
  TRampable<float> mSplitFrequency;

private:
  // The ramp stepped while it moves, the rest of the frames at its target times the factor.
  static void ApplyGainRamp(TRampable<float>& ramp, float factor, float* left, float* right, int frames);
  static void AdvanceRamp(TRampable<float>& ramp, int frames);
  void SplitByFrequency(const float* left, const float* right, int frames);
  void ClearChainBuffers();
  // Both chains through their devices and alignment; the device's output flag.
  bool RunChains(bool signal, int frames, bool bypassed);
  void OnTypeChanged(TObservable* sender, int code);
  void OnMonitorChanged(TObservable* sender, int code);
  void OnGain1Changed(TObservable* sender, int code);
  void OnGain2Changed(TObservable* sender, int code);
  void OnSplitFrequencyChanged(TObservable* sender, int code);

  TPtr<TSplitterDevice> mpSplitterDocument;
  int mType = 0;
  int mMonitoredChain = -1;
  TLinkwitzRiley8Crossover mCrossover;
  TStereoBuffer mChainBuffers[kChains];
  TStereoBuffer mScratch;
};

// The audio device factory's creator for Splitter documents.
TDspDevice* CreateSplitterDspDevice(TFilterDevice* document, int flag);
