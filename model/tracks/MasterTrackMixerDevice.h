#pragma once

// TMasterTrackMixerDevice: the mixer of the master track, "Mixer & Transport". Besides the
// track mixer's parameters it carries the song's transport as automatable parameters ("BPM",
// "LPB", "TPL", set at once on the audio side), three master switches, and the clip indicator
// of the master's output.
//
// While the mixer belongs to a song it follows the song's playback engine version: songs of
// the speed-based engines (below version 3) show "LPB" as "Speed" and "TPL" as "(void)".
//
// The clip flag and its hold counter are written on the audio thread by AccumulateLevels and
// read and cleared by the views on the GUI thread: relaxed atomics.

#include "base/core/WeakPtr.h"
#include "model/tracks/TrackMixerDevice.h"

class TGlobalSongData;

class TMasterTrackMixerDevice : public TTrackMixerDevice {
public:
  // Full scale inside the engine: a peak above it clips.
  static constexpr float kClipLevel = 32768.0f;

  TMasterTrackMixerDevice();
  ~TMasterTrackMixerDevice() override;

  void OnAttachedToRoot(TDocumentRoot* root) override;
  void OnDetachedFromRoot(TDocumentRoot* root) override;
  // A clipping block sets the flag and holds it for half a second of frames after it.
  void OnLevelsAccumulated(float peakLeft, float peakRight, float squaresLeft, float squaresRight, int sampleRate,
                           int frames) override;

  // Any thread.
  bool IsClipping() const { return mClipping.load(std::memory_order_relaxed); }
  int ClipHoldFrames() const { return mClipHold.load(std::memory_order_relaxed); }
  void ClearClipIndicator();

  TFilterDeviceParameter& BpmAutomator() const { return *mpBpmAutomator; }
  TFilterDeviceParameter& LpbAutomator() const { return *mpLpbAutomator; }
  TFilterDeviceParameter& TplAutomator() const { return *mpTplAutomator; }

  TObservableBaseType<bool> mAutoDcCorrection{false};
  TObservableBaseType<bool> mSoftClipping{false};
  // Switching it on clears the clip indicator and the level maxima.
  TObservableBaseType<bool> mAutoGain{false};

private:
  void OnAutoGainChanged(TObservable* sender, int code);
  void OnEngineVersionChanged(TObservable* sender, int code);
  void StopFollowingEngineVersion();

  TPtr<TFilterDeviceParameter> mpBpmAutomator;
  TPtr<TFilterDeviceParameter> mpLpbAutomator;
  TPtr<TFilterDeviceParameter> mpTplAutomator;
  // The song data whose engine version names the transport parameters.
  TWeakPtr<TGlobalSongData> mFollowedSongData;

  std::atomic<bool> mClipping{false};
  std::atomic<int> mClipHold{0};
};
