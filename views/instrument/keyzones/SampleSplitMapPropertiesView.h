#pragma once

// TSampleSplitMapPropertiesView: the strip below the keyzone map that shows and edits the
// active zone's ranges and switches for the whole selection. It keeps its own height. GUI
// thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TKorvaneSong;
class TSampleSplitMapView;

class TSampleSplitMapPropertiesView : public TView {
public:
  static constexpr int kHeight = 22;

  TSampleSplitMapPropertiesView(TSampleSplitMapView* page, TKorvaneSong* song);
  ~TSampleSplitMapPropertiesView() override;

private:
  TWeakPtr<TSampleSplitMapView> mpPage;
  TPtr<TKorvaneSong> mpSong;
};
