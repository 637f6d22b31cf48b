#include "gui/core/MainFrameView.h"

#include "app/graphics/surface/Surface.h"
#include "app/windows/Window.h"

#include <algorithm>
#include <utility>

namespace {
constexpr size_t kMainFrameReservedDirtyRects = 512;
constexpr size_t kMainFrameGroupingThreshold = 128;

long long MainFrameRectArea(const TRectT<int>& rect) { return static_cast<long long>(rect.mWidth) * rect.mHeight; }

long long MainFrameCornerDistance(const TRectT<int>& rect) {
  return static_cast<long long>(rect.mX) * rect.mX + static_cast<long long>(rect.mY) * rect.mY;
}

// ⌊log10 n⌋ for n ≥ 1, counted in integers.
int MainFrameDecimalExponent(size_t count) {
  int exponent = 0;
  for (; count >= 10; count /= 10) {
    ++exponent;
  }
  return exponent;
}
}  // namespace

TMainFrameView::TMainFrameView() {
  mDirtyRects.reserve(kMainFrameReservedDirtyRects);
  StoreMainFrameLink(this);
}

TMainFrameView::~TMainFrameView() = default;

void TMainFrameView::SetFrameWindow(TWindow* window) { mWindow = window; }

void TMainFrameView::AddDirtyRect(const TRectT<int>& rect) {
  if (rect.IsEmpty()) {
    return;
  }
  for (const TRectT<int>& queued : mDirtyRects) {
    if (queued.Contains(rect)) {
      return;
    }
  }
  mDirtyRects.push_back(rect);
}

void TMainFrameView::MergeDirtyRects(std::vector<TRectT<int>>& rects) {
  if (rects.size() < 2) {
    return;
  }
  std::stable_sort(rects.begin(), rects.end(), [](const TRectT<int>& a, const TRectT<int>& b) {
    return MainFrameRectArea(a) > MainFrameRectArea(b);
  });
  std::vector<bool> removed(rects.size(), false);
  for (size_t i = 0; i < rects.size(); ++i) {
    if (removed[i]) {
      continue;
    }
    for (size_t j = 0; j < rects.size(); ++j) {
      if (j != i && !removed[j] && rects[i].Contains(rects[j])) {
        removed[j] = true;
      }
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    if (!removed[i]) {
      rects[kept++] = rects[i];
    }
  }
  rects.resize(kept);
  if (rects.size() < kMainFrameGroupingThreshold) {
    return;
  }
  std::stable_sort(rects.begin(), rects.end(), [](const TRectT<int>& a, const TRectT<int>& b) {
    return MainFrameCornerDistance(a) < MainFrameCornerDistance(b);
  });
  const size_t count = rects.size();
  const size_t groupCount = size_t(std::max(12, 20 * MainFrameDecimalExponent(count)));
  std::vector<TRectT<int>> groups(groupCount);
  for (size_t i = 0; i < count; ++i) {
    groups[std::min(groupCount * i / count, groupCount - 1)].Unite(rects[i]);
  }
  rects.clear();
  for (const TRectT<int>& group : groups) {
    if (!group.IsEmpty()) {
      rects.push_back(group);
    }
  }
}

std::vector<TRectT<int>> TMainFrameView::PaintDirtyRects(TSurface& surface) {
  if (mDirtyRects.empty()) {
    return {};
  }
  const TPtr<TMainFrameView> keep = this;
  MergeDirtyRects(mDirtyRects);
  TWindow* window = FrameWindow();
  const float dim = window ? window->DimFactor() : 1.0f;
  for (const TRectT<int>& rect : mDirtyRects) {
    const TRectT<int> saved = surface.ClipRect();
    surface.SetClipRect(rect);
    DrawTree(surface);
    if (dim < 1.0f) {
      surface.FillRect(rect, TColor(0, 0, 0), 1.0f - dim);
    }
    surface.SetClipRect(saved);
  }
  std::vector<TRectT<int>> painted = mDirtyRects;
  mDirtyRects.clear();
  return painted;
}
