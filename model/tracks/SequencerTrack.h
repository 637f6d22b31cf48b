#pragma once

// TSequencerTrack: one column of the song, kind 0 ("normal", carrying notes); the master, send
// and group tracks derive from it. A track has a name, a mute state and solo, the layout of
// its columns in every pattern, its place in nested groups, its visibility and its device
// chain. The song owns its tracks in one document list and keeps each track's index in step.
//
// This form holds the members the song reads and observes and the state a solo on another
// track gives this one.
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/tracks/SequencerTrackTypes.h"
#include "model/tracks/TrackFilterDeviceChain.h"

class TSequencerTrack : public TDocumentNode {
public:
  enum TTrackKind : int {
    kTrackKindNormal = 0,
    kTrackKindMaster = 1,
    kTrackKindSend = 2,
    kTrackKindGroup = 3,
  };

  TSequencerTrack();
  ~TSequencerTrack() override;

  virtual TTrackKind TrackKind() const { return kTrackKindNormal; }

  // The edit-cursor positions of one note column: 0 for every kind but normal; else 3 (note
  // and two instrument digits), 2 more for each of volume, panning and delay when shown, 4
  // more for the sample effect.
  int GetNoteColumnSubColumnCount() const;

  // The track's position in the song's track list, kept by the song; -1 outside a song. The
  // index event is notified with 2 and 3 around a change.
  int TrackIndex() const { return mTrackIndex; }
  void SetTrackIndex(int index);
  TObservableBang& TrackIndexObservable() { return mTrackIndexChanged; }

  // The state a solo on another track gives this one; "Active" lifts it. With real solo on,
  // only the effective state follows (the soloed-out flag tells why); with it off, the solo
  // is dropped and mState takes the state.
  void SetSoloedOutState(int state);
  const TObservableEnum<TSequencerTrackTypes::TTrackState>& EffectiveState() const { return mEffectiveState; }
  bool IsSoloedOut() const { return mSoloedOut; }

  TTrackFilterDeviceChain& FilterDevices() const { return *mpFilterDevices; }

  TObservableBaseType<TString> mName;
  // The state the user set.
  TObservableEnum<TSequencerTrackTypes::TTrackState> mState;
  TObservableBaseType<bool> mSoloed{false};
  TObservableBaseType<int> mNumberOfVisibleNoteColumns{1};
  TObservableBaseType<int> mNumberOfVisibleEffectColumns{1};
  TObservableBaseType<bool> mVolumeColumnIsVisible{true};
  TObservableBaseType<bool> mPanningColumnIsVisible{false};
  TObservableBaseType<bool> mDelayColumnIsVisible{false};
  TObservableBaseType<bool> mSampleEffectColumnIsVisible{false};
  // The number of groups that contain the track.
  TObservableBaseType<int> mGroupNestingLevel{0};
  TObservableBaseType<bool> mVisible{true};
  // Where the track's audio goes: for the master the zero-based output pair; for every other
  // kind k >= 1 output pair k, 0 the master, -k the k-th enclosing group.
  TObservableBaseType<int> mTrackRouting{0};

protected:
  // Master, send and group tracks take no note columns and show one effect column.
  void SetDefaultsOfTracksWithoutNotes();

private:
  TPtr<TTrackFilterDeviceChain> mpFilterDevices;
  // The state playback follows; it differs from mState only while real solo is on.
  TObservableEnum<TSequencerTrackTypes::TTrackState> mEffectiveState;
  bool mSoloedOut = false;
  int mTrackIndex = -1;
  TObservableBang mTrackIndexChanged;
};
