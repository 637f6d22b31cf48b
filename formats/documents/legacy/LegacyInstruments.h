#pragma once

// The instruments of the old binary formats: one block (the name, a 120-note table of sample
// slots, up to 16 sample slots with their settings, the external MIDI instrument and the
// hosted plug-in instrument) in its three layouts, read into a TKorvaneInstrument; the 16-bit
// sample data that follows separately (delta-coded in songs, plain in instrument files); and
// the instruments section of the old songs.
//
//   TLegacySampleSlots slots;
//   ReadLegacyInstrument01Block(instrument, file, slots, true);   // "KVNINST4"
//   ReadLegacyInstrumentSampleData(instrument, slots, file);
//
// A block tells its sample data's shape (frames, channels, whether the slot is used, rate) in
// the slot tables, which the data readers take. A frame count is checked against the bytes
// left before any buffer is made for it (a larger claim throws "Unexpected end of file!"), a
// negative one reads nothing, and a rate of zero, NaN or beyond 768 kHz plays at 44100 Hz. A
// buffer that cannot be had is reported ("Out of memory!"), its bytes are skipped and loading
// goes on. Short reads throw "Unexpected end of file!".

#include <array>
#include <cstdint>
#include <vector>

class TFile;
class TKorvaneInstrument;
class TKorvaneSong;

inline constexpr int kLegacySampleSlots = 16;
inline constexpr int kLegacySongInstruments = 128;

// The shape of one instrument's sample data, per slot.
struct TLegacySampleSlots {
  std::array<int32_t, kLegacySampleSlots> mFrames{};
  std::array<uint8_t, kLegacySampleSlots> mChannels{};
  std::array<bool, kLegacySampleSlots> mUsed{};
  // A fraction of 44100 Hz.
  std::array<float, kLegacySampleSlots> mRates{};
};

// The three block layouts: the oldest ("Instruments V00"), the middle ("Instruments V01" to
// "V03", files "KVNINST2" and "KVNINST3") and "Instrument01" ("Instruments V04", "KVNINST4").
// `silent` leaves out the progress message.
void ReadLegacyInstrumentBlockV00(TKorvaneInstrument& instrument, TFile& file, TLegacySampleSlots& slots, bool silent);
void ReadLegacyInstrumentBlock(TKorvaneInstrument& instrument, TFile& file, TLegacySampleSlots& slots, bool silent);
void ReadLegacyInstrument01Block(TKorvaneInstrument& instrument, TFile& file, TLegacySampleSlots& slots, bool silent);

// The song's instruments section of the version (0 to 4): the song gets exactly 128
// instruments, instrument i the stored block i; `slots` the 128 slot tables.
void ReadLegacyInstrumentsSection(TFile& file, TKorvaneSong& song, int version, std::vector<TLegacySampleSlots>& slots);
// The song's "SampleData V00" section, for the slot tables of its instruments.
void ReadLegacySongSampleData(TFile& file, TKorvaneSong& song, const std::vector<TLegacySampleSlots>& slots);
// The sample data of an instrument file.
void ReadLegacyInstrumentSampleData(TKorvaneInstrument& instrument, const TLegacySampleSlots& slots, TFile& file);
