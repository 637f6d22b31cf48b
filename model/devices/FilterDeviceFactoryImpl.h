#pragma once

// TFilterDeviceFactoryImpl: the state and the work of the device factory (FilterDeviceFactory.h,
// which forwards every operation here and documents them). Kept apart so that the singleton
// stays a thin handle.

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "document/containers/FrameworkContainers.h"
#include "model/devices/DeviceDescription.h"

#include <functional>
#include <vector>

// What the creators of a device read while they run: which kind they make.
struct TDeviceCreationContext {
  TString mPath;
  TString mName;
  TString mDisplayName;
  TString mShortDisplayName;
};

// An observer of the kinds below a path: a function with its context for the list of kinds,
// one for a changed kind. Entries are told apart by their contexts.
struct TDeviceListCallback {
  void (*mFunction)(void* context, const std::vector<TDeviceDescription>& devices) = nullptr;
  void* mContext = nullptr;
};
struct TDeviceDescriptionCallback {
  void (*mFunction)(void* context, const TDeviceDescription& description) = nullptr;
  void* mContext = nullptr;
};

// The handlers a path's owner registers; each answers true when it recorded the change in the
// owner's own store (the native device preferences, the plug-in cache).
using TDeviceNameHandler =
    std::function<bool(TDeviceDescription description, int which, const TString& text)>;
using TDeviceVisibilityHandler = std::function<bool(TDeviceDescription description, int value)>;
using TDeviceFavoriteHandler = std::function<bool(TDeviceDescription description, bool flag,
                                                  const TString& text, const TDeviceKey& presetKey)>;
// Makes a device when no kind matched; reads the requested kind from the creation context.
using TDeviceFallbackCreator = std::function<TPtr<TFilterDevice>()>;

class TFilterDeviceFactoryImpl : public TReferenceCountable {
public:
  TFilterDeviceFactoryImpl();
  ~TFilterDeviceFactoryImpl() override;

  void RegisterDevices(const std::vector<TDeviceDescription>& descriptions, const TString& path);
  std::vector<TDeviceDescription> GetDevices(const TString& path) const;
  std::vector<TString> GetDeviceTypeNames(const TString& path) const;
  bool HasDevice(const TDeviceDescription& description, const TString& path) const;
  TPtr<TFilterDevice> CreateDevice(const TString& path, const TString& name, bool useFallback);
  const TDeviceCreationContext& GetCreationContext() const { return mCreationContext; }

  void AddObserver(const TDeviceListCallback& listCallback,
                   const TDeviceDescriptionCallback& descriptionCallback, const TString& path);
  void RemoveObserver(const TDeviceListCallback& listCallback,
                      const TDeviceDescriptionCallback& descriptionCallback, const TString& path);

  int ObserverCount() const;

  void SetFallbackCreator(const TString& path, const TDeviceFallbackCreator& creator);
  void SetNameHandler(const TString& path, const TDeviceNameHandler& handler);
  void SetVisibilityHandler(const TString& path, const TDeviceVisibilityHandler& handler);
  void SetFavoriteHandler(const TString& path, const TDeviceFavoriteHandler& handler);
  bool HasNameHandler(const TString& path) const { return mNameHandlers.count(path) != 0; }
  bool HasVisibilityHandler(const TString& path) const { return mVisibilityHandlers.count(path) != 0; }
  bool HasFavoriteHandler(const TString& path) const { return mFavoriteHandlers.count(path) != 0; }

  bool ChangeName(const TDeviceDescription& description, int which, const TString& text);
  bool ChangeVisibility(const TDeviceDescription& description, int value);
  bool ChangeFavorite(const TDeviceDescription& description, bool flag, const TString& text,
                      const TDeviceKey& presetKey);

private:
  struct TObserverEntry {
    TDeviceListCallback mList;
    TDeviceDescriptionCallback mDescription;
  };

  void NotifyListObservers(const TString& changedPath);
  void NotifyDescriptionObservers(const TDeviceDescription& description);
  // Stores the changed copy in place of the kind with the same path and name; false when the
  // kind is gone.
  bool StoreChangedDescription(const TDeviceDescription& description,
                               const std::function<void(TDeviceDescription&)>& change);
  const TDeviceDescription* FindDescription(const TString& path, const TString& name) const;
  const TDeviceDescription* FindDescriptionIgnoringCase(const TString& path, const TString& name) const;

  std::vector<TDeviceDescription> mDescriptions;
  TStringHashMap<std::vector<TObserverEntry>> mObservers;
  TStringHashMap<TDeviceFallbackCreator> mFallbackCreators;
  TStringHashMap<TDeviceNameHandler> mNameHandlers;
  TStringHashMap<TDeviceVisibilityHandler> mVisibilityHandlers;
  TStringHashMap<TDeviceFavoriteHandler> mFavoriteHandlers;
  TDeviceCreationContext mCreationContext;
};
