// The window's placement: sizes and positions, showing, minimising and maximising, centring,
// and following UI-scale changes.

#include "app/windows/Window.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/windows/WindowImpl.h"

#include <algorithm>
#include <climits>

namespace {

// The graph port's factor counts first, then the stored preference, then 100 per cent, so that a
// window gets a usable ratio even before a port exists.
TRatio WindowGeometryCurrentUIScale() {
  if (TGraphPort* port = TGraphPort::Instance()) {
    return port->GetUIScaleFactor();
  }
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return TGraphPort::ScaleRatioForFactor(prefs ? static_cast<int>(prefs->mUIScaleFactor.Value())
                                               : static_cast<int>(TGraphPort::kScale100));
}

TPointT<int> WindowGeometryAdd(const TPointT<int>& a, const TPointT<int>& b) { return {a.mX + b.mX, a.mY + b.mY}; }

}  // namespace

TPointT<int> TWindow::GetSize() const { return mImpl ? mImpl->GetSize() : TPointT<int>{}; }

// The answer is in screen pixels. A shown window asks the window system for its client origin,
// while a hidden one gives the last stored position.
TPointT<int> TWindow::GetScreenPosition() const {
  if (!mImpl) {
    return {};
  }
  return mImpl->IsShown() ? mImpl->ClientScreenOrigin() : mImpl->StoredPosition();
}

// The origin is subtracted while both values are still screen pixels, and only the offset is
// scaled to UI units. WindowToScreen undoes the steps in the opposite order.
TPointT<int> TWindow::ScreenToWindow(const TPointT<int>& point) const {
  const TPointT<int> origin = GetScreenPosition();
  return ScaleByRatio({point.mX - origin.mX, point.mY - origin.mY}, mUIScale);
}

TPointT<int> TWindow::WindowToScreen(const TPointT<int>& point) const {
  return WindowGeometryAdd(UnscaleByRatio(point, mUIScale), GetScreenPosition());
}

TPointT<int> TWindow::GetFrameSize() const {
  if (!mImpl) {
    return {};
  }
  TPointT<int> size = mImpl->StoredSize();
  if (mImpl->IsShown()) {
    const TPointT<int> pixels = mImpl->ClientPixelSize();
    if (mUIScale.mNumerator == 0) {
      size = {INT_MAX, INT_MAX};
    } else {
      // Pixels become UI units, rounded towards zero: with a ratio of 3 to 2, 300 or 301 pixels
      // give 200 units.
      size = {pixels.mX * mUIScale.mDenominator / mUIScale.mNumerator,
              pixels.mY * mUIScale.mDenominator / mUIScale.mNumerator};
    }
  }
  // Left, top, right and bottom widths of the frame.
  const TRectT<int> frame = mImpl->FrameExtents();
  return {size.mX + frame.mX + frame.mWidth, size.mY + frame.mY + frame.mHeight};
}

void TWindow::Show(bool maximized, bool activate) {
  if (mImpl) {
    mImpl->Show(maximized, activate);
  }
}

void TWindow::ShowCentered(const TPointT<int>& size, bool maximized) {
  if (!mImpl) {
    return;
  }
  // The size must be set before centring, because the centred position is worked out from it.
  mImpl->SetSize(size);
  if (Parent()) {
    CentreOnParent();
  } else {
    mImpl->CentreOnScreen();
  }
  Show(maximized, true);
}

