#pragma once

// TSampleEffectsMixerDeviceChainHeaderView: the chain header of a sample effects mixer row
// ("01: Reverb", or "None" for the row without chain). Over a chain's header the pointer shows
// that the chain can be dragged to another place in the row's chain list. GUI thread only.

#include "base/core/WeakPtr.h"
#include "views/common/SampleDeviceChainViews.h"

class TInstrumentSampleGenerator;
class TView;

class TSampleEffectsMixerDeviceChainHeaderView : public TSampleDeviceChainHeaderView {
public:
  // list: the chain list the header drags its chain in (the drag's source); generator: the
  // sample generator whose chains the list shows.
  TSampleEffectsMixerDeviceChainHeaderView(TView* list, TInstrumentSampleGenerator* generator, TConstValue<int>* index,
                                           TValue<TString>* name, TValue<bool>* selected);

  // Past the drag gesture a chain header carries its chain (TSampleFilterDeviceChainDragContent)
  // to its list.
  bool OnMouseDrag(int x, int y, int modifiers) override;

  TView* List() const { return mList.Get(); }

private:
  TWeakPtr<TView> mList;
  TWeakPtr<TInstrumentSampleGenerator> mGenerator;
};
