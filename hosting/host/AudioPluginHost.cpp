/*
 * Keeps for each plug-in type a back end, a cache of known plug-ins, a cache of failed ones, two
 * in-memory lists (effects and generators) and the live instances. A scan enters at
 * ScanPluginFile: known failures are skipped, cached files are only refreshed, and other files are
 * opened, recorded and listed. OpenPlugin goes the other way, from an identifier through the lists
 * to an open instance, and writes back what that instance reports differently from its record.
 * Changes to a known plug-in go to the cache first and reach the list only when that succeeds. A
 * crash marker on disk surrounds the opening of a new plug-in during a scan, and the next start
 * turns a leftover marker into a failed entry.
 */
#include "hosting/host/AudioPluginHost.h"

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "hosting/cache/AudioPluginCache.h"
#include "hosting/cache/FailedAudioPluginCache.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/host/PluginCrashMarker.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/AudioPluginTypePrefixes.h"

namespace {

void HostLog(const TString& text) { WriteLogEntry(TString(u"Audio Plugins"), text); }

// The cache file names: "Cached" + name + "s_" + "x64" + ".db" and the failed form.
TString HostCacheFileName(int pluginType, bool failed) {
  return TString(failed ? u"CachedFailed" : u"Cached") + AudioPluginTypeName(pluginType) + TString(u"s_x64.db");
}

// The name of the prefilled cache that OpenCaches copies into the settings folder when the user
// has no cache of this type yet.
TString HostTemplateFileName(int pluginType) {
  return TString(u"Cached") + AudioPluginTypeName(pluginType) + TString(u"s_Win_x64.db.in");
}

bool HostFileExists(const TString& path) { return TFile(path).Exists(); }

// The marker that names the plug-in being scanned, so that a scan that crashes the process
// records the plug-in as failed on the next start.
void WriteScanCrashMarker(const TString& markerPath, int pluginType, const TString& failureKey,
                          const TString& displayText) {
  TPluginCrashMarker marker;
  marker.mPluginType = pluginType;
  marker.mFailureKey = failureKey;
  marker.mDisplayText = displayText;
  WritePluginCrashMarker(markerPath, marker);
}

// The records of a kind's set, in the set's order.
template <class TSet>
std::vector<TAudioPluginInfo> PluginSetRecords(const TSet& set) {
  // The records are copied, so the caller's list stays valid when a later scan or update changes
  // the set.
  std::vector<TAudioPluginInfo> list;
  for (const auto& [key, info] : set) {
    list.push_back(info);
  }
  return list;
}

// Visits the device factory, when there is one, with the generator and the effect device path of
// every plug-in type.
template <typename TVisit>
void AudioPluginHostForEachDevicePath(const TVisit& visit) {
  // Registering and unregistering both go through this function, which keeps the two covering the
  // same paths.
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return;
  }
  for (int type = 0; type < TAudioPluginHost::kPluginTypeCount; ++type) {
    for (const TString& path : {GeneratorDevicePath(type), EffectDevicePath(type)}) {
      visit(*factory, path);
    }
  }
}

}  // namespace

TString AudioPluginTypeName(int pluginType) {
  // The name is the type's prefix without its last two characters, so a prefix of five characters
  // gives a name of three. An empty prefix gives an empty name.
  TString name = AudioPluginTypePrefix(pluginType);
  if (!name.IsEmpty()) {
    name = name.SubString(0, name.Length() - 2);
  }
  return name;
}

TString GeneratorDevicePath(int pluginType) { return TString(u"Audio/Generators/") + AudioPluginTypeName(pluginType); }
TString EffectDevicePath(int pluginType) { return TString(u"Audio/Effects/") + AudioPluginTypeName(pluginType); }

// ---- construction

TAudioPluginHost::TAudioPluginHost() : mSettingsFolder(UserSettingsDirectory()) {
  TAudioPluginHostHook::Register(this);
  // With hosting disabled every back end stays null. No caches are opened then, and scans, lookups
  // and opening fail early on the missing back end or cache.
  if (IsPluginHostingEnabled()) {
    for (int type = 0; type < kPluginTypeCount; ++type) {
      mArchitectures[type].mBackend = CreateAudioPluginHostBackend(type);
      // The built-in back end is only the fallback for a type that the first factory call does not
      // provide.
      if (!mArchitectures[type].mBackend) {
        mArchitectures[type].mBackend = MakeBuiltInAudioPluginHostBackend(type);
      }
    }
  }
  // The handlers are set for all types, even one without a back end. A change to such a type finds
  // no cache and returns false.
  RegisterFactoryHandlers();
  ShowStatusMessage(TString(u"Reading the plugin caches..."), 0);
  for (int type = 0; type < kPluginTypeCount; ++type) {
    if (mArchitectures[type].mBackend) {
      OpenCaches(type);
    }
  }
  if (PluginServerExists()) {
    HostLog(TString(u"Plugin server does exists. Can use the plugin server to scan plugins..."));
  } else {
    HostLog(TString(u"Plugin server does not exist. Will scan without sandboxing."));
  }
  // Has to come after OpenCaches, because a crash is recorded in the failed cache, and
  // MarkPluginFailed does nothing while that cache is not open.
  CheckCrashMarker();
}

