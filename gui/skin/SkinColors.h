#pragma once

// TSkinColors: the colours of the current theme, one per plug-in instance, kept in the
// product's preferences. This form is the node without its colours yet. GUI thread.

#include "base/core/Singleton.h"
#include "document/DocumentNode.h"
#include "gui/GuiGlobalStorageSlots.h"

class TSkinColors : public TSingleton<TSkinColors>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSkinColors;
  using TSingleton<TSkinColors>::CreateInstance;

  TSkinColors();
  ~TSkinColors() override;
};
