// The drawing routines that draw skin bitmaps and textures and fit texts to a width.

#include "gui/skin/DrawingRoutines.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/graphics/textures/Texture.h"
#include "base/text/String.h"

void DrawIconAndText(TSurface& surface, const TRectT<int>& rect, const TColor& iconColour, const TColor& textColour,
                     const TColor& secondIconColour, TBitmap* bitmap, const TString& text, int alignment,
                     int fontRole) {
  TRectT<int> textRect = rect;
  if (bitmap) {
    if (auto* recolorable = dynamic_cast<TRecolorableBitmap*>(bitmap)) {
      recolorable->SetRecolor(true, iconColour, secondIconColour);
    }
    const TPointT<int> size = bitmap->Size();
    const int x = text.IsEmpty() ? rect.mX + (rect.mWidth - size.mX) / 2 : rect.mX + 4;
    bitmap->Draw(surface, {x, rect.mY + (rect.mHeight - size.mY) / 2}, 1.0f);
    textRect.mX += size.mX + 4;
    textRect.mWidth = rect.mWidth - size.mX - 8;
  }
  if (text.IsEmpty()) {
    return;
  }
  DrawTextInRect(surface, textRect, AbbreviateTextToWidth(text, textRect.mWidth, fontRole), alignment, textColour,
                 fontRole);
}

void DrawTextureWithCorners(TSurface& surface, const TRectT<int>& rect, TTexture& texture, int cornerType) {
  const TCornerRadii radii = CornerRadiiOf(surface, cornerType);
  texture.FillRoundRect(surface, rect, radii.mTopLeft, radii.mTopRight, radii.mBottomLeft, radii.mBottomRight);
}
