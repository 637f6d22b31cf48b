#pragma once

// TAudioPluginDevice: the document side of a hosted plug-in in a device chain, or the plug-in
// an instrument's plug-in generator plays. Besides the device basics it holds which plug-in it
// hosts, a document mirror of the plug-in's parameters (TAudioPluginDeviceParameter, one per
// plug-in parameter index, at device positions index + 1 behind the IsActive parameter), the
// plug-in's saved state (its own chunk or a parameter bag of all programs) and the live
// instance that the plug-in host opens.
//
// Changes travel both ways without echoing: while changes that come from the plug-in are
// applied (its events, loading, its program switches) the inbound count is raised and mirror
// changes are not forwarded; while a mirror change is passed to the plug-in the outbound count
// is raised and the plug-in's automation event is not applied back.
//
// The player device (the audio-side device that plays the plug-in) sits above the model: the
// document reaches it through TAudioPluginPlayerDevice, on the Audio role through commands.
//
// Threads: members, instantiation and the mirror change on the GUI thread (or the thread that
// loads a document). The plug-in's automation and program events may come on any thread; the
// parameter forwarder runs on whichever thread changes a mirror's audio value. The mirror's
// index map is guarded by a spin lock held only for look-ups and rebuilds.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/threads/SpinLock.h"
#include "base/values/Point.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentList.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDeviceParameter.h"
#include "model/devices/AudioPluginParameterBag.h"
#include "model/devices/AudioPluginPlayerDevice.h"
#include "model/devices/EffectDevice.h"

#include <atomic>
#include <unordered_map>
#include <vector>

class TAudioPluginDevice : public TEffectDevice {
public:
  // The form of the saved state in mpParameterChunk.
  enum TParameterChunkType : int { kChunk = 0, kParameterBag = 1 };
  // How long the state operations wait for the player device to notice a bypass.
  static constexpr float kSuspendTimeoutMilliseconds = 5000.0f;

  // The registry's form for loading: no plug-in type, empty names, never instantiated here.
  TAudioPluginDevice();
  // Empty names become "PlugInDevice". With `instantiate` the plug-in is opened at once; a
  // failure throws "Failed to initialize the plugin '%s'." with the display name.
  TAudioPluginDevice(int pluginType, const TString& identifier, const TString& displayName,
                     const TString& shortDisplayName, bool instantiate);
  ~TAudioPluginDevice() override;

  // ---- document node: the saved state travels with the document
  void OnBeforeLoading() override;
  void OnAfterLoading(bool succeeded) override;
  void OnBeforeSaving() override;

  // ---- device
  bool HasSideChainInput() const override;
  TString PresetSubFolderName() const override;
  void EnsureParameterCount(int count) override;
  // Preset and clipboard data carry no mirror and never open a plug-in.
  void PrepareForPresetData(int mode) override;
  bool HasExternalEditor() const override;
  bool IsExternalEditorOpen() const override;
  void SetExternalEditorOpen(bool open) override;

  // ---- the plug-in instance
  // Opens the instance of mPluginType and mPluginIdentifier through the plug-in host; true
  // when an instance exists afterwards.
  bool InstantiatePlugin();
  bool HasPluginInstance() const { return mpPlugin.Get() != nullptr; }
  TAudioPlugin* PluginInstance() const { return mpPlugin.Get(); }
  // Replaces the instance without the host (null closes it), as an opened one is taken: the
  // reactions follow, the buses and the auto-suspend setting are set up (and reach the player
  // device) and the instance observable hears codes 2 and 3.
  void SetPluginInstance(TAudioPlugin* plugin);
  void SetNoInstantiate(bool noInstantiate) { mNoInstantiate = noInstantiate; }
  bool IsNoInstantiate() const { return mNoInstantiate; }
  // Codes 2 and 3 around every attempt to open an instance.
  TObservableBang& PluginInstanceChangedObservable() { return mPluginInstanceChanged; }
  TObservableBang& BusLayoutChangedObservable() { return mBusLayoutChanged; }

