#pragma once

// TInstrumentLinkedDevice: an effect device that names a song instrument by its index,
// mLinkedInstrument (-1 none; saved and undoable where the subclass registers it). The index
// follows the song's instrument inserts, removals and swaps (LinkedInstrumentIndex.h), a move
// to another chain unlinks it, and a device stripped for a preset file leaves it out.
//
// GUI thread.

#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TInstrumentLinkedDevice : public TEffectDevice {
public:
  // ---- device hooks
  void OnMovedToOtherChain() override;
  void OnSampleInserted(const TRange<int>& range, int delta) override;
  void OnSampleRemoved(int index) override;
  void OnSamplesSwapped(int first, int second) override;
  // The effect device's stripping, then the link's member for kStripForPresetFile.
  void PrepareForPresetData(int mode) override;

  TObservableBaseType<int> mLinkedInstrument;

protected:
  TInstrumentLinkedDevice(const TString& deviceName, const TString& displayName, const TString& shortName,
                          int linkedInstrument);

  // Registers the link as a saved, undoable member, at the subclass's place among its members.
  void RegisterLinkedInstrument();
  // A new device links the song's selected instrument, when there is a song.
  void LinkSelectedInstrument();
};
