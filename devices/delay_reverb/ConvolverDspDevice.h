#pragma once

// TConvolverDspDevice: the audio side of the "Convolver". Per block it convolves each input
// channel with the prepared impulse (two zero-latency TPartitionedConvolver engines, both or
// none), colours the wet signal with a low-pass and a high-pass, delays it by the pre-delay
// and mixes it with the input by smoothed dry and wet gains.
//
// Preparing an impulse (cut, resampling, gain, tail trim, engine building) never runs in
// Process: a change of Gain, Start, Length, Resample, the impulse or the rate marks the impulse
// dirty and restarts a stopwatch, and the first tick more than 200 ms later posts one job to
// the device's background thread "Convolver Prelo", which builds two engines and swaps them
// in under the engine lock. Process only tries that lock: when a swap holds it, the block's
// wet signal is silence. Without a thread (its event or its start refused) the job runs in
// OnTick on the audio thread. Every job raises the document's pending-update counter when
// posted and lowers it when it ends, whatever way it ends.
//
// Audio role: Process, OnTick, the notifications, SetSampleRate, SetMaxBlockSize, Reset.
// The background thread: the jobs only, which read their own snapshot (impulse buffer,
// shaping values, sample rate) and the engine pointers under the lock.

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "dsp/audio/FadingDelayLine.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/filters/RbjBiquad.h"
#include "model/devices/delay_reverb/ConvolverDevice.h"
#include "player/chains/DspDevice.h"

#include <atomic>
#include <memory>
#include <mutex>

class TPartitionedConvolver;

class TConvolverDspDevice : public TDspDevice {
public:
  class TProcessingThread;
  class TUpdateImpulseDataCommand;

  // How long a change waits for more changes before the impulse is prepared.
  static constexpr float kPreparationDelayMilliseconds = 200.0f;

  explicit TConvolverDspDevice(TConvolverDevice* document);
  ~TConvolverDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnTick() override;
  void OnAttachedToChain() override { mHeldByChain.store(true, std::memory_order_release); }
  void OnDetachedFromChain() override { mHeldByChain.store(false, std::memory_order_release); }

  // Builds the engines from the snapshot and installs them (none for an empty result), then
  // lowers the pending-update counter. The background thread, or the audio thread without one.
  void PrepareImpulse(const TConvolverDevice::TImpulseBuffer& buffer, float start, float length, float gain,
                      float invertedResample, int sampleRate);
  void UpdatePreDelaySamples();

  // The output samples per impulse sample: (rate / impulse rate) x the speed curve of the
  // inverted resample, limited to the resampler's factors 1/256 .. 256.
  static float ResampleRatio(int sampleRate, int impulseRate, float invertedResample);
  // The first frame that Start keeps and the frames that Length keeps of `count`.
  static int StartOffset(int count, float start);
  static int KeptFrames(int count, int offset, float length);

  // ---- the state, for the device's tests
  bool HasEngines() const;
  // The length of the prepared impulse (0 without engines).
  int PreparedLength() const { return mPreparedLength.load(std::memory_order_acquire); }
  bool ImpulseDirty() const { return mImpulseDirty; }
  bool HasBackgroundThread() const;
  int PreDelaySamples() const { return mPreDelaySamples; }
  const TRampable<float>& ColorRamp() const { return mColor; }
  const TRampable<float>& DryRamp() const { return mDryGain; }
  const TRampable<float>& WetRamp() const { return mWetGain; }
  // The engine lock, for tests that hold it while the audio thread processes.
  std::mutex& EngineLock() { return mEngineLock; }
  // Preparations finished (with or without engines).
  int Preparations() const { return mPreparations.load(std::memory_order_acquire); }
  const TPtr<TConvolverDevice::TImpulseBuffer>& ImpulseBuffer() const { return mpImpulseBuffer; }
  // Makes the next devices' wake-up events fail, as a system without descriptors would.
  static void SetEventCreationFailsForTesting(bool fails);
  // Background threads of all devices that have not left their loop yet.
  static int LiveBackgroundThreads();

private:
  void OnParameterChanged(TObservable* sender, bool attached);
  void OnImpulseBufferChanged(TObservable* sender, int code);
  void MarkImpulseDirty();
  void ProcessChunk(float* left, float* right, int frames);
  void InstallEngines(std::unique_ptr<TPartitionedConvolver> left, std::unique_ptr<TPartitionedConvolver> right,
                      int length);

  TConvolverDevice* mpConvolver;
  float mGain = 0.5f;
  float mStart = 0.0f;
  float mLength = 1.0f;
  float mInvertedResample = 1.0f;
  float mPreDelay = 0.0f;
  int32_t mPreDelaySamples = 0;
  int32_t mLineLength = 0;
  bool mStereo = true;
  TRampable<float> mColor;
  TRampable<float> mDryGain;
  TRampable<float> mWetGain;
  TPtr<TConvolverDevice::TImpulseBuffer> mpImpulseBuffer;
  TFadingDelayLine mLeftLine;
  TFadingDelayLine mRightLine;
  TStereoBuffer mWetBuffer;
  TRbjBiquad mLowPass;
  TRbjBiquad mHighPass;
  std::mutex mEngineLock;
  std::unique_ptr<TPartitionedConvolver> mpLeftEngine;
  std::unique_ptr<TPartitionedConvolver> mpRightEngine;
  std::atomic<int32_t> mPreparedLength{0};
  std::atomic<int32_t> mPreparations{0};
  bool mImpulseDirty = false;
  TStopwatch mChangeStopwatch;
  std::atomic<bool> mHeldByChain{false};
  TPtr<TProcessingThread> mpThread;
};
