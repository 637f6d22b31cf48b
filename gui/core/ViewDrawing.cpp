// TView: painting a subtree.

#include "gui/core/View.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"

bool TView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t i = 0; i < mChildren.size(); ++i) {
    const TView* child = mChildren[i].Get();
    if (child->mVisible && child->mClipRect.Contains(rect) && child->IsCoveredOpaque(rect)) {
      return true;
    }
  }
  return false;
}

void TView::DrawTree(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mVisible || !port.ClipRect().Intersects(mClipRect)) {
    return;
  }
  const TRectT<int> saved = port.ClipRect();
  port.IntersectClipRect(mClipRect);
  try {
    if (mDrawsItselfFirst == 1) {
      const TRectT<int> clip = port.ClipRect();
      bool covered = false;
      for (size_t i = 0; i < mChildren.size() && !covered; ++i) {
        const TView* child = mChildren[i].Get();
        covered = child->mVisible && child->mClipRect.Contains(clip) && child->IsCoveredOpaque(clip);
      }
      if (!covered) {
        Draw(port);
      }
      for (size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i]->mVisible) {
          mChildren[i]->DrawTree(port);
        }
      }
    } else {
      for (size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i]->mVisible) {
          mChildren[i]->DrawTree(port);
        }
      }
      Draw(port);
    }
    DrawOverlay(port);
  } catch (...) {
    port.SetClipRect(saved);
    throw;
  }
  port.SetClipRect(saved);
}
