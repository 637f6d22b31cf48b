#pragma once

// TAudioClipboardHook: the application's audio clipboard as the model sees it: the selected
// slot names a temporary WAV file. The editor's side (TApplicationAudioClipboard of
// views/common/ApplicationAudioClipboard.h) derives from it and registers itself in its
// instance's slot; until then there is no audio clipboard, and the sample operations copy
// nothing and find nothing to paste.
//
//   if (TAudioClipboardHook* clipboard = TAudioClipboardHook::Instance()) {
//     clipboard->SetFilePath(path);  // deletes the file the slot named before
//   }
//
// Registration and every call happen on the GUI thread of the instance.

#include "base/text/String.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

#include <cstdint>
#include <vector>

class TAudioClipboardHook : public TRegisteredHook<TAudioClipboardHook, kGlobalStorageSlotAudioClipboardHook> {
public:
  virtual ~TAudioClipboardHook() = default;

  // The selected slot holds bytes.
  virtual bool HasContent() const = 0;
  // Replaces the selected slot's bytes; a file they named before is left alone.
  virtual void SetContent(const std::vector<uint8_t>& bytes) = 0;
  // The path of the selected slot's WAV file (its bytes in the system encoding).
  virtual TString GetFilePath() const = 0;
  // The slot names another file; the file it named before is deleted.
  virtual void SetFilePath(const TString& path) = 0;
};
