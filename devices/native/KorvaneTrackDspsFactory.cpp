/*
 * Publishes the native devices to the factories that create them. RegisterNativeDevices walks the
 * kind table, builds a description for each bound kind, merges the saved favourites into the list
 * and hands on descriptions, DSP creators and view creators. It runs again when presets change, so
 * the one-time parts are guarded by mDevicesRegistered and the record of handed view creators. The
 * rename and favourite handlers edit the saved entries, which ApplyNativeDevicePrefs reads on the
 * next run.
 */
#include "devices/native/KorvaneTrackDspsFactory.h"

#include "base/core/LogEntry.h"
#include "base/folders/KnownFolders.h"
#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "devices/native/KorvaneTrackDevicePrefs.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceTable.h"
#include "devices/native/NativeDeviceViewCreatorsHook.h"
#include "document/DocumentClassRegistry.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/PresetListChangedBroadcast.h"
#include "player/chains/PlayerDspDeviceFactory.h"

#include <stdexcept>
#include <vector>

namespace {

// Made on each use: a static string would outlive the framework allocator.
TString NativeDevicePath() { return TString(u"Audio/Effects/Native"); }

bool ListsPresetsBesideItself(const TString& className) {
  return className == u"TRodudiDevice" || className == u"TSplitterDevice";
}

// The preset pairs (name, library) of a temporary device of the kind.
std::vector<TDeviceKey> NativeDevicePresetKeys(const TNativeDeviceCreators& creators) {
  // Builds a whole device just to ask for its presets, so this is called only for the kinds that
  // list them; the device is held only until the return.
  const TPtr<TFilterDevice> device = creators.mCreateDevice();
  std::vector<TDeviceKey> keys;
  for (const TPresetInfo& preset : device->AllPresets()) {
    keys.push_back({preset.name, preset.library});
  }
  return keys;
}

void ApplyNativeDevicePrefs(std::vector<TDeviceDescription>& descriptions) {
  const TKorvaneTrackDspsPrefs* prefs = TKorvaneTrackDspsPrefs::Instance();
  if (!prefs) {
    return;
  }
  const TDocumentList<TKorvaneTrackDevicePrefs>& entries = prefs->NativeDevicePrefs();
  for (int i = 0; i < entries.Count(); ++i) {
    const TKorvaneTrackDevicePrefs& entry = *entries.At(i);
    const TString& presetName = entry.mPresetDisplayName.Value();
    for (TDeviceDescription& description : descriptions) {
      if (!(description.mDeviceName == entry.mIdentifier.Value())) {
        continue;
      }
      if (presetName.IsEmpty()) {
        // An entry without a preset name speaks for the whole kind and counts only when its flag
        // is set; an entry with one is itself the mark for that preset.
        if (entry.mIsFavorite.Value()) {
          description.mIsFavorite = true;
          description.mFavoriteDisplayName = entry.mFavoriteDisplayName.Value();
        }
      } else {
        description.mFavoritePresets.push_back({presetName, entry.mPresetLibrary.Value()});
      }
    }
  }
}

bool NativeDevicePrefsEntryMatches(const TKorvaneTrackDevicePrefs& entry, const TDeviceDescription& description,
                                   const TDeviceKey& presetKey) {
  const TString& library = entry.mPresetLibrary.Value();
  return entry.mIdentifier.Value() == description.mDeviceName &&
         entry.mPresetDisplayName.Value() == presetKey.mFirst &&
         (library == presetKey.mSecond || library.IsEmpty());
}

}  // namespace

TKorvaneTrackDspsFactory::TKorvaneTrackDspsFactory()
    : TObserver(kThreadRoleGui), mStorageIndex(CurrentGlobalStorageIndex()) {
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    throw std::logic_error("the device factory must exist before the native device registry");
  }
  if (TPresetListChangedBroadcast* broadcast = PresetListChangedBroadcast()) {
    broadcast->AddNotifier(this, &TKorvaneTrackDspsFactory::OnPresetsChanged, TObservable::kDeliverInObserverRole);
  }
  // The handler captures nothing and calls a static method, so it holds no pointer to this object.
  factory->SetNameHandler(NativeDevicePath(), [](TDeviceDescription description, int which, const TString& text) {
    return OnNativeDeviceRename(description, which, text);
  });
  factory->SetFavoriteHandler(NativeDevicePath(), [](TDeviceDescription description, bool add, const TString& text,
                                                     const TDeviceKey& presetKey) {
    return OnNativeDeviceFavorite(description, add, text, presetKey);
  });
}

