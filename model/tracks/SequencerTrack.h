#pragma once

// TSequencerTrack: one column of the song, kind 0 ("normal", carrying notes); the master, send
// and group tracks derive from it. A track has a name and a colour, a mute state and solo, the
// layout of its columns in every pattern, where its audio goes (its routing), its place in
// nested groups, its visibility and its device chain, whose first device is the track's mixer.
// The song owns its tracks in one document list and keeps each track's index in step.
//
// The track holds no pointer to the song: it reaches it as its nearest ancestor that is no
// list, and does nothing that needs the song while it has none.
//
// Routing (mTrackRouting), for every kind but the master: 0 plays into the master, -k into the
// k-th enclosing group (never below -mGroupNestingLevel), k >= 1 to output pair k of the audio
// device. The master's routing is the zero-based output pair.
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/SequencerTrackTypes.h"
#include "model/devices/MeterBlock.h"
#include "model/tracks/TrackChainOwner.h"
#include "model/tracks/TrackFilterDeviceChain.h"

#include <vector>

class TFilterDevice;
class TKorvaneSong;
class TTrackSongContext;

class TSequencerTrack : public TDocumentNode, public TTrackChainOwner {
public:
  enum TTrackKind : int {
    kTrackKindNormal = 0,
    kTrackKindMaster = 1,
    kTrackKindSend = 2,
    kTrackKindGroup = 3,
  };

  // A track has at most this many note columns, and its note-column lists hold this many.
  static constexpr int kMaxNoteColumns = 12;
  static constexpr int kMaxEffectColumns = 8;

  TSequencerTrack();

  // Brings the column counts into their ranges, fills the note-column lists to 12 entries (an
  // older document holds fewer; extra ones are dropped) and recomputes the effective state.
  void OnAfterLoading(bool succeeded) override;

  TTrackKind TrackKind() const { return mTrackKind; }
  // The track's half of the check its chain makes before it accepts a device, by the device's
  // kind name: a track without notes hosts no device that follows notes, and the master none
  // that sends to another track (SequencerTrackKinds.cpp).
  bool CanHostDevice(const TFilterDevice& device) const;

  // ---- state and solo
  void SetState(int state);
  void SetSoloed(bool soloed);
  // The state a solo on another track gives this one; "Active" lifts it. With real solo on,
  // only the effective state follows (the soloed-out flag tells why); with it off, the solo
  // is dropped and mState takes the state.
  void SetSoloedOutState(int state);
  // The state playback follows; it differs from mState only while real solo is on.
  void UpdateEffectiveState();
  const TObservableEnum<TSequencerTrackTypes::TTrackState>& EffectiveState() const { return mEffectiveState; }
  bool IsSoloedOut() const { return mSoloedOut; }

  // ---- visibility and layout
  // Hiding the song's selected track selects the nearest visible parent group first, else the
  // nearest visible track before it.
  void SetVisible(bool visible);
  // Collapsing the selected track puts the song's cursor column to 0 first.
  void SetCollapsed(bool collapsed);
  // On a normal track with both counts at least 1, every own pattern slot moves its MIDI
  // command column from the last old to the last new note column.
  void SetNumberOfVisibleNoteColumns(int count);
  // Each keeps the edit cursor in the part of the column it was in.
  void SetVolumeColumnVisible(bool visible);
  void SetPanningColumnVisible(bool visible);
  void SetDelayColumnVisible(bool visible);
  void SetSampleEffectColumnVisible(bool visible);
  // The edit-cursor positions of one note column: 0 for every kind but normal; else 3 (note
  // and two instrument digits), 2 more for each of volume, panning and delay when shown, 4
  // more for the sample effect.
  int GetNoteColumnSubColumnCount() const;
  // Normal tracks: shows the sub-columns that hold data in any line position of any pattern,
  // hides the others.
  void ShowUsedColumns();

  // ---- the index in the song
  // The track's position in the song's track list, kept by the song; -1 outside a song. The
  // index event is notified with 2 and 3 around a change.
  int TrackIndex() const { return mTrackIndex; }
  void SetTrackIndex(int index);
  TObservableBang& TrackIndexObservable() { return mTrackIndexChanged; }

