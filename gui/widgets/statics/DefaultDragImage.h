#pragma once

// TDefaultDragImage: the picture of a dragged item that has no picture of its own: its text on
// a small panel, 8 units wider than the text and 18 high.
//
//   TDragContent::TDragImage image{new TDefaultDragImage(title), {-12, 0}};
//
// GUI thread only.

#include "gui/widgets/statics/StaticViews.h"

class TDefaultDragImage : public TTextView {
public:
  explicit TDefaultDragImage(const TString& text);

  void Draw(TSurface& port) override;
};
