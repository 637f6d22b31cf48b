#pragma once

// What the FastTracker 2 module (XM) and instrument (XI) importers share: the extended
// instrument header (key map, volume and panning envelopes, vibrato, fade-out) applied to an
// instrument through its first modulation set's compatibility devices, and the 40-byte sample
// headers with their delta-coded 8- and 16-bit data. Both files are little-endian.
//
//   const TExtendedInstrumentHeader header = ReadExtendedInstrumentHeader(file);
//   ApplyExtendedInstrumentHeader(instrument, header, kExtendedModuleFadeOut);
//   const TExtendedSampleHeader sample = ReadExtendedSampleHeader(file);
//
// Every count is clamped to what its table holds before it indexes anything, and sample data
// is read only as far as the file goes: a sample whose length reaches past the end keeps the
// values there are, without a buffer of the claimed length.

#include "base/text/String.h"

#include <array>
#include <cstdint>

class TFile;
class TKorvaneInstrument;
class TSample;
class TSampleCompatibilityModulationDevice;

// The compatibility device ("Modulation") of the target in the instrument's first modulation
// set, found or inserted there (with the set when the instrument has none); null when it
// cannot be made. The module importers set their envelopes on these.
TSampleCompatibilityModulationDevice* InstrumentCompatibilityDevice(TKorvaneInstrument& instrument, int target);

struct TExtendedInstrumentHeader {
  std::array<uint8_t, 96> mKeyMap{};
  // 12 points of (x, y) each.
  std::array<uint16_t, 24> mVolumeEnvelope{};
  std::array<uint16_t, 24> mPanningEnvelope{};
  uint8_t mVolumePoints = 0;
  uint8_t mPanningPoints = 0;
  uint8_t mVolumeSustain = 0;
  uint8_t mVolumeLoopStart = 0;
  uint8_t mVolumeLoopEnd = 0;
  uint8_t mPanningSustain = 0;
  uint8_t mPanningLoopStart = 0;
  uint8_t mPanningLoopEnd = 0;
  uint8_t mVolumeType = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
  uint8_t mPanningType = 0;
  uint8_t mVibratoType = 0;
  uint8_t mVibratoSweep = 0;
  uint8_t mVibratoDepth = 0;
  uint8_t mVibratoRate = 0;
  uint16_t mFadeOut = 0;
};

// The fields from the key map to the fade-out, as an XM instrument stores them after its
// sample header size (the 22 unused bytes after them are not read).
TExtendedInstrumentHeader ReadExtendedInstrumentHeader(TFile& file);

// How the fade-out becomes the volume device's "Decay": the module's value as it is, the
// instrument file's as 4095 less it; both clamped to 0..4095.
enum class TExtendedFadeOut { kModule, kInstrumentFile };

// The key map (clamped to samples 0..15) as the instrument's note-to-sample table; the
// Volume, Panning and Pitch compatibility devices of the first modulation set (made when
// missing) with the envelopes, sustain and loops; with `vibrato` the Pitch device's LFO 1.
void ApplyExtendedInstrumentHeader(TKorvaneInstrument& instrument, const TExtendedInstrumentHeader& header,
                                   TExtendedFadeOut fadeOut, bool vibrato);

struct TExtendedSampleHeader {
  uint32_t mLength = 0;  // bytes
  uint32_t mLoopStart = 0;
  uint32_t mLoopLength = 0;
  uint8_t mVolume = 0;
  int8_t mFinetune = 0;
  uint8_t mType = 0;  // bits 0..1 loop, bit 4 16-bit, bit 5 stereo
  uint8_t mPanning = 0;
  int8_t mRelativeNote = 0;
  TString mName;

  bool Is16Bit() const { return (mType & 0x10) != 0; }
  bool IsStereo() const { return (mType & 0x20) != 0; }
};

inline constexpr int kExtendedSampleHeaderSize = 40;
TExtendedSampleHeader ReadExtendedSampleHeader(TFile& file);

// The header's playback values on a sample: loop, volume and panning (clamped to 0..1 for an
// instrument file), the finetune moved onto the engine's scale and the base note from the
// relative note; the loop mode, ping-pong becoming the engine's.
void ApplyExtendedSampleHeader(TSample& sample, const TExtendedSampleHeader& header, bool clampLevels);

// The finetune and base note a header's finetune and relative note give.
struct TExtendedTuning {
  int mFinetune;
  int mBaseNote;
};
TExtendedTuning ExtendedSampleTuning(int finetune, int relativeNote);

// The delta-coded data of a sample whose header was applied (stereo only when `allowStereo`):
// a buffer of the frames the file holds, the values summed in 16-bit arithmetic, the left
// channel's values first. False when the buffer could not be made: the data is then skipped.
// With `requireAll` a sample cut short throws "Unexpected end of file!"; else the values
// missing count as 0.
bool ReadExtendedSampleData(TFile& file, TSample& sample, const TExtendedSampleHeader& header, bool allowStereo,
                            bool requireAll);
