#pragma once

// TTrackMixerDevice: the mixer at position 0 of a normal track's device chain: the track's
// panning, volume and stereo width before its effects, and its output panning and volume
// after them. The send, group and master mixers derive from it; the song puts the one of the
// track's kind into every new track.
//
// Parameters in index order: "IsActive", "Panning", "Volume", "Width", "Post Panning",
// "Post Volume". Pattern commands "0P", "0L" and "0W" reach panning, volume and width through
// the effect-command slots 25, 21 and 32; the on/off and the two post parameters take no slot
// and are offered for no mapping.
//
// Levels: the audio side's mixer processor calls AccumulateLevels once per block on the audio
// thread; the meters read and clear the maxima on the GUI thread. The maxima are relaxed
// atomics: a late read shows a stale level, never a torn one. Everything else runs on the GUI
// thread.

#include "model/devices/EffectDevice.h"
#include "model/tracks/TrackVolumeDeviceParameter.h"

#include <atomic>

class TFile;
class TTrackChainOwner;

// The levels of one processed block: peaks and sums of squares of both channels.
struct TTrackMixerLevels {
  float mPeakLeft = 0.0f;
  float mPeakRight = 0.0f;
  float mSquaresLeft = 0.0f;
  float mSquaresRight = 0.0f;
};

class TTrackMixerDevice : public TEffectDevice {
public:
  // The effect-command slots of the three addressed parameters.
  static constexpr int kPanningSlot = 25;
  static constexpr int kVolumeSlot = 21;
  static constexpr int kWidthSlot = 32;

  // "TrackVolPan".
  TTrackMixerDevice();
  // The mixers of the other track kinds.
  explicit TTrackMixerDevice(const TString& deviceName);

  // The mixer's values from a track of the old binary song format, into the parameters' audio
  // values; the mute state reaches the owning track. A short chunk throws "Unexpected end of
  // file!".
  void ReadLegacyChunk(TFile& file) override;

  // The track's mixing thread (the audio thread or a mixing slave): keeps the greatest value of each of the four since the last clear, then
  // OnLevelsAccumulated. Allocates nothing and notifies nobody.
  void AccumulateLevels(float peakLeft, float peakRight, float squaresLeft, float squaresRight, int sampleRate,
                        int frames);
  // Nothing here; the master keeps its clip indicator.
  virtual void OnLevelsAccumulated(float peakLeft, float peakRight, float squaresLeft, float squaresRight,
                                   int sampleRate, int frames) {}
  // Any thread.
  TTrackMixerLevels LevelMaxima() const;
  void ClearLevelMaxima();

  TFilterDeviceParameter& Panning() const { return *mpPanning; }
  TTrackVolumeDeviceParameter& Volume() const { return *mpVolume; }
  TFilterDeviceParameter& Surround() const { return *mpSurround; }
  TFilterDeviceParameter& PostPanning() const { return *mpPostPanning; }
  TTrackVolumeDeviceParameter& PostVolume() const { return *mpPostVolume; }

  // The audio side ramps changes of the mixer's values instead of jumping.
  TObservableBaseType<bool> mSmoothParameterChanges{true};

protected:
  // The display name passes the product-placeholder expansion of every user text.
  TTrackMixerDevice(const TString& deviceName, const TString& displayName);
  // The track whose chain holds the mixer; null outside a track.
  TTrackChainOwner* OwningTrack() const;

private:
  void Build();

  TPtr<TFilterDeviceParameter> mpPanning;
  TPtr<TTrackVolumeDeviceParameter> mpVolume;
  TPtr<TFilterDeviceParameter> mpSurround;
  TPtr<TFilterDeviceParameter> mpPostPanning;
  TPtr<TTrackVolumeDeviceParameter> mpPostVolume;

  std::atomic<float> mPeakLeft{0.0f};
  std::atomic<float> mPeakRight{0.0f};
  std::atomic<float> mSquaresLeft{0.0f};
  std::atomic<float> mSquaresRight{0.0f};
};
