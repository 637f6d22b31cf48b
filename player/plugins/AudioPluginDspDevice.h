#pragma once

// TAudioPluginDspDevice: the audio side of a hosted plug-in effect (a TAudioPluginDevice in a
// device chain). It translates between the engine's world (stereo float buffers at full scale
// +-32768, blocks of any length split at ticks and scheduled commands) and the plug-in's (its
// own buses with any number of channels, samples at +-1, fixed blocks where it asks for them):
//
//   - inputs: the chain's left and right feed the main input bus ((L + R) / 2 for a mono bus)
//     scaled by 1/32767; the side-chain input feeds the auxiliary bus, which is switched
//     active only while a sender is seen;
//   - outputs: channels 1 and 2 of the plug-in come back scaled by 32767 (a mono output is
//     heard on both channels); further channels are discarded; a bus whose block holds a
//     non-finite value anywhere is silenced for the block;
//   - static buffering feeds the plug-in whole blocks of its static block size through a ring,
//     which delays by that size - 1; the reported latency includes it;
//   - bypassed, the signal is delayed by the same amount (ring and plug-in latency), so that
//     switching the device off keeps the chain's timing.
//
// TAudioPluginInstrumentDspDevice derives from it for the plug-in an instrument plays.
//
// Every device owns its zero input vector and its discard output vector: no device's channel
// pointers reach storage another device resized or released, and no two threads (the chains
// of two devices may run on two mixing threads) write one discard vector.
//
// Threads: made and notified on the Audio role; processes on the thread of its chain. Buffers
// and pointer tables are sized in the constructor, on block-size changes and in the document's
// commands (Audio role, between blocks); processing allocates nothing.

#include "base/core/Ptr.h"
#include "dsp/audio/SampleDelayLine.h"
#include "dsp/audio/StereoBuffer.h"
#include "model/devices/AudioPluginDevice.h"
#include "player/chains/DspDevice.h"
#include "player/HostTimeInfo.h"

#include <vector>

class TAudioPlugin;

// A work buffer between the engine and one bus of the plug-in.
struct TPluginBusBuffer {
  // Zeroes the storage; no content.
  void Clear();
  // No storage, no content.
  void Release();

  bool mHasContent = false;
  bool mInUse = false;
  TStereoBuffer mBuffer;
};

class TAudioPluginDspDevice : public TDspDevice, public TAudioPluginPlayerDevice {
public:
  // 1/32767 as a float: the plug-in's full scale is the engine's 32767, not 32768.
  static constexpr float kToPluginScale = 3.0518509e-05f;
  static constexpr float kFromPluginScale = 32767.0f;
  // A channel mean beyond this (engine scale) makes a measured block audible.
  static constexpr float kAudibleMean = 2.5f;

  explicit TAudioPluginDspDevice(TAudioPluginDevice* document);
  ~TAudioPluginDspDevice() override;

  // ---- TDspDevice
  void BeginBlock() override;
  void EndBlock() override;
  bool HasSideChainInput() const override;
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override;
  bool SupportsMultiProcessing() const override;
  bool RunsWhileBypassed() const override { return true; }
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnSuspended() override;
  void OnResumed() override;
  void ResendAllOutputs() override;
  void OnPlaybackStarted(double position) override;

  // ---- own slots
  // Which buffers are in use, from the plug-in's bus layout.
  virtual void UpdateBusBuffers();
  // Sizes the buffers in use (static block or maximum block size) and clears them.
  virtual void ResizeBusBuffers();
  // The plug-in's channel pointer tables.
  virtual void RebuildChannelPointers();

  // ---- what the document's commands do (Audio role)
  void WakeUpFromDocument() override;
  void ChangeAutoSuspend(bool autoSuspend) override;
  void ChangeStaticProcessing(bool staticProcessing) override;
  void ChangeMultiProcessor(bool multiProcessing) override;
  void ConnectInputBus(int bus, bool connected) override;
  void ConnectOutputBus(int bus, bool connected) override {}
  bool IsInstrumentDevice() const override { return false; }

  // ---- state
  TAudioPlugin* Plugin() const { return mpPlugin.Get(); }
  bool StaticBuffering() const { return mStaticBuffering; }
  int FillCount() const { return mFillCount; }
  int CallOffset() const { return mCallOffset; }
  // The position of the next processing call inside the host block; set by the caller.
  int BaseOffset() const { return mBaseOffset; }
  void SetBaseOffset(int frames) { mBaseOffset = frames; }
  int PluginBlockStart() const { return mPluginBlockStart; }
  bool SideChainBusOn() const { return mSideChainBusOn; }
  const TPluginBusBuffer& MainInput() const { return mMainInput; }
  const TPluginBusBuffer& SideChainBuffer() const { return mSideChainBuffer; }
  const TPluginBusBuffer& MainOutput() const { return mMainOutput; }
  const TPluginBusBuffer& StaticMain() const { return mStaticMain; }
  const std::vector<float*>& InputPointers() const { return mInputPointers; }
  const std::vector<float*>& OutputPointers() const { return mOutputPointers; }
  const float* ZeroVector() const { return mZeroVector.data(); }
  const float* DiscardVector() const { return mDiscardVector.data(); }
  int BypassDelay() const { return mBypassDelayLeft.Delay(); }
  // The current block counts as audible (keeps a device of the two-second mode awake).
  void CountAudible() { SetTailRinging(); }

protected:
  // Zeroes every channel of one bus buffer's written frames when any of them is not finite;
  // a mono bus is copied to its right channel first.
  static void SanitizeBus(float* left, float* right, int frames, bool mono);
  // Whether a channel mean of the frames, times the scale (to the engine's), lies beyond
  // kAudibleMean.
  static bool IsAudible(const float* left, const float* right, int frames, float scale);
  // The engine's time record for the block the plug-in processes next.
  void FillTimeInfo();
  // Grows the zero and discard vectors to max(maximum block size, static block size).
  void GrowVectors();
  // Measured blocks that count as audible keep a device of the two-second mode awake.
  bool Measures() const;
  void FollowPluginLatency();
  void RebuildBusBuffers();
  void OnActiveProgramChanged(TObservable* sender, int code);
  void SetBypassDelays();

  TPtr<TAudioPluginDevice> mpPluginDocument;
  TPtr<TAudioPlugin> mpPlugin;
  bool mStaticBuffering = false;
  int mFillCount = 0;
  int mCallOffset = -1;
  int mBaseOffset = 0;
  int mPluginBlockStart = 0;
  bool mSideChainBusOn = false;
  TPluginBusBuffer mMainInput;
  TPluginBusBuffer mSideChainBuffer;
  TPluginBusBuffer mMainOutput;
  TPluginBusBuffer mStaticMain;
  TPluginBusBuffer mStaticSideChain;
  TSampleDelayLine mBypassDelayLeft;
  TSampleDelayLine mBypassDelayRight;
  std::vector<float*> mInputPointers;
  std::vector<float*> mInputWorking;
  std::vector<float*> mOutputPointers;
  std::vector<float*> mOutputWorking;
  std::vector<float> mZeroVector;
  std::vector<float> mDiscardVector;
  THostTimeInfo mTimeInfo;

private:
  void ProcessPluginBlock(float* left, float* right, const float* sideLeft, const float* sideRight, int frames,
                          bool measure, bool sideChainUse);
  // Copies a stereo pair into a bus buffer scaled to the plug-in's full scale.
  static void FeedBus(TPluginBusBuffer& bus, int channels, const float* left, const float* right, int frames);
};
