/*
 * Keeps the device kinds in one list in registration order, and the observers, fallback creators
 * and change handlers in maps keyed by path. Kinds and observers are matched by PathMatches,
 * whereas handlers and fallback creators are found under exactly their path. A change to a kind
 * passes through its path's handler first, then into the stored record, and then to the observers.
 * Callbacks may call back into this object, so the code copies what it still needs before it calls
 * out.
 */
#include "model/devices/FilterDeviceFactoryImpl.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/text/TextOrdering.h"
#include "model/devices/FilterDevice.h"

#include <utility>

namespace {

constexpr int kFactoryErrorSeverity = 2;
// The maps start small: a handful of paths own handlers and observers.
constexpr std::size_t kFactoryMapBuckets = 8;

// With a load factor of 1 and at least eight buckets, a map takes eight paths before it has to
// rehash. The factor is set first because rehash takes it into account.
template <class TMap>
void PrepareFactoryMap(TMap& map) {
  map.max_load_factor(1.0f);
  map.rehash(kFactoryMapBuckets);
}

// The creation context lives only while a creator runs, however CreateDevice is left.
class TCreationContextReset {
public:
  explicit TCreationContextReset(TDeviceCreationContext& context) : mContext(context) {}
  // Runs on each way out of CreateDevice: a device returned, a null result, or an exception that
  // is not caught there.
  ~TCreationContextReset() { mContext = TDeviceCreationContext(); }
  // A copy would clear the context a second time when it is destroyed, possibly while a creator
  // still reads it.
  TCreationContextReset(const TCreationContextReset&) = delete;
  TCreationContextReset& operator=(const TCreationContextReset&) = delete;

private:
  // A reference, so the context has to outlive this object; CreateDevice passes a member of the
  // factory implementation.
  TDeviceCreationContext& mContext;
};

}  // namespace

TFilterDeviceFactoryImpl::TFilterDeviceFactoryImpl() {
  PrepareFactoryMap(mObservers);
  PrepareFactoryMap(mFallbackCreators);
  PrepareFactoryMap(mNameHandlers);
  PrepareFactoryMap(mVisibilityHandlers);
  PrepareFactoryMap(mFavoriteHandlers);
}

TFilterDeviceFactoryImpl::~TFilterDeviceFactoryImpl() = default;

// ---- kinds

