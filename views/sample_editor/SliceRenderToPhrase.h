#pragma once

// Rendering the slices of a sliced instrument into a phrase that triggers each slice at the
// time it occupies in the sliced sample, so that the phrase plays the sample's rhythm back
// from its slices:
//
//   RenderSlicesToPhrase(song, SliceRenderOptionsFromPrefs());   // undo step "Render Slices to Phrase"
//
// The phrase's length comes from a beat estimate of the first sample at 80 BPM; each slice's
// line and note delay (1/256 line) follow from its marker, optionally quantised. GUI thread.

#include "app/application/MenuEntry.h"

class TInstrumentPhrase;
class TInstrumentSampleGenerator;
class TKorvaneSong;

struct TSliceRenderOptions {
  // Each slice by its sample number in the instrument column (note C-4) instead of its note.
  bool mUseSampleColumn = false;
  int mLinesPerBeat = 8;
  // The delay's step in 1/256 line; 1 leaves it unquantised, 256 quantises to whole lines.
  int mDelayQuantum = 1;
};

// The sample editor preferences' options; the defaults without preferences.
TSliceRenderOptions SliceRenderOptionsFromPrefs();

// The phrase cleared and rewritten from the slices of the generator's first sample: its length,
// lines per beat and column layout, and one note per slice, slices of one line in consecutive
// note columns. Slices starting at or past the phrase's last line are left out.
void RenderSlicesIntoPhrase(TInstrumentPhrase& phrase, TInstrumentSampleGenerator& generator,
                            const TSliceRenderOptions& options);

// The command on the song's selected instrument, as one undo step: asks before overwriting the
// selected phrase ("No" renders into a new phrase at the end, making room by deleting the last
// one when the instrument holds the most it can), selects the rendered phrase and shows the
// phrase editor. Nothing without a sliced instrument or on "Cancel".
void RenderSlicesToPhrase(TKorvaneSong& song, const TSliceRenderOptions& options);

// The "Render Slices Options" sub-menu: "Use Sample Column", "Lines Per Beat" and "Quantize",
// on the sample editor preferences.
void AddSliceRenderOptionEntries(TMenuEntry::TEntries& entries);
