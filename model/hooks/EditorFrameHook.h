#pragma once

// TEditorFrameHook: what the document files ask of the editor frame, which lives in a layer
// above them: the file preferences of the song views and the instrument comments dialog. The
// frame derives from it and registers itself in its instance's slot; until then the
// preferences keep their defaults (no validation before loading, validation after saving,
// samples saved as FLAC) and no dialog opens.
//
// Registration and every call happen on the thread that loads and saves documents.

#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

class TKorvaneSong;

class TEditorFrameHook : public TRegisteredHook<TEditorFrameHook, kGlobalStorageSlotEditorFrameHook> {
public:
  // The sample formats of saved sample data.
  enum TSampleExportMode : int {
    kSampleExportWav = 0,
    kSampleExportWavGzipped = 1,
    kSampleExportFlac = 2,
  };

  virtual ~TEditorFrameHook() = default;

  virtual bool ValidateDocumentsOnLoad() const = 0;
  virtual bool ValidateDocumentsOnSave() const = 0;
  virtual TSampleExportMode SampleExportMode() const = 0;
  // Opens the instrument comments dialog for the song, unless one is open already.
  virtual void ShowInstrumentComments(TKorvaneSong& song) = 0;
};

// Through the current instance's hook, or the defaults without one.
bool ValidateDocumentsOnLoad();
bool ValidateDocumentsOnSave();
TEditorFrameHook::TSampleExportMode SampleExportMode();
