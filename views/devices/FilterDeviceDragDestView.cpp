/*
 * Starts hidden at a given size and, once shown, fills its rectangle in the skin's selection
 * colour, or paints nothing while no skin colours exist.
 */
#include "views/devices/FilterDeviceDragDestView.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"

TFilterDeviceDragDestView::TFilterDeviceDragDestView(int width, int height) {
  SetSize(width, height);
  SetVisible(false);
}

void TFilterDeviceDragDestView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    port.FillRect(AbsoluteRect(), colours->mSelection_Back.Value(), 1.0f);
  }
}