void TKorvaneTrackDspsFactory::RegisterNativeDevices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mDevicesRegistered) {
    WriteLogEntry(TString(u"DspDevices"), TString(u"Registering native DSP effects..."));
  }
  std::vector<TDeviceDescription> descriptions;
  std::vector<TDspDeviceCreatorEntry> dspCreators;
  std::vector<TNativeDeviceViewCreatorEntry> viewCreators;
  const TNativeDeviceCreators* shaper = NativeDeviceBinding(ShaperNativeDeviceRowIndex());
  const bool inDevelopmentEnvironment = IsDevelopmentEnvironment();

  for (int i = 0; i < kNativeDeviceKindCount; ++i) {
    const TNativeDeviceCreators* creators = NativeDeviceBinding(i);
    // An unbound kind is left out everywhere. The index i is shared by bindings, rows and
    // mHandedViewCreators, so their order must agree.
    if (!creators) {
      continue;
    }
    const TNativeDeviceRow& row = NativeDeviceRows()[i];
    const TString className = creators->mClassName();

    TDeviceDescription description;
    description.mDevicePath = NativeDevicePath();
    description.mDeviceName = TString(row.mDeviceName);
    description.mDisplayName = NativeDeviceListName(row);
    description.mShortDisplayName = TString(row.mDisplayName);
    description.mFavoriteDisplayName = TString(row.mDisplayName);
    description.mTypeName = className;
    description.mCreator = creators->mCreateDevice;
    description.mVisibility = NativeDeviceVisibility(row, inDevelopmentEnvironment);
    descriptions.push_back(std::move(description));

    dspCreators.push_back({className, creators->mCreateDspDevice});
    // Rows marked for the Shaper view take the Shaper's creator, or none when that kind is
    // unbound.
    const TNativeDeviceViewCreator viewCreator =
        row.mView == kNativeViewOfShaper ? (shaper ? shaper->mCreateView : nullptr) : creators->mCreateView;
    // A creator is passed on once: one that was null on an earlier run and is set now goes out on
    // this run, an unchanged one does not.
    if (viewCreator && viewCreator != mHandedViewCreators[i]) {
      viewCreators.push_back({className, viewCreator});
      mHandedViewCreators[i] = viewCreator;
    }

    if (!IsDocumentClassRegistered(className)) {
      RegisterDocumentClass(className, creators->mCreateDocumentNode);
    }
    if (ListsPresetsBesideItself(className)) {
      // The description was already moved into the list, so the keys must be written to the list's
      // last element.
      descriptions.back().mOwnerKeys = NativeDevicePresetKeys(*creators);
    }
  }

  ApplyNativeDevicePrefs(descriptions);
  TFilterDeviceFactory::Instance()->RegisterDevices(descriptions, NativeDevicePath());

  if (!mDevicesRegistered) {
    if (TPlayerDspDeviceFactory* dspFactory = TPlayerDspDeviceFactory::Instance()) {
      dspFactory->RegisterCreators(dspCreators);
    }
  }
  // The first run calls the hook even with an empty list; later runs do so only when a creator is
  // new or changed.
  if (!mDevicesRegistered || !viewCreators.empty()) {
    if (const TNativeDeviceViewCreatorsHook hook = NativeDeviceViewCreatorsHook()) {
      hook(viewCreators);
    }
  }
  // Set last, because the checks above must still see the first run as the first.
  mDevicesRegistered = true;
}

void TKorvaneTrackDspsFactory::OnPresetsChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const TString className = static_cast<TPresetListChangedBroadcast*>(sender)->Value();
  // An empty name counts as a change to any class. Other kinds get no preset list in their
  // description, so changes to their presets need no new registration.
  if (className.IsEmpty() || ListsPresetsBesideItself(className)) {
    // Selects the global storage that was current at construction, whichever one is current when
    // the notification arrives.
    const TGlobalStorageScope scope(mStorageIndex);
    RegisterNativeDevices();
  }
}

bool TKorvaneTrackDspsFactory::OnNativeDeviceRename(const TDeviceDescription& description, int /*which*/,
                                                     const TString& newName) {
  TKorvaneTrackDspsPrefs* prefs = TKorvaneTrackDspsPrefs::Instance();
  if (!prefs) {
    return false;
  }
  TDocumentList<TKorvaneTrackDevicePrefs>& entries = prefs->NativeDevicePrefs();
  for (int i = 0; i < entries.Count(); ++i) {
    TKorvaneTrackDevicePrefs& entry = *entries.At(i);
    // Only the entry of the kind itself is renamed; entries for its presets, which carry a preset
    // name, are passed over.
    if (entry.mIdentifier.Value() == description.mDeviceName && entry.mPresetDisplayName.Value().IsEmpty()) {
      entry.mFavoriteDisplayName.SetValue(newName);
      return true;
    }
  }
  return false;
}

bool TKorvaneTrackDspsFactory::OnNativeDeviceFavorite(const TDeviceDescription& description, bool add,
                                                       const TString& displayName, const TDeviceKey& presetKey) {
  TKorvaneTrackDspsPrefs* prefs = TKorvaneTrackDspsPrefs::Instance();
  if (!prefs) {
    return false;
  }
  TDocumentList<TKorvaneTrackDevicePrefs>& entries = prefs->NativeDevicePrefs();
  int match = -1;
  for (int i = 0; i < entries.Count() && match < 0; ++i) {
    if (NativeDevicePrefsEntryMatches(*entries.At(i), description, presetKey)) {
      match = i;
    }
  }
  if (add) {
    // A second add changes nothing and returns false, which keeps duplicates out of the list.
    if (match >= 0) {
      return false;
    }
    const TPtr<TKorvaneTrackDevicePrefs> entry(new TKorvaneTrackDevicePrefs());
    entry->mIdentifier.SetValue(description.mDeviceName);
    entry->mIsFavorite.SetValue(true);
    entry->mFavoriteDisplayName.SetValue(displayName);
    entry->mPresetDisplayName.SetValue(presetKey.mFirst);
    entry->mPresetLibrary.SetValue(presetKey.mSecond);
    // The entry is inserted only after its values are set, so the list never holds a half-filled
    // one.
    entries.InsertNode(entry.Get(), entries.Count());
    return true;
  }
  if (match < 0) {
    return false;
  }
  entries.RemoveAt(match);
  return true;
}