void TWindow::CentreOnParent() {
  if (!mImpl) {
    return;
  }
  TWindow* parent = Parent();
  if (parent && parent->HasNativeWindow() && parent->IsVisible()) {
    const TPointT<int> parentPosition = parent->GetScreenPosition();
    const TPointT<int> parentPixels = UnscaleByRatio(parent->GetSize(), parent->mUIScale);
    const TPointT<int> ownPixels = UnscaleByRatio(GetSize(), mUIScale);
    // The client areas are centred in pixels, since the two windows may have different ratios.
    // With the parent at 100 and 800 wide, a 300 wide window goes to 100 + 250 = 350. One wider
    // than its parent would give a negative offset, so it starts at the parent's edge instead.
    const TPointT<int> position{parentPosition.mX + std::max(0, (parentPixels.mX - ownPixels.mX) / 2),
                                parentPosition.mY + std::max(0, (parentPixels.mY - ownPixels.mY) / 2)};
    mImpl->SetPosition(position);
    const TRectT<int> area = GetDesktopWorkArea();
    const TPointT<int> outer = mImpl->GetOuterPosition();
    // The move stands only if the window's middle does not pass the right or bottom edge of the
    // work area. With an edge at 1920, an outer position of 1800 and a width of 400, the middle is
    // at 2000 and the window is centred on the screen instead.
    if (outer.mX + ownPixels.mX / 2 <= area.mX + area.mWidth && outer.mY + ownPixels.mY / 2 <= area.mY + area.mHeight) {
      return;
    }
  }
  mImpl->CentreOnScreen();
}

void TWindow::Minimize() {
  if (!mImpl) {
    return;
  }
  // The hook and the saving of the metrics run before the state changes, and only from the normal
  // state, so a window already maximised or iconic does not trigger them.
  if (!mImpl->IsMaximized() && !mImpl->IsIconic()) {
    OnBeforeMinimize();
    TGraphPort* port = TGraphPort::Instance();
    if (port && port->MainWindow() == this) {
      port->SaveWindowMetrics();
    }
  }
  // Only the main window is really minimised; other windows are hidden.
  if (mImpl->IsMainWindow()) {
    mImpl->ShowMinimized();
  } else {
    mImpl->Hide();
  }
}

void TWindow::Maximize() {
  if (!mImpl) {
    return;
  }
  if (!mImpl->IsMaximized() && !mImpl->IsIconic()) {
    OnBeforeMaximize();
    TGraphPort* port = TGraphPort::Instance();
    if (port && port->MainWindow() == this) {
      port->SaveWindowMetrics();
    }
  }
  mImpl->ShowMaximized();
}

void TWindow::OnGraphPortPrefsChanged(TObservable* sender, int code) {
  // The size in UI units has to be kept before the change, while the old scale is still in force.
  // ApplyUIScaleChange reads it afterwards.
  if (code == TObservable::kWillChange) {
    if (mImpl) {
      mCachedSize = mImpl->GetSize();
    }
  } else if (code == TObservable::kDidChange && HasNativeWindow()) {
    ApplyUIScaleChange();
  }
}

void TWindow::ApplyUIScaleChange() {
  mUIScale = WindowGeometryCurrentUIScale();
  // The surface was given the old ratio when it was made, so it is dropped here and RedrawThis
  // makes another.
  mSurface = nullptr;
  InvalidateAll();
  OnUIScaleChanged();
  if (!FollowsUIScale() || !mImpl || mImpl->IsMaximized() || mImpl->IsFullScreen()) {
    return;
  }
  // A window of fixed size keeps its UI units, so its pixels follow the scale: 200 units take 200
  // pixels at 100 per cent and 300 at 150.
  TPointT<int> size = mCachedSize;
  if (mImpl->IsResizable()) {
    // A resizable window keeps about its pixels, as far as its screen and its minimum allow.
    TPointT<int> pixels = UnscaleByRatio(mImpl->GetSize(), mUIScale);
    const TRectT<int> area = GetScreenWorkArea(GetScreenPosition());
    pixels.mX = std::min(pixels.mX, area.mWidth);
    pixels.mY = std::min(pixels.mY, area.mHeight);
    size = ScaleByRatio(pixels, mUIScale);
    // The minimum is in UI units and is applied last, so it wins over the screen limit: 1200
    // pixels at 3 to 2 allow 800 units, but a minimum of 900 gives 900.
    const TPointT<int> minimum = mImpl->MinimumSize();
    size.mX = std::max(size.mX, minimum.mX);
    size.mY = std::max(size.mY, minimum.mY);
  }
  mImpl->SetSize(size);
}
