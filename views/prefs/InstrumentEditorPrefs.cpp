#include "views/prefs/InstrumentEditorPrefs.h"

TInstrumentEditorPrefs::TInstrumentEditorPrefs() {
  InitTypeName();
}

TInstrumentEditorPrefs::~TInstrumentEditorPrefs() = default;
