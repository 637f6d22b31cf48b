// The text operations of the software surface: each forwards to the graph port's font of the
// role, with this surface, so that the font measures and draws at the surface's scale.

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/PixelCopySurface.h"

namespace {

// The port is looked up again on each call, and a missing port and a missing font both come back
// as null, so each caller tests the pointer before use.
TPtr<TFont> SurfaceTextFont(int role) {
  TGraphPort* port = TGraphPort::Instance();
  return port ? port->Font(role) : nullptr;
}

}  // namespace

int TPixelCopySurface::TextWidth(const TString& text, int fontRole) {
  const TPtr<TFont> font = SurfaceTextFont(fontRole);
  // With no font the width is 0; the other measuring methods below do the same.
  return font ? font->TextWidth(*this, text) : 0;
}

int TPixelCopySurface::CharWidth(char16_t character, int fontRole) {
  const TPtr<TFont> font = SurfaceTextFont(fontRole);
  return font ? font->CharWidth(*this, character) : 0;
}

int TPixelCopySurface::TextHeight(const TString& text, int fontRole) {
  const TPtr<TFont> font = SurfaceTextFont(fontRole);
  return font ? font->TextHeight(*this, text) : 0;
}

int TPixelCopySurface::FontHeight(int fontRole) {
  const TPtr<TFont> font = SurfaceTextFont(fontRole);
  return font ? font->LineHeight(*this) : 0;
}

TPointT<int> TPixelCopySurface::DrawText(const TPointT<int>& position, const TString& text, const TColor& colour,
                                         int fontRole) {
  const TPtr<TFont> font = SurfaceTextFont(fontRole);
  // Without a font nothing is drawn and a default-constructed point comes back, not the position
  // passed in.
  return font ? font->DrawText(*this, position, text, colour, 1.0f, 0, 1.0f) : TPointT<int>();
}

TPointT<int> TPixelCopySurface::DrawAlignedText(const TPointT<int>& position, const TString& text,
                                                const TColor& colour, int alignment, int fontRole) {
  const TPtr<TFont> font = SurfaceTextFont(fontRole);
  if (!font) {
    return TPointT<int>();
  }
  TPointT<int> start = position;
  // For alignment 2 the given x is the right end of the text: x = 200 with a width of 60 starts
  // drawing at 140. The width is measured on this surface, as the drawing is, so that both use one
  // scale. Other values draw from the position unchanged.
  if (alignment == 2) {
    start.mX -= font->TextWidth(*this, text);
  }
  return font->DrawText(*this, start, text, colour, 1.0f, 0, 1.0f);
}
