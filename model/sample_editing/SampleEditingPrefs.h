#pragma once

// TSampleEditingPrefs: the sample editor's settings that the sample operations follow, which
// live with the editor's preferences in a layer above the model. The editor's preferences
// (TSampleEditorPrefs of views/prefs/SampleEditorPrefs.h) derive from it and register
// themselves in their instance's slot while they live; without them sample edits are
// undoable and the onset slicer keeps its middle sensitivity.
//
//   const TSampleEditingPrefs* prefs = TSampleEditingPrefs::Instance();
//   const bool undoable = !prefs || prefs->UndoInSampleEditor();
//
// GUI thread only.

#include "document/ObservableValue.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

class TSampleEditingPrefs : public TRegisteredHook<TSampleEditingPrefs, kGlobalStorageSlotSampleEditingPrefsHook> {
public:
  virtual ~TSampleEditingPrefs() = default;

  // Sample edits take undo snapshots.
  virtual bool UndoInSampleEditor() const = 0;
  // The onset detection's sensitivity, 0 … 100, observed while a slicer lives.
  virtual TObservableBaseType<int>& OnsetDetectionSensitivity() = 0;
};
