#pragma once

// TFilterDeviceContainer: the document of a device chain: an ordered list of devices that
// audio or modulation runs through, with one selected device, undoable insertion, removal and
// reordering, and numbered display names for devices that share a name ("Delay", "Delay (2)").
// Every chain derives from it (track chains, sample effect chains, modulation sets, the chains
// of sub-chain devices, the plain chain, the device graph). The base fixes the order in which
// a change is told to the subclass, to every device (and the devices in their compare
// presets) and to the list's observers; subclasses hook in through the virtual operations and
// never change the list themselves.
//
// A chain may hold a fixed mixer device at index 0; then index arithmetic leaves it in place.
//
// Loading, undo and redo change the list directly: the list observers keep the selection and
// the numbering right then, but no chain hook runs.
//
// Everything runs on the GUI thread. Each change holds the GUI role's command queues, so that
// observers on other roles see it only once it is complete.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Range.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/PresetDocumentNode.h"

#include <functional>

class TApplicationClipboard;
class TFilterDeviceContainer;
struct TColor;

// The clipboard's chain slot accepts its one element class by name; every chain it holds is a
// subclass and carries its "type".
template <>
TDocumentSlot<TFilterDeviceContainer>::TDocumentSlot();

class TFilterDeviceContainer : public TPresetDocumentNode {
public:
  TFilterDeviceContainer();

  // Devices join the list before their members are read: of those read as selected, the last
  // stays selected, as when they had been added one by one.
  void OnAfterLoading(bool succeeded) override;

  // ---- the preset side: a whole chain as a preset
  TPresetKind PresetKind() const override;
  // RemoveAllDevices.
  void ResetToDefaults() override;
  // The chain import: the chain's content is read from the XML file. A failure shows the box
  // "Import Failed" and answers false.
  bool LoadPreset(const TString& path) override;
  // The chain export: the chain is written as an XML file. A failure shows the box "Export
  // Failed" and answers false.
  bool SavePreset(const TString& path) override;

