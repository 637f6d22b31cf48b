// The drawing routines that draw skin bitmaps and textures and fit texts to a width.

#include "gui/skin/DrawingRoutines.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/DrawnPixelsCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/graphics/textures/Texture.h"
#include "base/text/String.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <typeinfo>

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

// ---- kept drawings

namespace {

// Enough for the controls and keys of a few full editors.
constexpr size_t kSkinDrawnPixelsBytes = size_t(12) << 20;

}  // namespace

TDrawnPixelsCache& SkinDrawnPixels() {
  // A look is kept from its second drawing on: an editor's first paint and the paints while it
  // is resized draw each look once, and copying all of them out would cost more than drawing.
  static TDrawnPixelsCache cache(kSkinDrawnPixelsBytes, 2);
  return cache;
}

void AddLookState(TDrawnPixelsKey& key) {
  const TSkinColors* colours = TSkinColors::Instance();
  key.Add(static_cast<const void*>(colours));
  if (colours) {
    key.Add(colours->mButtonBevalAmount.Value());
    key.Add(colours->mBodyBevalAmount.Value());
    key.Add(colours->mContrastAdjustment.Value());
    key.Add(colours->mTextureSet.Value());
  }
  // The skin with its kind: a skin made anew where the last one was may look otherwise.
  const TSkin* skin = TSkin::Instance();
  key.Add(static_cast<const void*>(skin));
  key.Add(skin ? static_cast<const void*>(&typeid(*skin)) : nullptr);
  if (TGraphPort* port = TGraphPort::Instance()) {
    const TRatio scale = port->GetUIScaleFactor();
    key.Add(int64_t(scale.mNumerator) << 32 | int64_t(uint32_t(scale.mDenominator)));
  }
  const TFontEngine* fonts = TFontEngine::Instance();
  key.Add(static_cast<const void*>(fonts));
  if (fonts) {
    key.Add(fonts->FontsBuilt().Value());
  }
}

void AddTextureState(TDrawnPixelsKey& key, const TTexture& texture) {
  key.Add(static_cast<const void*>(&texture));
  key.Add(texture.Color());
  key.Add(texture.FileName());
}

bool AddBitmapState(TDrawnPixelsKey& key, TBitmap* bitmap) {
  key.Add(static_cast<const void*>(bitmap));
  if (!bitmap) {
    return true;
  }
  if (dynamic_cast<TCustomBitmap*>(bitmap)) {
    return false;
  }
  key.Add(bitmap->FileName());
  key.Add(static_cast<const void*>(bitmap->Image()));
  key.Add(bitmap->IsColorKeyEnabled());
  key.Add(bitmap->ColorKey());
  key.Add(bitmap->IsScaled());
  if (const auto* recolorable = dynamic_cast<const TRecolorableBitmap*>(bitmap)) {
    key.Add(recolorable->IsRecolored());
    key.Add(recolorable->FirstColor());
    key.Add(recolorable->SecondColor());
  }
  return true;
}

void AddFontState(TDrawnPixelsKey& key, const TFont& font) {
  key.Add(static_cast<const void*>(&font));
  key.Add(font.FontFilePath());
  key.Add(font.ScalesWithUiScale());
  key.Add(font.Height());
  key.Add(font.Width());
  key.Add(font.IsBold());
  key.Add(font.IsItalic());
  key.Add(font.ExtraHorizontalSpacing());
  key.Add(font.ExtraVerticalSpacing());
}
