#pragma once

// TInstrumentPhraseMapInsertMarker: the thin marker of the phrase key map strip that shows where
// a dropped phrase would be mapped, between two mapping boxes. The strip owns it as a hidden
// child (1 x 2 px at first) and gives it the strip's height; it is shown and placed while a
// phrase is dragged over the strip. GUI thread only.

#include "gui/core/View.h"

class TInstrumentPhraseMapInsertMarker : public TView {
public:
  TInstrumentPhraseMapInsertMarker();

  void Draw(TSurface& port) override;
};
