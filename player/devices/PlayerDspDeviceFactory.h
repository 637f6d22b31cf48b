#pragma once

// TPlayerDspDeviceFactory: the per-instance singleton that builds the audio side of devices.
// The player module creates it at the instance's start-up and deletes it at finalisation.
//
// Every device kind registers a creator under its document's stored class name
// (document/ClassNames.h); CreateDevice matches the document's class name exactly, then asks
// the fallback creators in registration order. A creator gets the document and a flag (1 when
// an instrument's plug-in generator makes its plug-in device, 0 from chains) and answers a new
// device or null.
//
// Creators are registered at start-up on the GUI thread, before any chain exists; CreateDevice
// runs on the Audio role.
//
//   factory->RegisterCreators({{TString(u"TDelayDevice"), &CreateDelayDspDevice}});
//   TPtr<TDspDevice> device = factory->CreateDevice(document, 0);

#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "base/text/String.h"
#include "player/PlayerGlobalStorageSlots.h"

#include <vector>

class TDspDevice;
class TFilterDevice;

class TPlayerDspDeviceFactory : public TSingleton<TPlayerDspDeviceFactory> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPlayerDspDeviceFactory;

  using TCreator = TDspDevice* (*)(TFilterDevice* document, int flag);
  struct TCreatorEntry {
    TString mClassName;
    TCreator mCreator = nullptr;
  };

  TPlayerDspDeviceFactory() = default;
  ~TPlayerDspDeviceFactory() override = default;

  // Appends the entries; an earlier entry of the same name keeps answering.
  void RegisterCreators(const std::vector<TCreatorEntry>& entries);
  void RegisterFallbackCreator(TCreator creator);

  // Null when no entry matches and no fallback answers.
  TPtr<TDspDevice> CreateDevice(TFilterDevice* document, int flag) const;

private:
  std::vector<TCreatorEntry> mCreators;
  std::vector<TCreator> mFallbackCreators;
};