TAudioPluginHost::~TAudioPluginHost() {
  // A developer's changed cache becomes the shipped template again, but only over a template
  // file that already exists there.
  for (int type = 0; type < kPluginTypeCount; ++type) {
    TAudioPluginCache* cache = mArchitectures[type].mCache.get();
    if (!cache || !cache->IsModified() || DevelopmentRootDirectory().IsEmpty()) {
      continue;
    }
    // The first folder that already holds the template wins and the other is left alone. The
    // export has to run before the caches are released further down.
    for (const char16_t* folder : {u"apps/XLumbo/", u"Resources/"}) {
      const TString developmentTemplate = DevelopmentRootDirectory().Path() + folder + HostTemplateFileName(type);
      if (HostFileExists(developmentTemplate)) {
        cache->ExportTemplate(developmentTemplate);
        break;
      }
    }
  }
  // The handlers hold a plain pointer to this host, so they are removed before the caches and back
  // ends they would use are gone.
  UnregisterFactoryHandlers();
  TAudioPluginHostHook::Unregister(this);
  for (int type = kPluginTypeCount - 1; type >= 0; --type) {
    TArchitecture& architecture = mArchitectures[type];
    architecture.mFailedCache.reset();
    architecture.mCache.reset();
    architecture.mBackend = TPtr<TAudioPluginHostImpl>();
  }
}

bool TAudioPluginHost::PluginServerExists() {
  // The plug-in server program is not part of this build.
  return false;
}

TString TAudioPluginHost::CacheFilePath(int pluginType) const {
  return mSettingsFolder.Path() + HostCacheFileName(pluginType, false);
}
TString TAudioPluginHost::FailedCacheFilePath(int pluginType) const {
  return mSettingsFolder.Path() + HostCacheFileName(pluginType, true);
}
// One marker file serves all plug-in types, which is why the marker itself carries the type. It
// can name only one plug-in at a time.
TString TAudioPluginHost::CrashMarkerPath() const { return mSettingsFolder.Path() + TPluginCrashMarker::kFileName; }

void TAudioPluginHost::OpenCaches(int pluginType) {
  // The type needs a back end here, since its case rule is read below without a test. The
  // constructor calls this only for types that have one.
  TArchitecture& architecture = mArchitectures[pluginType];
  const TString cachePath = CacheFilePath(pluginType);
  const TString failedPath = FailedCacheFilePath(pluginType);
  // A template is copied only when there is no cache file, so the records a user has gathered are
  // not overwritten.
  if (!HostFileExists(cachePath)) {
    const TString templateName = HostTemplateFileName(pluginType);
    const TString resourceTemplate = ResourceBaseDirectory().Path() + templateName;
    // The template among the resources comes first. The development folders are tried only when it
    // is not there and this is a development environment.
    if (!ResourceBaseDirectory().IsEmpty() && HostFileExists(resourceTemplate)) {
      CopyFileOrFolder(resourceTemplate, cachePath);
    } else if (IsDevelopmentEnvironment()) {
      for (const char16_t* folder : {u"apps/XLumbo/", u"Resources/"}) {
        const TString developmentTemplate = DevelopmentRootDirectory().Path() + folder + templateName;
        if (HostFileExists(developmentTemplate)) {
          CopyFileOrFolder(developmentTemplate, cachePath);
          break;
        }
      }
    }
  }
  for (const TString& path : {cachePath, failedPath}) {
    // A file that does not exist yet is passed over. A failure is only logged, and the cache is
    // opened all the same.
    if (HostFileExists(path) && !MakeFileWritable(path)) {
      HostLog(FormatWithString(
          TString(u"Failed to make the cache file '%s' writable! Any modifications will be ignored..."), path));
    }
  }
  // Both caches and SetKey follow the same rule of the back end, so a path or identifier that
  // matches in one place also matches in the others.
  const bool caseSensitive = architecture.mBackend->IsCaseSensitive();
  architecture.mCache = std::make_unique<TAudioPluginCache>(cachePath, caseSensitive);
  architecture.mFailedCache = std::make_unique<TFailedAudioPluginCache>(failedPath, caseSensitive);
}

void TAudioPluginHost::CheckCrashMarker() {
  // The marker's fields are used only after a successful read; a missing or damaged marker ends
  // the check without recording a failure.
  TPluginCrashMarker marker;
  switch (TakePluginCrashMarker(CrashMarkerPath(), marker)) {
    case TPluginCrashMarkerRead::kNone:
      return;
    case TPluginCrashMarkerRead::kDamaged:
      HostLog(FormatWithString(TString(u"Ignoring the damaged crash marker '%s'."), CrashMarkerPath()));
      return;
    case TPluginCrashMarkerRead::kRead:
      break;
  }
  const TString text = FormatWithStrings3(
      ExpandProductPlaceholders(TString(
          u"$MProductString crashed during the last startup while trying to initialize the Audio plugin:\n'%s' "
          u"('%s')!\n\nTo prevent further crashes, the plugin will no longer be instantiated until you delete the "
          u"failed plugs cache file:\n'%s'.")),
      marker.mDisplayText, marker.mFailureKey, FailedCacheFilePath(marker.mPluginType));
  ShowWarningMessage(text, TString(kCaption));
  // From now on the scan skips this key. For a plug-in inside a container the key names that one
  // plug-in, so the rest of the container can still be scanned.
  MarkPluginFailed(marker.mPluginType, marker.mFailureKey, true);
}

