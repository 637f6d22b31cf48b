#pragma once

// TKorvaneSongViewsPrefs: the song views' settings. This form is the node without its members
// yet. One per plug-in instance, kept in the product's
// preferences; every member is saved, none is undoable. GUI thread.

#include "base/core/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "views/ViewsGlobalStorageSlots.h"

class TKorvaneSongViewsPrefs : public TSingleton<TKorvaneSongViewsPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKorvaneSongViewsPrefs;
  using TSingleton<TKorvaneSongViewsPrefs>::CreateInstance;

  TKorvaneSongViewsPrefs();
  ~TKorvaneSongViewsPrefs() override;
};
