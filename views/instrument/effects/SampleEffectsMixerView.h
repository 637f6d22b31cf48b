#pragma once

// TSampleEffectsMixerView: the upper half of the instrument editor's effects page, one row per
// sample FX chain of the selected instrument above the page with the chosen chain's editor
// (SampleEffectsView.h). What a row or slot selects, the mixer hands on to the page, so that
// the chain's editor shows and scrolls its selected device into view.
//
//   TPtr<TSampleEffectsView> page = new TSampleEffectsView(song);
//   TPtr<TSampleEffectsMixerView> mixer = new TSampleEffectsMixerView(page.Get(), song);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TKorvaneSong;
class TSampleEffectsView;

class TSampleEffectsMixerView : public TView {
public:
  TSampleEffectsMixerView(TSampleEffectsView* page, TKorvaneSong* song);
  ~TSampleEffectsMixerView() override;

  // After a row or slot changed the selected chain or device: the page shows the selected
  // instrument's selected chain and brings its selected device into view.
  void OnSelectionChanged();

  TSampleEffectsView* Page() const { return mPage.Get(); }
  TKorvaneSong* Song() const { return mSong.Get(); }

private:
  TWeakPtr<TSampleEffectsView> mPage;
  TPtr<TKorvaneSong> mSong;
};
