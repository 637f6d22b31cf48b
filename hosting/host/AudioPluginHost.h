#pragma once

// TAudioPluginHost: the per-instance plug-in host. It owns, per plug-in architecture (0 "AU",
// 1 "VST", 2 "VST3", 3 "LADSPA", 4 "DSSI"), the back end that knows the architecture, its two
// cache databases, the effects and generators found by the last scan, the live instances and
// the change observables the device factory and browser watch. It scans plug-in folders
// (guarded by the crash marker "LastLoadedPlug.txt" in the settings folder), opens plug-ins by
// the identifier a document stored, and answers the device factory's rename, visibility and
// favourite handlers.
//
// With plug-in hosting switched off (AudioPluginHostImpl.h) it has no back ends: no caches, no
// scan, and every open request fails with the message for an unavailable architecture.
//
// Threads: everything on the GUI thread, except the live instance lists, which every access
// holds the architecture's lock for (instances register from their Instantiate and Release,
// the engine's panic resets them all).

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "hosting/cache/AudioPluginInfo.h"
#include "hosting/host/HostingGlobalStorageSlots.h"
#include "model/devices/AudioPluginHostHook.h"
#include "model/hooks/HookSlots.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TAudioPluginCache;
class TAudioPluginHostImpl;
class TFailedAudioPluginCache;
struct TDeviceDescription;

// The key state a scan asks between files; the GUI layer fills it. Without one a scan is never
// cancelled.
class TPluginScanKeyStateHook
    : public TRegisteredHook<TPluginScanKeyStateHook, kGlobalStorageSlotPluginScanKeyStateHook> {
public:
  virtual ~TPluginScanKeyStateHook() = default;
  virtual bool IsEscapeHeld() const = 0;
};

// The architecture's name ("VST"); empty outside 0 .. 4.
TString AudioPluginTypeName(int pluginType);
// "Audio/Generators/" and "Audio/Effects/" followed by the architecture's name.
TString GeneratorDevicePath(int pluginType);
TString EffectDevicePath(int pluginType);

class TAudioPluginHost : public TSingleton<TAudioPluginHost>, public TAudioPluginHostHook {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotAudioPluginHost;
  static constexpr int kPluginTypeCount = 5;
  static constexpr const char16_t* kCaption = u"Korvane Lumbo";
  using TSingleton<TAudioPluginHost>::Instance;

  TAudioPluginHost();
  ~TAudioPluginHost() override;

  // ---- TAudioPluginHostHook
  TPtr<TAudioPlugin> OpenPlugin(int pluginType, const TString& identifier, int sampleRate, int blockSize) override;
  void ResetAllPlugins() override;

  TAudioPluginHostImpl* Backend(int pluginType) const;
  TAudioPluginCache* PluginCache(int pluginType) const;
  TFailedAudioPluginCache* FailedPluginCache(int pluginType) const;
  // The settings folder the caches and the crash marker live in.
  const TDirectory& SettingsFolder() const { return mSettingsFolder; }
  TString CacheFilePath(int pluginType) const;
  TString FailedCacheFilePath(int pluginType) const;
  TString CrashMarkerPath() const;
  static bool PluginServerExists();

  // ---- the lists and their observables
  std::vector<TAudioPluginInfo> CachedEffects(int pluginType) const;
  std::vector<TAudioPluginInfo> CachedGenerators(int pluginType) const;
  TObservableBang& GeneratorsChangedObservable(int pluginType) { return mGeneratorsChanged[Index(pluginType)]; }
  TObservableBang& EffectsChangedObservable(int pluginType) { return mEffectsChanged[Index(pluginType)]; }
  // The architecture whose generator or effect path the device path is; -1 when none.
  static int ArchitectureOfDevicePath(const TString& devicePath, bool* isGenerator);
  // The cached record of the device (path and identifier, prefix stripped).
  bool FindCachedPlugin(const TString& devicePath, const TString& identifier, TAudioPluginInfo& info) const;
  // The options view's change of a record: written, listed, and notified when a name or the
  // visibility changed.
  bool UpdateCachedPlugin(const TString& devicePath, const TString& identifier, const TAudioPluginInfo& info);
  bool UpdateCachedPluginLocation(const TString& devicePath, const TString& identifier, const TAudioPluginInfo& info);

