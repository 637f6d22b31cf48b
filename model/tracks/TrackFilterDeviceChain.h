#pragma once

// TTrackFilterDeviceChain: the device chain of a sequencer track; its first device is the
// track's mixer device. Besides the container's operations it decides which devices it takes
// (device kinds below "Audio/Effects" that its track hosts), loads and saves itself as an
// effect-chain file, and keeps every reference to its devices by (track, device) right when
// they are inserted, removed or swapped: the devices of the other tracks' chains, the
// instruments' plug-in effect aliases and the patterns' commands and envelopes.
//
// It reaches its track as its nearest ancestor that is no list, and the song as its document
// root; without a song it changes no reference. Everything runs on the GUI thread.

#include "model/devices/EffectDeviceChain.h"

class TSequencerTrack;
class TTrackChainOwner;
class TTrackSongContext;

class TTrackFilterDeviceChain : public TEffectDeviceChain {
public:
  TTrackFilterDeviceChain();

  bool IsMixerDeviceType(const TFilterDevice* device) const override;
  // Nothing stood behind the last device: its removal moves no reference.
  void OnDeviceRemoved(TFilterDevice* device, int index) override;

  // Among the song's tracks, named and coloured as its track.
  TChainPlace ChainPlace() const override { return kChainPlaceTrack; }
  TFilterDeviceContainer* PlaceChainAt(int index) const override;
  TObservableBaseType<TString>* ChainNameValue(TDocumentNode*& owner) override;
  TObservableBaseType<TColor>* ChainColorValue() override;

  // Null outside a track. Built beside the track (SequencerTrack.cpp); the chain's own code reaches
  // its track only through TTrackChainOwner.
  TSequencerTrack* OwningTrack() const;

protected:
  // The track hosts the device.
  bool TakesEffect(const TFilterDevice& device) const override;
  // The song's track list, the track its entry there; names as the song's tracks'.
  TPlaceList PlaceList() const override;
  // The song's selected track is the chain's own.
  bool WithPlaceSelected(const std::function<bool()>& step) override;
  // Not the master's mixer, which keeps its mixer and transport settings.
  bool ResetsMixerOnReplace() const override;
  // The track's index, within a song.
  int ReferencedPlaceIndex() const override;
  // The patterns' commands and envelopes and the instruments' plug-in effect aliases follow
  // (the song's track-device notifications).
  void OnPlaceDevicesShifted(int place, const TRange<int>& moved, int delta) override;
  void OnPlaceDeviceWillBeRemoved(int place, int index) override;
  void OnPlaceDevicesSwapped(int place, int first, int second) override;

private:
  TTrackChainOwner* Owner() const;
  TTrackSongContext* Song() const;
};