  // ---- groups
  // The new level is the parent's plus one, 0 without one. A group takes its direct members
  // along (recursive: their members too).
  void SetGroupParent(TSequencerTrack* parent, bool recursive);
  // Sets the level; a negative routing is raised to at least -level.
  void SetGroupNestingLevel(int level);
  // The first group after this track with a lower level; null at level 0 or outside a song.
  TSequencerTrack* GetParentGroup() const;
  // The tracks before this group with a greater level, nearest first: all of them, or only
  // those exactly one level deeper.
  std::vector<TSequencerTrack*> GetGroupMembers(bool all) const;
  // With members: none of them is visible; without: mCollapsed.
  bool IsGroupCollapsed() const;
  // Hides every member, then collapses the group.
  void CollapseGroup();

  // ---- routing
  // Routing 0: the master track; positive: null; -k: the k-th enclosing group, null when one
  // of them is missing.
  TSequencerTrack* GetRoutingTargetGroup() const;
  // Follows negative routings group by group; false at the first routing of 0 or above, or a
  // missing group.
  bool IsRoutedInto(const TSequencerTrack* group) const;
  // The names of the routing values in order: the enclosing groups (outermost first) and
  // "Master" for every kind but the master, then the output pairs of the open audio device,
  // else "Output 1 + 2"... for the engine's pairs, else none.
  std::vector<TString> GetTrackRoutingNames() const;

  TTrackFilterDeviceChain& FilterDevices() const { return *mpFilterDevices; }
  // The nearest ancestor that is no list, when it is a song. The track's own code reaches its
  // song only through SongContext; this accessor for the layers above is defined beside the song
  // (KorvaneSong.cpp), so that the tracks need not include it.
  TKorvaneSong* Song() const;
  TTrackSongContext* SongContext() const;

  TObservableBaseType<TString> mName;
  TObservableBaseType<TColor> mColor{TColor(220, 220, 220)};
  TObservableBaseType<float> mColorBlend{0.0f};
  // The state the user set.
  TObservableEnum<TSequencerTrackTypes::TTrackState> mState;
  TObservableBaseType<bool> mSoloed{false};
  TObservableList<TObservableEnum<TSequencerTrackTypes::TTrackState>> mNoteColumnStates;
  TObservableList<TObservableBaseType<TString>> mNoteColumnNames;
  TObservableBaseType<int> mNumberOfVisibleNoteColumns{1};
  TObservableBaseType<int> mNumberOfVisibleEffectColumns{1};
  TObservableBaseType<bool> mVolumeColumnIsVisible{true};
  TObservableBaseType<bool> mPanningColumnIsVisible{false};
  TObservableBaseType<bool> mDelayColumnIsVisible{false};
  TObservableBaseType<bool> mSampleEffectColumnIsVisible{false};
  TObservableBaseType<int> mTrackRouting{0};
  // The number of groups that contain the track.
  TObservableBaseType<int> mGroupNestingLevel{0};
  TObservableBaseType<float> mTrackDelay{0.0f};
  TObservableBaseType<bool> mCollapsed{false};
  TObservableBaseType<bool> mVisible{true};

  // The track's level meters (MeterBlock.h).
  TMeterBlock& MeterBlock() const { return mMeterBlock; }

  // ---- what its chain and mixer device ask of it (TrackChainOwner.h)
  int ChainOwnerTrackIndex() const override { return TrackIndex(); }
  bool IsMasterChainOwner() const override { return TrackKind() == kTrackKindMaster; }
  bool ChainOwnerHostsDevice(const TFilterDevice& device) const override { return CanHostDevice(device); }
  TObservableBaseType<TString>& ChainOwnerName() override { return mName; }
  TObservableBaseType<TColor>& ChainOwnerColor() override { return mColor; }
  void SetChainOwnerState(int state) override { SetState(state); }

protected:
  // A master, send or group track: it takes no note columns and shows one effect column.
  explicit TSequencerTrack(TTrackKind kindWithoutNotes);

private:
  void SetSubColumnVisible(TObservableBaseType<bool>& flag, bool visible);
  // Raises a negative routing to at least -mGroupNestingLevel.
  void ClampRoutingToNesting();
  void FillNoteColumnLists();

  TTrackKind mTrackKind = kTrackKindNormal;
  TPtr<TTrackFilterDeviceChain> mpFilterDevices;
  mutable TMeterBlock mMeterBlock;
  TObservableEnum<TSequencerTrackTypes::TTrackState> mEffectiveState;
  bool mSoloedOut = false;
  int mTrackIndex = -1;
  TObservableBang mTrackIndexChanged;
};
