// The window's back buffer: making it, and drawing the dirty parts of a window tree into the
// back buffers and onto the screen.

#include "app/windows/Window.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/WindowImpl.h"
#include "base/core/LogEntry.h"
#include "base/text/ReadableException.h"

namespace {

// Puts a surface back as the drawing found it, whatever leaves the drawing.
class TWindowRedrawSurfaceGuard {
public:
  explicit TWindowRedrawSurfaceGuard(TSurface& surface) : mSurface(surface) {}
  ~TWindowRedrawSurfaceGuard() {
    if (mLocked && mSurface.IsLocked()) {
      mSurface.Unlock();
    }
    if (mMarked) {
      mSurface.UnmarkOffscreen();
    }
  }
  TWindowRedrawSurfaceGuard(const TWindowRedrawSurfaceGuard&) = delete;
  TWindowRedrawSurfaceGuard& operator=(const TWindowRedrawSurfaceGuard&) = delete;

  bool mMarked = false;
  bool mLocked = false;

private:
  TSurface& mSurface;
};

}  // namespace

void TWindow::CreateSurface() {
  const bool wasLocked = mSurface && mSurface->IsLocked();
  const bool wasMarked = mSurface && mSurface->IsOffscreenMarked();
  TGraphPort* port = TGraphPort::Instance();
  if (!mImpl || !port) {
    mSurface = nullptr;
    return;
  }
  mSurface = port->CreateSurface(mImpl->ClientPixelSize());
  if (!mSurface) {
    return;
  }
  const TPtr<TSurface> surface(mSurface);
  surface->SetScaleRatio(mUIScale);
  const TWeakPtr<TWindow> self(this);
  surface->SetLostCallback([self] {
    if (TWindow* window = self.Get()) {
      window->mSurface = nullptr;
    }
  });
  Refresh();
  OnResized();
  if (surface->MarkOffscreen()) {
    if (surface->Lock()) {
      InvalidateAll();
      CollectDirtyRects();
      if (!wasLocked) {
        surface->Unlock();
      }
    }
    if (!wasMarked) {
      surface->UnmarkOffscreen();
    }
  }
  const TPointT<int> size = ScaleByRatio(surface->Size(), mUIScale);
  port->BlitDirtyRects(*this, {TRectT<int>{0, 0, size.mX, size.mY}});
}

void TWindow::RedrawThis() {
  if (!mSurface) {
    CreateSurface();
    if (!mSurface) {
      return;
    }
  }
  const TPtr<TSurface> surface(mSurface);
  std::vector<TRectT<int>> rects;
  if (surface->IsOffscreenMarked() && surface->IsLocked()) {
    rects = CollectDirtyRects();
  } else {
    TWindowRedrawSurfaceGuard guard(*surface);
    if (surface->MarkOffscreen()) {
      guard.mMarked = true;
      if (surface->Lock()) {
        guard.mLocked = true;
        rects = CollectDirtyRects();
      }
    }
  }
  if (mImpl) {
    for (const TRectT<int>& exposed : mImpl->TakePendingExposures()) {
      rects.push_back(exposed);
    }
  }
  if (TGraphPort* port = TGraphPort::Instance()) {
    port->BlitDirtyRects(*this, rects);
  }
}

void TWindow::Redraw() {
  if (IsVisible()) {
    try {
      RedrawThis();
    } catch (const TReadableException& exception) {
      // One window failing to draw must not stop the frames of the others; its surface was
      // put back unlocked and unmarked on the way out.
      WriteLogEntry(TString(u"GraphPort"), TString(u"Failed to draw a window: ") + exception.Message());
    }
    if (!mSurface) {
      return;
    }
  }
  const std::vector<TPtr<TWindow>> children(mChildren.begin(), mChildren.end());
  for (const TPtr<TWindow>& child : children) {
    child->Redraw();
  }
}
