#pragma once

// TRulerView: a passive strip that draws the ticks and labels of a pixel-time converter. The
// owner creates the converter, shares it with the ruler, lays the ruler out, writes the
// converter's mTimePerPixel and invalidates the ruler when the zoom changes. Time 0 lies on
// the ruler's own left or top edge; a ruler has no scroll offset and takes no input.
//
// Placements: 0 and 1 are horizontal (time grows to the right), 2 and 3 vertical (time grows
// downwards). Short ticks start at the top (0), bottom (1), left (2) or right (3) edge; the
// labels lie along the opposite edge.
//
// Only the visible span is gridded, and the label width is measured once per draw.
//
//   TPtr<TNotePixelTimeConverter> notes = new TNotePixelTimeConverter();
//   TPtr<TRulerView> ruler = new TRulerView(notes.Get(), TRulerView::kTopTicks);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/values/Color.h"
#include "gui/core/View.h"
#include "views/envelope_editor/PixelTimeConverter.h"

class TRulerView : public TView {
public:
  enum TPlacement : int {
    kTopTicks = 0,
    kBottomTicks = 1,
    kLeftTicks = 2,
    kRightTicks = 3,
  };

  TRulerView(TPixelTimeConverter* converter, int placement);

  void Draw(TSurface& surface) override;

  TPixelTimeConverter& Converter() const { return *mpConverter; }
  int Placement() const { return mPlacement; }
  bool IsHorizontal() const { return mPlacement == kTopTicks || mPlacement == kBottomTicks; }

  // How many ticks one label spans: the label step over the tick step rounded half away from
  // zero; 0 when every tick is labelled.
  static int TicksPerLabel(double labelStep, double tickStep);

protected:
  // One label: horizontal labels centred in their box, vertical ones turned a quarter and set
  // at the start of it. Rulers that decorate their labels override it.
  virtual void DrawLabel(TSurface& surface, const TRectT<int>& rect, const TString& text, const TColor& colour);

private:
  TPtr<TPixelTimeConverter> mpConverter;
  int mPlacement = kTopTicks;
};
