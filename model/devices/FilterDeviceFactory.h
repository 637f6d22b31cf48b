#pragma once

// TFilterDeviceFactory: the per-instance registry of device kinds. This form keeps the
// description listeners: objects that follow the descriptions (path, display names) of the
// device kinds below a path prefix, such as the song for its plug-in devices. No kind is
// known yet, so a new listener hears of none.
//
// The factory is created with TSingleton<TFilterDeviceFactory>::CreateInstance by the
// instance's start-up; listeners are added and removed on the GUI thread.

#include "base/core/Singleton.h"
#include "base/text/String.h"

#include <vector>

struct TDeviceDescription {
  TString mDevicePath;
  TString mDisplayName;
  TString mShortDisplayName;
};

class TFilterDeviceFactory : public TSingleton<TFilterDeviceFactory> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotFilterDeviceFactory;

  using TDescriptionCallback = void (*)(void* receiver, const TDeviceDescription& description);

  // Keeps the pair under the prefix; `added` would be called at once with every known
  // description whose device path starts with the prefix (none is known yet).
  void AddDescriptionListener(void* receiver, TDescriptionCallback added, TDescriptionCallback changed,
                              const TString& pathPrefix);
  // Removes the listener added with the same receiver, callbacks and prefix.
  void RemoveDescriptionListener(void* receiver, TDescriptionCallback added, TDescriptionCallback changed,
                                 const TString& pathPrefix);
  int DescriptionListenerCount() const { return static_cast<int>(mListeners.size()); }

private:
  struct TDescriptionListener {
    void* mReceiver;
    TDescriptionCallback mAdded;
    TDescriptionCallback mChanged;
    TString mPathPrefix;
  };

  std::vector<TDescriptionListener> mListeners;
};
