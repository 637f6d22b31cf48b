/*
 * Takes a picture of a view once, in the constructor, and from then on only blends that picture at
 * its own place, so later changes to the pictured view do not show. To paint it, the constructor
 * detaches the live view from its parent, draws it at the origin and puts it back; then brightness
 * becomes per-pixel alpha.
 */
#include "gui/core/CaptureView.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>

TCaptureView::TCaptureView(TView* view) : mPicturedView(view) {
  if (!view) {
    return;
  }
  TGraphPort* port = TGraphPort::Instance();
  const TRatio scale = port ? port->GetUIScaleFactor() : TRatio{8, 8};
  const TRectT<int> work = GetDesktopWorkArea();
  const TPointT<int> limit = ScaleByRatio({work.mWidth, work.mHeight}, scale);
  // At a 1:1 scale and a 1920 x 1080 work area the limit is 2880 x 1620, so a 4000 x 500 view is
  // captured as 2880 x 500: the rest is cut off, not shrunk.
  mCapturedSize = {std::min(view->Width(), int(limit.mX * 1.5)), std::min(view->Height(), int(limit.mY * 1.5))};
  if (port && mCapturedSize.mX > 0 && mCapturedSize.mY > 0) {
    mSurface = port->CreateOffscreenSurface(UnscaleByRatio(mCapturedSize, scale), 0, nullptr);
  }
  if (mSurface) {
    mSurface->SetScaleRatio(scale);
    mSurface->SetClipRect({0, 0, mCapturedSize.mX, mCapturedSize.mY});
    // The pictured view is painted alone at the origin, then put back where it was.
    const TPtr<TView> keep = view;
    TView* const parent = view->mParent;
    const TPointT<int> position = view->mPosition;
    view->mParent = nullptr;
    view->mPosition = {0, 0};
    view->UpdateAbsolutePosition({0, 0});
    view->UpdateClipRect({}, true);
    // True also when Lock succeeded just now. Without a lock nothing is painted, but the view is
    // still put back below.
    const bool wasLocked = mSurface->IsLocked() || mSurface->Lock();
    if (wasLocked) {
      view->DrawTree(*mSurface);
    }
    // The parent has to be back before the updates below, which ask for its position and clip.
    view->mParent = parent;
    view->mPosition = position;
    const bool moved = view->UpdateAbsolutePosition(view->ParentAbsolutePosition());
    view->UpdateClipRect(view->ParentClip(), moved);
    if (wasLocked) {
      ApplyBrightnessAlpha(*mSurface);
    }
  }
  SetSize(view->Width(), view->Height());
  Invalidate();
}

void TCaptureView::SetOpacity(float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mOpacity, opacity)) {
    Invalidate();
  }
}

void TCaptureView::ApplyBrightnessAlpha(TSurface& surface) {
  const TRatio ratio = surface.ScaleRatio();
  const TRectT<int> clip = surface.ClipRect();
  // Without the scale the loops visit the surface's own pixels; ratio and clip are read before
  // this and set again at the end.
  surface.ResetScale();
  const TPointT<int> size = surface.Size();
  surface.CreateAlphaMask(1.0f);
  TAlphaMask* mask = surface.AlphaMask();
  for (int y = 0; mask && y < size.mY; ++y) {
    for (int x = 0; x < size.mX; ++x) {
      const TColor colour = surface.GetPixel({x, y});
      const int mean = (colour.mRed + colour.mGreen + colour.mBlue) / 3;
      // A pixel of 200, 100, 0 has mean 100 and gets alpha 150 / 255, about 0.59.
      mask->SetAlpha({x, y}, std::min(1.0f, 1.5f * float(mean) / 255.0f));
    }
  }
  surface.SetScaleAndClip(ratio, clip);
}

void TCaptureView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSurface) {
    return;
  }
  port.DrawSurfaceMasked(AbsolutePosition(), *mSurface, {0, 0, mCapturedSize.mX, mCapturedSize.mY}, mOpacity);
}
