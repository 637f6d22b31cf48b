#pragma once

// The per-tick arithmetic of the pattern effects a note column and a phrase player apply:
// volume slides, arpeggio, vibrato, tremolo and auto-pan. Plain functions over plain values,
// so that the column (over its own effect state) and the phrase player (over its phrase-level
// state) compute the same steps. Each returns the step or offset of one call and updates the
// state it is given. Any thread; no allocation.
//
// Arguments: `tick` is the tick inside the line (0 the first); `noNote` is set when the line
// holds no new note in the column; `ticksPerLine` is the engine's ticks per line; `version` is
// the song's playback engine version. Effect values are the two hex digits of the effect (high
// nibble first: 0x37 is "37").
//
// From version 4 a whole line slides by amount/16 (column commands) or value/256 (effect
// commands): over all ticks on a line without a note, over the ticks after the first on a line
// that starts one. Below version 4 the old per-call steps apply.

// The oscillators' sine: 224 entries, sin(2π·i/224 + π) (starting at 0 and falling first;
// entry 168 is +1). `index` is taken modulo 224.
double EffectSineTableValue(int index);
constexpr int kEffectSineTableSize = 224;

// From version 4 a slide moves on this call: on ticks after the first, on lines without a new
// note, or with one tick per line.
bool EffectSlideAppliesOnTick(int tick, bool noNote, int ticksPerLine);
// The ticks a version-4 slide spreads a line over: max(TPL, 1) without a note, max(TPL − 1, 1)
// with one.
int EffectSlideDivisor(bool noNote, int ticksPerLine);

// Volume and panning column slides Ix/Ox/Jx/Kx (amount 0..15); negative for down or left.
float VolumeSlideStep(int amount, bool down, int tick, bool noNote, int ticksPerLine, int version);
// The effect volume slides 0I/0O (value 0..255); negative for down.
float EffectVolumeSlideStep(int value, bool down, int tick, bool noNote, int ticksPerLine, int version);

// The arpeggio's semitone offset of this call: entry `index` of (0, high nibble, low nibble);
// the index (0..2) then advances on every call below version 4 or up to 8 ticks per line, on
// even ticks only above.
int ArpeggioStep(int value, int tick, int ticksPerLine, int version, int& index);

// The oscillators: a non-zero low nibble becomes the depth (0..15), a non-zero high nibble h
// the speed 3 × h; the phase (0 up to below 224) then advances by the speed scaled to the
// line's ticks.
//
// Vibrato: depth × sine × 0.125 semitones (depth 15 swings ±1.875); the speed is scaled by
// 6 / TPL from version 4, not below.
double VibratoStep(int value, int ticksPerLine, int version, int& depth, int& speed, double& phase);
// Tremolo on `volume` (the column's note volume × external volume): the offset to add to it,
// which swings the volume around volume / 2 by ± depth / 15 × volume / 2 (between 0 and the
// volume at depth 15, at the volume where the sine is +1).
float TremoloStep(int value, int ticksPerLine, float volume, int& depth, int& speed, double& phase);
// Auto-pan around `panning` (0..1): ± depth / 15 × min(panning, 1 − panning), so that the
// panning stays inside 0..1.
float AutoPanStep(int value, int ticksPerLine, float panning, int& depth, int& speed, double& phase);
