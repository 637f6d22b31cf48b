#pragma once

// TPatternEditorPrefs: the pattern editor's settings. This form holds the spacing of the
// pattern columns and the pattern font. One per plug-in instance, kept in the product's
// preferences; every member is saved, none is undoable. GUI thread.

#include "base/core/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "views/ViewsGlobalStorageSlots.h"

class TPatternEditorPrefs : public TSingleton<TPatternEditorPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPatternEditorPrefs;
  using TSingleton<TPatternEditorPrefs>::CreateInstance;

  TPatternEditorPrefs();
  ~TPatternEditorPrefs() override;

  TObservableBaseType<int> mPatternHSpacing{1};
  TObservableBaseType<int> mPatternVSpacing{1};
  TObservableBaseType<int> mPatternFont{0};
};