  // ---- the mirror
  void SyncParameters();
  void RemoveAllParameters();
  void RefreshParameterNames();
  int MirrorParameterCount() const { return mpParameters->Count(); }
  TAudioPluginDeviceParameter* MirrorParameter(int index) const { return mpParameters->At(index); }
  // The plug-in index of a mirror's audio value; -1 when it is none (any thread).
  int PluginIndexOf(const TObservable* audioValue) const;

  // ---- the player device
  TAudioPluginPlayerDevice* PlayerDevice() const { return mpPlayerDevice.load(std::memory_order_acquire); }
  // An atomic store on any thread (the player device sets itself and clears itself).
  void SetPlayerDevice(TAudioPluginPlayerDevice* device);
  bool AutoSuspendSetting() const { return mAutoSuspend; }
  void SetAutoSuspendSetting(bool autoSuspend) { mAutoSuspend = autoSuspend; }
  void SetAutoSuspend(bool autoSuspend);
  // ---- the processing mode of the plug-in's settings (GUI thread). Without a player device
  // the plug-in takes the change at once. With one, the static buffer switch bypasses a running
  // device, lets the Audio role run what was posted (in its place when the host stopped calling
  // the audio callback), changes the plug-in, has the player device process in blocks of one
  // size (always for a bridged plug-in or one in the plug-in server) and reactivates only a
  // device that was active; the multi-processor switch goes to the player device.
  void SetNeedsStaticProcessingBuffer(bool on);
  void SetSupportsMultiProcessing(bool on);
  const std::vector<int>& ConnectedInputBuses() const { return mConnectedInputBuses; }
  const std::vector<int>& ConnectedOutputBuses() const { return mConnectedOutputBuses; }
  void SetInputBusConnected(int bus, bool connected);
  void SetOutputBusConnected(int bus, bool connected);
  void SetChannelInfo(const TAudioPluginChannelInfo& info);
  // In a song's track chain: the track's index, name and colour become the channel info.
  void UpdateChannelInfo();
  // In a song's track chain the channel info follows the track list and the track's name and
  // colour.
  void OnAttachedToRoot(TDocumentRoot* root) override;
  void OnDetachedFromRoot(TDocumentRoot* root) override;
  const TAudioPluginChannelInfo& ChannelInfo() const { return mChannelInfo; }
  // Returns once the player device stopped processing, at once without one or while the GUI
  // role's commands to the Audio role are held; gives up after 5000 ms with a log line.
  void WaitForPlayerDeviceSuspend();

  // ---- saved state
  void StorePluginState();
  void RestorePluginState();

  // ---- the plug-in chunk of the old binary song, instrument and chain files
  // (AudioPluginDeviceLegacy.cpp). Both hand-over points of the old device reader run
  // ReadPluginChunk, which fills the device's members from the first layout whose marker it
  // finds (the oldest when none) and applies the stored settings to an open instance at once,
  // as no after-loading step follows on that path. The device is bypassed while it reads; a
  // short read throws "Unexpected end of file!" and leaves it bypassed.
  void ReadLegacyChunk(TFile& file) override;
  void ReadLegacyExtrasChunk(TFile& file) override;
  void ReadPluginChunk(TFile& file);
  // A plug-in that needed a pause after it was created before it took its old values.
  static constexpr int32_t kLegacyPausingUniqueId = 0x73516964;
  static constexpr int kLegacyPauseMilliseconds = 10000;

