#include "views/phrase/InstrumentPhraseMapInsertMarker.h"

#include "app/graphics/surface/Surface.h"
#include "gui/skin/SkinColors.h"

TInstrumentPhraseMapInsertMarker::TInstrumentPhraseMapInsertMarker() {
  SetSize(1, 2);
  SetVisible(false);
}

TInstrumentPhraseMapInsertMarker::~TInstrumentPhraseMapInsertMarker() = default;

void TInstrumentPhraseMapInsertMarker::Draw(TSurface& port) {
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    port.FillRect(AbsoluteRect(), colours->mSelection_Back.Value(), 1.0f);
  }
}
