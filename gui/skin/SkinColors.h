#pragma once

// TSkinColors: the colours of the current theme, one per plug-in instance, kept in the
// product's preferences. This form holds the main background colour only. GUI thread.

#include "base/core/Singleton.h"
#include "base/values/Color.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "gui/GuiGlobalStorageSlots.h"

class TSkinColors : public TSingleton<TSkinColors>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSkinColors;
  using TSingleton<TSkinColors>::CreateInstance;

  TSkinColors();
  ~TSkinColors() override;

  static constexpr TColor DefaultMainBack() { return TColor(162, 162, 162); }

  TObservableBaseType<TColor> mMain_Back{DefaultMainBack()};
};
