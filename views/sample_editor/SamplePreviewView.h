#pragma once

// TSamplePreviewView: a small waveform overview of one sample, as the sample navigator shows
// the selected sample below its list. Without a sample it says "No sample selected", for a
// sample without data "No sample loaded". A click runs the click callback when one is set.
// The waveform is the whole sample, one column per pixel holding the least and the greatest
// value of the column's frames (the frames themselves for short columns, the sample's overview
// blocks for long ones), so that a dense wave reads as a solid band. The columns are measured
// when the sample, its data or the size change; drawing reads only them. The shown sample is
// held weakly: it may go with its instrument at any time. GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"

#include <cstdint>
#include <functional>
#include <vector>

class TSample;

class TSamplePreviewView : public TView {
public:
  TSamplePreviewView();
  ~TSamplePreviewView() override;

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  void OnResized() override;
  void Draw(TSurface& port) override;

  void SetSample(TSample* sample);
  TSample* Sample() const { return mpSample.Get(); }
  // The text the preview writes instead of a waveform; empty while it has a sample with data.
  TString EmptyStateText() const;
  // Frames of the sample per column, at least 1e-11.
  double FramesPerPixel() const;
  // Measures the columns whose frames touch [from, to]; from −1: every column.
  void RebuildPeaks(int64_t from, int64_t to);

  // Whether the sample's selection range is drawn over the waveform.
  bool mDrawsSelectionRange = false;
  bool mWritesEmptyStateText = true;
  std::function<void()> mClickCallback;

private:
  void Observe(TSample* sample, bool attach);
  void OnOverviewChanged(TObservable* sender, int code);
  void OnSampleDataChanged(TObservable* sender, int code);
  void OnLoopChanged(TObservable* sender, int code);
  int ShownChannels() const;
  void DrawLoopFlags(TSurface& port, const TRectT<int>& rect) const;

  TWeakPtr<TSample> mpSample;
  // Per channel (0 and 1), one entry per column.
  std::vector<int16_t> mPeakMin[2];
  std::vector<int16_t> mPeakMax[2];
};
