#pragma once

// TSampleFilterDeviceChainDragContent: what a chain header of the sample effects mixer drags
// ("SampleFilterDeviceChain"), which the chain list takes (a move, or a copy with Control).
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "gui/core/DragContent.h"

class TGuiEventTarget;
class TSampleFilterDeviceChain;

// A chain dragged by its header in the mixer: moved, or copied with Control.
class TSampleFilterDeviceChainDragContent : public TDragContent {
public:
  static constexpr const char16_t* kContentType = u"SampleFilterDeviceChain";

  TSampleFilterDeviceChainDragContent(TGuiEventTarget* source, TSampleFilterDeviceChain* chain);

  bool AllowsCopy() const override { return true; }
  bool AllowsAlias() const override { return false; }
  bool AllowsClone() const override { return false; }

  // Null once the chain is gone.
  TSampleFilterDeviceChain* Chain() const { return mChain.Get(); }

private:
  TWeakPtr<TSampleFilterDeviceChain> mChain;
};
