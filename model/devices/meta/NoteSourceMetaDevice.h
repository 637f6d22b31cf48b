#pragma once

// TNoteSourceMetaDevice: what the key and velocity trackers share: a one-link meta device that
// follows the notes of one instrument (mSrcInstrument; -1 every instrument). The index follows
// the song's instrument inserts, removals and swaps, and becomes -1 when the device lands in
// another chain. Each change goes through SetValue, so it is undoable and notifies. GUI thread.

#include "document/ObservableValue.h"
#include "model/devices/MetaDevice.h"

class TNoteSourceMetaDevice : public TMetaDevice {
public:
  TNoteSourceMetaDevice(const TString& name, const TString& shortName);

  void OnMovedToOtherChain() override;
  void OnSampleInserted(const TRange<int>& range, int delta) override;
  void OnSampleRemoved(int index) override;
  void OnSamplesSwapped(int first, int second) override;

  TObservableBaseType<int> mSrcInstrument{-1};

protected:
  // mSrcInstrument, then the link scaling ("SrcInstrument", "DestScaling").
  void RegisterSourceAndScaling();
  // The link's five parameters, "DestTrack" ... "DestMax".
  void RegisterLinkParameters();
};
