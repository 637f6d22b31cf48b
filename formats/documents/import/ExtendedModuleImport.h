#pragma once

// FastTracker 2.0x "Extended Module" (XM) files imported as new songs: the song header, the
// order table, the packed patterns through the legacy cell buffer (256 patterns of 256 lines of
// 32 tracks; what lies beyond is decoded and dropped), the instruments with their key maps,
// envelopes, vibrato and fade-out, and their delta-coded samples; then the fix-ups of
// converted songs. Everything runs on the caller's thread (the GUI thread).
//
//   ImportExtendedModule(TDirectory(u"/home/me/Modules/"), TString(u"tune.xm"));
//
// The file is little-endian. Every header size, count, length and packed size is checked
// against the bytes left before it seeks, loops or allocates: a header size that would move
// backwards or past the end fails with "Unexpected end of file!", and sample data that the
// file does not hold counts as 0 without a buffer of the claimed length. A file that ends where
// an instrument would begin, before the count its header gives, has the remaining instruments
// empty (trackers leave the empty ones at the end out), with a warning in the log. A file that
// ends inside an instrument's header or sample headers was cut short: the whole instruments
// before it are kept, the cut one and those after it stay empty, and the log and the status
// ("Unexpected end of file!") say so, while the song is still installed.
//
// An order entry at or past the stored patterns names the empty 64-line pattern that the pool
// holds after them, as the tracker plays a pattern it did not store.
//
// All 128 instruments a module may have become instruments 1 to 128 of the song, which the
// cells' instrument bytes name as they are.

#include "base/files/Directory.h"
#include "base/text/String.h"

#include <cstdint>

class TFile;
class TKorvaneInstrument;
class TKorvaneSong;
class TLegacyCellBuffer;

// The import from folder + file name: true when a song was installed. Failures are shown as
// "Loading failed with the error: '%s'." and hand no song to ActivateLoadedSong.
bool ImportExtendedModule(const TDirectory& folder, const TString& fileName);

// The identifier and version at the file's start; throws the refusal.
void CheckExtendedModuleHeader(TFile& file);
// The rest of the import into the song being loaded, up to its activation (the file name
// names a song whose module name is blank). Throws TReadableException.
void ReadExtendedModule(TFile& file, TKorvaneSong& song, const TString& fileName);

// The steps, in the order the import runs them.
void ReadExtendedModuleOrderList(TFile& file, TKorvaneSong& song, int songLength, int patterns);
void ReadExtendedModulePatterns(TFile& file, TKorvaneSong& song, int patterns, TLegacyCellBuffer& cells);
// Instruments 1 to count (at most 128); the file may end at an instrument's start or inside its
// headers.
void ReadExtendedModuleInstruments(TFile& file, TKorvaneSong& song, int count);
// The extended header after the sample count; returns the sample header size.
uint32_t ReadExtendedModuleInstrumentHeader(TFile& file, TKorvaneInstrument& instrument);
// The sample headers and data of an instrument; returns the total of the sample lengths.
uint64_t ReadExtendedModuleSamples(TFile& file, TKorvaneInstrument& instrument, int count, uint32_t headerSize);

// A decoded cell (note already lowered by one, 121 when absent) into the legacy values.
void ConvertExtendedModuleCell(uint8_t* cell);
