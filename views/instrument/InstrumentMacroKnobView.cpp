/*
 * Captions a macro control through its placeholder base and sizes it by whether the editor, and
 * with it the mapping button, is shown.
 */
#include "views/instrument/InstrumentMacroKnobView.h"

#include "model/song/KorvaneSong.h"

#include <string>

namespace {

// Indices count from 0 and captions from 1: index 0 reads "Macro 1".
TString MacroCaption(int index) { return TString(("Macro " + std::to_string(index + 1)).c_str()); }

}  // namespace

TInstrumentMacroKnobView::TInstrumentMacroKnobView(TKorvaneSong* song, int macroIndex, int kind, int option,
                                                   TRevealParameter reveal)
    : TInstrumentEditorPlaceholderView(MacroCaption(macroIndex)),
      mpSong(song),
      mMacroIndex(macroIndex),
      mKind(kind),
      mOption(option),
      mReveal(reveal) {
  // mEditorHidden is still false here, so the first width is 80 + 18 = 98.
  SetSize(ContentWidth(), kHeight);
}

TInstrumentMacroKnobView::~TInstrumentMacroKnobView() = default;

int TInstrumentMacroKnobView::ContentWidth() const {
  return kSliderWidth + (mEditorHidden ? 0 : kMappingButtonWidth);
}

void TInstrumentMacroKnobView::SetEditorHidden(bool hidden) {
  if (mEditorHidden == hidden) {
    return;
  }
  // Must be compared before the flag flips, as ContentWidth depends on it. Hiding takes 98 to 80,
  // while a width set by a layout is kept.
  const bool hadContentSize = Width() == ContentWidth();
  mEditorHidden = hidden;
  if (hadContentSize) {
    SetSize(ContentWidth(), Height());
  }
}