void TFilterDeviceFactoryImpl::RegisterDevices(const std::vector<TDeviceDescription>& descriptions,
                                               const TString& path) {
  // Runs backwards because an erase shifts the elements behind it, which have been tested by then.
  // The index is unsigned, so it is tested before it is decremented: three kinds give 2, 1, 0 and
  // then the loop ends.
  for (std::size_t i = mDescriptions.size(); i-- > 0;) {
    if (PathMatches(path, mDescriptions[i])) {
      mDescriptions.erase(mDescriptions.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // The new kinds go to the end of the list, even where the replaced ones stood earlier. An empty
  // list of descriptions therefore just unregisters what lies below the path.
  mDescriptions.insert(mDescriptions.end(), descriptions.begin(), descriptions.end());
  // Comes last, so observers get lists in which the removal and the additions are both done.
  NotifyListObservers(path);
}

std::vector<TDeviceDescription> TFilterDeviceFactoryImpl::GetDevices(const TString& path) const {
  std::vector<TDeviceDescription> devices;
  // The result holds copies, so callers can keep it while kinds are registered or changed.
  for (const TDeviceDescription& description : mDescriptions) {
    if (PathMatches(path, description)) {
      devices.push_back(description);
    }
  }
  return devices;
}

std::vector<TString> TFilterDeviceFactoryImpl::GetDeviceTypeNames(const TString& path) const {
  std::vector<TString> typeNames;
  for (const TDeviceDescription& description : mDescriptions) {
    if (!PathMatches(path, description)) {
      continue;
    }
    bool known = false;
    // Keeps the first appearance of each name. An empty type name is treated like any other and is
    // listed once.
    for (const TString& typeName : typeNames) {
      known = known || typeName == description.mTypeName;
    }
    if (!known) {
      typeNames.push_back(description.mTypeName);
    }
  }
  return typeNames;
}

bool TFilterDeviceFactoryImpl::HasDevice(const TDeviceDescription& description, const TString& path) const {
  // The given description decides the comparison. With a type name, its device name is ignored;
  // without one, the device names are compared, whatever type names the stored kinds have.
  const bool byType = !description.mTypeName.IsEmpty();
  for (const TDeviceDescription& stored : mDescriptions) {
    if (PathMatches(path, stored) && (byType ? stored.mTypeName == description.mTypeName
                                             : stored.mDeviceName == description.mDeviceName)) {
      return true;
    }
  }
  return false;
}

// The pointer leads into mDescriptions and is valid until that list next changes, so it must not
// be held across a creator or an observer call.
const TDeviceDescription* TFilterDeviceFactoryImpl::FindDescription(const TString& path,
                                                                    const TString& name) const {
  for (const TDeviceDescription& description : mDescriptions) {
    if (description.mDevicePath == path && description.mDeviceName == name) {
      return &description;
    }
  }
  return nullptr;
}

const TDeviceDescription* TFilterDeviceFactoryImpl::FindDescriptionIgnoringCase(const TString& path,
                                                                                const TString& name) const {
  // The number of slashes stands for the depth of a path. "Audio/Effects" has one: a kind filed at
  // the same depth must have an equal path, while one at "Audio/Effects/Native", with two, passes
  // the prefix test. Kinds filed less deep do not match, and an empty path matches kinds whose
  // path has at least one slash. The first hit in registration order wins.
  const int pathSlashes = path.CountChar(u'/');
  for (const TDeviceDescription& description : mDescriptions) {
    if (CompareStringsNoCase(description.mDeviceName, name) != 0) {
      continue;
    }
    const int slashes = description.mDevicePath.CountChar(u'/');
    if ((slashes == pathSlashes && CompareStringsNoCase(description.mDevicePath, path) == 0) ||
        (slashes > pathSlashes && (path.IsEmpty() || description.mDevicePath.StartsWithNoCase(path)))) {
      return &description;
    }
  }
  return nullptr;
}

TPtr<TFilterDevice> TFilterDeviceFactoryImpl::CreateDevice(const TString& path, const TString& name,
                                                           bool useFallback) {
  const TCreationContextReset reset(mCreationContext);
  // The context carries the path and name that were asked for, which can differ from the kind's
  // own: a request for "Audio/Effects" may find a kind filed under "Audio/Effects/Native". The
  // display names are added once a kind is found.
  mCreationContext.mPath = path;
  mCreationContext.mName = name;
  try {
    const TDeviceDescription* found = FindDescription(path, name);
    // The exact match goes first, so a kind that differs just in case or lies deeper cannot win
    // over it, even if it was registered earlier.
    if (!found) {
      found = FindDescriptionIgnoringCase(path, name);
    }
    if (found) {
      // A copy: the creator may register kinds and so move the stored records.
      const TDeviceDescription description = *found;
      mCreationContext.mDisplayName = description.mDisplayName;
      mCreationContext.mShortDisplayName = description.mShortDisplayName;
      // A kind without a creator, or one whose creator returns null, falls through to the
      // fallback. A creator that throws does not: the catch below reports it and null is returned.
      if (description.mCreator) {
        if (TPtr<TFilterDevice> device = description.mCreator()) {
          return device;
        }
      }
    }
    if (useFallback) {
      // Looked up under exactly the requested path; a fallback set for a parent path is not used.
      const auto fallback = mFallbackCreators.find(path);
      if (fallback != mFallbackCreators.end()) {
        // A copy, because the creator may replace its own map entry while it is running.
        const TDeviceFallbackCreator creator = fallback->second;
        return creator();
      }
    }
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), kFactoryErrorSeverity);
  }
  return TPtr<TFilterDevice>();
}

// ---- observers

void TFilterDeviceFactoryImpl::AddObserver(const TDeviceListCallback& listCallback,
                                           const TDeviceDescriptionCallback& descriptionCallback,
                                           const TString& path) {
  // The entry is stored before the first callback, so an observer that removes itself from within
  // that call finds its entry.
  mObservers[path].push_back({listCallback, descriptionCallback});
  // The list function may be missing, for observers that want just description changes.
  if (listCallback.mFunction) {
    listCallback.mFunction(listCallback.mContext, GetDevices(path));
  }
}

void TFilterDeviceFactoryImpl::RemoveObserver(const TDeviceListCallback& listCallback,
                                              const TDeviceDescriptionCallback& descriptionCallback,
                                              const TString& path) {
  const auto found = mObservers.find(path);
  if (found == mObservers.end()) {
    return;
  }
  std::vector<TObserverEntry>& entries = found->second;
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    // Identity is the pair of contexts; the functions are not compared. An observer added twice
    // with the same contexts has to be removed twice.
    if (entry->mList.mContext == listCallback.mContext &&
        entry->mDescription.mContext == descriptionCallback.mContext) {
      // The erase invalidates the loop's iterator, so the method returns at once. The path's map
      // entry stays even when its list becomes empty.
      entries.erase(entry);
      return;
    }
  }
}

