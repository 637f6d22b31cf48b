/*
 * Fills the marker's whole rectangle with the skin's selection background colour, and paints
 * nothing while there is no TSkinColors instance; the constructor leaves it hidden.
 */
#include "views/phrase/InstrumentPhraseMapInsertMarker.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"

TInstrumentPhraseMapInsertMarker::TInstrumentPhraseMapInsertMarker() {
  SetSize(1, 2);
  SetVisible(false);
}

void TInstrumentPhraseMapInsertMarker::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    port.FillRect(AbsoluteRect(), colours->mSelection_Back.Value(), 1.0f);
  }
}
