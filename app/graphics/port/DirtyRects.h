#pragma once

// TDirtyRects: the changed parts of a window's back buffer, collected for presenting.
// TDirtyScanlines keeps them as bands of four pixel rows, each with the horizontal extent of
// what changed in it, and hands out one rectangle per run of dirty bands:
//
//   TDirtyScanlines dirty({0, 0, 640, 480});
//   dirty.AddRect({0, 0, 10, 4});     // bands 0 and 1: a rectangle ending on a band edge marks
//   dirty.CollectRects(rects);        // the next band too: (0, 0, 11, 8)
//
// One int32 pair per four rows of the area. GUI thread only.

#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class TDirtyRects {
public:
  virtual ~TDirtyRects() = default;

  virtual void Clear() = 0;
  virtual bool IsDirty() const = 0;
  // Replaces the list's contents; the collected state stays.
  virtual void CollectRects(std::deque<TRectT<int>>& rects) const = 0;
  virtual void AddPoint(const TPointT<int>& point) = 0;
  virtual void AddRect(const TRectT<int>& rect) = 0;
};

class TDirtyScanlines : public TDirtyRects {
public:
  // The area in pixels; its height is padded up to a multiple of four for the bands.
  explicit TDirtyScanlines(const TRectT<int>& area);

  void Clear() override;
  bool IsDirty() const override;
  void CollectRects(std::deque<TRectT<int>>& rects) const override;
  void AddPoint(const TPointT<int>& point) override;
  void AddRect(const TRectT<int>& rect) override;

  int BandCount() const { return int(mBands.size()); }
  int PaddedHeight() const { return mBandArea.mHeight; }

private:
  static constexpr int32_t kEmptyMin = 10000000;
  static constexpr int32_t kEmptyMax = -10000000;

  // (min x, max x) per band; empty bands hold (kEmptyMin, kEmptyMax).
  std::vector<std::pair<int32_t, int32_t>> mBands;
  TRectT<int> mBandArea;
  TRectT<int> mRequestedArea;
  bool mDirty = false;
};
