#pragma once

// The line numbers on either side of the phrase editor's grid: here its least form, a plain
// margin the editor lays out; the numbers and the row selection fill it in place.
//
// GUI thread only.

#include "gui/core/View.h"

class TInstrumentPhraseEditorLineNumbers : public TView {
public:
  TInstrumentPhraseEditorLineNumbers() = default;
};