  // ---- presets (AudioPluginDevicePresets.cpp): while the instance is available the plug-in's
  // programs are the device's presets and its preset and bank files what is imported and
  // exported; while it exists but is unavailable the ordinary device presets apply; without an
  // instance there are none.
  const std::vector<TPresetInfo>& FactoryPresets() override;
  const std::vector<TPresetInfo>& UserPresets() override;
  int SelectedPresetIndex() override;
  // Codes 2 and 3 around every change of mActiveProgram, in every state but "unavailable".
  TObservableBang& PresetChangedObservable() override;
  TPresetInfo SelectedPresetInfo() override;
  bool ApplyPresetAt(int index) override;
  // Only the selected program, and only where the plug-in can rename programs.
  bool RenamePreset(int index, const TString& newName) override;
  bool DeletePreset(int index, bool askForConfirmation) override;
  bool SupportsPresets() const override;
  void ResetPropertiesToDefaults() override;
  TString PresetFileFilter() const override;
  TStringDeque PresetFileExtensions() const override;
  TDirectory PresetImportFolder() const override;
  TDirectory PresetSaveFolder() const override;
  // A file matching the plug-in's bank pattern is a bank, anything else a preset file.
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;
  void ShowImportPresetDialog(TPresetDialogDone done = {}) override;
  void ShowSavePresetDialog(TPresetDialogDone done = {}) override;
  // Takes the whole state of another device of the same plug-in; a device of another plug-in
  // throws "Can not copy plugin device settings from a '%s' plugin to a '%s' plugin." and
  // nothing changes.
  void CopyFrom(TFilterDevice* source) override;
  // The cached program list is rebuilt at the next FactoryPresets.
  void MarkProgramListDirty() { mProgramListDirty = true; }

  int InboundChangeCount() const { return mInboundChanges.load(std::memory_order_relaxed); }
  int OutboundChangeCount() const { return mOutboundChanges.load(std::memory_order_relaxed); }

  TObservableBaseType<int> mActiveProgram{0};
  TObservableEnum<TAudioPlugin::TPluginType> mPluginType{TAudioPlugin::kPluginTypeNone};
  TObservableBaseType<TString> mPluginIdentifier;
  TObservableBaseType<TString> mPluginDisplayName;
  TObservableBaseType<TString> mPluginShortDisplayName;
  TObservableBaseType<TPointT<int>> mPluginEditorWindowPosition{TPointT<int>{-1, -1}};
  TObservableEnum<TParameterChunkType> mParameterChunkType{kChunk};
  // Read from older documents only, never written.
  TObservableList<TObservableBaseType<TString>> mProgramNames;
  TObservableList<TObservableList<TObservableBaseType<float>>> mParameterValues;

  TDocumentByteBag& ParameterChunk() const { return *mpParameterChunk; }
  TDocumentList<TAudioPluginDeviceParameter>& Parameters() const { return *mpParameters; }

protected:
  // A copy for the clipboard never opens a plug-in.
  void PrepareClone(TFilterDevice& copy, int mode) const override;
  const char16_t* CloneFailureText() const override { return u"Failed to create an object of type '%s' (%s)."; }

private:
  void RegisterMembers();
  void OnIdentityChanged(TObservable* sender, int code);
  void OnDisplayNameChanged();
  void OnShortDisplayNameChanged();
  void OnActiveProgramChanged(TObservable* sender, int code);
  void OnPluginParameterSetChanged(TObservable* sender, int code);
  void FollowPluginParameterInfo();
  void OnPluginWakeUpRequest(TObservable* sender, int code);
  void OnPluginAutomated(TObservable* sender, int code);
  void OnPluginProgramChanged();
  void OnPluginBusLayoutChanged();
  void OnMirrorAudioValueChanged(TObservable* sender, int code);
  // The track chain that holds the device; null elsewhere.
  TFilterDeviceContainer* OwningTrackChain() const;
  void ReplacePluginInstance(TAudioPlugin* plugin);
  // Connects the default buses and passes the instance's auto-suspend option on.
  void ConnectPluginInstance();
  void AttachPluginReactions(bool attach);
  // mActiveProgram follows the plug-in's program, not sent back (GUI role).
  void TakePluginProgram();
  void WakePlayerDevice();
  void MapParameter(TAudioPluginDeviceParameter* parameter, int index);
  // The old chunk layouts, after their marker.
  void ReadChunkedVst02(TFile& file);
  void ReadChunkedVst01(TFile& file);
  void ReadChunkedVst00(TFile& file);
  void ReadChunkedVst0x(TFile& file, bool storesActive);
  void ReadUnversionedChunk(TFile& file);
  // Whether an open instance takes `count` stored values; logs when it does not.
  bool LegacyParameterCountMatches(int32_t count) const;
  // The first half of the bypass bracket, nothing remembered.
  void BypassForLegacyChunk();
  // S bytes of an opaque state chunk into mpParameterChunk and `chunk` (none for S <= 0); true
  // when read.
  bool ReadLegacyStateChunk(TFile& file, int32_t size, std::vector<uint8_t>& chunk);
  // The values of one program into the open instance, bracketed as one program change.
  void ApplyLegacyParameterValues(const std::vector<float>& values);
  // The values into one program list of mParameterValues (appended when `store`).
  std::vector<float> ReadLegacyParameterValues(TFile& file, int32_t count, bool store);
  // The programs of the older lists, as the parameter bag holds them.
  std::vector<TAudioPluginProgramState> LegacyPrograms() const;
  enum TInstanceState : int { kNoInstance, kInstanceUnavailable, kInstanceAvailable };
  TInstanceState InstanceState() const;
  // Whether the instance is available and takes preset or bank files of its own.
  bool TakesPluginPresetFiles() const;
  bool TakesPluginBankFiles() const;
  TStringDeque PluginFilePatterns() const;

