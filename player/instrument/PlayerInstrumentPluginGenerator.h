#pragma once

// TPlayerInstrumentPluginGenerator: the audio side of the plug-in an instrument plays, with
// its aliases, output routings and trigger track.
//
// This form holds the two track indices the playing song keeps (the trigger track and the
// routing track, -1 for none) and the generator's two change notifications; it binds no
// plug-in device by itself yet: its owner sets the resolved device. Whether it is an alias
// comes from the document. Audio thread, except construction.

#include "document/Observable.h"
#include "dsp/audio/AudioObject.h"

class TAudioPlugin;
class TDspDevice;
class TInstrumentPluginGenerator;
class TPlayerInstrument;
class TPlayerSong;

class TPlayerInstrumentPluginGenerator : public TAudioObject {
public:
  TPlayerInstrumentPluginGenerator(TPlayerSong* song, TPlayerInstrument* instrument,
                                   TInstrumentPluginGenerator* generator);
  ~TPlayerInstrumentPluginGenerator() override;

  // The plug-in device after following the alias chain; null without one.
  TDspDevice* ResolvedPluginDevice() const { return mpPluginDevice; }
  bool HoldsPluginDevice() const { return ResolvedPluginDevice() != nullptr; }
  // Plays another instrument's plug-in or an effect device's (mAliasInstrumentIndex, or both
  // values of mAliasFxIndices, set).
  bool IsAlias() const;
  // The hosted plug-in of the resolved device; null without one.
  TAudioPlugin* PluginInstance() const;
  // The device that ResolvedPluginDevice answers: the own plug-in's, or the aliased one.
  void SetResolvedPluginDevice(TDspDevice* device) { mpPluginDevice = device; }
  void BindOwnPluginDevice() {}
  // Binds the device the generator plays (null: none).
  void SetPluginDevice(TDspDevice* device) { mpPluginDevice = device; }
  void LinkToInstrumentAlias(int instrument) {}
  void LinkToEffectAlias(int track, int device) {}

  int TrackIndex() const { return mTrackIndex; }
  int RoutingTrackIndex() const { return mRoutingTrackIndex; }
  // With a routing track only stores the index; else a changed index is stored, the activity
  // indicator reset and the routing-changed notification sent (code 3).
  void SetTrackIndex(int index, bool notify);
  void SetTrackIndexDirectly(int index) { mTrackIndex = index; }
  void ResetActivityIndicator() {}

  // Audio copies of the generator's note settings: the MIDI channel a note without one is
  // sent on, the transpose added to its keys (semitones) and the gain of its outputs.
  int mChannel = 0;
  int mTranspose = 0;
  float mVolume = 1.0f;

  // Where output pair i of the plug-in plays: with mAutoAssign (or when the assigned track is
  // the trigger track) into the trigger track, else into the assigned track's input (-1: the
  // master). Pairs beyond the list play auto-assigned on both channels.
  enum class TMixMode : int { kLeft = 0, kRight = 1, kLeftAndRight = 2 };
  struct TOutputRouting {
    bool mEnabled = true;
    TMixMode mMixMode = TMixMode::kLeftAndRight;
    bool mAutoAssign = true;
    int mAssignedTrack = -1;
  };
  static constexpr int kMaxOutputRoutings = 16;
  TOutputRouting mOutputRoutings[kMaxOutputRoutings];
  TOutputRouting OutputRouting(int pair) const {
    return pair >= 0 && pair < kMaxOutputRoutings ? mOutputRoutings[pair] : TOutputRouting();
  }

  TObservableBang& PluginChangedObservable() { return mPluginChanged; }
  TObservableBang& RoutingChangedObservable() { return mRoutingChanged; }

private:
  TPlayerSong* mpSong;
  TPlayerInstrument* mpInstrument;
  TInstrumentPluginGenerator* mpDocument;
  TDspDevice* mpPluginDevice = nullptr;
  int mTrackIndex = -1;
  int mRoutingTrackIndex = -1;
  TObservableBang mPluginChanged;
  TObservableBang mRoutingChanged;
};