int TFilterDeviceFactoryImpl::ObserverCount() const {
  std::size_t count = 0;
  for (const auto& entry : mObservers) {
    count += entry.second.size();
  }
  return static_cast<int>(count);
}

// Observers may add or remove observers and kinds while they are told: each notification
// works on copies of the entries it calls, taken before the first call.
void TFilterDeviceFactoryImpl::NotifyListObservers(const TString& changedPath) {
  std::vector<std::pair<std::vector<TDeviceDescription>, std::vector<TObserverEntry>>> deliveries;
  // The changed path is tested against each observed one, so a change at "Audio/Effects/Native"
  // reaches observers of "Audio/Effects", who get their full list and not just the changed part.
  // Since the lists are built before the first call, kinds registered by an observer do not show
  // up in this round's remaining calls.
  for (const auto& [observedPath, entries] : mObservers) {
    if (!entries.empty() && PathMatches(observedPath, changedPath)) {
      deliveries.emplace_back(GetDevices(observedPath), entries);
    }
  }
  for (const auto& [devices, entries] : deliveries) {
    for (const TObserverEntry& entry : entries) {
      if (entry.mList.mFunction) {
        entry.mList.mFunction(entry.mList.mContext, devices);
      }
    }
  }
}

// The description is passed by reference to each observer in turn, so it must not lie inside
// mDescriptions, which an observer may change. StoreChangedDescription passes its local copy.
void TFilterDeviceFactoryImpl::NotifyDescriptionObservers(const TDeviceDescription& description) {
  std::vector<TObserverEntry> called;
  for (const auto& [observedPath, entries] : mObservers) {
    if (PathMatches(observedPath, description)) {
      called.insert(called.end(), entries.begin(), entries.end());
    }
  }
  for (const TObserverEntry& entry : called) {
    if (entry.mDescription.mFunction) {
      entry.mDescription.mFunction(entry.mDescription.mContext, description);
    }
  }
}

// ---- handlers and changes

void TFilterDeviceFactoryImpl::SetFallbackCreator(const TString& path,
                                                  const TDeviceFallbackCreator& creator) {
  mFallbackCreators[path] = creator;
}

void TFilterDeviceFactoryImpl::SetNameHandler(const TString& path, const TDeviceNameHandler& handler) {
  mNameHandlers[path] = handler;
}

void TFilterDeviceFactoryImpl::SetVisibilityHandler(const TString& path,
                                                    const TDeviceVisibilityHandler& handler) {
  mVisibilityHandlers[path] = handler;
}

