/*
 * Draws a dragged item's text over a translucent, outlined panel in the skin's body colours;
 * without skin colours only the text is drawn.
 */
#include "gui/widgets/statics/DefaultDragImage.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"

namespace {

constexpr int kDragImageHeight = 18;
constexpr int kDragImagePadding = 8;

}  // namespace

TDefaultDragImage::TDefaultDragImage(const TString& text) : TTextView(text, 1, 2, 0) {
  SetAutoSize(false);
  // The base constructor has already fitted the width to the text plus 4, so a text 60 wide gives
  // 60 + 4 + 8 = 72.
  SetSize(Width() + kDragImagePadding, kDragImageHeight);
}

void TDefaultDragImage::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    const TRectT<int> rect = AbsoluteRect();
    port.FillRect(rect, colours->mBody_Back.Value(), 0.8f);
    port.DrawRect(rect, colours->mBody_Font.Value(), 0.5f);
  }
  TTextView::Draw(port);
}