  // ---- operations subclasses change
  virtual bool HasMixerDevice() const { return false; }
  virtual bool IsMixerDeviceType(const TFilterDevice* device) const { return false; }
  virtual bool CanMoveDeviceUp(const TFilterDevice* device) const;
  virtual void MoveDeviceUp(TFilterDevice* device);
  virtual bool CanMoveDeviceDown(const TFilterDevice* device) const;
  virtual void MoveDeviceDown(TFilterDevice* device);
  // Clamped to the chain, no wrapping; without a selection the last or the first device.
  virtual void SelectPreviousDevice();
  virtual void SelectNextDevice();
  virtual void SelectFirstDevice();
  virtual void SelectLastDevice();
  virtual bool AcceptsDevice(const TFilterDevice* device) const { return true; }
  virtual void OnWillInsertDevice(TFilterDevice* device, int index) {}
  virtual void OnDeviceInserted(TFilterDevice* device, int index) {}
  virtual void OnWillRemoveDevice(TFilterDevice* device, int index) {}
  virtual void OnDeviceRemoved(TFilterDevice* device, int index) {}
  virtual void OnWillSwapDevices(TFilterDevice* first, TFilterDevice* second) {}
  virtual void OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) {}
  // Before device settings are pasted.
  virtual void PrepareDeviceFromClipboard(TFilterDevice* clipboardDevice, TFilterDevice* target) {}
  // The device graph rewires its connections here.
  virtual void OnDevicesChanged() {}
  // For subclasses that keep references to devices by index.
  virtual void OnDeviceIndicesShifted(const TRange<int>& range, int delta) {}
  virtual void OnDeviceIndexRemoved(int index) {}
  virtual void OnDeviceIndicesSwapped(int first, int second) {}
  virtual bool CanCombineIntoRodudi() const { return false; }
  virtual void CombineIntoRodudi() {}
  virtual TString ChainClipboardTypeName() const { return TString(u"TFilterDeviceContainerClipboard"); }
  virtual TString DeviceClipboardTypeName() const { return TString(u"TFilterDeviceClipboard"); }
  virtual TPtr<TDocumentNode> CloneChain() { return Clone(); }

  // ---- where the chain sits, for the devices that address the chains beside their own
  // (side-chains, sends, meta devices) or tell a hosted plug-in about their track. A song
  // track's chain sits among the song's tracks, a sample effects chain among the effects chains
  // of its instrument's samples; every other chain sits nowhere (a sub-chain device's chains
  // are reached through their device).
  enum TChainPlace { kChainPlaceNone, kChainPlaceTrack, kChainPlaceSampleEffects };
  virtual TChainPlace ChainPlace() const { return kChainPlaceNone; }
  // The chain's index among the chains beside it, their count and the one at an index (null
  // outside); -1, 0 and null where it sits nowhere or outside its song.
  virtual int PlaceIndex() const { return -1; }
  virtual int PlaceChainCount() const { return 0; }
  virtual TFilterDeviceContainer* PlaceChainAt(int index) const { return nullptr; }
  // Codes 2 and 3 when chains beside it come, go or swap, and when one of their names changes;
  // null where it sits nowhere.
  virtual TObservable* PlaceListObservable() const { return nullptr; }
  virtual TObservable* PlaceNamesObservable() const { return nullptr; }
  // The name the user gives the chain (for a track's chain its track's name) with the node that
  // holds it, and its track's colour; null where it has none.
  virtual TObservableBaseType<TString>* ChainNameValue(TDocumentNode*& owner) {
    owner = nullptr;
    return nullptr;
  }
  virtual TObservableBaseType<TColor>* ChainColorValue() { return nullptr; }

  // ---- queries
  int DeviceCount() const { return mpDevices->Count(); }
  // Null outside the chain.
  TFilterDevice* GetDevice(int index) const;
  int IndexOfDevice(const TFilterDevice* device) const { return mpDevices->IndexOf(device); }
  bool IsMixerDevice(const TFilterDevice* device) const {
    return HasMixerDevice() && IsMixerDeviceType(device);
  }
  // No device but the mixer.
  bool IsEmpty() const;
  TFilterDevice* GetSelectedDevice() const;
  int SelectedDeviceIndex() const;
  TFilterDevice* FindDeviceByName(const TString& deviceName) const;
  TFilterDevice* FindDeviceByDisplayName(const TString& numberedDisplayName) const;
  TDocumentList<TFilterDevice>& Devices() { return *mpDevices; }

  // ---- changes, each one undo step of its name
  // "Insert Device"; the index lies in [0, count].
  void InsertDevice(TFilterDevice* device, int index, bool notifyChanged);
  // "Remove Device"; the device is in the chain.
  void RemoveDevice(TFilterDevice* device, bool notifyChanged);
  // "Remove All Devices": from the end backwards, the mixer stays.
  void RemoveAllDevices();
  // "Swap Devices"; both are in the chain.
  void SwapDevices(TFilterDevice* first, TFilterDevice* second);

  // ---- the clipboard, device preset files and copies between chains
  // (FilterDeviceContainerTransfers.cpp). The chain clipboard is the application's clipboard
  // of the document type of ChainClipboardTypeName, the device clipboard that of
  // DeviceClipboardTypeName; each carries its clipboard node as XML. Every operation reports
  // its TReadableExceptions as status messages and keeps what it completed before the failure.
  // Without a clipboard of the kind the clipboard operations do nothing.
  TApplicationClipboard* ChainClipboard() const;
  TApplicationClipboard* DeviceClipboard() const;
  void CopyChainToClipboard();
  // The chain on the clipboard replaces the devices (ReplaceDevicesWith) or is appended to them
  // (AppendDevicesFrom).
  void PasteChainFromClipboard();
  void AppendChainFromClipboard();
  void CopyDeviceToClipboard(TFilterDevice* device);
  // "Paste New Device": a copy of the clipboard's device at the index, unless it is a mixer
  // device (never pasted) or the chain refuses it (a warning).
  void PasteNewDevice(int index);
  // "Paste Device Settings": the clipboard's device's settings into the target, a device of the
  // same kind, which keeps its place and its selection state; another kind is refused with a
  // warning naming both.
  void PasteDeviceSettings(TFilterDevice* target);
  // A dropped device preset file: its device is inserted at the index and selected, its preset
  // named after the file and unmodified.
  void InsertDeviceFromPresetFile(const TString& path, int index);
  // "Copy Devices": the devices become copies of the source's, the source's mixer left out.
  void CopyDevicesFrom(TFilterDeviceContainer* source);
  // Copies of the source's devices at the end, those the chain accepts; the first copy that
  // fails ends the copying.
  virtual void AppendDevicesFrom(TFilterDeviceContainer* source);
  // Every device but the mixer removed, then AppendDevicesFrom.
  virtual void ReplaceDevicesWith(TFilterDeviceContainer* source);

  // ---- other operations
  // Selects one device or none; no undo step. Both notifications also for the selected one.
  void SelectDevice(TFilterDevice* device);
  void MoveSelectedDeviceUp();
  void MoveSelectedDeviceDown();
  void RemoveParameterMidiMappings();
  // Tell every device of this chain about a sibling chain's devices.
  void BroadcastChainDevicesShifted(int chainIndex, const TRange<int>& range, int delta);
  void BroadcastChainDeviceRemoved(int chainIndex, int index);
  void BroadcastChainDevicesSwapped(int chainIndex, int first, int second);
  void RenumberDisplayNames();

  // Codes 2 and 3 around every change of the selected device.
  TObservableBang& SelectionObservable() { return mSelection; }
  // Codes 2 and 3 of any device's on/off value.
  TObservableBang& ActiveStateObservable() { return mActiveState; }

protected:
  // Hands `take` an ordinary copy (CloneDevice) of each of the source's devices but its mixer,
  // in their order; the first device that cannot be copied ends the copying.
  static void ForEachCopyOfDevices(TFilterDeviceContainer& source,
                                   const std::function<void(TFilterDevice& copy)>& take);

private:
  void OnDeviceAdded(TObservable* sender, int code);
  void OnDeviceRemovedFromList(TObservable* sender, int code);
  void OnDeviceActiveStateChange(TObservable* sender, int code);
  void WatchDevice(TFilterDevice* device, bool watch);
  // The device and the devices of its compare presets.
  template <class... THookArguments, class... TArguments>
  void NotifyEveryDevice(void (TFilterDevice::*hook)(THookArguments...), TArguments&&... arguments);
  // The first index that is no mixer: 1 with a mixer device, else 0.
  int FirstMovableIndex() const { return HasMixerDevice() ? 1 : 0; }

  TObservableBang mSelection;
  TObservableBang mActiveState;
  TPtr<TDocumentList<TFilterDevice>> mpDevices;
};

// The clone modes of CloneDevice: an ordinary copy and a copy for the clipboard.
inline constexpr int kCloneOrdinary = 0;
inline constexpr int kCloneForClipboard = 1;
// A copy of the device; a failure is shown as an error status message and gives null. Only the
// hosted plug-in device tells the modes apart.
TPtr<TFilterDevice> CloneDevice(TFilterDevice* device, int mode);

// True when an ancestor of the node (document lists skipped) is a device chain.
bool IsInsideDeviceChain(const TDocumentNode* node);
// The outermost device chain above the node; the node itself when there is none.
const TDocumentNode* GetOutermostDeviceChain(const TDocumentNode* node);
