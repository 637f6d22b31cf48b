#pragma once

// FastTracker 2 "Extended Instrument" (XI) files loaded as an instrument that replaces the
// current song's selected one: the key map, the volume and panning envelopes, the fade-out and
// up to 16 mono samples of 8 or 16 bits. Runs on the caller's thread (the GUI thread).
//
//   ImportExtendedInstrument(TDirectory(u"/home/me/Instruments/"), TString(u"bass.xi"));
//
// The file is little-endian; a failure leaves the selected instrument as it was.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"

class TFile;
class TKorvaneInstrument;

// The import from folder + file name: true when the instrument was installed.
bool ImportExtendedInstrument(const TDirectory& folder, const TString& fileName);

// The file into a new instrument, not yet in a song. Throws TReadableException.
TPtr<TKorvaneInstrument> ReadExtendedInstrument(TFile& file);
