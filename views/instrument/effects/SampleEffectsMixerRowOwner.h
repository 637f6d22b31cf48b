#pragma once

// TSampleEffectsMixerRowOwner: what the parts of the sample effects mixer (the chain list
// TSampleEffectsMixerDeviceChainScrollerView, its rows TSampleEffectsMixerDeviceChainView and
// their device slots TSampleEffectsMixerDeviceView) ask of the mixer that holds them, without
// knowing that mixer. The mixer (TSampleEffectsMixerView) implements it, so that the mixer
// includes its parts and the parts never include the mixer:
//
//   the parts ask                               for
//   RowOwnerObject()                            the object whose death ends the ownership
//   OnSelectionChanged()                        after a slot or row changed the selected chain
//                                               or device
//   RevealSelectedChain()                       after the list moved the selected chain
//   OpenRowMenu(row, entries, at)               a row's context menu
//
//   new TSampleEffectsMixerDeviceChainScrollerView(this, &instrument->SampleGenerator());  // in the mixer
//
// A part holds the mixer weakly (TSampleEffectsMixerRowOwnerRef): a part that outlives it asks
// nothing. GUI thread only.

#include "base/core/WeakInterfacePtr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "gui/widgets/menus/ContextMenu.h"

class TView;

class TSampleEffectsMixerRowOwner {
public:
  // ---- slots, in order
  virtual TWeakReferenceable* RowOwnerObject() = 0;
  virtual void OnSelectionChanged() = 0;
  virtual void RevealSelectedChain() = 0;
  virtual void OpenRowMenu(TView& row, const TContextMenuEntries& entries, const TPointT<int>& at) = 0;

protected:
  TSampleEffectsMixerRowOwner() = default;
  virtual ~TSampleEffectsMixerRowOwner() = default;
};

// A weak hold of the mixer: null once the mixer's object died.
using TSampleEffectsMixerRowOwnerRef = TWeakInterfacePtr<TSampleEffectsMixerRowOwner, &TSampleEffectsMixerRowOwner::RowOwnerObject>;
