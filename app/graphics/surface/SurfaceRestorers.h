#pragma once

// Scope guards for paint code that changes a surface for a while:
//
//   {
//     TSurfaceClipRectRestorer restorer(surface);      // saves the clip
//     surface.IntersectClipRect(childRect);
//     ...                                              // the clip is back on scope exit
//   }
//   {
//     TSurfaceScaleAndClipRestorer restorer(surface);  // saves ratio and clip
//     surface.ResetScale();                            // draw in pixels
//     ...
//   }
//   {
//     TSurfacePolygonCoverageKeeper keeper(surface);  // polygons keep their coverage
//     ...                                              // as before on scope exit
//   }
//
// GUI thread only.

#include "app/graphics/surface/Surface.h"

class TSurfaceClipRectRestorer {
public:
  explicit TSurfaceClipRectRestorer(TSurface& surface) : mSurface(surface), mClipRect(surface.ClipRect()) {}
  ~TSurfaceClipRectRestorer() { RestoreSurfaceClipRect(); }
  TSurfaceClipRectRestorer(const TSurfaceClipRectRestorer&) = delete;
  TSurfaceClipRectRestorer& operator=(const TSurfaceClipRectRestorer&) = delete;

  void RestoreSurfaceClipRect() { mSurface.SetClipRect(mClipRect); }

private:
  TSurface& mSurface;
  const TRectT<int> mClipRect;
};

class TSurfaceScaleAndClipRestorer {
public:
  explicit TSurfaceScaleAndClipRestorer(TSurface& surface)
      : mSurface(surface), mScaleRatio(surface.ScaleRatio()), mClipRect(surface.ClipRect()) {}
  ~TSurfaceScaleAndClipRestorer() { RestoreSurfaceScaleAndClip(); }
  TSurfaceScaleAndClipRestorer(const TSurfaceScaleAndClipRestorer&) = delete;
  TSurfaceScaleAndClipRestorer& operator=(const TSurfaceScaleAndClipRestorer&) = delete;

  void RestoreSurfaceScaleAndClip() { mSurface.SetScaleAndClip(mScaleRatio, mClipRect); }

private:
  TSurface& mSurface;
  const TRatio mScaleRatio;
  const TRectT<int> mClipRect;
};

class TSurfacePolygonCoverageKeeper {
public:
  explicit TSurfacePolygonCoverageKeeper(TSurface& surface)
      : mSurface(surface), mKept(surface.KeepsPolygonCoverage()) {
    surface.SetKeepsPolygonCoverage(true);
  }
  ~TSurfacePolygonCoverageKeeper() { mSurface.SetKeepsPolygonCoverage(mKept); }
  TSurfacePolygonCoverageKeeper(const TSurfacePolygonCoverageKeeper&) = delete;
  TSurfacePolygonCoverageKeeper& operator=(const TSurfacePolygonCoverageKeeper&) = delete;

private:
  TSurface& mSurface;
  const bool mKept;
};
