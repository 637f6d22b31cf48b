#pragma once

// TSampleModulationSet: a modulation set of an instrument's sample generator: the chain of
// modulation devices that shapes the volume, panning and pitch of every sample voice playing
// through it and the cutoff, resonance and drive of the voice's filter, together with that
// filter's type and the generation of filter bank the type number belongs to.
//
// The chain's rules on top of the generic device chain:
// - index 0 holds the Mixer, the set's fixed head (the sample generator inserts it; a read set
//   brings its own); it is never moved past, replaced by a paste or removed by "remove all";
// - every other device has a target 0 to 5 and the devices of one target stand together: an
//   insertion at a target appends behind that target's run, moves stay inside it;
// - at most 12 devices per target, a Follower only at Cutoff and Resonance and only one there,
//   and old compatibility devices never share a set with the new kinds;
// - instrument macros that name a device of the set by index follow inserts, removals and
//   swaps; a device joining a song drops the MIDI mappings the song already has.
//
// mCurrentTarget is the target the modulation editor shows (the editor writes it): devices
// that join through the generic insert take it, and navigation stays inside it. The set's own
// operations switch it for their duration with a scope that puts it back also on exceptions.
//
// A set read without a Mixer at index 0 is never repaired: it is not neutral, its reset keeps
// index 0 as it is, and navigation still treats index 0 as reserved.
//
// Everything here runs on the GUI thread, except construction and document reading, which
// may run on the file thread before the set joins a song.

#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "model/devices/FilterDeviceContainer.h"

#include <utility>

class TKorvaneInstrument;
class TSampleMixerModulationDevice;
class TSampleModulationDevice;

class TSampleModulationSet : public TFilterDeviceContainer {
public:
  static constexpr int kMaxDevicesPerTarget = 12;
  static constexpr int kCurrentFilterBankVersion = 3;

  // Puts the set's mCurrentTarget back when it ends, also by an exception.
  class TCurrentTargetScope {
  public:
    TCurrentTargetScope(TSampleModulationSet& set, int target);
    ~TCurrentTargetScope();
    TCurrentTargetScope(const TCurrentTargetScope&) = delete;
    TCurrentTargetScope& operator=(const TCurrentTargetScope&) = delete;

  private:
    TSampleModulationSet& mSet;
    int mPreviousTarget;
  };

  // Admits the kinds the device factory lists under "Modulation".
  TSampleModulationSet();
  ~TSampleModulationSet() override;

  // ---- document node: the filter names reach the devices after a read
  void OnAfterLoading(bool succeeded) override;

  // ---- presets: modulation-set files, loaded and written by the file handler
  TPresetKind PresetKind() const override;
  // "Initialize modulation devices": the Mixer alone with its defaults, no filter, bank 3.
  void ResetToDefaults() override;
  // Both false outside a song.
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;

  // ---- the chain's rules
  bool HasMixerDevice() const override { return true; }
  bool IsMixerDeviceType(const TFilterDevice* device) const override;
  bool CanMoveDeviceUp(const TFilterDevice* device) const override;
  void MoveDeviceUp(TFilterDevice* device) override;
  bool CanMoveDeviceDown(const TFilterDevice* device) const override;
  void MoveDeviceDown(TFilterDevice* device) override;
  void SelectPreviousDevice() override;
  void SelectNextDevice() override;
  void SelectFirstDevice() override;
  void SelectLastDevice() override;
  // A modulation device that is already in the set, or one CanInsertDevice admits at
  // mCurrentTarget.
  bool AcceptsDevice(const TFilterDevice* device) const override;
  void OnWillInsertDevice(TFilterDevice* device, int index) override;
  void OnDeviceInserted(TFilterDevice* device, int index) override;
  void OnWillRemoveDevice(TFilterDevice* device, int index) override;
  void OnDeviceRemoved(TFilterDevice* device, int index) override;
  void OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) override;
  void PrepareDeviceFromClipboard(TFilterDevice* clipboardDevice, TFilterDevice* target) override;
  // Copies keep their own targets and are appended; the source's Mixer is left out.
  void AppendDevicesFrom(TFilterDeviceContainer* source) override;
  // From another set also the filter settings and the Mixer's settings.
  void ReplaceDevicesWith(TFilterDeviceContainer* source) override;
  TString ChainClipboardTypeName() const override { return TString(u"TSampleModulationSetClipboard"); }
  TString DeviceClipboardTypeName() const override { return TString(u"TSampleModulationDeviceClipboard"); }

  // ---- queries, in list order
  // The Mixer counts for -1.
  int CountDevicesOfTarget(int target) const;
  // Null when there is no n-th (from 0).
  TSampleModulationDevice* NthDeviceOfTarget(int n, int target) const;
  // The first device of the target whose type name equals the text exactly.
  TSampleModulationDevice* FindDevice(const TString& typeName, int target) const;
  TSampleMixerModulationDevice* GetMixerDevice() const;
  bool HasCompatibilityDevices() const;
  // No device but the Mixer at index 0, no filter, and the Mixer's Volume exactly 1, its
  // Panning and Pitch exactly 0.
  bool IsNeutral() const;
  // What the current filter calls its cutoff and resonance.
  std::pair<TString, TString> FilterTargetNames() const;
  // Whether a device of the kind may join at the target; the refusal's text goes to the
  // error text when one is given, which is cleared on success.
  bool CanInsertDevice(const TString& typeName, int target, TString* errorText = nullptr) const;

  // ---- changes
  // A new device of the kind from the factory, inserted at the target; null (nothing
  // inserted) when the factory makes none.
  TSampleModulationDevice* CreateAndInsertDevice(const TString& typeName, int target);
  // "Insert Device": behind the target's run, with the target's defaults.
  void InsertDeviceAtTarget(TSampleModulationDevice* device, int target);
  // "Upgrade modulation devices": every compatibility device replaced by current kinds.
  void UpgradeDevices();
  // "Upgrade modulation filters": type numbers of banks 1 and 2 become those of bank 3.
  void UpgradeFilters();

  // The set's index in its sample generator and the instrument above it; -1 and null outside.
  int SetIndex() const;
  TKorvaneInstrument* OwningInstrument() const;

  TObservableBaseType<TString> mName;
  TObservableBaseType<int> mFilterType{0};
  TObservableBaseType<int> mFilterBankVersion{kCurrentFilterBankVersion};
  // Not stored, not undone: the target the editor shows; -1 for none.
  int mCurrentTarget = -1;

private:
  void UpdateFilterTargetNames();
  // The parameters' MIDI mappings that the song already maps are dropped from the device.
  void DropMidiMappingsKnownToSong(TFilterDevice* device) const;
  // The nearest device of mCurrentTarget before or after the selected one, down to index 1.
  void SelectNeighbourOfTarget(int step);
};

// The text shown before the compatibility devices are upgraded.
TString UpgradeWarningText();
