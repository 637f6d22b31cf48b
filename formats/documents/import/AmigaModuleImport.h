#pragma once

// Amiga "MOD" modules of 4 to 32 channels imported as new songs: one instrument with one sample
// per module sample (instrument n plays module sample n, instrument 0 stays empty), the order
// list as the pattern sequence, the patterns through the legacy cell buffer, and the module's
// speed as the song's tempo; then the closing steps that the XM and IT importers share
// (FinishTrackerModuleSong) bring it to the current commands. Everything runs on the caller's
// thread (the GUI thread).
//
//   ImportAmigaModule(TDirectory(u"/home/me/Modules/"), TString(u"tune.mod"));
//
// The stored patterns are as many as the highest pattern all 128 order entries name, past the
// song length too, when the file holds them and the samples behind them; else (older writers)
// as many as the played entries name.
//
// The file is big-endian. Every length in it comes from a 16-bit field, and every read is
// checked against the bytes left: a file cut in the header, the sample headers, the order list,
// the tag or the patterns fails the import (the current song stays); one cut inside the sample
// data keeps the samples read so far and empties the rest.

#include "base/files/Directory.h"
#include "base/text/String.h"

#include <cstdint>

class TFile;
class TKorvaneSong;

// The import from the path folder + file name: true when a song was installed. Failures are
// shown as "Loading failed with the error: '%s'." and hand no song to ActivateLoadedSong.
bool ImportAmigaModule(const TDirectory& folder, const TString& fileName);

// The import's core on an open file, into the song being loaded (made by CreateSongForLoading):
// every step up to the activation. Throws TReadableException for a failure that ends the
// import; failures inside the sample data are shown and end only the sample data.
void ReadAmigaModule(TFile& file, TKorvaneSong& song);

// The channels a format tag gives: "6CHN" 6, "8CHN" 8, "<n>CH" n in 4..32, else 4.
int AmigaModuleChannelCount(const char (&tag)[4]);
// The note of the table's period nearest to the period within half a semitone, else (0, or a
// period outside the table) the empty note 121; the periods below note 0 give bytes 251..255,
// which store as empty notes too.
uint8_t AmigaPeriodNote(int period);
// One module cell (4 bytes) into a legacy cell (6 bytes, empty before).
void ConvertAmigaModuleCell(const uint8_t* moduleCell, uint8_t* legacyCell);
