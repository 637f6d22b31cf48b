#pragma once

// TPluginHostSlaveDriver: the host-driven driver, the only one used inside a host. It moves
// no audio itself: the plug-in engine hands each host block straight to the manager's player.
// It describes the host's side (sample rate, maximum block size, stereo pairs in and out,
// channel names) and holds the open and running flags that the rest of the system tests; the
// plug-in engine reports itself suspended unless it is open and running.
//
// Its one input device is "Host Input" and its one output device "Host Output". The setters
// are called from the host's set-up calls: an unchanged value does nothing, a new one is
// stored between the manager's device-state notifications (2, 3); the player hears of it at
// the next Open. Open sets the open flag first and the running flag last, Close clears them
// the other way round.

#include "audio_io/audio/AudioIOArchitecture.h"

class TPluginHostSlaveDriver : public TAudioIOArchitecture {
public:
  TPluginHostSlaveDriver();
  ~TPluginHostSlaveDriver() override;

  bool CapabilityA() const override { return false; }
  bool CapabilityB() const override { return false; }
  bool CapabilityC() const override { return false; }
  bool CapabilityD() const override { return false; }
  bool CapabilityE() const override { return false; }
  bool CapabilityF() const override { return false; }
  EAudioSampleResolution InputSampleFormat() const override { return kAudioResolution32Bit; }
  EAudioSampleResolution OutputSampleFormat() const override { return kAudioResolution32Bit; }
  float OutputBufferLatency() const override { return 0.0f; }
  float OutputLatency() const override { return 0.0f; }
  float InputBufferLatency() const override { return 0.0f; }
  float InputLatency() const override { return 0.0f; }
  // "Input (L/R)" for a single pair, else "In 01 (L/R)", "In 02 (L/R)", ...; the outputs
  // "Output (L/R)" or "Out 01 (L/R)", ...
  TString InputChannelName(int pair) const override;
  TString OutputChannelName(int pair) const override;
  EAudioDriverType DriverType() const override { return kAudioDriverHostDriven; }
  TString Name() const override;
  int NumInputChannelPairs() const override { return mNumInputPairs; }
  int NumOutputChannelPairs() const override { return mNumOutputPairs; }
  void EnumerateDevices() override {}
  // Open, then the player's rate, block size, input pairs and output pairs (each on a change),
  // then running; always 0.
  int Open(int sampleRate) override;
  bool Close() override;

  void SetSampleRate(int sampleRate);
  void SetBlockSize(int frames);
  void SetNumInputChannelPairs(int count);
  void SetNumOutputChannelPairs(int count);

private:
  void ChangeSetting(int& setting, int value);

  int mNumInputPairs = 1;
  int mNumOutputPairs = 1;
};
