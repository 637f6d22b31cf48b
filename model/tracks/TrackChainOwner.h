#pragma once

// TTrackChainOwner: what a track's effect chain (TTrackFilterDeviceChain) and the mixer device at
// its head (TTrackMixerDevice) ask of the track that holds the chain: its index in the song, its
// kind, which devices it hosts, its name and colour, and the play state that an old mixer chunk
// brings. The track (TSequencerTrack) implements it and makes the chain; they find it as the
// chain's parent node, so that neither includes the track.
//
// Everything here runs on the GUI thread.

#include "base/text/String.h"
#include "base/values/Color.h"
#include "document/ObservableValue.h"

class TFilterDevice;

class TTrackChainOwner {
public:
  // The track's position in the song's track list; -1 outside a song.
  virtual int ChainOwnerTrackIndex() const = 0;
  virtual bool IsMasterChainOwner() const = 0;
  // The track's half of the check its chain makes before it accepts a device.
  virtual bool ChainOwnerHostsDevice(const TFilterDevice& device) const = 0;
  virtual TObservableBaseType<TString>& ChainOwnerName() = 0;
  virtual TObservableBaseType<TColor>& ChainOwnerColor() = 0;
  virtual void SetChainOwnerState(int state) = 0;

protected:
  TTrackChainOwner() = default;
  virtual ~TTrackChainOwner() = default;
  TTrackChainOwner(const TTrackChainOwner&) = delete;
  TTrackChainOwner& operator=(const TTrackChainOwner&) = delete;
};
