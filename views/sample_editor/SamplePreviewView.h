#pragma once

// TSamplePreviewView: a small waveform overview of one sample, as the sample navigator shows
// the selected sample below its list. Without a sample it says "No sample selected", for a
// sample without data "No sample loaded". A click runs the click callback when one is set.
// The shown sample is held weakly: it may go with its instrument at any time. GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"

#include <functional>

class TSample;

class TSamplePreviewView : public TView {
public:
  TSamplePreviewView();
  ~TSamplePreviewView() override;

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  void SetSample(TSample* sample);
  TSample* Sample() const { return mpSample.Get(); }
  // The text the preview writes instead of a waveform; empty while it has a sample with data.
  TString EmptyStateText() const;

  // Whether the sample's selection range is drawn over the waveform.
  bool mDrawsSelectionRange = false;
  bool mWritesEmptyStateText = true;
  std::function<void()> mClickCallback;

private:
  TWeakPtr<TSample> mpSample;
};
