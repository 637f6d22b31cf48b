#pragma once

// TCaptureView: a semi-transparent snapshot of a view, the editors' drag image. It paints the
// pictured view once into an offscreen surface of the graph port (at most 1.5 times the
// desktop work area on each axis) and turns brightness into opacity: dark pixels become
// transparent, light ones (mean 170 and above) opaque. Without a graph port or surface it
// draws nothing but still takes the pictured view's size. GUI thread only.

#include "gui/core/View.h"

class TCaptureView : public TView {
public:
  explicit TCaptureView(TView* view);

  void Draw(TSurface& port) override;

  float Opacity() const { return mOpacity; }
  void SetOpacity(float opacity);
  TSurface* CapturedSurface() const { return mSurface.Get(); }
  const TPointT<int>& CapturedSize() const { return mCapturedSize; }

  // Every pixel's alpha becomes min(1, 1.5 · m / 255), m the integer mean of its channels.
  static void ApplyBrightnessAlpha(TSurface& surface);

private:
  TPtr<TSurface> mSurface;
  TPointT<int> mCapturedSize;
  TPtr<TView> mPicturedView;
  float mOpacity = 1.0f;
};
