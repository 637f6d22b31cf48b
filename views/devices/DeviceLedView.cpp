/*
 * Keeps the colour last taken over, so that Follow can compare a new state with it and Draw only
 * has to paint it.
 */
#include "views/devices/DeviceLedView.h"

#include "base/threads/ThreadManager.h"
#include "base/values/Rect.h"
#include "gui/skin/Skin.h"

TDeviceLedView::TDeviceLedView(const TColor& off, const TColor& on)
    : mColour(off), mOff(off), mOn(on) {}

void TDeviceLedView::Follow(bool lit) {
  if (!IsVisibleInTree()) {
    return;
  }
  const TColor& colour = lit ? mOn : mOff;
  if (!(colour == mColour)) {
    mColour = colour;
    Invalidate();
  }
}

void TDeviceLedView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  const TRectT<int> rect = AbsoluteRect();
  // The inset takes 2 pixels from each dimension: 12 x 12 leaves 10 x 10, while 2 x 2 would leave
  // nothing to draw.
  if (!skin || rect.mWidth <= 2 || rect.mHeight <= 2) {
    return;
  }
  skin->DrawLed(port, {rect.mX + 1, rect.mY + 1, rect.mWidth - 2, rect.mHeight - 2}, Colour(), TColor(0, 0, 0));
}
