#pragma once

// The process-wide hooks through which the instrument editors bring another tab of the editor
// frame to front (a double-clicked sample shows its waveform, the navigator's "Edit" button the
// keyzones, a new modulation set or effect chain its page). The frame installs them; each acts
// on the calling instance's current frame. Without them nothing happens. GUI thread only.

struct TInstrumentEditorTabHooks {
  using THook = void (*)();
  static THook sShowKeyzones;
  static THook sShowWaveform;
  static THook sShowModulation;
  static THook sShowEffects;
};

void ShowKeyzoneEditorTab();
void ShowWaveformEditorTab();
void ShowModulationEditorTab();
void ShowEffectsEditorTab();
