#pragma once

// TPlayerTrackPluginDevicePlayer: plays hosted plug-in instruments on one track: one entry per
// plug-in instrument it triggers; entries whose plug-in the playing song processes itself
// (instruments without a device chain of their own on this track) are run by the song once
// per sub-block.
//
// This form has no entries yet. Audio thread, except construction and destruction.

#include "base/core/ReferenceCountable.h"

class TPlayerSong;
class TPlayerTrack;

class TPlayerTrackPluginDevicePlayer : public TReferenceCountable {
public:
  TPlayerTrackPluginDevicePlayer(TPlayerSong* song, TPlayerTrack* track) : mpSong(song), mpTrack(track) {}

  // Takes over the master track's entries (a new track starts where the master stood).
  void CopyEntriesFromMasterTrack() {}
  // Runs the plug-ins of the song-processed entries over `frames` samples, `blockOffset`
  // samples into the host block.
  void ProcessSongEntries(int frames, int blockOffset) {}

  // The track moved: the entries' routing is evaluated again.
  void OnTrackIndexChanged() {}
  void OnInstrumentRemoved(int index) {}
  void OnInstrumentMoved(int from, int to) {}
  void OnInstrumentsSwapped(int first, int second) {}
  void Reset() {}

  // Whether an entry plays (this form has none), and whether all its plug-ins may run beside
  // other tracks' work.
  bool IsActive() const { return false; }
  bool SupportsMultiProcessing() const { return true; }
  // Appends the track (its index) and every other track its active plug-ins route outputs to.
  template <class TList>
  void CollectOutputTracks(int track, TList& tracks) const {
    tracks.push_back(track);
  }

  bool mHasSongProcessedEntries = false;

private:
  TPlayerSong* mpSong;
  TPlayerTrack* mpTrack;
};
