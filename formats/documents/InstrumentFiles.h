#pragma once

// Instrument files (".xkvi"): one instrument with all its sample data, as a zip archive of
// "Instrument.xml" followed by "SampleData/Sample<nn> (<name>).flac" or ".wav" for each sample
// that holds data and is no alias (<nn> is the sample's list position, so gaps are normal).
// The plug-in's state chunk is the bytes of such a file, made and read in memory.
//
//   SaveInstrumentFile(song, TDirectory(u"/home/me/Instruments/"), TString(u"Kit"));  // Kit.xkvi
//   LoadInstrumentFile(song, TDirectory(u"/home/me/Instruments/"), TString(u"Kit.xkvi"));
//
// A load reads into a fresh instrument and changes the song only when it installs it, as one
// undo step in place of the selected instrument. Failures are shown as status messages and
// answered with false. Runs on the caller's thread: the GUI thread, or the host's thread in
// the GUI role for the plug-in state.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "formats/zip/ZipEntryTimes.h"

#include <cstdint>
#include <span>
#include <vector>

class TKorvaneInstrument;
class TKorvaneSong;

// Saves the song's selected instrument; false without one. The archive's members are dated
// now, or at the fixed time for a state that must give equal bytes for equal content.
bool SaveInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName,
                        EZipEntryTimes entryTimes = EZipEntryTimes::kNow);

// The same file's bytes, made in memory (SaveDocumentArchiveToMemory): no folder or disk
// space is needed. Empty without a selected instrument; failures throw their
// TReadableException.
std::vector<uint8_t> SaveInstrumentToMemory(TKorvaneSong& song, EZipEntryTimes entryTimes);

// Loads the file into the slot of the song's selected instrument.
bool LoadInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName);

// Loads an instrument file's bytes (a state chunk) the same way, read from memory: no file is
// written or read. `name` names the bytes in messages, a path of the temporary folder (nothing
// is ever there). The bytes are read, never changed. No validation question is asked: the
// bytes are no file the user chose. Failures throw TReadableException; the song is left as it
// was then.
void LoadInstrumentFromMemory(TKorvaneSong& song, std::span<const uint8_t> bytes, const TString& name);

// Puts a freshly loaded instrument into the song at the index and does the work after
// loading: a modulation set and an effect chain for an instrument without, no MIDI mappings,
// no change flags; for a file outside the temporary folder also the file's name, the loaded
// preset, the preview and the instrument's comments.
void InstallLoadedInstrument(TKorvaneSong& song, const TPtr<TKorvaneInstrument>& instrument, int index,
                             const TDirectory& folder, const TString& fileName);

// Writes the song's selected sample as ".flac" when the name ends with ".flac" and the sample
// can be FLAC, else as ".wav"; false without a selected sample. The file is replaced whole or
// not at all: a failed write reports the writer's text and leaves what was there.
bool SaveSelectedSampleToFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName);
