#pragma once

// The phrase editor's properties panel below the grid: here its least form, the panel's
// height the editor's layout reads; the sections fill it in place.
//
// GUI thread only.

#include "gui/core/View.h"

class TInstrumentPhraseEditorPropertiesView : public TView {
public:
  // The edit step box's least height and the section's margins.
  static constexpr int kHeight = 40;

  TInstrumentPhraseEditorPropertiesView() { SetSize(0, kHeight); }
};
