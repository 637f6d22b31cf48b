#pragma once

// TPlayerTrack: the audio side of one document track: its device chain, its device players
// (MIDI and plug-in; send tracks have none), its routing and its state. The playing song keeps
// one per document track, in document order, its index member equal to its list position; a
// track is made on the editing thread with everything it needs and linked in on the audio
// thread. The kinds share this layout: TPlayerMasterTrack, TPlayerSendTrack and
// TPlayerGroupTrack add no members.
//
// This form holds the kind, the audio copies of the routing, state, nesting level and column
// settings, the device chain its owner sets (null until then) and the device players' least
// forms, and the rate and block size the engine told it last. Audio thread, except
// construction and destruction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "model/tracks/SequencerTrack.h"


class TPlayerDspDeviceChain;
class TPlayerSong;
class TPlayerTrackMidiDevicePlayer;
class TPlayerTrackPluginDevicePlayer;

class TPlayerTrack : public TAudioObject {
public:
  TPlayerTrack(TPlayerSong* song, TSequencerTrack* track, int index);
  ~TPlayerTrack() override;

  TPlayerSong& Song() const { return *mpSong; }
  TSequencerTrack& Document() const { return *mpDocument; }
  int Index() const { return mIndex; }
  void SetIndex(int index) { mIndex = index; }

  TSequencerTrack::TTrackKind TrackKind() const { return mKind; }
  bool IsMasterTrack() const { return mKind == TSequencerTrack::kTrackKindMaster; }
  bool IsSendTrack() const { return mKind == TSequencerTrack::kTrackKindSend; }
  bool IsGroupTrack() const { return mKind == TSequencerTrack::kTrackKindGroup; }
  // The master's zero-based output pair; for the other kinds k >= 1 output pair k, 0 the
  // master, -k the k-th enclosing group.
  int TrackRouting() const { return mTrackRouting; }
  int GroupNestingLevel() const { return mGroupNestingLevel; }
  // The state playback follows (TSequencerTrackTypes::TTrackState: 0 active, 1 off, 2 mute).
  int State() const { return mState; }
  int NumberOfVisibleEffectColumns() const { return mNumberOfVisibleEffectColumns; }
  int NumberOfVisibleNoteColumns() const { return mNumberOfVisibleNoteColumns; }
  bool VolumeColumnIsVisible() const { return mVolumeColumnIsVisible; }
  bool PanningColumnIsVisible() const { return mPanningColumnIsVisible; }
  bool DelayColumnIsVisible() const { return mDelayColumnIsVisible; }
  bool SampleEffectColumnIsVisible() const { return mSampleEffectColumnIsVisible; }
  // The first group track after this one whose nesting level is one less; null at level 0.
  TPlayerTrack* ParentGroup() const;

  // The track's device chain, whose first device is its mixer; null until the track has one.
  TPlayerDspDeviceChain* DeviceChain() const { return mpDeviceChain.Get(); }
  void SetDeviceChain(TPlayerDspDeviceChain* chain);
  // Null on send tracks.
  TPlayerTrackMidiDevicePlayer* MidiDevicePlayer() const { return mpMidiDevicePlayer.Get(); }
  TPlayerTrackPluginDevicePlayer* PluginDevicePlayer() const { return mpPluginDevicePlayer.Get(); }

  // What the track's players learn when the song's instrument list changes (audio thread): an
  // instrument index moved, was removed, or two were swapped.
  virtual void OnInstrumentMoved(int from, int to);
  virtual void OnInstrumentRemoved(int index);
  virtual void OnInstrumentsSwapped(int first, int second);

  // An unchanged value does nothing.
  void SetSampleRate(int rate);
  void SetMaxBlockSize(int frames);
  int SampleRate() const { return mSampleRate; }
  int MaxBlockSize() const { return mMaxBlockSize; }

private:
  TPlayerSong* mpSong;
  TPtr<TSequencerTrack> mpDocument;
  int mIndex;
  TSequencerTrack::TTrackKind mKind;
  TAudioValue<int> mTrackRouting;
  TAudioValue<int> mState;
  TAudioValue<int> mGroupNestingLevel;
  TAudioValue<int> mNumberOfVisibleEffectColumns;
  TAudioValue<int> mNumberOfVisibleNoteColumns;
  TAudioValue<bool> mVolumeColumnIsVisible;
  TAudioValue<bool> mPanningColumnIsVisible;
  TAudioValue<bool> mDelayColumnIsVisible;
  TAudioValue<bool> mSampleEffectColumnIsVisible;
  TPtr<TPlayerDspDeviceChain> mpDeviceChain;
  TPtr<TPlayerTrackMidiDevicePlayer> mpMidiDevicePlayer;
  TPtr<TPlayerTrackPluginDevicePlayer> mpPluginDevicePlayer;
  int mSampleRate = 0;
  int mMaxBlockSize = 0;
};
