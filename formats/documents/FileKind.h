#pragma once

// The kinds of file the program loads and saves, by which loaders, savers, extension lists and
// import hooks are chosen: the numbers of the model's file handler hook (0 "Song" to 9 "Skin"),
// stored in preferences and never changed.

#include "base/text/String.h"
#include "model/hooks/FileHandlerHook.h"

using TFileKind = TFileHandlerHook::EFileKind;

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
