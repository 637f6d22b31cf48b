#pragma once

// TSampleEditorPrefs: the sample editor's settings. This form holds whether rendering a
// sample's effects runs the track devices too. One per plug-in instance, kept in the product's
// preferences; every member is saved, none is undoable. GUI thread.

#include "base/core/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "views/ViewsGlobalStorageSlots.h"

class TSampleEditorPrefs : public TSingleton<TSampleEditorPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleEditorPrefs;
  using TSingleton<TSampleEditorPrefs>::CreateInstance;

  TSampleEditorPrefs();
  ~TSampleEditorPrefs() override;

  TObservableBaseType<bool> mRenderSampleFxUseTrackDsps{true};
};
