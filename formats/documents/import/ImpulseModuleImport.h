#pragma once

// Impulse Tracker "IT" modules imported as new songs: the song header and channel settings,
// the order list (its "+++" markers starting sections), the packed patterns written straight
// into the pattern lines with the file's raw values and then converted into the old binary
// song codes, the instruments with their note-sample tables and envelopes (or one instrument
// per sample for files without instruments), and the samples at their own rate, compressed
// ones decoded by ImpulseSampleDecompression.h; then the fix-ups of converted songs. Runs on
// the caller's thread (the GUI thread).
//
//   ImportImpulseModule(TDirectory(u"/home/me/Modules/"), TString(u"tune.it"));
//
// The file is little-endian and every later read goes to an absolute offset from the tables
// after the header. Every offset is checked against the file's size before it seeks, the
// counts of the tables against the bytes they need, and a sample's length against what its
// data can hold before its buffer is made; failures throw "Unexpected end of file!". The
// order list keeps its first 256 entries, channel numbers are taken modulo 64, and at most
// 254 instruments are made (pattern cells cannot name more).

#include "base/files/Directory.h"
#include "base/text/String.h"

#include <array>
#include <cstdint>
#include <vector>

class TFile;
class TKorvaneInstrument;
class TKorvaneSong;
class TLegacyCellBuffer;
class TSample;

struct TImpulseSongHeader {
  TString mName;
  uint16_t mRowHighlight = 0;
  uint16_t mOrders = 0;
  uint16_t mInstruments = 0;
  uint16_t mSamples = 0;
  uint16_t mPatterns = 0;
  uint16_t mCompatibleVersion = 0;
  uint16_t mFlags = 0;  // bit 2: instruments are used
  uint8_t mSpeed = 0;
  uint8_t mTempo = 0;
  std::array<uint8_t, 64> mChannelPanning{};  // 0..64, 100 surround, 128 off
  std::array<uint8_t, 64> mChannelVolume{};   // 0..64

  bool UsesInstruments() const { return (mFlags & 4) != 0; }
  // The files whose samples are compressed twice-integrated.
  bool IsIt215() const { return mCompatibleVersion == 0x0215; }
};

// The absolute offsets of the tables after the order list (0 for a pattern: an empty one).
struct TImpulseOffsets {
  std::vector<uint32_t> mInstruments;
  std::vector<uint32_t> mSamples;
  std::vector<uint32_t> mPatterns;
};

struct TImpulseEnvelope {
  uint8_t mFlags = 0;  // bit 0 on, bit 1 loop, bit 2 sustain loop, bit 7 (pitch) filter
  uint8_t mNodeCount = 0;
  uint8_t mLoopBegin = 0;
  uint8_t mLoopEnd = 0;
  uint8_t mSustainBegin = 0;
  uint8_t mSustainEnd = 0;
  std::array<int8_t, 25> mValues{};
  std::array<uint16_t, 25> mTicks{};
};

struct TImpulseInstrumentHeader {
  TString mName;
  uint8_t mNewNoteAction = 0;  // 0 cut, 1 continue, 2 note off, 3 note fade
  uint16_t mFadeOut = 0;
  std::array<uint8_t, 120> mNotes{};    // per key
  std::array<uint8_t, 120> mSamples{};  // per key, 1-based; 0 none
  std::array<TImpulseEnvelope, 3> mEnvelopes{};  // volume, panning, pitch
};

// The import from folder + file name: true when a song was installed. Failures are shown as
// their own texts and hand no song to ActivateLoadedSong.
bool ImportImpulseModule(const TDirectory& folder, const TString& fileName);

// The whole import into the song being loaded, up to its activation. Throws TReadableException.
void ReadImpulseModule(TFile& file, TKorvaneSong& song);

// The steps, in the order the import runs them.
// The 192 bytes at the start; throws the refusal of a file that is no IT 0x200 module.
TImpulseSongHeader ReadImpulseSongHeader(TFile& file);
void ApplyImpulseSongHeader(TKorvaneSong& song, const TImpulseSongHeader& header);
void ReadImpulseOrderList(TFile& file, TKorvaneSong& song, const TImpulseSongHeader& header);
TImpulseOffsets ReadImpulseOffsetTables(TFile& file, const TImpulseSongHeader& header);
// The patterns' cells; the song gets the sequencer tracks their channels need.
void ReadImpulsePatterns(TFile& file, TKorvaneSong& song, const std::vector<uint32_t>& offsets,
                         TLegacyCellBuffer& cells);
void ApplyImpulseChannelSettings(TKorvaneSong& song, const TImpulseSongHeader& header);
void ConvertImpulseCommands(TLegacyCellBuffer& cells);
// One cell from the raw values into the old codes.
void ConvertImpulseCell(uint8_t* cell);
TImpulseInstrumentHeader ReadImpulseInstrumentHeader(TFile& file);
void ReadImpulseInstrument(TFile& file, TKorvaneInstrument& instrument, uint32_t offset,
                           const TImpulseSongHeader& header, const TImpulseOffsets& offsets);
void ReadImpulseSamplesAsInstruments(TFile& file, TKorvaneSong& song, const TImpulseSongHeader& header,
                                     const TImpulseOffsets& offsets);
// The sample header at the offset and, for a present sample, its data into the slot.
void ReadImpulseSample(TFile& file, TSample& sample, uint32_t offset, bool it215);