// ---- the device factory

void TAudioPluginHost::RegisterFactoryHandlers() {
  // The handlers capture this host by plain pointer and must be cleared by
  // UnregisterFactoryHandlers before it goes away.
  AudioPluginHostForEachDevicePath([this](TFilterDeviceFactory& factory, const TString& path) {
    factory.SetNameHandler(path, [this](TDeviceDescription device, int which, const TString& text) {
      return SetPluginDisplayName(device, which, text);
    });
    factory.SetVisibilityHandler(
        path, [this](TDeviceDescription device, int state) { return SetPluginVisibility(device, state); });
    factory.SetFavoriteHandler(
        path, [this](TDeviceDescription device, bool favorite, const TString& text, const TDeviceKey&) {
          return SetPluginFavorite(device, favorite, text);
        });
  });
}

void TAudioPluginHost::UnregisterFactoryHandlers() {
  AudioPluginHostForEachDevicePath([](TFilterDeviceFactory& factory, const TString& path) {
    // Empty functions replace the handlers, so the factory keeps no reference to this host.
    factory.SetNameHandler(path, {});
    factory.SetVisibilityHandler(path, {});
    factory.SetFavoriteHandler(path, {});
  });
}

// Maps a device path back to its type and tells generators from effects, or returns -1 when no
// type matches. The output flag is written only on a match, so callers have to look at the result
// first.
int TAudioPluginHost::ArchitectureOfDevicePath(const TString& devicePath, bool* isGenerator) {
  for (int type = 0; type < kPluginTypeCount; ++type) {
    if (devicePath == GeneratorDevicePath(type)) {
      if (isGenerator) {
        *isGenerator = true;
      }
      return type;
    }
    const TString effectPath = EffectDevicePath(type);
    // The equal length turns the prefix test into a whole-string comparison that ignores case.
    // Without it, a type whose name begins with another type's name could be taken for the shorter
    // one.
    if (devicePath.Length() == effectPath.Length() && devicePath.StartsWithNoCase(effectPath)) {
      if (isGenerator) {
        *isGenerator = false;
      }
      return type;
    }
  }
  return -1;
}

bool TAudioPluginHost::FindCachedPlugin(const TString& devicePath, const TString& identifier,
                                        TAudioPluginInfo& info) const {
  // An unknown path and a type whose caches are not open both count as not found. The type prefix
  // is stripped because cached records carry the identifier without it.
  const int type = ArchitectureOfDevicePath(devicePath, nullptr);
  if (type < 0 || !mArchitectures[type].mCache) {
    return false;
  }
  return mArchitectures[type].mCache->FindByDocumentIdentifier(StripAudioPluginTypePrefix(identifier), info);
}

// The common path of the edits that come from the device factory: find the record, let the caller
// change a copy, store it, then bring the list and its listeners up to date. False means that
// nothing was changed in the list.
template <class TChange>
bool TAudioPluginHost::ChangeCachedPlugin(const TDeviceDescription& device, TChange change) {
  bool isGenerator = false;
  const int type = ArchitectureOfDevicePath(device.mDevicePath, &isGenerator);
  TAudioPluginInfo info;
  if (type < 0 || !FindCachedPlugin(device.mDevicePath, device.mDeviceName, info)) {
    return false;
  }
  change(info);
  // The cache is written first. If that fails the list keeps the old record, so it does not show a
  // change that would be lost at the next start.
  try {
    mArchitectures[type].mCache->Update(info);
  } catch (const TReadableException&) {
    return false;
  }
  TPluginSet& set = SetOf(type, isGenerator);
  // A cached plug-in that no scan has listed has no entry here. Looking it up with find, not with
  // the index operator, keeps the edit from adding it to the list.
  const auto entry = set.find(SetKey(type, info.mDocumentIdentifier));
  if (entry != set.end()) {
    entry->second = info;
  }
  NotifyKind(type, isGenerator);
  return true;
}

// The number picks the name to change: 0 is the display name, 1 the short display name, and any
// other value the favorite name.
bool TAudioPluginHost::SetPluginDisplayName(const TDeviceDescription& device, int which, const TString& text) {
  return ChangeCachedPlugin(device, [&](TAudioPluginInfo& info) {
    (which == 0 ? info.mDisplayName : which == 1 ? info.mShortDisplayName : info.mFavoriteDisplayName) = text;
  });
}

// Only state 2 makes the plug-in visible; every other value hides it.
bool TAudioPluginHost::SetPluginVisibility(const TDeviceDescription& device, int state) {
  return ChangeCachedPlugin(device, [&](TAudioPluginInfo& info) { info.mIsVisible = state == 2; });
}

bool TAudioPluginHost::SetPluginFavorite(const TDeviceDescription& device, bool favorite, const TString& favoriteName) {
  return ChangeCachedPlugin(device, [&](TAudioPluginInfo& info) {
    // The favorite name is stored with either value of the flag, so removing a favorite also
    // replaces its name with the text passed in.
    info.mIsFavorite = favorite;
    info.mFavoriteDisplayName = favoriteName;
  });
}

