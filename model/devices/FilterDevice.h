#pragma once

// TFilterDevice: the document side of every device in a device chain (native effects and
// modulation devices, hosted plug-ins, meta and sub-chain devices). A preset-capable node with
// a fixed device name that tells its kind, the names shown to the user, an ordered list of
// parameters with automation slots, the on/off parameter, two compare presets A and B, preset
// data (a stripped copy in a TFilterDevicePreset) and the hooks through which songs,
// instruments and chains tell it that chains, devices or samples moved, vanished or swapped.
// The audio side follows the parameters' audio values.
//
// Preset data leaves out the instance state: the preset selection, the compare presets, the
// chain's selection, the custom name, the on/off state, the parameters' visualisation modes and
// MIDI mappings, and whatever a subclass's PrepareForPresetData removes. A device takes preset
// data only from a device of the same device name.
//
// Everything runs on the GUI thread, except IsActive, which reads the on/off audio value.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Range.h"
#include "document/DocumentSlot.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/devices/AudioSideQuery.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceSlots.h"
#include "model/devices/ParameterSetChangedObservable.h"
#include "model/devices/PresetDocumentNode.h"

#include <utility>
#include <vector>

class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TFilterDevicePort;
class TFilterDevicePreset;
class TFile;

// The enumeration of a device, named TFilterDevice::TLinkType.
struct TFilterDeviceEnums {
  enum TLinkType : int { kLinkNone, kLinkIncoming, kLinkOutgoing };
};

template <>
struct TEnumValueNames<TFilterDeviceEnums::TLinkType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Incoming", "Outgoing"};
    return kNames;
  }
};

class TFilterDevice : public TPresetDocumentNode, public TFilterDeviceEnums {
public:
  // The preset-data modes: compare presets and devices inside presets, and preset files.
  static constexpr int kStripForCompare = 0;
  static constexpr int kStripForPresetFile = 1;

  // An empty display name takes the device name; an empty short name the display name.
  TFilterDevice(const TString& deviceName, const TString& displayName, const TString& shortName);

  // ---- document node
  // A copy through the device's own XML, then OnClonedFrom; null (reported) on failure.
  TPtr<TDocumentNode> Clone() override;
  // The same for a clone mode of CloneDevice (0 an ordinary copy, 1 a copy for the
  // clipboard); only the hosted plug-in device tells them apart.
  TPtr<TFilterDevice> CloneWithMode(int mode);
  // A compare preset's device read from a file is stripped before it is written again.
  void OnBeforeSaving() override;

  // ---- presets: one folder named after the device in the factory and the user library
  TPresetKind PresetKind() const override;
  // Every parameter but the on/off one back to its default (mappings dropped), then the
  // subclass's other settings.
  void ResetToDefaults() override;
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;

  // ---- operations subclasses change; all do nothing here unless told otherwise
  virtual bool HasExternalEditor() const { return false; }
  virtual bool IsExternalEditorOpen() const { return false; }
  virtual void SetExternalEditorOpen(bool open) {}
  // True: the views offer the preset menu.
  virtual bool SupportsPresets() const { return true; }
  virtual void ResetPropertiesToDefaults() {}
  // Called on a clone after it was filled.
  virtual void OnClonedFrom(TFilterDevice* source) {}
  // Reads the source's XML; exceptions reach the caller.
  virtual void CopyFrom(TFilterDevice* source);
  virtual void OnMovedToOtherChain() {}
  virtual void OnMovedToOtherInstrument() {}
  // The chains at first to last moved by delta.
  virtual void OnTrackInserted(const TRange<int>& range, int delta) {}
  virtual void OnTrackRemoved(int index) {}
  virtual void OnTracksSwapped(int first, int second) {}
  // The devices of the own chain at first to last moved by delta.
  virtual void OnDevicesShifted(const TRange<int>& range, int delta) {}
  virtual void OnDeviceRemoved(int index) {}
  virtual void OnDevicesSwapped(int first, int second) {}
  // The same for the devices of a sibling chain.
  virtual void OnChainDevicesShifted(int chainIndex, const TRange<int>& range, int delta) {}
  virtual void OnChainDeviceRemoved(int chainIndex, int index) {}
  virtual void OnChainDevicesSwapped(int chainIndex, int first, int second) {}
  virtual void OnSampleInserted(const TRange<int>& range, int delta) {}
  virtual void OnSampleRemoved(int index) {}
  virtual void OnSamplesSwapped(int first, int second) {}
  // The old binary readers' chunks.
  virtual void ReadLegacyChunk(TFile& file) {}
  virtual void ReadLegacyExtrasChunk(TFile& file) {}
  virtual void EnsureParameterCount(int count) {}
  // Unregisters members that preset data must not carry.
  virtual void PrepareForPresetData(int mode) {}

  // Calls the hook on this device, then on the devices of compare presets A and B.
  template <class... THookArguments, class... TArguments>
  void BroadcastToRunTimePresets(void (TFilterDevice::*hook)(THookArguments...), TArguments&&... arguments) {
    (this->*hook)(arguments...);
    for (TFilterDevice* device : RunTimePresetDevices()) {
      (device->*hook)(arguments...);
    }
  }
  // The devices held by compare presets A and B, in that order, those present.
  std::vector<TFilterDevice*> RunTimePresetDevices() const;

