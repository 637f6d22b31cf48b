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
//
// Held host calls: while the editor renders through the engine on its own thread (which then
// serves the Audio role), the host keeps calling on its audio thread. A hold stands for the
// stop of a hardware driver: every host call that starts while it stands is answered with
// silence and enters neither the engine nor the Audio role's queue, and HoldHostCalls returns
// once the calls that were already inside have left, so that never two threads are in the
// engine at once.
//
//   if (!driver->EnterHostCall()) { /* silence */ return; }   // host thread
//   ... the block ...
//   driver->LeaveHostCall();

#include "audio_io/audio/AudioIOArchitecture.h"

#include <atomic>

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

  // ---- held host calls (see above)
  // Host thread: false, with nothing entered, while a hold stands; true calls must be left.
  bool EnterHostCall();
  void LeaveHostCall();
  // GUI role: holds the host calls from now on and waits, polling, until those inside have
  // left; false when one was still inside after the milliseconds (the hold stands all the
  // same: release it).
  bool HoldHostCalls(float milliseconds);
  void ReleaseHostCalls();
  bool AreHostCallsHeld() const { return mHostCallsHeld.load(std::memory_order_acquire); }

private:
  void ChangeSetting(int& setting, int value);

  int mNumInputPairs = 1;
  int mNumOutputPairs = 1;
  // Sequentially consistent both: a call that counted itself in before the hold was raised
  // is waited for, and one that counts itself in after it sees the hold.
  std::atomic<bool> mHostCallsHeld{false};
  std::atomic<int> mHostCallsInside{0};
};