// Stores a record through the given cache method, then replaces its list entry. The cache of this
// type must be open; both callers make sure of that before they come here.
bool TAudioPluginHost::ReplaceCachedPlugin(int pluginType, bool generator,
                                           void (TAudioPluginCache::*store)(const TAudioPluginInfo&),
                                           const TString& oldDocumentIdentifier, const TAudioPluginInfo& info) {
  try {
    (mArchitectures[pluginType].mCache.get()->*store)(info);
  } catch (const TReadableException& exception) {
    ShowDatabaseError(pluginType, exception.Message());
    return false;
  }
  TPluginSet& set = SetOf(pluginType, generator);
  // The old key is removed first because the identifier may have changed. Going from 'A' to 'B'
  // would otherwise leave the plug-in listed under both.
  set.erase(SetKey(pluginType, oldDocumentIdentifier));
  set[SetKey(pluginType, info.mDocumentIdentifier)] = info;
  return true;
}

bool TAudioPluginHost::UpdateCachedPlugin(const TString& devicePath, const TString& identifier,
                                          const TAudioPluginInfo& info) {
  bool isGenerator = false;
  const int type = ArchitectureOfDevicePath(devicePath, &isGenerator);
  TAudioPluginInfo old;
  if (type < 0 || !FindCachedPlugin(devicePath, identifier, old)) {
    return false;
  }
  // The old identifier comes from the cached record and not from the caller's text, so the key
  // matches the one under which the entry was listed.
  if (!ReplaceCachedPlugin(type, isGenerator, &TAudioPluginCache::Update, old.mDocumentIdentifier, info)) {
    return false;
  }
  // Listeners hear only of changed names or visibility. Other fields are stored without a
  // notification.
  if (old.mDisplayName != info.mDisplayName || old.mShortDisplayName != info.mShortDisplayName ||
      old.mIsVisible != info.mIsVisible) {
    NotifyKind(type, isGenerator);
  }
  return true;
}

bool TAudioPluginHost::UpdateCachedPluginLocation(const TString& devicePath, const TString& identifier,
                                                  const TAudioPluginInfo& info) {
  bool isGenerator = false;
  const int type = ArchitectureOfDevicePath(devicePath, &isGenerator);
  // Unlike UpdateCachedPlugin this does not look the record up first. The stripped identifier is
  // taken as the old list key, and no listeners are notified.
  if (type < 0 || !mArchitectures[type].mCache) {
    return false;
  }
  return ReplaceCachedPlugin(type, isGenerator, &TAudioPluginCache::UpdateLocation,
                             StripAudioPluginTypePrefix(identifier), info);
}

// ---- lists

std::u16string TAudioPluginHost::SetKey(int pluginType, const TString& documentIdentifier) const {
  const TAudioPluginHostImpl* backend = mArchitectures[Index(pluginType)].mBackend.Get();
  TString key = documentIdentifier;
  // Without a back end the key is lower-cased as well. With a back end that ignores case, 'Reverb'
  // and 'reverb' are one entry; with a case-sensitive one they are two.
  if (!backend || !backend->IsCaseSensitive()) {
    key.ToLower();
  }
  return std::u16string(key.Chars());
}

// Generators and effects have separate listeners for each type, so a plug-in that changes its kind
// needs one call for each side.
void TAudioPluginHost::NotifyKind(int pluginType, bool generators) {
  (generators ? mGeneratorsChanged : mEffectsChanged)[Index(pluginType)].Notify(3);
}

std::vector<TAudioPluginInfo> TAudioPluginHost::CachedEffects(int pluginType) const {
  // An invalid type gives an empty list, so callers need no check of their own.
  return IsValid(pluginType) ? PluginSetRecords(mArchitectures[pluginType].mEffects) : std::vector<TAudioPluginInfo>();
}

std::vector<TAudioPluginInfo> TAudioPluginHost::CachedGenerators(int pluginType) const {
  return IsValid(pluginType) ? PluginSetRecords(mArchitectures[pluginType].mGenerators) : std::vector<TAudioPluginInfo>();
}

// Null for an invalid type and also for a valid one without a back end, so callers have to test
// the result.
TAudioPluginHostImpl* TAudioPluginHost::Backend(int pluginType) const {
  return IsValid(pluginType) ? mArchitectures[pluginType].mBackend.Get() : nullptr;
}
TAudioPluginCache* TAudioPluginHost::PluginCache(int pluginType) const {
  return IsValid(pluginType) ? mArchitectures[pluginType].mCache.get() : nullptr;
}
TFailedAudioPluginCache* TAudioPluginHost::FailedPluginCache(int pluginType) const {
  return IsValid(pluginType) ? mArchitectures[pluginType].mFailedCache.get() : nullptr;
}

void TAudioPluginHost::ShowDatabaseError(int pluginType, const TString& text) const {
  // Each type has its own switch for these messages. While it is off the text is dropped and not
  // logged either, so a caller that needs to know has to use its own return value.
  if (mArchitectures[Index(pluginType)].mShowErrors) {
    ShowStatusMessage(text, 2);
  }
}

// ---- scanning

