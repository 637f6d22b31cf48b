/*
 * Forwards four free functions to static function pointers, so callers can ask for a tab without
 * knowing the frame that shows it.
 */
#include "views/instrument/InstrumentEditorTabHooks.h"

// Constant initialisation to null means a call made before the hooks are installed finds null and
// not garbage.
TInstrumentEditorTabHooks::THook TInstrumentEditorTabHooks::sShowKeyzones = nullptr;
TInstrumentEditorTabHooks::THook TInstrumentEditorTabHooks::sShowWaveform = nullptr;
TInstrumentEditorTabHooks::THook TInstrumentEditorTabHooks::sShowModulation = nullptr;
TInstrumentEditorTabHooks::THook TInstrumentEditorTabHooks::sShowEffects = nullptr;

namespace {

// The one place that checks for null, so the functions below can pass their hook on as it is.
void RunTabHook(TInstrumentEditorTabHooks::THook hook) {
  if (hook) {
    hook();
  }
}

}  // namespace

void ShowKeyzoneEditorTab() { RunTabHook(TInstrumentEditorTabHooks::sShowKeyzones); }
void ShowWaveformEditorTab() { RunTabHook(TInstrumentEditorTabHooks::sShowWaveform); }
void ShowModulationEditorTab() { RunTabHook(TInstrumentEditorTabHooks::sShowModulation); }
void ShowEffectsEditorTab() { RunTabHook(TInstrumentEditorTabHooks::sShowEffects); }
