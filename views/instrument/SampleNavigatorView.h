#pragma once

// TSampleNavigatorView: the list of the selected instrument's samples beside the sample editors,
// made for the sample generator view it drives and the song. Its auto-select indicator lights
// whenever the list picked the sample that a played note sounds. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/threads/Clock.h"
#include "gui/core/View.h"

class TKorvaneSong;
class TSampleGeneratorView;
class TSampleNavigatorListView;

class TSampleNavigatorView : public TView {
public:
  TSampleNavigatorView(TSampleGeneratorView* generatorView, TKorvaneSong* song);
  ~TSampleNavigatorView() override;

  void OnResized() override;

  TSampleNavigatorListView* ListView() const { return mpList.Get(); }

  // The list chose (or kept) a played sample: the indicator lights from now on.
  void ShowAutoSelectActive();
  bool IsAutoSelectActive() const { return mAutoSelectActive; }
  int AutoSelectFlashCount() const { return mAutoSelectFlashes; }
  float MillisecondsSinceAutoSelect() const { return mAutoSelectStopwatch.ElapsedMilliseconds(); }

private:
  TWeakPtr<TSampleGeneratorView> mpGeneratorView;
  TPtr<TKorvaneSong> mpSong;
  TPtr<TSampleNavigatorListView> mpList;
  TStopwatch mAutoSelectStopwatch;
  bool mAutoSelectActive = false;
  int mAutoSelectFlashes = 0;
};
