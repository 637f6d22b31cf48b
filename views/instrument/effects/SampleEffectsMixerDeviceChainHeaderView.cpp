/*
 * Makes a chain's header the start of a drag: the constructor gives headers with an index a drag
 * cursor, and OnMouseDrag wraps the chain now at that index in drag content that names the list as
 * its source.
 */
#include "views/instrument/effects/SampleEffectsMixerDeviceChainHeaderView.h"

#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/Serializable.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "views/instrument/effects/SampleFilterDeviceChainDragContent.h"

namespace {

// "CanDrag.cur" in the cursor table.
constexpr int kSampleEffectsChainHeaderCanDragCursor = 2;

}  // namespace

TSampleEffectsMixerDeviceChainHeaderView::TSampleEffectsMixerDeviceChainHeaderView(
    TView* list, TInstrumentSampleGenerator* generator, TConstValue<int>* index, TValue<TString>* name,
    TValue<bool>* selected)
    : TSampleDeviceChainHeaderView(index, name, selected), mList(list), mGenerator(generator) {
  if (index) {
    SetCursor(kSampleEffectsChainHeaderCanDragCursor);
  }
}

bool TSampleEffectsMixerDeviceChainHeaderView::OnMouseDrag(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TConstValue<int>* index = IndexValue();
  if (!index) {
    // The "None" row has nothing to drag.
    return false;
  }
  TView* list = mList.Get();
  TInstrumentSampleGenerator* generator = list ? mGenerator.Get() : nullptr;
  // The index is read afresh at drag time, as the list may have changed since the header was
  // built. The range test keeps At within the list: with 3 chains, index 3 starts no drag, yet the
  // method still returns true.
  if (generator && IsDragGesture(x, y) && index->Value() >= 0 && index->Value() < generator->GetDeviceChainCount()) {
    const TPtr<TSampleFilterDeviceChainDragContent> content(
        new TSampleFilterDeviceChainDragContent(list, generator->DeviceChains().At(index->Value())));
    SetCurrentDragContent(content.Get());
  }
  return true;
}