  TPtr<TDocumentByteBag> mpParameterChunk;
  TPtr<TDocumentList<TAudioPluginDeviceParameter>> mpParameters;
  TPtr<TAudioPlugin> mpPlugin;
  std::atomic<TAudioPluginPlayerDevice*> mpPlayerDevice{nullptr};
  bool mAutoSuspend = true;
  bool mNoInstantiate = false;
  std::vector<int> mConnectedInputBuses;
  std::vector<int> mConnectedOutputBuses;
  TAudioPluginChannelInfo mChannelInfo;
  // What the channel-info watchers are attached to.
  TWeakPtr<TDocumentNode> mWatchedTrackList;
  TWeakPtr<TDocumentNode> mWatchedTrack;
  // The watched track's name and colour, members of mWatchedTrack: alive while it is.
  TObservableBaseType<TString>* mpWatchedTrackName = nullptr;
  TObservableBaseType<TColor>* mpWatchedTrackColor = nullptr;
  std::atomic<int32_t> mInboundChanges{0};
  std::atomic<int32_t> mOutboundChanges{0};
  TObservableBang mPluginInstanceChanged;
  TObservableBang mBusLayoutChanged;
  // The programs as presets, rebuilt when dirty; never changed while a caller holds the list.
  std::vector<TPresetInfo> mProgramPresets;
  std::vector<TPresetInfo> mNoPresets;
  bool mProgramListDirty = true;
  TObservableBang mProgramPresetChanged;
  // Guards the map; taken on the audio thread too, so a spin lock held for look-ups only.
  mutable TSpinLock mParameterIndexLock;
  std::unordered_map<const TObservable*, int> mParameterIndexMap;
};

// Raises one of the device's change counts for its lifetime.
class TPluginChangeGuard {
public:
  explicit TPluginChangeGuard(std::atomic<int32_t>& count) : mCount(count) { mCount.fetch_add(1); }
  ~TPluginChangeGuard() { mCount.fetch_sub(1); }
  TPluginChangeGuard(const TPluginChangeGuard&) = delete;
  TPluginChangeGuard& operator=(const TPluginChangeGuard&) = delete;

private:
  std::atomic<int32_t>& mCount;
};

template <>
struct TEnumValueNames<TAudioPluginDevice::TParameterChunkType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Chunk", "ParameterBag"};
    return kNames;
  }
};