TPtr<TAudioPlugin> TAudioPluginHost::NewScanInstance(int pluginType, const TString& path) {
  // The back end is used without a test, so the caller has to have checked it. The instance is
  // created in process whatever the sandboxing preference says; that preference only decides
  // whether a log line is written.
  TAudioPluginHostImpl* backend = Backend(pluginType);
  const TAudioPluginHostPrefs* prefs = TAudioPluginHostPrefs::Instance();
  const bool outOfProcess = PluginServerExists() && (!prefs || prefs->mPluginSandboxing.Value() !=
                                                                   TAudioPluginHostPrefs::kSandboxingWhenNeeded);
  if (outOfProcess) {
    HostLog(FormatWithString(TString(u"Cannot scan '%s' in the plugin server; scanning it in process."), path));
  }
  // Counted before the attempt, so the number includes creations that return nothing.
  ++mCreatedInstances;
  return backend->CreatePlugin(path, PluginCache(pluginType));
}

// Handles one candidate, from the cheapest check to the dearest: known failure, cached record, and
// only then loading the plug-in. The order in which files arrive matters, because the first of
// several duplicates is normally the one that stays listed.
void TAudioPluginHost::ScanPluginFile(int pluginType, const TString& path, const TString& fileName) {
  TAudioPluginHostImpl* backend = Backend(pluginType);
  TArchitecture& architecture = mArchitectures[Index(pluginType)];
  if (!backend) {
    return;
  }
  // A failed plug-in is not tried again for as long as its path is in the failed cache.
  if (architecture.mFailedCache && architecture.mFailedCache->Contains(path)) {
    return;
  }
  TAudioPluginInfo record;
  // A cached plug-in is listed from its record without being loaded, which makes a repeated scan
  // quick. The empty sub-identifier asks for the file itself and not for a plug-in inside it.
  if (architecture.mCache &&
      architecture.mCache->FindByFileIdentifier(backend->PluginNameFromPath(path, architecture.mCache.get()),
                                                TString(), record)) {
    RefreshCachedPlugin(pluginType, path, record);
    return;
  }
  const TPtr<TAudioPlugin> instance = NewScanInstance(pluginType, path);
  if (!instance) {
    MarkPluginFailed(pluginType, path, false);
    return;
  }
  // If the process dies between here and the removal at the end, the marker stays on disk and
  // CheckCrashMarker records this path as failed at the next start.
  WriteScanCrashMarker(CrashMarkerPath(), pluginType, path, fileName);
  ShowStatusMessage(FormatWithStrings3(TString(u"Scanning %s plugin '%s' %s"), AudioPluginTypeName(pluginType),
                                       fileName, TString(u"- Hold 'Escape' key to cancel.")),
                    0);
  bool opened = false;
  try {
    // There is no record for this file yet, so no cached settings are passed.
    opened = instance->Open(path, TString(), nullptr, 0, 44100, 256);
  } catch (const std::exception& exception) {
    // An exception only gets logged here. The flag is still false, so it ends up in the same
    // branch as a refused opening.
    HostLog(FormatWithStrings2(TString(u"Failed to scan '%s': %s"), path, TString(exception.what())));
  }
  if (!opened) {
    MarkPluginFailed(pluginType, path, false);
  } else if (instance->IsShell()) {
    // The list is taken before closing, while the container is still open. The container file
    // itself gets no record; only the plug-ins in it do.
    const TStringDeque contained = instance->ContainedPlugins();
    instance->Close();
    // Marks the instance as closed, so that the common close below does not run a second time.
    opened = false;
    ScanContainerPlugins(pluginType, path, contained);
  } else {
    CacheScannedPlugin(pluginType, path, *instance, TString());
  }
  if (opened) {
    instance->Close();
  }
  RemovePluginCrashMarker(CrashMarkerPath());
}

// Scans each plug-in of a container as if it were a file of its own, with its own failure key,
// marker and instance. One that fails does not stop the others.
void TAudioPluginHost::ScanContainerPlugins(int pluginType, const TString& path, const TStringDeque& subIdentifiers) {
  TAudioPluginHostImpl* backend = Backend(pluginType);
  TArchitecture& architecture = mArchitectures[Index(pluginType)];
  for (const TString& sub : subIdentifiers) {
    // Path and sub-identifier together form the key, so a failure rules out this one plug-in and
    // not the whole file.
    const TString key = TFailedAudioPluginCache::ContainedPluginPath(path, sub);
    if (architecture.mFailedCache && architecture.mFailedCache->Contains(key)) {
      continue;
    }
    TAudioPluginInfo record;
    if (architecture.mCache &&
        architecture.mCache->FindByFileIdentifier(backend->PluginNameFromPath(path, architecture.mCache.get()), sub,
                                                  record)) {
      RefreshCachedPlugin(pluginType, path, record);
      continue;
    }
    WriteScanCrashMarker(CrashMarkerPath(), pluginType, key, sub);
    // Each contained plug-in gets a fresh instance, opened with its own sub-identifier.
    const TPtr<TAudioPlugin> instance = NewScanInstance(pluginType, path);
    bool opened = false;
    try {
      // A missing instance leaves the flag false and is recorded as failed, just like one that
      // refuses to open.
      opened = instance && instance->Open(path, sub, nullptr, 0, 44100, 256);
    } catch (const std::exception& exception) {
      HostLog(FormatWithStrings2(TString(u"Failed to scan '%s': %s"), key, TString(exception.what())));
    }
    if (opened) {
      CacheScannedPlugin(pluginType, path, *instance, sub);
      instance->Close();
    } else {
      MarkPluginFailed(pluginType, key, false);
    }
    RemovePluginCrashMarker(CrashMarkerPath());
  }
}

