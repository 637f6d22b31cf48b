#pragma once

// The old instrument files (magics "KVNINST2", "KVNINST3", "KVNINST4" and a NUL): the
// instrument block, its plain 16-bit sample data and its envelopes, read into a new instrument
// that is brought to the current form and replaces the current song's selected instrument as a
// current instrument file would. The file handler calls LoadLegacyInstrumentFile on its file
// thread for an old instrument file it recognised.
//
//   LoadLegacyInstrumentFile(TDirectory(u"/home/me/Instruments/"), TString(u"Old.jqi"));
//
// Every failure is told as "Loading failed with the error:\n%s." and answered with false; the
// song's instrument is then left as it was.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"

class TFile;
class TKorvaneInstrument;

// The instrument of the open file, from its magic on, converted to the current form; throws
// TReadableException "This file is not a $MProductString instrument!" (expanded) for another
// magic and "Unexpected end of file!" for a short file.
TPtr<TKorvaneInstrument> ReadLegacyInstrumentFile(TFile& file);

// Loads the file into the slot of the current song's selected instrument.
bool LoadLegacyInstrumentFile(const TDirectory& folder, const TString& fileName);
