#pragma once

// TPlayerMasterTrackMixerDspDevice: the master track's mixer. Besides a track mixer's pre stage
// (without headroom) it runs the output stage of every output bus after all tracks are mixed
// (ProcessOutput): when the engine runs on an audio driver of its own, DC correction, the post
// gains with auto gain, soft or hard clipping and the output meters; inside a plug-in host only
// the post gains. Changes of its tempo parameters become engine tempo changes.
//
// The per-bus processors are resized with the audio driver (UpdateOutputChannels, Audio role).

#include "dsp/DcBlocker.h"
#include "dsp/SoftClipper.h"
#include "dsp/audio/AudioValue.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"

#include <vector>

class TMasterTrackMixerDevice;

class TPlayerMasterTrackMixerDspDevice : public TPlayerTrackMixerDspDevice {
public:
  // The output stage's limit and the soft clipper's knee.
  static constexpr float kOutputCeiling = 32767.0f;
  static constexpr float kOutputFloor = -32768.0f;
  static constexpr float kSoftClipKneeRatio = 0.85f;

  explicit TPlayerMasterTrackMixerDspDevice(TMasterTrackMixerDevice* document);
  ~TPlayerMasterTrackMixerDspDevice() override;

  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnPlaybackStarted(double position) override;

  // The output stage of output pair `pair`, in place.
  void ProcessOutput(float* left, float* right, int frames, int pair);
  // One processor per output pair: the engine's pairs, else the running driver's, else none.
  void UpdateOutputChannels();
  int OutputPairProcessorCount() const { return static_cast<int>(mOutputPairs.size()); }
  // True when the engine runs on an audio driver of its own (not inside a plug-in host).
  bool HasOutputStage() const { return mOutputStage; }

private:
  struct TOutputPairProcessor {
    TOutputPairProcessor() : mDcFilter(44100.0), mClipper(kOutputCeiling, kSoftClipKneeRatio) {}
    TDcBlocker mDcFilter;
    TSoftClipper mClipper;
  };

  void OnBpmChanged(TObservable* sender, int code);
  void OnLpbChanged(TObservable* sender, int code);
  void OnTplChanged(TObservable* sender, int code);

  TMasterTrackMixerDevice* mpMasterDocument;
  std::vector<TOutputPairProcessor> mOutputPairs;
  TOutputPairProcessor mMainProcessor;
  TAudioValue<bool> mAutoDcCorrection;
  TAudioValue<bool> mAutoGain;
  TAudioValue<bool> mSoftClipping;
  bool mOutputStage = false;
};
