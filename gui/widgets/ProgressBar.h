#pragma once

// TProgressBar: the progress of a long task as a filled bar with a percentage ("42%", "Done."
// from 1 on), an endless moving block while the amount of work is open (progress −1), or a
// resting text while there is nothing to show (progress 0 or below). The bar watches its
// progress value and redraws on every change; the busy block moves in the update pass, 128
// pixels a second, and starts over at the end.
//
//   TPtr<TProgressBar> bar = new TProgressBar();      // 80 × 18
//   bar->mIdleText = TString(u"Idle");
//   bar->mProgress.SetValue(-1.0f);                    // busy
//   bar->mProgress.SetValue(0.5f);                     // "50%"
//
// GUI thread only.

#include "base/system/Clock.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/widgets/Control.h"

class TObservable;
class TSurface;

class TProgressBar : public TControl {
public:
  TProgressBar();
  ~TProgressBar() override;

  void OnUpdate() override;
  void Draw(TSurface& port) override;

  // The start of the busy block from the left of the bar's inner area.
  int BusyOffset() const { return mBusyOffset; }
  // The label of a progress above 0: "Done." from 1 on, else the whole percent, two digits.
  static TString ProgressLabel(float progress);

  // Shown while there is no progress to show.
  TString mIdleText;
  // −1 busy without a known amount; (0, 1) the fraction done; 1 or more done.
  TObservableBaseType<float> mProgress{0.0f};

private:
  void DrawLabel(TSurface& port, const TString& text, int fill);

  TStopwatch mStopwatch;
  int mBusyOffset = 0;
};
