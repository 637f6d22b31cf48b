#pragma once

// TPlayerDspDeviceFactory: the per-instance singleton that builds the audio side of devices.
// The player module creates it at the instance's start-up and deletes it at finalisation.
//
// It keeps the creators that the device registries hand it, keyed by the stored class name of
// the device documents they build for (document/ClassNames.h); CreateDevice takes the first
// entry of the document's class in list order, then asks the fallback creators in
// registration order.
//
// Creators are registered at start-up on the GUI thread, before any chain is built;
// CreateDevice runs on the Audio role.
//
//   factory->RegisterCreators({{TString(u"TDelayDevice"), &CreateDelayDspDevice}});
//   TPtr<TDspDevice> device = factory->CreateDevice(document, 0);

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "player/PlayerGlobalStorageSlots.h"

#include <vector>

class TDspDevice;
class TFilterDevice;

// Builds a new audio device bound to the document, or null; the flag is 1 when an
// instrument's plug-in generator asks, 0 from chains. The caller takes the first reference.
using TDspDeviceCreator = TDspDevice* (*)(TFilterDevice* device, int flag);

struct TDspDeviceCreatorEntry {
  TString mClassName;
  TDspDeviceCreator mCreator = nullptr;
};

class TPlayerDspDeviceFactory : public TSingleton<TPlayerDspDeviceFactory> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPlayerDspDeviceFactory;

  TPlayerDspDeviceFactory() = default;
  ~TPlayerDspDeviceFactory() override = default;

  // Appends the entries in their order; an earlier entry of the same class keeps answering.
  void RegisterCreators(const std::vector<TDspDeviceCreatorEntry>& entries) {
    mCreators.insert(mCreators.end(), entries.begin(), entries.end());
  }
  const std::vector<TDspDeviceCreatorEntry>& CreatorEntries() const { return mCreators; }
  void RegisterFallbackCreator(TDspDeviceCreator creator);

  // Null when no entry matches and no fallback answers.
  TPtr<TDspDevice> CreateDevice(TFilterDevice* document, int flag) const;

private:
  std::vector<TDspDeviceCreatorEntry> mCreators;
  std::vector<TDspDeviceCreator> mFallbackCreators;
};