// Expects an open instance, because the whole record is filled from what the instance reports. The
// sub-identifier is empty for a plug-in that is not in a container.
void TAudioPluginHost::CacheScannedPlugin(int pluginType, const TString& path, TAudioPlugin& instance,
                                          const TString& subIdentifier) {
  TArchitecture& architecture = mArchitectures[Index(pluginType)];
  TAudioPluginHostImpl* backend = architecture.mBackend.Get();
  const bool isGenerator = instance.IsSynth();
  TAudioPluginInfo record;
  // Made by the same back end function that ScanPluginFile uses for its lookup, so that the next
  // scan can find this record by its file name.
  record.mFileName = backend->PluginNameFromPath(instance.PluginPath(), architecture.mCache.get());
  record.mSubIdentifier = subIdentifier;
  record.mDocumentIdentifier = instance.PluginName();
  record.mLocalFilePath = instance.PluginPath();
  record.mIsBridged = backend->NeedsBridge(path, architecture.mCache.get(), nullptr);
  record.mIsSynth = isGenerator;
  record.mDisplayName = instance.DisplayName();
  record.mShortDisplayName = instance.ProductName();
  record.mFavoriteDisplayName = instance.ProductName();
  record.mIsVisible = true;
  record.mIsFavorite = false;
  record.mIsDpiAware = instance.IsDpiAware();
  record.mNeedsStaticProcessingBuffer = instance.UsesStaticBuffers();
  record.mEnableAutoSuspending = instance.CanAutoSuspend();
  record.mSupportsMultiProcessors = instance.SupportsMultiProcessing();
  if (architecture.mCache) {
    try {
      // When the insertion fails the plug-in is still listed below, and so stays usable for this
      // session.
      architecture.mCache->Insert(record);
    } catch (const TReadableException& exception) {
      ShowDatabaseError(pluginType, exception.Message());
    }
  }
  // An entry already listed under this key stays as it is, since emplace does not overwrite.
  SetOf(pluginType, isGenerator).emplace(SetKey(pluginType, record.mDocumentIdentifier), record);
}

// Lists a plug-in that is already cached and corrects its stored location if needed. The record is
// passed by value because the path and the bridging flag may be changed before it is listed.
void TAudioPluginHost::RefreshCachedPlugin(int pluginType, const TString& path, TAudioPluginInfo record) {
  TArchitecture& architecture = mArchitectures[Index(pluginType)];
  TPluginSet& set = SetOf(pluginType, record.mIsSynth);
  const bool bridged = architecture.mBackend->NeedsBridge(path, architecture.mCache.get(), nullptr);
  const std::u16string key = SetKey(pluginType, record.mDocumentIdentifier);
  const auto existing = set.find(key);
  // Of the four combinations only a bridged entry met by a native file goes on. Native against
  // native, native against bridged and bridged against bridged all keep what is listed.
  if (existing != set.end()) {
    // Among duplicates the first found stays, unless a native file replaces a bridged one.
    if (!existing->second.mIsBridged || bridged) {
      return;
    }
    set.erase(existing);
  }
  // The cache is written only when something differs, so an unchanged plug-in costs no database
  // update.
  const bool moved = record.mLocalFilePath != path || record.mIsBridged != bridged;
  if (moved) {
    ShowStatusMessage(FormatWithStrings2(TString(u"Searching for new %s plugins (updating cache for '%s')..."),
                                         AudioPluginTypeName(pluginType), record.mDisplayName),
                      0);
    record.mLocalFilePath = path;
    record.mIsBridged = bridged;
    try {
      architecture.mCache->UpdateLocation(record);
    } catch (const TReadableException& exception) {
      ShowDatabaseError(pluginType, exception.Message());
    }
  }
  // Reached even when the location could not be stored; the list then holds the new path while the
  // cache still has the old one.
  set.emplace(key, record);
}

// The key is a file path, or the combined path of a plug-in in a container. False means that
// nothing was recorded, either because the cache is not open or because writing failed.
bool TAudioPluginHost::MarkPluginFailed(int pluginType, const TString& key, bool causedCrash) {
  TFailedAudioPluginCache* failed = FailedPluginCache(pluginType);
  if (!failed) {
    return false;
  }
  try {
    failed->Record(key, causedCrash);
  } catch (const TReadableException& exception) {
    ShowDatabaseError(pluginType, exception.Message());
    return false;
  }
  return true;
}

// ---- opening

