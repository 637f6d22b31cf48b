#pragma once

// TApplicationClipboardsHook: gives the model the application's clipboards. The model keeps
// its copy and paste to the clipboards named after its document types and reaches them through
// its clipboard hook; this instance's hook forwards to the application's XML clipboards
// (app/clipboard/Clipboards.h): a registered type becomes an XML clipboard of that name. The
// audio clipboard reaches the sample operations through the audio clipboard it holds.
//
// One per plug-in instance, made by the start-up right after the windowing start-up (before
// the model registers its clipboard types) and by the registered creator for later instances.
// GUI thread only.

#include "base/globals/Singleton.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "shell/startup/ShellGlobalStorageSlots.h"
#include "views/common/ApplicationAudioClipboard.h"

#include <memory>
#include <vector>

class TApplicationClipboardsHook : public TSingleton<TApplicationClipboardsHook>,
                                   public TApplicationClipboardHook {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotApplicationClipboardsHook;
  // The instance's own object (the model's hook has an Instance of its own).
  using TSingleton<TApplicationClipboardsHook>::Instance;

  TApplicationClipboardsHook();
  ~TApplicationClipboardsHook() override;

  void RegisterClipboardType(const TString& documentTypeName) override;
  TApplicationClipboard* FindClipboardOfType(const TString& documentTypeName) override;
  int SelectedSlot() const override;

private:
  class TXmlClipboardAccess;
  std::vector<std::unique_ptr<TXmlClipboardAccess>> mAccesses;
  TApplicationAudioClipboard mAudioClipboard;
};
