#pragma once

// TDirectSound: the ring-buffer driver (type 0, "DirectSound"): stereo 16-bit output, and an
// optional stereo 16-bit input, over the sound system behind TDirectSoundPlatform. A polling
// thread ("DS Audio", time critical where the system permits, in the Audio role while it polls)
// keeps a looping secondary buffer of half a second filled a fixed lead (buffer length + 42 ms)
// ahead of the play cursor. The manager makes it first among the hardware drivers and falls
// back to it when another one fails; it exists only in the hardware run mode, never in a host.
//
// Timing: the block size is the buffer length's frames rounded to a multiple of 256 (at least
// 512) and the thread writes whenever that many BYTES fit below the lead, so each block brings
// the player a quarter of the block size in frames (35 ms at 44100 Hz: block 1536, 384 frames a
// block). The thread waits 1 ms on its wake event whenever less fits.
//
// The open device object is published process-wide (PublishedDirectSound) while the driver is
// open, for the MIDI ports that hand it to their own system.
//
// Threads: Open, Close and SetBufferLength run on the manager's thread and touch the ring
// buffers, offsets and float buffers only while the polling thread is out of its loop. A stop
// waits up to the stop wait (2000 ms unless changed) for the thread to leave, abandons it after
// that, and the driver then opens again only once that thread has left. The thread leaves the
// Audio role before it reports that it left its loop. The destructor waits for an abandoned
// thread.

#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/PollingThread.h"
#include "audio_io/audio/StereoDeviceBuffers.h"
#include "audio_io/audio/platform/DirectSoundPlatform.h"
#include "base/threads/ThreadEvent.h"

#include <cstdint>
#include <memory>
#include <vector>


// The device object of the open ring-buffer driver, or null while none is open.
TDirectSoundObject* PublishedDirectSound();

class TDirectSound : public TAudioIOArchitecture {
public:
  static constexpr float kStopWaitMilliseconds = 2000.0f;
  static constexpr int kMinimumBlockSize = 512;
  static constexpr float kMinimumBufferLength = 5.0f;
  static constexpr float kMaximumBufferLength = 500.0f;
  // What the device adds to the lead ahead of the play cursor, and to the output latency.
  static constexpr float kDeviceLatencyMilliseconds = 42.0f;
  static constexpr int kBytesPerFrame = 4;
  static constexpr uint32_t kHardwarePlayPriority = 0xFFFFFFFFu;
  static constexpr uint32_t kRestoredPlayPriority = 0xF0000000u;

  // Over the system's implementation (MakeSystemDirectSoundPlatform) unless given another.
  TDirectSound();
  explicit TDirectSound(std::unique_ptr<TDirectSoundPlatform> platform);
  ~TDirectSound() override;

  EAudioDriverType DriverType() const override { return kAudioDriverDirectSound; }
  TString Name() const override;
  int NumInputChannelPairs() const override { return mInputDeviceIndex >= 0 ? 1 : 0; }
  int NumOutputChannelPairs() const override { return 1; }
  // False only when the device's rate range is known and the rate lies outside it.
  bool IsSampleRateSupported(int sampleRate) const override;
  float OutputLatency() const override { return OutputBufferLatency() + kDeviceLatencyMilliseconds; }
  float InputLatency() const override { return OutputLatency(); }
  void EnumerateDevices() override;
  int Open(int sampleRate) override;
  bool Close() override;
  // Clamps to 5 ... 500 ms; a running driver restarts polling with the new block size, the
  // ring and float buffers keep their sizes.
  void SetBufferLength(float milliseconds) override;

  // The block for a rate and a buffer length, and the lead ahead of the play cursor in bytes.
  static int BlockSizeFor(int sampleRate, float bufferLengthMilliseconds);
  static int LeadBytesFor(int sampleRate, float bufferLengthMilliseconds);
  // The rate to ask a device for whose secondary-buffer range is minimum ... maximum (0: not
  // known): outside a known range the first of 48000, 44100, 22050, 11025 that lies in it.
  static int RateForRange(int requested, int minimumRate, int maximumRate);
  // The writable bytes for a play cursor and a write offset in a ring of `ringBytes`: by how
  // much the data queued ahead of the play cursor falls short of the lead, at least 0.
  static int WritableBytesFor(int leadBytes, int play, int writeOffset, int ringBytes);

  // Replaces the stop wait (tests shorten it).
  void SetStopWaitTime(float milliseconds) { mStopWaitMilliseconds = milliseconds; }
  bool IsPollingThreadInside() const { return mPolling.IsInside(); }
  bool UsesHardwareBuffers() const { return mHardwareBuffers; }
  int OutputRingBytes() const { return mOutputBufferSize; }
  int CaptureRingBytes() const { return mCaptureBufferSize; }
  int MinimumSampleRate() const { return mMinimumRate; }
  int MaximumSampleRate() const { return mMaximumRate; }

private:
  void PollingLoop();
  int CreateObjects(int sampleRate);
  int CreateBuffers();
  void UpdateBlockSize();
  // The lead for the current settings, at most what fits in the ring beside one block.
  int LeadBytes() const;
  int StartPolling();
  bool StopPolling();
  void ClearBuffers();
  void ResetPositions();
  int WritableBytes();
  bool ProcessBlock(int bytes);
  bool RestoreBuffers();
  int CreateOutputBuffer();
  int CreateCaptureBuffer();
  void ReleaseObjects();
  bool DitherOutput() const;

  std::unique_ptr<TDirectSoundPlatform> mpPlatform;
  std::unique_ptr<TDirectSoundObject> mpObject;
  std::unique_ptr<TDirectSoundCaptureObject> mpCaptureObject;
  std::unique_ptr<TDirectSoundOutputBuffer> mpPrimaryBuffer;
  std::unique_ptr<TDirectSoundOutputBuffer> mpOutputBuffer;
  std::unique_ptr<TDirectSoundCaptureBuffer> mpCaptureBuffer;
  TStringDeque mInputDeviceIdentifiers;
  TStringDeque mOutputDeviceIdentifiers;
  TPollingThread mPolling;
  int mMinimumRate = 11025;
  int mMaximumRate = 192000;
  int mOutputBufferSize = 1024;
  int mCaptureBufferSize = 1024;
  int mLeadBytes = 0;
  int mWriteOffset = 0;
  int mReadOffset = 0;
  TString mInputName;
  TString mOutputName;
  bool mHardwareBuffers = false;
  bool mReportPositionError = true;
  TThreadEvent mWakeEvent;
  TStereoDeviceBuffers mSamples;
  float mStopWaitMilliseconds = kStopWaitMilliseconds;
};
