#pragma once

// TDummyAudioArchitecture: a driver without hardware. A timer-driven thread ("Dummy Audio",
// time critical, in the Audio role while it polls) calls the player as often as real time asks for, so that the
// engine runs, and can be measured and debugged, without any sound device. Its made-up devices
// have 2 to 32 input and 2 to 64 output channels ("2 Channels", "4 Channels", ...): device i has
// i + 1 stereo pairs, named "1 + 2", "3 + 4", ... Output goes nowhere and inputs are silent.
//
// The thread delivers whole blocks only: once the frames due by the clock (sample rate times
// the time since polling started) reach a block beyond what it delivered, it runs the Audio
// role's commands and one block, then waits up to 1 ms on its wake event. A player that lags
// therefore gets the missed blocks back to back, one per loop turn, until it caught up.
//
// The block size is the buffer length's frames rounded down to a multiple of 256, at least
// 8192. Every buffer holds one block.
//
// Threads: Open, Close and SetBufferLength run on the manager's thread and touch the buffers
// and channel lists only while the polling thread is out of its loop. A stop waits for the
// thread to leave its loop for the stop wait (2000 ms unless changed) and abandons it after
// that; the driver then stays closed, and opens again only once that thread has left (Open
// answers 1 until then), so that two threads never share the player and no buffer changes
// under a thread still inside it. The thread has left the Audio role when it reports that it
// left its loop, so a restart never has two threads in the role. The destructor waits for an
// abandoned thread.

#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/PollingThread.h"
#include "base/system/Clock.h"
#include "base/threads/ThreadEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

class TStereoBuffer;

class TDummyAudioArchitecture : public TAudioIOArchitecture {
public:
  static constexpr float kStopWaitMilliseconds = 2000.0f;
  static constexpr int kMinimumBlockSize = 8192;
  static constexpr int kNumInputDevices = 16;
  static constexpr int kNumOutputDevices = 32;

  TDummyAudioArchitecture();
  ~TDummyAudioArchitecture() override;

  EAudioDriverType DriverType() const override { return kAudioDriverDummy; }
  TString Name() const override;
  int NumInputChannelPairs() const override { return mInputDeviceIndex < 0 ? 0 : mInputDeviceIndex + 1; }
  int NumOutputChannelPairs() const override { return mOutputDeviceIndex < 0 ? 0 : mOutputDeviceIndex + 1; }
  TString InputChannelName(int pair) const override;
  TString OutputChannelName(int pair) const override;
  void EnumerateDevices() override;
  int Open(int sampleRate) override;
  bool Close() override;
  // A closed driver only stores the length. An open one stops polling, takes the new block
  // size, rebuilds its buffers for it (the player hears of the new block size) and polls again.
  void SetBufferLength(float milliseconds) override;

  // The block for a rate and a buffer length; rates of 0 or less, negative or odd lengths give
  // the minimum.
  static int BlockSizeFor(int sampleRate, float bufferLengthMilliseconds);
  // The frames the clock asks for beyond those delivered: rate / 1000 times the elapsed
  // milliseconds, truncated, minus the delivered frames.
  static int64_t FramesDue(int sampleRate, double elapsedMilliseconds, int64_t framesDelivered);

  // Replaces the clock the polling thread reads: milliseconds on any scale (null, the default:
  // the driver's stopwatch). Tests move time by hand with it. Set while closed.
  using TPollingClock = double (*)();
  void SetPollingClock(TPollingClock clock) { mPollingClock = clock; }
  // Replaces the stop wait (tests shorten it).
  void SetStopWaitTime(float milliseconds) { mStopWaitMilliseconds = milliseconds; }
  // True while a polling thread is inside its loop (also one abandoned at a stop).
  bool IsPollingThreadInside() const { return mPolling.IsInside(); }

  // The buffers the player gets, one per stereo pair.
  int NumInputBuffers() const { return static_cast<int>(mInputBuffers.size()); }
  int NumOutputBuffers() const { return static_cast<int>(mOutputBuffers.size()); }
  const TStereoBuffer& InputBuffer(int pair) const { return *mInputBuffers[static_cast<std::size_t>(pair)]; }
  const TStereoBuffer& OutputBuffer(int pair) const { return *mOutputBuffers[static_cast<std::size_t>(pair)]; }

private:
  void PollingLoop();
  // Takes the block size for the current rate and length; a change is logged and reaches the
  // player.
  void UpdateBlockSize();
  // One cleared buffer of one block per pair, and the channel lists pointing into them.
  void BuildBuffers();
  // 0 when the thread runs (or already ran); 1 when it could not start.
  int StartPolling();
  // Whether polling was running.
  bool StopPolling();

  TPollingThread mPolling;
  TThreadEvent mWakeEvent;
  TStopwatch mClock;
  double mPollingStart = 0.0;
  int64_t mFramesDelivered = 0;
  std::vector<std::unique_ptr<TStereoBuffer>> mInputBuffers;
  std::vector<std::unique_ptr<TStereoBuffer>> mOutputBuffers;
  std::vector<float*> mLeftInputs;
  std::vector<float*> mRightInputs;
  std::vector<float*> mLeftOutputs;
  std::vector<float*> mRightOutputs;
  float mStopWaitMilliseconds = kStopWaitMilliseconds;
  TPollingClock mPollingClock = nullptr;
};
