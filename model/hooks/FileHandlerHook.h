#pragma once

// TFileHandlerHook: what the model and the document files ask of the file handler, which
// lives in a layer above them. The file handler derives from it and registers itself in its
// instance's slot; until then the callers use each file kind's own pattern and post no
// previews.
//
// Registration and every call happen on the thread that loads and saves documents (the GUI
// thread, or the host's thread for the plug-in state).

#include "base/text/String.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

class TFileHandlerHook : public TRegisteredHook<TFileHandlerHook, kGlobalStorageSlotFileHandlerHook> {
public:
  virtual ~TFileHandlerHook() = default;

  // The file name patterns of the file kind (its number, 0 "Song" to 9 "Skin"): the kind's
  // own ("*.xkvi") followed by those of the scripting tools' import hooks.
  virtual TStringDeque FileExtensions(int fileKind) = 0;
  // Posts the preview of a loaded instrument to the Audio role: the instrument's index, whether
  // the preview must be stopped (it does not end by itself), and the phrase mode (2 plays the
  // instrument's phrase, 0 its samples).
  virtual void TriggerInstrumentPreview(int instrumentIndex, bool stopNeeded, int phraseMode) = 0;
};