TPtr<TAudioPlugin> TAudioPluginHost::OpenPlugin(int pluginType, const TString& identifier, int sampleRate,
                                                int blockSize) {
  const TString typeName = AudioPluginTypeName(pluginType);
  if (!Backend(pluginType)) {
    HostLog(FormatWithStrings3(TString(u"Failed to open plug %s%s (Plugin Architecture %s not available on this platform)"),
                               typeName, identifier, typeName));
    return TPtr<TAudioPlugin>();
  }
  // Identifiers arrive with or without the type prefix, so both spellings are tried against the
  // lists.
  const TString prefix = AudioPluginTypePrefix(pluginType);
  TString withoutPrefix = identifier;
  withoutPrefix.RemoveFirstNoCase(prefix);
  const TAudioPluginInfo* found = nullptr;
  for (const TPluginSet* set : {&mArchitectures[pluginType].mEffects, &mArchitectures[pluginType].mGenerators}) {
    for (const TString& name : {identifier, withoutPrefix}) {
      const auto entry = set->find(SetKey(pluginType, name));
      // The first hit wins: effects come before generators, and within each list the identifier as
      // given comes before the one without its prefix.
      if (!found && entry != set->end()) {
        found = &entry->second;
      }
    }
  }
  TPtr<TAudioPlugin> instance;
  if (found) {
    // A copy is needed, because CreatePluginInstance may erase or replace the list entry through
    // UpdateCacheEntry while it still uses the file name and sub-identifier passed by reference.
    const TAudioPluginInfo record = *found;
    instance = CreatePluginInstance(pluginType, record.mFileName, record.mSubIdentifier, sampleRate, blockSize);
  }
  if (!instance) {
    // Keeps the prefix from appearing twice in the log when the identifier already starts with it.
    if (identifier.StartsWith(prefix)) {
      HostLog(FormatWithString(TString(u"Failed to open plug %s"), identifier));
    } else {
      HostLog(FormatWithStrings2(TString(u"Failed to open plug %s%s"), prefix, identifier));
    }
  }
  return instance;
}

// Finds the record, checks that the file is there, opens an instance and compares it with the
// record. The type must be valid and have a back end, as OpenPlugin has checked. The result is
// null on any failure, including an exception while opening.
TPtr<TAudioPlugin> TAudioPluginHost::CreatePluginInstance(int pluginType, const TString& fileName,
                                                          const TString& subIdentifier, int sampleRate, int blockSize) {
  TArchitecture& architecture = mArchitectures[pluginType];
  TAudioPluginHostImpl* backend = architecture.mBackend.Get();
  TAudioPluginInfo record;
  const bool cached = architecture.mCache && architecture.mCache->FindByFileIdentifier(fileName, subIdentifier, record);
  if (!cached) {
    // Listed but no longer cached: the list entry still knows where it was.
    for (const TPluginSet* set : {&architecture.mEffects, &architecture.mGenerators}) {
      // The loops do not stop at a match, so if both lists hold one, the generator's record is
      // used.
      for (const auto& [key, info] : *set) {
        if (info.mFileName == fileName && info.mSubIdentifier == subIdentifier) {
          record = info;
        }
      }
    }
  }
  if (!backend->PluginExists(record.mLocalFilePath)) {
    ShowStatusMessage(FormatWithString(TString(u"The audio plugin '%s' no longer exists. Please rescan plugins to "
                                               u"remove plugins which no longer exist, and make sure that your "
                                               u"plugin paths are correctly set."),
                                       record.mLocalFilePath),
                      1);
    return TPtr<TAudioPlugin>();
  }
  // Worked out afresh and compared with the cached flag below, so that a change since the last
  // scan is noticed.
  const bool bridged = backend->NeedsBridge(record.mLocalFilePath, architecture.mCache.get(), nullptr);
  ++mCreatedInstances;
  TPtr<TAudioPlugin> instance = backend->CreatePlugin(record.mLocalFilePath, architecture.mCache.get());
  if (!instance) {
    return instance;
  }
  const TAudioPluginCachedSettings settings = record.CachedSettings();
  bool opened = false;
  try {
    // Only settings from the cache itself are handed over. A record recovered from a list gives
    // the path and sub-identifier, but no settings.
    opened = instance->Open(record.mLocalFilePath, record.mSubIdentifier, cached ? &settings : nullptr, 1,
                            sampleRate, blockSize);
  } catch (const std::exception& exception) {
    HostLog(FormatWithStrings2(TString(u"Failed to open '%s': %s"), record.mLocalFilePath, TString(exception.what())));
  }
  if (!opened) {
    return TPtr<TAudioPlugin>();
  }
  // Without a cached record there is nothing to compare or update, so the checks are skipped.
  if (cached) {
    const bool synthChanged = instance->IsSynth() != record.mIsSynth;
    if (synthChanged) {
      const TString ending = ExpandProductPlaceholders(
          TString(u"\nPlease rescan all plugins in the preferences dialog or restart $MProductString to get the "
                  u"plugin correctly displayed..."));
      const TString text = instance->IsSynth()
                               ? TString(u"The plugin '%s' was cached as an effect but seems to be a synth.")
                               : TString(u"The plugin '%s' was cached as a synth but seems to be an effect.");
      ShowInfoMessage(FormatWithString(text + ending, instance->DisplayName()), TString(u"Plugin-cache was updated"));
    }
    // These four values came from the plug-in when it was scanned and may have changed since, for
    // example after an update of the plug-in.
    const bool settingsChanged = instance->IsDpiAware() != record.mIsDpiAware ||
                                 instance->UsesStaticBuffers() != record.mNeedsStaticProcessingBuffer ||
                                 instance->CanAutoSuspend() != record.mEnableAutoSuspending ||
                                 instance->SupportsMultiProcessing() != record.mSupportsMultiProcessors;
    if (synthChanged || bridged != record.mIsBridged || settingsChanged) {
      HostLog(FormatWithString(TString(u"Updating PlugCache for '%s'..."), instance->DisplayName()));
      // The old kind is passed along, because the update needs it to choose the names and the
      // listeners.
      UpdateCacheEntry(pluginType, fileName, subIdentifier, *instance, record.mIsSynth);
    }
  }
  return instance;
}

