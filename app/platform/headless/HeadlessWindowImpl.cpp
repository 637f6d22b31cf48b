/*
 * Plays a native window's life from plain fields: showing makes the owner's surface and reports
 * visibility and focus, hiding and destroying report the reverse.
 */
#include "app/platform/headless/HeadlessWindowImpl.h"

#include "app/graphics/surface/ScaleRatios.h"
#include "app/windows/Window.h"

// Zero once the handle is gone; until then a number derived from the owner's serial.
uint32_t THeadlessWindowImpl::Handle() const {
  return mHandle ? 0x400000u + static_cast<uint32_t>(Owner()->Serial()) : 0;
}

void THeadlessWindowImpl::DestroyHandle() {
  if (!mHandle) {
    return;
  }
  Note("destroyed");
  // Cleared before HandleDestroyed, so a nested call returns at once.
  mHandle = false;
  HandleDestroyed();
}

TPointT<int> THeadlessWindowImpl::GetSize() const {
  if (!IsShown()) {
    return mSize;
  }
  const TPointT<int> pixels = ClientPixelSize();
  // When the pixels still match the stored size, that size is returned as it was set, free of
  // rounding from scaling there and back.
  return pixels == UnscaleByRatio(mSize, Owner()->UIScale()) ? mSize : ScaleByRatio(pixels, Owner()->UIScale());
}

void THeadlessWindowImpl::SetSize(const TPointT<int>& size) {
  mSize = size;
  mClientPixels = UnscaleByRatio(size, Owner()->UIScale());
}

void THeadlessWindowImpl::SetPositionAndSize(const TPointT<int>& position, const TPointT<int>& size) {
  mPosition = position;
  SetSize(size);
}

void THeadlessWindowImpl::Show(bool maximized, bool activate) {
  const bool wasShown = mShown;
  mShown = true;
  mMaximized = maximized;
  if (!wasShown) {
    // IsShown must hold while the surface is made, even for an iconic window.
    mForceVisible = true;
    if (Owner()) {
      Owner()->CreateSurface();
    }
    mForceVisible = false;
  }
  ChangeVisible(true);
  if (activate && Owner() && Owner()->CanActivate()) {
    mHasFocus = true;
    ChangeFocused(true, nullptr);
  }
}

void THeadlessWindowImpl::Hide() {
  if (mHideOnClose) {
    mClosedNotifier.Notify(TObservable::kDidChange);
    if (Owner()) {
      Owner()->OnClosed();
    }
  }
  Note("hidden");
  mHasFocus = false;
  ChangeFocused(false, nullptr);
  ChangeVisible(false);
  mShown = false;
}