  // ---- the device factory's handlers
  bool SetPluginDisplayName(const TDeviceDescription& device, int which, const TString& text);
  bool SetPluginVisibility(const TDeviceDescription& device, int state);
  bool SetPluginFavorite(const TDeviceDescription& device, bool favorite, const TString& favoriteName);

  // ---- scanning (called through the back ends' SearchPluginFiles)
  void ScanPluginFile(int pluginType, const TString& path, const TString& fileName);
  bool MarkPluginFailed(int pluginType, const TString& key, bool causedCrash);
  // How many instances scans and opens made (a scan served from the cache makes none).
  int CreatedInstanceCount() const { return mCreatedInstances; }

  // ---- live instances
  void RegisterInstance(int pluginType, TAudioPlugin* plugin);
  void UnregisterInstance(int pluginType, TAudioPlugin* plugin);
  std::vector<TAudioPlugin*> VstInstances() const;
  // Idle on every live instance that needs it (the application's idle and frame events).
  void IdleInstances();

private:
  using TPluginSet = std::map<std::u16string, TAudioPluginInfo>;
  struct TArchitecture {
    TPtr<TAudioPluginHostImpl> mBackend;
    std::unique_ptr<TAudioPluginCache> mCache;
    std::unique_ptr<TFailedAudioPluginCache> mFailedCache;
    TPluginSet mEffects;
    TPluginSet mGenerators;
    bool mShowErrors = true;
    mutable std::mutex mInstancesLock;
    std::deque<TAudioPlugin*> mInstances;
  };

  static int Index(int pluginType) { return pluginType >= 0 && pluginType < kPluginTypeCount ? pluginType : 0; }
  static bool IsValid(int pluginType) { return pluginType >= 0 && pluginType < kPluginTypeCount; }
  std::u16string SetKey(int pluginType, const TString& documentIdentifier) const;
  TPluginSet& SetOf(int pluginType, bool generators) {
    return generators ? mArchitectures[Index(pluginType)].mGenerators : mArchitectures[Index(pluginType)].mEffects;
  }
  void NotifyKind(int pluginType, bool generators);
  void OpenCaches(int pluginType);
  void CheckCrashMarker();
  void RegisterFactoryHandlers();
  void UnregisterFactoryHandlers();
  void ShowDatabaseError(int pluginType, const TString& text) const;
  // Stores the record in the kind's database (store: a full update or the location alone) and
  // puts it in the kind's set in place of the old identifier's; false, the error shown, when
  // the database refuses it.
  bool ReplaceCachedPlugin(int pluginType, bool generator, void (TAudioPluginCache::*store)(const TAudioPluginInfo&),
                           const TString& oldDocumentIdentifier, const TAudioPluginInfo& info);
  TPtr<TAudioPlugin> NewScanInstance(int pluginType, const TString& path);
  void ScanContainerPlugins(int pluginType, const TString& path, const TStringDeque& subIdentifiers);
  void CacheScannedPlugin(int pluginType, const TString& path, TAudioPlugin& instance, const TString& subIdentifier);
  void RefreshCachedPlugin(int pluginType, const TString& path, TAudioPluginInfo record);
  TPtr<TAudioPlugin> CreatePluginInstance(int pluginType, const TString& fileName, const TString& subIdentifier,
                                          int sampleRate, int blockSize);
  bool UpdateCacheEntry(int pluginType, const TString& fileName, const TString& subIdentifier,
                        TAudioPlugin& instance, bool wasSynth);
  // Finds the record of the device and lets `change` edit it; writes, updates the list entry
  // and notifies. False when not found or the write failed.
  template <class TChange>
  bool ChangeCachedPlugin(const TDeviceDescription& device, TChange change);

  TDirectory mSettingsFolder;
  std::array<TArchitecture, kPluginTypeCount> mArchitectures;
  std::array<TObservableBang, kPluginTypeCount> mGeneratorsChanged;
  std::array<TObservableBang, kPluginTypeCount> mEffectsChanged;
  int mCreatedInstances = 0;
};
