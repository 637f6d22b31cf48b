#include "views/instrument/effects/SampleEffectsMixerDeviceChainHeaderView.h"

#include "views/instrument/effects/SampleEffectsMixerDeviceChainScrollerView.h"

namespace {

// "CanDrag.cur" in the cursor table.
constexpr int kSampleEffectsChainHeaderCanDragCursor = 2;

}  // namespace

TSampleEffectsMixerDeviceChainHeaderView::TSampleEffectsMixerDeviceChainHeaderView(
    TSampleEffectsMixerDeviceChainScrollerView* list, TConstValue<int>* index, TValue<TString>* name,
    TValue<bool>* selected)
    : TSampleDeviceChainHeaderView(index, name, selected), mList(list) {
  if (index) {
    SetCursor(kSampleEffectsChainHeaderCanDragCursor);
  }
}

TSampleEffectsMixerDeviceChainHeaderView::~TSampleEffectsMixerDeviceChainHeaderView() = default;
