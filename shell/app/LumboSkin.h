#pragma once

// TLumboSkin: the product's look, a flatter variant of the toolkit's skin. It changes eleven
// looks of TSkin and nothing else: smaller roundings (base 2 where the toolkit has 4), thin
// one-pixel frames, and a flat frame (a rectangular body-coloured frame with a rounded frame
// inside it) where the toolkit draws a bevel.
//
//   rounded box (caption panel)   caption in the whole rectangle, at any size
//   inner-body box (label box)    a flat rounded fill, no caption
//   panel box, raised box         flat frame instead of the bevel
//   control-bar box               inner-body texture of the variant, flat frame, Body_Font
//   control bar with bottom line  inner-body texture, a line along the top, rounded frame
//   body box with bottom lines    a raised box reaching 4 pixels above, one bottom line
//
// and the inner areas that these looks cover completely (rounded and inner-body boxes 1 pixel
// in from the edge, panel and control-bar boxes 2, CoversInsetBox 2).
//
// The API start-up installs CreateLumboSkin as the toolkit's skin factory, so every
// instance's skin is one of these. Its looks draw on the GUI role only.

#include "gui/skin/Skin.h"

class TLumboSkin : public TSkin {
public:
  bool HitRoundedBox(const TRectT<int>& rect, const TRectT<int>& probe) override;
  void DrawRoundedBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                      int fontRole) override;
  bool HitInnerBodyBox(const TRectT<int>& rect, const TRectT<int>& probe) override;
  void DrawInnerBodyBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                        int alignment, int fontRole) override;
  bool HitPanelBox(const TRectT<int>& rect, const TRectT<int>& probe) override;
  void DrawPanelBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                    int alignment, int fontRole) override;
  void DrawRaisedBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                     int alignment, int fontRole) override;
  bool HitControlBarBox(const TRectT<int>& rect, const TRectT<int>& probe) override;
  void DrawControlBarBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                         int alignment, int fontRole) override;
  void DrawControlBarWithBottomLine(TSurface& surface, const TRectT<int>& rect) override;
  void DrawBodyBoxWithBottomLines(TSurface& surface, const TRectT<int>& rect) override;

  // The area that a flat-framed box covers completely: the rectangle 2 pixels in.
  virtual bool CoversInsetBox(const TRectT<int>& rect, const TRectT<int>& probe);

private:
  // A one-pixel frame in BodyFrameColor around the rectangle, then the rounded frame in the
  // frame colour of the state colour.
  void DrawFlatStateFrame(TSurface& surface, const TRectT<int>& rect, const TColor& stateColour);
};

// The toolkit's skin factory of the product: a new TLumboSkin (the singleton slot owns it).
TSkin* CreateLumboSkin();
