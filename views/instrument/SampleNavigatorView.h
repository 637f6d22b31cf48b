#pragma once

// TSampleNavigatorView: the list of the selected instrument's samples beside the sample editors,
// made for the sample generator view it drives and the song. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TKorvaneSong;
class TListView;
class TSampleGeneratorView;

class TSampleNavigatorView : public TView {
public:
  TSampleNavigatorView(TSampleGeneratorView* generatorView, TKorvaneSong* song);
  ~TSampleNavigatorView() override;

  void OnResized() override;

  TListView* ListView() const { return mpList.Get(); }

private:
  TWeakPtr<TSampleGeneratorView> mpGeneratorView;
  TPtr<TKorvaneSong> mpSong;
  TPtr<TListView> mpList;
};
