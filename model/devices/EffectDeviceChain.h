#pragma once

// TEffectDeviceChain: what the two effect chains share, a sequencer track's
// (TTrackFilterDeviceChain) and a sample generator's FX chain (TSampleFilterDeviceChain): a mixer
// device first, presets as effect-chain files ("*.xkvt") in the libraries' "Effect Chains"
// folders, and copies of another chain's devices taken in as moved to this chain. GUI thread.
//
// The chains of one place (the song's tracks, a generator's FX chains) name each other's devices
// by (chain index, device index): when this chain's list changes the place's other chains hear
// of it first (a removal before it happens, so that what named the device lets go of it), then
// the subclass's own references follow (OnPlaceDevicesShifted and its siblings). A device that
// goes in forgets the MIDI mappings the song holds for it already, so that no message is mapped
// twice.

#include "model/devices/FilterDeviceContainer.h"

class TEffectDeviceChain : public TFilterDeviceContainer {
public:
  TPresetKind PresetKind() const override;
  // Through the file handler and the chain writer, which work on the song's selection: the
  // chain's place is selected for the time of the call and the selection restored after it,
  // also when it fails (WithPlaceSelected). False outside a song or without the handler.
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;

  bool HasMixerDevice() const override { return true; }
  // The device factory knows the device's kind below "Audio/Effects" (EffectsPath) and the
  // chain's own rule (TakesEffect) lets it in.
  bool AcceptsDevice(const TFilterDevice* device) const override;
  bool CanCombineIntoRodudi() const override { return true; }
  // Copies of the other chain's devices but its mixer, those this chain accepts, each told it
  // moved to another chain and instrument and then prepared (PrepareMovedCopy); links between
  // the copies follow their new positions. The first copy that fails ends the copying.
  void AppendDevicesFrom(TFilterDeviceContainer* source) override;
  // Every device but the mixer removed, the mixer reset (unless ResetsMixerOnReplace says no),
  // then AppendDevicesFrom.
  void ReplaceDevicesWith(TFilterDeviceContainer* source) override;

  // ---- the list's changes
  void OnWillInsertDevice(TFilterDevice* device, int index) override;
  void PrepareDeviceFromClipboard(TFilterDevice* clipboardDevice, TFilterDevice* target) override;
  void OnDeviceInserted(TFilterDevice* device, int index) override;
  void OnWillRemoveDevice(TFilterDevice* device, int index) override;
  void OnDeviceRemoved(TFilterDevice* device, int index) override;
  void OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) override;

  // ---- where the chain sits, read from its PlaceList
  int PlaceIndex() const override;
  int PlaceChainCount() const override;
  TObservable* PlaceListObservable() const override;
  TObservable* PlaceNamesObservable() const override;

protected:
  // Where the device factory keeps the kinds an effect chain takes.
  static const TString& EffectsPath();
  // The chain's own rule for a device of a known kind; by default every one goes in.
  virtual bool TakesEffect(const TFilterDevice& device) const { return true; }

  // The list that holds the chain's place (the song's tracks, the generator's effects chains),
  // the chain's own entry in it (its track, or the chain itself) and what tells of a change of
  // the entries' names; all null outside a place, as by default.
  struct TPlaceList {
    TDocumentListBase* mpList = nullptr;
    const TDocumentNode* mpEntry = nullptr;
    TObservable* mpNamesChanged = nullptr;
  };
  virtual TPlaceList PlaceList() const { return {}; }
  // Runs the file step with the chain's place selected in its song (its track, or its
  // instrument and the chain among its generator's) and the selection restored after; false,
  // without running it, outside a place in a song.
  virtual bool WithPlaceSelected(const std::function<bool()>& step) = 0;

  // What an accepted copy loses before it goes in; by default nothing.
  virtual void PrepareMovedCopy(TFilterDevice& copy) {}
  // Whether a replacement of the devices resets the mixer's parameters; yes here.
  virtual bool ResetsMixerOnReplace() const { return true; }

  // The index the place's references name this chain by; -1 where nothing can refer to it
  // (outside a song or a place), and then a change of the list tells nobody. PlaceIndex here.
  virtual int ReferencedPlaceIndex() const { return PlaceIndex(); }
  // The chain's other references after the place's other chains heard of the change: the
  // devices in `moved` (indices before the change) moved by `delta`; the device at `index` is
  // about to go; two devices swapped.
  virtual void OnPlaceDevicesShifted(int place, const TRange<int>& moved, int delta) {}
  virtual void OnPlaceDeviceWillBeRemoved(int place, int index) {}
  virtual void OnPlaceDevicesSwapped(int place, int first, int second) {}

private:
  // Calls the function with every other chain of the place.
  template <class TTell>
  void TellOtherPlaceChains(TTell tell) const;
};
