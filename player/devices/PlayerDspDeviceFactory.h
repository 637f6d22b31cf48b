#pragma once

// TPlayerDspDeviceFactory: the per-instance singleton that builds the audio side of devices.
// The player module creates it at the instance's start-up and deletes it at finalisation.
// It keeps the creators that the device registries hand it, keyed by the class name of the
// device documents they build for; a look-up takes the first entry of a class in list order.
// This form keeps the entries; building devices from them comes with the device chains.

#include "base/core/Singleton.h"
#include "base/text/String.h"
#include "player/PlayerGlobalStorageSlots.h"

#include <vector>

class TDspDevice;
class TFilterDevice;

// Builds a new audio device bound to the document; the flag is 1 when an instrument's plug-in
// generator asks, 0 from chains. The caller takes the first reference.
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

  // Appends the entries in their order. GUI thread, before any chain is built.
  void RegisterCreators(const std::vector<TDspDeviceCreatorEntry>& entries) {
    mCreators.insert(mCreators.end(), entries.begin(), entries.end());
  }
  const std::vector<TDspDeviceCreatorEntry>& CreatorEntries() const { return mCreators; }

private:
  std::vector<TDspDeviceCreatorEntry> mCreators;
};