  // ---- names
  const TString& DeviceName() const { return mDeviceName; }
  // The custom name when there is one, else the numbered display name.
  TString GetDisplayName() const;
  // The custom name when there is one, else the numbered short name.
  TString GetViewTitle() const;
  // Replaces the display name inside the numbered display name too ("Delay (2)" -> "Echo (2)").
  void SetDisplayName(const TString& text);
  // The name of a link target as the short name; empty restores the display names.
  void SetLinkTargetName(const TString& text);
  const TString& DisplayName() const { return mDisplayName.Value(); }
  const TString& ShortName() const { return mShortName.Value(); }
  TObservableBaseType<TString>& DisplayNameObservable() { return mDisplayName; }
  TObservableBaseType<TString>& ShortNameObservable() { return mShortName; }
  TObservableBaseType<TString>& NumberedDisplayName() { return mNumberedDisplayName; }
  TObservableBaseType<TString>& NumberedShortName() { return mNumberedShortName; }
  // Code 3 when the numbered names or the custom name changed.
  TObservableBang& NameChangedObservable() { return mNameChanged; }
  // Code 3 after a user edit of a watched value.
  TObservableBang& UserEditObservable() { return mUserEdit; }

  // ---- parameters
  void AddParameter(TFilterDeviceParameter* parameter);
  // AddParameter, then the parameter as a saved, undoable node member.
  void AddParameterMember(TFilterDeviceParameter* parameter, const TString& memberName);
  // The others keep their indices and slots.
  void RemoveParameter(TFilterDeviceParameter* parameter);
  int ParameterCount() const { return static_cast<int>(mParameters.size()); }
  TFilterDeviceParameter* ParameterAt(int index) const;
  // The parameter at the position when it has that slot, else the first with the slot.
  TFilterDeviceParameter* GetParameterBySlot(int slot) const;
  TFilterDeviceParameter* FindParameterByName(const TString& keyName) const;
  void RemoveAllMidiMappings();
  TFilterDeviceIsActiveParameter* IsActiveParameter() const { return mpIsActive.Get(); }
  // The on/off audio value is above 0.5. Any thread.
  bool IsActive() const;
  void SetActiveAudioValue(bool active);
  // Editing the observable (a subclass's setting) marks the selected preset modified.
  void WatchForPresetChange(TObservable& observable);
  TParameterSetChangedObservable& ParameterSetChangedObservable() { return *mpParameterSetChanged; }
  void NotifyParameterSetWillChange();
  void NotifyParameterSetChanged();

  // ---- the audio side's DSP load in percent for the device view; -1 without an audio side
  TAudioSideQuery<float>& DspLoadQuery() { return mDspLoadQuery; }
  float DspLoadPercent() const { return mDspLoadQuery.Ask(-1.0f); }

  // ---- ports, which the device graph wires: copies of the two lists, empty in the base
  std::vector<TPtr<TFilterDevicePort>> InputPorts() const;
  std::vector<TPtr<TFilterDevicePort>> OutputPorts() const;

  // ---- preset data and copies
  bool StoreToPreset(TFilterDevicePreset* preset, int mode);
  bool RecallFromPreset(TFilterDevicePreset* preset);
  void StripForPresetData(int mode);
  bool IsStripped() const { return mStripped; }
  bool IsInsidePreset() const;
  bool IsInsideClipboard() const;
  bool HasRunTimePresetA() const;
  bool HasRunTimePresetB() const;
  TDocumentSlot<TFilterDevicePreset>& RunTimePresetA() { return *mpRunTimePresetA; }
  TDocumentSlot<TFilterDevicePreset>& RunTimePresetB() { return *mpRunTimePresetB; }
  // The chain of a device; for one inside a compare preset, the chain of the device holding
  // the preset. Built beside the chain (FilterDeviceContainer.cpp), which this file does not
  // include.
  static TFilterDeviceContainer* GetOwningDeviceContainer(const TDocumentNode* device);

  TObservableBaseType<TString> mCustomDeviceName;
  TObservableBaseType<bool> mIsSelected{false};
  TObservableBaseType<bool> mIsMaximized{true};
  TObservableEnum<TLinkType> mLinkType{kLinkNone};

protected:
  // Called on a new clone before it reads this device's XML.
  virtual void PrepareClone(TFilterDevice& copy, int mode) const {}
  // The error status of a failed clone: "%s" the class name, then the error.
  virtual const char16_t* CloneFailureText() const { return u"Failed to clone an object of type '%s' (%s)."; }
  // Subclasses that store another kind name (the hosted plug-in's identifier).
  void SetDeviceName(const TString& name) { mDeviceName = name; }
  // Appends a port; the subclass registers it as its node member, so that connections can
  // name it by path.
  void AddInputPort(TFilterDevicePort* port);
  void AddOutputPort(TFilterDevicePort* port);

private:
  void OnUserEdit(TObservable* sender, int code);
  void OnNameChanged();
  void ReportPresetFailure(const char16_t* messageTemplate, const TString& message) const;
  void SendParameterSetEvent(int code);

  TString mDeviceName;
  TObservableBaseType<TString> mDisplayName;
  TObservableBaseType<TString> mNumberedDisplayName;
  TObservableBaseType<TString> mShortName;
  TObservableBaseType<TString> mNumberedShortName;
  TObservableBang mUserEdit;
  TPtr<TFilterDeviceIsActiveParameter> mpIsActive;
  std::vector<TPtr<TFilterDeviceParameter>> mParameters;
  TPtr<TDocumentSlot<TFilterDevicePreset>> mpRunTimePresetA;
  TPtr<TDocumentSlot<TFilterDevicePreset>> mpRunTimePresetB;
  bool mStripped = false;
  TObservableBang mNameChanged;
  TPtr<TParameterSetChangedObservable> mpParameterSetChanged;
  std::vector<TPtr<TFilterDevicePort>> mInputPorts;
  std::vector<TPtr<TFilterDevicePort>> mOutputPorts;
  TAudioSideQuery<float> mDspLoadQuery;
};