void TFilterDeviceFactoryImpl::SetFavoriteHandler(const TString& path,
                                                  const TDeviceFavoriteHandler& handler) {
  mFavoriteHandlers[path] = handler;
}

// Looks the kind up again by key, because the caller's description may be out of date and the
// handler that ran before may have unregistered the kind; in that case the result is false and
// nobody is told.
bool TFilterDeviceFactoryImpl::StoreChangedDescription(
    const TDeviceDescription& description, const std::function<void(TDeviceDescription&)>& change) {
  for (TDeviceDescription& stored : mDescriptions) {
    if (SameKey(stored, description.Key())) {
      TDeviceDescription changed = stored;
      change(changed);
      // Stored before the observers are called, so one that asks for the devices from its callback
      // sees the new values.
      stored = changed;
      NotifyDescriptionObservers(changed);
      // The return has to follow the notification directly: observers may change mDescriptions,
      // which would invalidate the loop and `stored`.
      return true;
    }
  }
  return false;
}

bool TFilterDeviceFactoryImpl::ChangeName(const TDeviceDescription& description, int which,
                                          const TString& text) {
  const auto handler = mNameHandlers.find(description.mDevicePath);
  // The handler is called through a temporary copy, so it may replace its own entry while it runs.
  // It decides before anything is stored; a missing handler counts as a refusal.
  if (handler == mNameHandlers.end() || !TDeviceNameHandler(handler->second)(description, which, text)) {
    return false;
  }
  return StoreChangedDescription(description, [which, &text](TDeviceDescription& changed) {
    switch (which) {
      case 0:
        changed.mDisplayName = text;
        break;
      case 1:
        changed.mShortDisplayName = text;
        break;
      case 2:
        changed.mFavoriteDisplayName = text;
        break;
      // Other values leave the record as it is, but the change still counts as made: observers are
      // told and the result is true.
      default:
        break;
    }
  });
}

// The accepted value is stored as given, without a range check; judging it is up to the path's
// handler.
bool TFilterDeviceFactoryImpl::ChangeVisibility(const TDeviceDescription& description, int value) {
  const auto handler = mVisibilityHandlers.find(description.mDevicePath);
  if (handler == mVisibilityHandlers.end() ||
      !TDeviceVisibilityHandler(handler->second)(description, value)) {
    return false;
  }
  return StoreChangedDescription(description,
                                 [value](TDeviceDescription& changed) { changed.mVisibility = value; });
}

bool TFilterDeviceFactoryImpl::ChangeFavorite(const TDeviceDescription& description, bool flag,
                                              const TString& text, const TDeviceKey& presetKey) {
  const auto handler = mFavoriteHandlers.find(description.mDevicePath);
  if (handler == mFavoriteHandlers.end() ||
      !TDeviceFavoriteHandler(handler->second)(description, flag, text, presetKey)) {
    return false;
  }
  return StoreChangedDescription(description, [flag, &text, &presetKey](TDeviceDescription& changed) {
    std::vector<TDeviceKey>& presets = changed.mFavoritePresets;
    // An empty first key text selects the kind's own favourite state. The text is used in this
    // case alone; for a preset key it goes to the handler but is not stored.
    if (presetKey.mFirst.IsEmpty()) {
      changed.mIsFavorite = flag;
      changed.mFavoriteDisplayName = text;
      return;
    }
    for (auto key = presets.begin(); key != presets.end(); ++key) {
      // A key already present is left alone when the flag is set, so repeated calls add no
      // duplicate, and is erased when it is not. Returning straight away also avoids using the
      // iterator after the erase.
      if (*key == presetKey) {
        if (!flag) {
          presets.erase(key);
        }
        return;
      }
    }
    // Reached when the key is not in the list: setting the flag adds it at the end, and clearing
    // it changes nothing.
    if (flag) {
      presets.push_back(presetKey);
    }
  });
}
