/*
 * An old instrument file is turned into a finished instrument and put into the song's selected
 * slot. ReadLegacyInstrumentFile takes the version from the magic, reads block, sample data and
 * envelopes in that order, and then runs the conversion steps. LoadLegacyInstrumentFile opens the
 * file, calls it, and touches the song only after the whole instrument has been read, so a failed
 * read changes nothing there.
 */
#include "formats/documents/legacy/LegacyInstrumentFile.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/DocumentFixups.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/legacy/LegacyEnvelopes.h"
#include "formats/documents/legacy/LegacyInstruments.h"
#include "formats/legacy/LegacyReading.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"

#include <string>

TPtr<TKorvaneInstrument> ReadLegacyInstrumentFile(TFile& file) {
  // The byte order is set before the first read, as the numbers that follow depend on it.
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  const std::string magic = ReadLegacyFileMagic(file);
  int version = 0;
  // The whole magic must match: "KVNINST3" gives version 3, while "KVNINST5" leaves 0 and is
  // refused below.
  for (const int candidate : {2, 3, 4}) {
    if (magic == "KVNINST" + std::to_string(candidate)) {
      version = candidate;
    }
  }
  if (version == 0) {
    throw TReadableException(ExpandProductPlaceholders(TString(u"This file is not a $MProductString instrument!")));
  }
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Loading $MProductString instrument -> Header...")), 0);
  // The block fills in the slots' frame counts, channels and rates. The sample data needs them,
  // because it carries no sizes of its own.
  TLegacySampleSlots slots;
  // The last argument silences the block reader's progress messages, which speak of loading a
  // song.
  if (version == 4) {
    ReadLegacyInstrument01Block(*instrument, file, slots, true);
  } else {
    ReadLegacyInstrumentBlock(*instrument, file, slots, true);
  }
  ReadLegacyInstrumentSampleData(*instrument, slots, file);
  if (version == 2) {
    ReadLegacyInstrumentEnvelopesV0(*instrument, file);
  } else {
    ReadLegacyInstrumentEnvelopeChunk(*instrument, file);
  }
  TDocumentList<TSample>& samples = instrument->SampleGenerator().Samples();
  for (int i = 0; i < samples.Count(); ++i) {
    // Unused slots also have a sample in the list, one without data, and are passed over.
    if (samples.At(i)->HasSampleData()) {
      samples.At(i)->RebuildOverview();
    }
  }
  // These steps work on the complete instrument, with sample data and envelopes in place, so they
  // cannot move further up.
  FixUpInstrumentV8a(*instrument);
  FixUpInstrumentV8b(*instrument);
  FixUpInstrumentV19(*instrument);
  FixUpInstrumentV22(*instrument);
  instrument->SampleGenerator().ConvertLegacyLayers();
  return instrument;
}

bool LoadLegacyInstrumentFile(const TDirectory& folder, const TString& fileName) {
  const TBusyCursorScope busy;
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Attempting to load a $MProductString instrument file...")), 0);
  try {
    TFile file(JoinedDocumentPath(folder, fileName));
    if (!file.Open(TFile::kModeRead)) {
      throw TReadableException(TString(u"Instrument loading failed (the file is not accessible)!"));
    }
    const TPtr<TKorvaneInstrument> instrument = ReadLegacyInstrumentFile(file);
    file.Close();
    TKorvaneSong* song = TKorvaneSong::Instance();
    if (!song) {
      throw TReadableException(TString(u"No instrument selected."));
    }
    // The slot index is taken now, after the read, so a selection changed in the meantime counts.
    InstallLoadedInstrument(*song, instrument, song->mSelectedInstrumentIndex.Value(), folder, fileName);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Loading failed with the error:\n%s."), exception.Message()), 2);
    return false;
  }
  ShowStatusMessage(TString(u"Successfully loaded."), 0);
  return true;
}
