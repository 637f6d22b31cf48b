#pragma once

// TInstrumentEditorPrefs: the instrument editor's settings. This form is the node without its
// members yet. One per plug-in instance, kept in the product's
// preferences; every member is saved, none is undoable. GUI thread.

#include "base/core/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "views/ViewsGlobalStorageSlots.h"

class TInstrumentEditorPrefs : public TSingleton<TInstrumentEditorPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotInstrumentEditorPrefs;
  using TSingleton<TInstrumentEditorPrefs>::CreateInstance;

  TInstrumentEditorPrefs();
  ~TInstrumentEditorPrefs() override;
};
