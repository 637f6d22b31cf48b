#pragma once

// The kinds of file the program loads and saves, by which loaders, savers, extension lists and
// import hooks are chosen. The numbers are stored (the file handler's and the scripting tools'
// lists use them) and never change.

#include "base/text/String.h"

enum TFileKind : int {
  kFileKindSong = 0,
  kFileKindMidi = 1,
  kFileKindInstrument = 2,
  kFileKindMultiSample = 3,
  kFileKindEffectChain = 4,
  kFileKindEffectPreset = 5,
  kFileKindModulationSet = 6,
  kFileKindPhrase = 7,
  kFileKindSample = 8,
  kFileKindSkin = 9,
};

// The display name: "Song", "MIDI", "Instrument", "Multi-Sample", "Effect Chain", "Effect
// Preset", "Modulation Set", "Phrase", "Sample", "Skin". A value outside 0..9 throws
// std::runtime_error "Invalid enum value".
TString FileKindName(int kind);

// The extension the program gives a saved file of the kind (".xkvi"); empty for kinds it
// never saves as a document of its own (MIDI, Sample, Skin).
TString FileKindExtension(TFileKind kind);

// The kind's file name patterns: the file handler's list (the kind's own patterns followed by
// those of the scripting tools' import hooks), or without a file handler the kind's own
// patterns ("*.xkvi"; the readable audio files for samples).
TStringDeque FileKindPatterns(TFileKind kind);