bool TAudioPluginHost::UpdateCacheEntry(int pluginType, const TString& fileName, const TString& subIdentifier,
                                        TAudioPlugin& instance, bool wasSynth) {
  TArchitecture& architecture = mArchitectures[pluginType];
  TAudioPluginInfo record;
  // Starts from the stored record, so that fields the instance does not report, such as visibility
  // and the favorite flag, survive the update.
  if (!architecture.mCache->FindByFileIdentifier(fileName, subIdentifier, record)) {
    return false;
  }
  // Kept before it is overwritten, because the lists still hold the entry under the old
  // identifier.
  const TString oldIdentifier = record.mDocumentIdentifier;
  record.mDocumentIdentifier = instance.PluginName();
  record.mIsSynth = instance.IsSynth();
  const bool bridged = architecture.mBackend->NeedsBridge(instance.PluginPath(), architecture.mCache.get(), nullptr);
  const bool moved = bridged != record.mIsBridged || record.mLocalFilePath != instance.PluginPath();
  if (moved) {
    record.mIsBridged = bridged;
    record.mLocalFilePath = instance.PluginPath();
  }
  // The names are reset only when the kind has changed. In other cases the user may have edited
  // them, and an update of settings must not undo that.
  if (record.mIsSynth != wasSynth) {
    record.mDisplayName = instance.DisplayName();
    record.mShortDisplayName = instance.ProductName();
    record.mFavoriteDisplayName = instance.ProductName();
  }
  record.mIsDpiAware = instance.IsDpiAware();
  record.mNeedsStaticProcessingBuffer = instance.UsesStaticBuffers();
  record.mEnableAutoSuspending = instance.CanAutoSuspend();
  record.mSupportsMultiProcessors = instance.SupportsMultiProcessing();
  try {
    architecture.mCache->Update(record);
    // The location has its own cache call and is written only when the path or the bridging flag
    // differs.
    if (moved) {
      architecture.mCache->UpdateLocation(record);
    }
  } catch (const TReadableException& exception) {
    // Leaves before the lists are touched, so they keep the old entry when the cache could not be
    // written.
    ShowDatabaseError(pluginType, exception.Message());
    return false;
  }
  // The entry leaves the list of its old kind too, so that it is listed once.
  architecture.mEffects.erase(SetKey(pluginType, oldIdentifier));
  architecture.mGenerators.erase(SetKey(pluginType, oldIdentifier));
  SetOf(pluginType, record.mIsSynth)[SetKey(pluginType, record.mDocumentIdentifier)] = record;
  // A plug-in cached as an effect that turns out to be a synth notifies the effect listeners here
  // and the generator listeners below. With an unchanged kind a single notification is enough.
  if (record.mIsSynth != wasSynth) {
    NotifyKind(pluginType, wasSynth);
  }
  NotifyKind(pluginType, record.mIsSynth);
  return true;
}

// ---- live instances

void TAudioPluginHost::RegisterInstance(int pluginType, TAudioPlugin* plugin) {
  // Plain pointers are kept and the host does not own them, so an instance has to be unregistered
  // before it is destroyed. Otherwise the idle and reset loops would call into a dead object.
  if (!IsValid(pluginType) || !plugin) {
    return;
  }
  TArchitecture& architecture = mArchitectures[pluginType];
  const std::lock_guard<std::mutex> guard(architecture.mInstancesLock);
  architecture.mInstances.push_back(plugin);
}

void TAudioPluginHost::UnregisterInstance(int pluginType, TAudioPlugin* plugin) {
  if (!IsValid(pluginType)) {
    return;
  }
  TArchitecture& architecture = mArchitectures[pluginType];
  const std::lock_guard<std::mutex> guard(architecture.mInstancesLock);
  // Removes every occurrence of the pointer; one that was never registered changes nothing.
  std::erase(architecture.mInstances, plugin);
}

std::vector<TAudioPlugin*> TAudioPluginHost::VstInstances() const {
  const TArchitecture& architecture = mArchitectures[TAudioPlugin::kVST];
  const std::lock_guard<std::mutex> guard(architecture.mInstancesLock);
  // The lock covers only the copying. Afterwards the caller has to make sure that the instances
  // stay alive while it uses the pointers.
  return std::vector<TAudioPlugin*>(architecture.mInstances.begin(), architecture.mInstances.end());
}

void TAudioPluginHost::ResetAllPlugins() {
  for (TArchitecture& architecture : mArchitectures) {
    const std::lock_guard<std::mutex> guard(architecture.mInstancesLock);
    // The lock is held during the call, which keeps instances from being unregistered meanwhile.
    // As the mutex is not recursive, Reset must not register or unregister an instance of the same
    // type on this thread.
    for (TAudioPlugin* plugin : architecture.mInstances) {
      plugin->Reset();
    }
  }
}

void TAudioPluginHost::IdleInstances() {
  for (TArchitecture& architecture : mArchitectures) {
    const std::lock_guard<std::mutex> guard(architecture.mInstancesLock);
    for (TAudioPlugin* plugin : architecture.mInstances) {
      // Runs under the same lock as the reset loop, so the rule against registering or
      // unregistering from within the call applies to NeedsIdle and Idle too. Each type is locked
      // on its own, so a slow plug-in holds up only its own type's list.
      if (plugin->NeedsIdle()) {
        plugin->Idle();
      }
    }
  }
}
