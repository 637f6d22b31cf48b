/*
 * Turns an Impulse Tracker (IT) file into a song. ReadImpulseModule runs the steps in a fixed
 * order: the header, order list and offset tables are read one after another from the current
 * position, while patterns, instruments and samples are reached by seeking to the offsets. Packed
 * patterns are first decoded as raw values into a TLegacyCellBuffer, then converted in place to
 * the legacy codes, and build.Finish takes the converted cells. Damage is reported by throwing
 * TReadableException, which ImportImpulseModule turns into a status message and a result of false.
 */
#include "formats/documents/import/ImpulseModuleImport.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "formats/documents/ConvertedSongFixups.h"
#include "formats/documents/SongFiles.h"
#include "formats/documents/import/ExtendedInstrumentHeader.h"
#include "formats/documents/import/ImpulseSampleDecompression.h"
#include "formats/documents/import/LegacyCellBuffer.h"
#include "formats/documents/import/TrackerModuleSongBuild.h"
#include "formats/documents/legacy/LegacySongFixups.h"
#include "formats/documents/legacy/LegacySongLines.h"
#include "formats/legacy/LegacyReading.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrack.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

constexpr char kImpulseId[] = "IMPM";
// 64 bytes of fields followed by 64 channel pannings and 64 channel volumes.
constexpr int kImpulseSongHeaderSize = 192;
// As far as they are read.
constexpr int kImpulseInstrumentHeaderSize = 64 + 240 + 3 * 82;
// The sum of what ReadImpulseSampleHeader skips and reads: 18 + 2 + 26 + 2 + 7 * 4 + 4.
constexpr int kImpulseSampleHeaderSize = 80;
constexpr uint16_t kImpulseInstrumentVersion = 0x0200;
constexpr std::size_t kImpulseOrderCount = 256;
constexpr uint8_t kImpulseOrderEnd = 255;
constexpr uint8_t kImpulseOrderMarker = 254;
constexpr int kImpulseChannels = 64;
constexpr int kImpulseEmptyPatternLines = 64;
// The first refused line count: 511 lines load and 512 do not.
constexpr int kImpulseMaxPatternLines = 512;
// A pattern with a single entry on channel 0 still asks for two tracks.
constexpr int kImpulseMinTracks = 2;
constexpr uint8_t kImpulseNoteCut = 254;
constexpr uint8_t kImpulseNoteOff = 255;
constexpr uint8_t kImpulsePanningSurround = 100;
constexpr uint8_t kImpulsePanningOff = 128;
constexpr float kImpulseSurroundWidth = 126.0f;
constexpr int kImpulseEnvelopeNodes = 25;
constexpr int kImpulseEnvelopeLength = 6;
constexpr int kImpulseMaxEnvelopePosition = 9999;
// The fade-out is multiplied by 16 before this cap, so a stored 256 (4096) already ends at 4095.
constexpr int kImpulseMaxDecay = 4095;
constexpr int kImpulseKeys = 120;
constexpr int kImpulseBaseNote = 60;
constexpr int kImpulseHighestNote = 119;
constexpr uint32_t kImpulseDefaultRate = 8363;
// Lifts 8-bit values to the range of 16-bit ones: -128 becomes -32768.
constexpr float kImpulseSampleScale = 256.0f;
// Pattern cells name instruments 0..254; 255 is none.
constexpr int kImpulseMaxInstruments = TKorvaneSong::kMaxInstrumentCount - 1;
// The largest size of a compressed block: a 2-byte length and as many bytes as 16 bits can count.
constexpr std::size_t kImpulseBlockBytes = 2 + 0xFFFF;

// The same F0 code that the command SC0 puts into the panning column; here it stands in the volume
// column for a note cut.
constexpr TCharacterPair kImpulseCutVolume = MakeCharacterPair('F', '0');

// Sample header flags.
constexpr uint8_t kImpulseSamplePresent = 0x01;
constexpr uint8_t kImpulseSample16Bit = 0x02;
constexpr uint8_t kImpulseSampleStereo = 0x04;
constexpr uint8_t kImpulseSampleCompressed = 0x08;
constexpr uint8_t kImpulseSampleLoop = 0x10;
constexpr uint8_t kImpulseSampleSustainLoop = 0x20;
constexpr uint8_t kImpulseSamplePingPong = 0x40;
constexpr uint8_t kImpulseSampleSustainPingPong = 0x80;

// ImportImpulseModule shows this text to the user as it is, so it must read as a full message.
[[noreturn]] void ThrowImpulseError(const char16_t* text) { throw TReadableException(TString(text)); }

void ShowImpulseStatus(const char16_t* text, int severity) { ShowStatusMessage(TString(text), severity); }

// Moves to an offset of the file's tables, which must lie inside the file.
void SeekImpulse(TFile& file, uint32_t offset) {
  // An offset equal to the file size passes; the instrument and sample header readers check the
  // bytes left themselves.
  if (offset > file.Size() || !file.Seek(offset)) {
    ThrowLegacyEndOfFile();
  }
}

// A text field up to its first NUL.
TString ReadImpulseText(TFile& file, std::size_t size) {
  // Sized for the longest text field; a caller must not ask for more than 26 bytes.
  std::array<uint8_t, 26> bytes{};
  ReadByteArray(file, bytes.data(), size);
  // A field without a NUL is taken at its full size, because the search then ends at bytes.begin()
  // + size.
  return DecodeLegacyAnsiText(bytes.data(),
                              static_cast<std::size_t>(std::find(bytes.begin(), bytes.begin() + size, 0) - bytes.begin()));
}

char HexDigit(int value) { return "0123456789ABCDEF"[value & 0x0F]; }

// ---- patterns

// What a channel repeats when its mask asks for it; all 0 at the start of every pattern.
struct TImpulseChannelMemory {
  // Stays in force for later entries of the channel whose channel byte has bit 7 clear.
  uint8_t mMask = 0;
  uint8_t mNote = 0;
  uint8_t mInstrument = 0;
  uint8_t mVolume = 0;
  uint8_t mCommand = 0;
  uint8_t mParameter = 0;
};

// One decoded channel entry, in the raw values the cells get before conversion.
struct TImpulseCell {
  // The empty values stand for what the mask does not mention, so a partial entry overwrites its
  // cell with a complete one.
  uint8_t mNote = TLegacyCellBuffer::kEmptyNote;
  uint8_t mInstrument = TLegacyCellBuffer::kEmptyInstrument;
  uint8_t mVolume = TLegacyCellBuffer::kEmptyVolume;
  uint8_t mCommand = 0;
  uint8_t mParameter = 0;
};

// The packed data of one pattern into its cells; data that ends inside an entry ends there.
// Answers the tracks the entries need (0 for none).
int DecodeImpulsePattern(TLegacyCellBuffer& cells, int pattern, int lines, const std::vector<uint8_t>& packed) {
  std::array<TImpulseChannelMemory, kImpulseChannels> memory{};
  std::size_t at = 0;
  const auto next = [&](uint8_t& value) {
    // At the end of the data the value is left untouched and the caller stops decoding; lines not
    // reached keep what the cell buffer held.
    if (at >= packed.size()) {
      return false;
    }
    value = packed[at++];
    return true;
  };
  // The stored volume is one below the cell's (255 stays the empty 255).
  const auto volumeOf = [](uint8_t stored) { return static_cast<uint8_t>(std::min(stored + 1, 255)); };
  int tracks = 0;
  int line = 0;
  uint8_t channelByte = 0;
  while (line < lines && next(channelByte)) {
    // A zero byte ends the line. Lines without entries therefore cost one byte, and data left
    // after the last line is ignored.
    if (channelByte == 0) {
      ++line;
      continue;
    }
    // Bit 7 is dropped by the modulo: 0x81 gives 128 % 64 = channel 0, and 0xC0 gives 191 % 64 =
    // channel 63. The index thus fits the memory array whatever the byte holds.
    const int channel = (channelByte - 1) % kImpulseChannels;
    TImpulseChannelMemory& last = memory[static_cast<std::size_t>(channel)];
    // Bit 7 announces a new mask byte; without it the channel's previous mask applies again.
    if ((channelByte & 0x80) && !next(last.mMask)) {
      return tracks;
    }
    const uint8_t mask = last.mMask;
    TImpulseCell cell;
    // The low four mask bits bring new values, which also go into the channel memory; the high
    // four repeat from that memory. Mask 0x21 reads a new note and takes the instrument of the
    // channel's last entry that had one.
    if (mask & 0x01) {
      if (!next(last.mNote)) return tracks;
      cell.mNote = last.mNote;
    }
    if (mask & 0x02) {
      if (!next(last.mInstrument)) return tracks;
      cell.mInstrument = last.mInstrument;
    }
    if (mask & 0x04) {
      if (!next(last.mVolume)) return tracks;
      cell.mVolume = volumeOf(last.mVolume);
    }
    if (mask & 0x08) {
      // The two bytes belong together: data that ends between them drops the entry, and the cell
      // is not written.
      if (!next(last.mCommand) || !next(last.mParameter)) return tracks;
      cell.mCommand = last.mCommand;
      cell.mParameter = last.mParameter;
    }
    // The repeat bits come after the reads, so a mask with both 0x01 and 0x10 yields the note just
    // read, not the one before it.
    if (mask & 0x10) {
      cell.mNote = last.mNote;
    }
    if (mask & 0x20) {
      cell.mInstrument = last.mInstrument;
    }
    if (mask & 0x40) {
      cell.mVolume = volumeOf(last.mVolume);
    }
    if (mask & 0x80) {
      cell.mCommand = last.mCommand;
      cell.mParameter = last.mParameter;
    }
    // An entry with nothing in it must not raise the track count or overwrite a cell.
    if (mask == 0) {
      continue;
    }
    // Tracks are counted up to the highest channel in use: an entry on channel index 4 needs 5
    // tracks, even when channels 0 to 3 are silent.
    tracks = std::max({tracks, channel + 1, kImpulseMinTracks});
    // A null cell lies outside the buffer; the entry is dropped, though its track has been
    // counted.
    if (uint8_t* stored = cells.Cell(pattern, line, channel)) {
      // This byte order (note, instrument, volume, panning, command, parameter) is what
      // ConvertImpulseCell relies on.
      const uint8_t bytes[TLegacyCellBuffer::kCellSize] = {cell.mNote, cell.mInstrument, cell.mVolume,
                                                           TLegacyCellBuffer::kEmptyPanning, cell.mCommand,
                                                           cell.mParameter};
      std::copy(std::begin(bytes), std::end(bytes), stored);
    }
  }
  return tracks;
}

// ---- command conversion

TCharacterPair ImpulseVolumeCode(TCharacterPair raw) {
  // A negative value means the pair is not a hex number, so there is no volume to convert.
  const int v = LegacyCodeValue(raw);
  if (v < 0) {
    return TPatternLineNoteColumn::kEmptyVolPan;
  }
  // Undoes the one that the decoder added: a stored volume of 64 sits in the cell as 65 and
  // becomes 40 in hex. A plain 0 stays, since one less would be negative.
  if (v <= 65) {
    return v == 0 ? raw : HexByteCharacterPair(v - 1);
  }
  const char second = SecondCharacter(raw);
  // Above 65 the first hex digit picks the column command and the second is kept: A3 becomes 93
  // and B3 becomes A3. Other first digits, including the F of the empty value FF, leave the column
  // empty.
  switch (FirstCharacter(raw)) {
    case 'A':
    case 'C':
      return MakeCharacterPair('9', second);
    case 'B':
    case 'D':
      return MakeCharacterPair('A', second);
    default:
      return TPatternLineNoteColumn::kEmptyVolPan;
  }
}

struct TImpulseEffect {
  int mNumber;  // -1: the command stays as it is
  int mValue;
};

// The legacy effect of an IT command; a panning column code goes to `panning`.
TImpulseEffect ImpulseEffect(int command, int p, TCharacterPair& panning) {
  const int x = p / 16;
  const int y = p % 16;
  // Clears the cell's command and parameter, unlike a number of -1, which leaves both bytes as
  // they are.
  constexpr TImpulseEffect kNone{0, 0};
  switch (command) {
    // Commands are numbered from 1 for A, hence the subtraction of '@'. Parameters up to 15 go out
    // as F1 and larger ones as F0, the number that T uses too.
    case 'A' - '@': return p == 0 ? kNone : TImpulseEffect{p <= 15 ? 0xF1 : 0xF0, p};
    case 'B' - '@': return kNone;
    case 'C' - '@': return {0xFB, p};
    // The upper digit wins when both are set: 0x30 and 0x32 both give 06 with 48, while 0x03 gives
    // 07 with 48.
    case 'D' - '@': return p >= 16 ? TImpulseEffect{0x06, x * 16} : TImpulseEffect{0x07, y * 16};
    // From 0xE0 on, the upper digit selects a finer slide in the tracker; it is dropped and the
    // low digit kept, so 0xF3 slides by 3. The next case does the same.
    case 'E' - '@': return {0x02, p >= 0xE0 ? y : p};
    case 'F' - '@': return {0x01, p >= 0xE0 ? y : p};
    case 'G' - '@': return {0x05, p};
    // The upper digit is kept and the lower one halved, rounding down: 0x48 becomes 0x44.
    case 'H' - '@': return {0x0F, x * 16 + y / 2};
    case 'J' - '@': return {0x00, p};
    // The product stays within the value's byte: 64 is the loudest channel volume.
    case 'M' - '@': return {0x0C, std::min(static_cast<int>(std::trunc(p * 3.984375)), 255)};
    case 'O' - '@': return {0x09, p};
    case 'P' - '@':
      // The slide moves to the panning column and the effect stays empty: 0x30 becomes 93, 0x05
      // becomes A5.
      panning = p >= 16 ? MakeCharacterPair('9', HexDigit(x)) : MakeCharacterPair('A', HexDigit(y));
      return kNone;
    case 'Q' - '@': return {0x0E, p};
    case 'S' - '@':
      // The upper digit is a subcommand. C and D become panning column codes (SC3 gives F3), E
      // becomes an effect, and the others are dropped.
      if (x == 0xC) {
        panning = MakeCharacterPair('F', HexDigit(y));
      } else if (x == 0xD) {
        panning = MakeCharacterPair('D', HexDigit(y));
      } else if (x == 0xE) {
        return {0xFD, y};
      }
      return kNone;
    // Parameters below 30 are not taken as a tempo, and the command is dropped.
    case 'T' - '@': return p < 30 ? kNone : TImpulseEffect{0xF0, p};
    case 'X' - '@': return {0x08, p};
    case 'I' - '@':
    case 'K' - '@':
    case 'L' - '@':
    case 'N' - '@':
    case 'R' - '@':
    case 'U' - '@':
    case 'V' - '@':
    case 'W' - '@':
    case 'Y' - '@':
      return kNone;
    default:
      // A cell without a command (0) lands here too and keeps its bytes.
      return {-1, p};
  }
}

// ---- instruments

TImpulseEnvelope ReadImpulseEnvelope(TFile& file) {
  // One envelope takes 82 bytes: 6 single bytes, 25 nodes of 3 bytes and 1 byte of padding. All 25
  // nodes are read whatever the node count says, so that the next envelope starts at the right
  // place.
  TImpulseEnvelope envelope;
  for (uint8_t* field : {&envelope.mFlags, &envelope.mNodeCount, &envelope.mLoopBegin, &envelope.mLoopEnd,
                         &envelope.mSustainBegin, &envelope.mSustainEnd}) {
    file.ReadByte(*field);
  }
  for (int i = 0; i < kImpulseEnvelopeNodes; ++i) {
    // Node values are signed: a byte of 0xE0 is -32, the left end of a panning envelope.
    envelope.mValues[static_cast<std::size_t>(i)] = static_cast<int8_t>(ReadLegacyByte(file));
    file.ReadUInt16(envelope.mTicks[static_cast<std::size_t>(i)]);
  }
  file.Skip(1);
  return envelope;
}

// The envelope's value of a node on the target's 0..1 scale; false for a value outside the
// target's range, which is left out.
bool ImpulseNodeValue(int target, int value, float& result) {
  // Volume maps 0..64 and panning -32..32 to 0..1, so a centred panning of 0 gives 0.5. Pitch
  // accepts -32..32 but is first limited to 12 either way: 6 gives 18 / 24 = 0.75, and 20 gives
  // 1.0 just as 12 does.
  switch (target) {
    case TInstrumentTypes::kModulationTargetVolume:
      result = static_cast<float>(value) / 64.0f;
      return value >= 0 && value <= 64;
    case TInstrumentTypes::kModulationTargetPanning:
      result = static_cast<float>(value + 32) / 64.0f;
      return value >= -32 && value <= 32;
    default:
      result = static_cast<float>(std::clamp(value, -12, 12) + 12) / 24.0f;
      return value >= -32 && value <= 32;
  }
}

// Loop and sustain points are stored as node numbers, while the device wants ticks. A node number
// past the table counts as the last node, so damaged files cannot index outside it.
int ImpulseNodeTick(const TImpulseEnvelope& envelope, int node) {
  const int index = std::clamp(node, 0, kImpulseEnvelopeNodes - 1);
  return std::clamp<int>(envelope.mTicks[static_cast<std::size_t>(index)], 0, kImpulseMaxEnvelopePosition);
}

void ApplyImpulseEnvelope(TSampleCompatibilityModulationDevice& device, int target, const TImpulseEnvelope& envelope,
                          uint16_t fadeOut) {
  device.mEnvelopeIsActive = (envelope.mFlags & 0x01) != 0;
  device.mEnvelopeLoopMode.SetEnumValue((envelope.mFlags & 0x02) != 0 ? TAudioTypes::kLoopModeForward
                                                                      : TAudioTypes::kLoopModeOff);
  device.mEnvelopeSustainIsActive = (envelope.mFlags & 0x04) != 0;
  // Points already in the device's envelope are removed first, so that the result holds just the
  // nodes of the file.
  TEnvelope& nodes = device.Envelope();
  int length = kImpulseEnvelopeLength;
  nodes.mPlayMode.SetEnumValue(TEnvelopeEnums::kLines);
  nodes.DeleteAllPoints();
  // The stored count is a byte and may exceed the 25 nodes that the table holds.
  const int count = std::min<int>(envelope.mNodeCount, kImpulseEnvelopeNodes);
  for (int i = 0; i < count; ++i) {
    const int tick = envelope.mTicks[static_cast<std::size_t>(i)];
    // The length is raised before the point is added, so its tick lies inside the envelope: a node
    // at tick 48 makes the length at least 49.
    length = std::max(length, tick + 1);
    nodes.mLength = length;
    float value = 0.0f;
    if (ImpulseNodeValue(target, envelope.mValues[static_cast<std::size_t>(i)], value)) {
      nodes.AddPoint(tick, value);
    }
  }
  // Also gives an envelope without nodes its minimum length of 6.
  nodes.mLength = length;
  device.mEnvelopeLoopStart = ImpulseNodeTick(envelope, envelope.mLoopBegin);
  device.mEnvelopeLoopEnd = ImpulseNodeTick(envelope, envelope.mLoopEnd);
  // The device has a single sustain position, so the start of the sustain loop is used and its end
  // is not.
  device.mEnvelopeSustainPos = ImpulseNodeTick(envelope, envelope.mSustainBegin);
  // A fade-out of 100 gives a decay of 1600. The product is computed as int, where even 65535 * 16
  // does not overflow.
  device.EnvelopeDecay().mValue = static_cast<float>(std::clamp(fadeOut * 16, 0, kImpulseMaxDecay));
}

// Actions 2 (note off) and 3 (note fade) both become a note-off; 0 and unknown values cut the old
// note.
TInstrumentTypes::TSampleNewNoteAction ImpulseNewNoteAction(uint8_t action) {
  switch (action) {
    case 1: return TInstrumentTypes::kSampleNewNoteActionNone;
    case 2:
    case 3: return TInstrumentTypes::kSampleNewNoteActionNoteOff;
    default: return TInstrumentTypes::kSampleNewNoteActionCut;
  }
}

// The base note is kept in two places, the sample and its mapping, and both must change together.
void SetImpulseBaseNote(TSample& sample, int note) {
  const int baseNote = std::clamp(note, 0, kImpulseHighestNote);
  sample.mLegacyBaseNote = static_cast<char>(baseNote);
  sample.Mapping().mBaseNote = baseNote;
}

// ---- samples

struct TImpulseSampleHeader {
  TString mName;
  uint8_t mFlags = 0;
  uint8_t mVolume = 0;
  uint32_t mLength = 0;  // frames
  uint32_t mLoopBegin = 0;
  uint32_t mLoopEnd = 0;
  uint32_t mRate = 0;
  uint32_t mSustainBegin = 0;
  uint32_t mSustainEnd = 0;
  uint32_t mDataOffset = 0;
};

TImpulseSampleHeader ReadImpulseSampleHeader(TFile& file) {
  // Checked once for the whole header, so a truncated one is refused before its fields are used.
  RequireLegacyBytes(file, kImpulseSampleHeaderSize, 1);
  TImpulseSampleHeader header;
  file.Skip(4 + 13 + 1);  // identifier, DOS file name, global volume
  file.ReadByte(header.mFlags);
  file.ReadByte(header.mVolume);
  header.mName = ReadImpulseText(file, 26);
  file.Skip(2);  // convert flags, default pan
  header.mLength = ReadLegacyUInt32(file);
  header.mLoopBegin = ReadLegacyUInt32(file);
  header.mLoopEnd = ReadLegacyUInt32(file);
  header.mRate = ReadLegacyUInt32(file);
  header.mSustainBegin = ReadLegacyUInt32(file);
  header.mSustainEnd = ReadLegacyUInt32(file);
  header.mDataOffset = ReadLegacyUInt32(file);
  std::array<uint8_t, 4> vibrato{};
  ReadByteArray(file, vibrato.data(), vibrato.size());
  return header;
}

// The compressed channels' values; the data is read only as far as the blocks they need can
// reach, and never past the file.
template <class TValue, class TDecompress>
void ReadImpulseCompressedData(TFile& file, TSample& sample, unsigned frames, unsigned channels, bool it215,
                               std::size_t blockValues, TDecompress decompress, float scale) {
  // Rounded up, so a partly filled last block counts in full. The 64-bit arithmetic keeps the
  // product from wrapping for very long samples.
  const uint64_t blocks = (static_cast<uint64_t>(frames) + blockValues - 1) / blockValues;
  const uint64_t reach = blocks * channels * kImpulseBlockBytes;
  std::vector<uint8_t> data(static_cast<std::size_t>(std::min<uint64_t>(reach, static_cast<uint64_t>(LegacyBytesLeft(file)))));
  ReadByteArray(file, data.data(), data.size());
  std::vector<TValue> values(frames);
  std::size_t at = 0;
  for (unsigned c = 0; c < channels; ++c) {
    // Channels are stored one after another. The decompressor returns the bytes it used, which is
    // where the next channel starts; that number must not exceed what it was given, since a
    // subspan past the end is undefined.
    at += decompress(std::span<const uint8_t>(data).subspan(at), std::span<TValue>(values), it215);
    float* out = sample.ChannelData(static_cast<int>(c));
    for (unsigned i = 0; i < frames; ++i) {
      out[i] = static_cast<float>(values[i]) * scale;
    }
  }
}

// The left channel's values come before the right channel's, not interleaved, so each pass reads
// one whole channel.
void ReadImpulseUncompressedData(TFile& file, TSample& sample, unsigned frames, unsigned channels, bool wide) {
  for (unsigned c = 0; c < channels; ++c) {
    float* out = sample.ChannelData(static_cast<int>(c));
    if (wide) {
      std::vector<uint16_t> values(frames);
      ReadUInt16Array(file, values.data(), values.size());
      for (unsigned i = 0; i < frames; ++i) {
        // Values are read unsigned and reinterpreted: 0xFFFF is -1. They are not scaled, as the
        // sample's floats use the 16-bit range.
        out[i] = static_cast<float>(static_cast<int16_t>(values[i]));
      }
    } else {
      std::vector<uint8_t> bytes(frames);
      ReadByteArray(file, bytes.data(), bytes.size());
      for (unsigned i = 0; i < frames; ++i) {
        out[i] = static_cast<float>(static_cast<int8_t>(bytes[i])) * kImpulseSampleScale;
      }
    }
  }
}

// The loop of the sample's flags. The ping-pong bits only shape the loop they belong to (0x40
// the loop of 0x10, 0x80 the sustain loop of 0x20) and mean nothing alone. The sample has one
// loop: the loop, else the sustain loop over its own range, left on note-off as a tracker
// leaves it.
void ApplyImpulseSampleLoop(TSample& sample, const TImpulseSampleHeader& header) {
  const bool loop = (header.mFlags & kImpulseSampleLoop) != 0;
  const bool sustain = !loop && (header.mFlags & kImpulseSampleSustainLoop) != 0;
  // With flags 0xB0 the loop of 0x10 wins, so 0x80 is not looked at and the loop runs forward.
  const uint8_t pingPong = loop ? kImpulseSamplePingPong : kImpulseSampleSustainPingPong;
  if (!loop && !sustain) {
    // The range is kept even though the loop is off.
    sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
    sample.mLoopStart = header.mLoopBegin;
    sample.mLoopEnd = header.mLoopEnd;
    return;
  }
  sample.mLoopMode.SetEnumValue((header.mFlags & pingPong) ? TAudioTypes::kLoopModePingPong
                                                          : TAudioTypes::kLoopModeForward);
  sample.mLoopRelease = sustain;
  sample.mLoopStart = loop ? header.mLoopBegin : header.mSustainBegin;
  sample.mLoopEnd = loop ? header.mLoopEnd : header.mSustainEnd;
}

// Samples are inserted only into an instrument that has none, so an existing first sample is
// reused.
TSample& ImpulseFirstSample(TKorvaneInstrument& instrument) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  if (generator.GetSampleCount() == 0) {
    generator.InsertSample(0, false, true);
  }
  return *generator.GetSample(0);
}

}  // namespace

TImpulseSongHeader ReadImpulseSongHeader(TFile& file) {
  // A file shorter than the header is refused here as ended too early, before its identifier is
  // looked at.
  RequireLegacyBytes(file, kImpulseSongHeaderSize, 1);
  char identifier[4] = {};
  ReadByteArray(file, reinterpret_cast<uint8_t*>(identifier), sizeof identifier);
  TImpulseSongHeader header;
  header.mName = ReadImpulseText(file, 26);
  header.mRowHighlight = ReadLegacyUInt16(file);
  header.mOrders = ReadLegacyUInt16(file);
  header.mInstruments = ReadLegacyUInt16(file);
  header.mSamples = ReadLegacyUInt16(file);
  header.mPatterns = ReadLegacyUInt16(file);
  file.Skip(2);  // created with
  header.mCompatibleVersion = ReadLegacyUInt16(file);
  header.mFlags = ReadLegacyUInt16(file);
  file.Skip(2 + 2);  // special; global and mix volume
  header.mSpeed = ReadLegacyByte(file);
  header.mTempo = ReadLegacyByte(file);
  file.Skip(2 + 2 + 4 + 4);  // separation, pitch wheel; the message; reserved
  ReadByteArray(file, header.mChannelPanning.data(), header.mChannelPanning.size());
  ReadByteArray(file, header.mChannelVolume.data(), header.mChannelVolume.size());
  // The version matters only to songs with instruments, whose header layout it decides; songs that
  // play samples directly load with older versions too. The test waits until the flags and version
  // have been read.
  if (!std::equal(identifier, identifier + 4, kImpulseId) ||
      (header.UsesInstruments() && header.mCompatibleVersion < kImpulseInstrumentVersion)) {
    ThrowImpulseError(u"Unsupported Impulse Tracker song version (IT 0x200 or later is supported). Import failed.");
  }
  return header;
}

void ApplyImpulseSongHeader(TKorvaneSong& song, const TImpulseSongHeader& header) {
  TGlobalSongData& global = song.GlobalSongData();
  global.mSongName = header.mName;
  global.mBeatsPerMin = static_cast<float>(header.mTempo);
  global.mTicksPerLine = header.mSpeed;
  global.mPlaybackEngineVersion = 1;
  // The extra pattern after the stored ones is the target of order entries that name a pattern the
  // file does not have.
  song.PatternPool().SetNumberOfPatterns(header.mPatterns + 1);
  // The step comes from the low byte and is kept to 1..15: 4 stays 4, 20 becomes 4, and 16 wraps
  // to 0 and becomes 1.
  song.PatternPool().mHighliteStep = std::max((header.mRowHighlight & 0xFF) % 16, 1);
}

void ReadImpulseOrderList(TFile& file, TKorvaneSong& song, const TImpulseSongHeader& header) {
  RequireLegacyBytes(file, header.mOrders, 1);
  // The whole list is read even though at most 256 entries count, because the offset tables start
  // right behind it.
  std::vector<uint8_t> read(header.mOrders);
  ReadByteArray(file, read.data(), read.size());
  // The list keeps its first 256 entries and ends at its first end mark.
  const auto kept = read.begin() + static_cast<std::ptrdiff_t>(std::min(read.size(), kImpulseOrderCount));
  const std::vector<uint8_t> orders(read.begin(), std::find(read.begin(), kept, kImpulseOrderEnd));
  // Markers take no position in the sequence. The list 0, 254, 3, 255, 7 keeps 0, 254, 3 and gives
  // a length of 2, with pattern 3 at position 1 starting a section.
  const auto length = static_cast<int>(orders.size() - static_cast<std::size_t>(std::count(orders.begin(), orders.end(), kImpulseOrderMarker)));
  TPatternSequence& sequence = song.PatternSequence();
  // A sequence needs at least one entry, also when the list is empty or holds just markers.
  sequence.SetSongLength(std::max(length, 1));
  int position = 0;
  bool marker = false;
  for (const uint8_t entry : orders) {
    // Remembered until the next pattern entry. Several markers in a row act as one, and one at the
    // end has no effect.
    if (entry == kImpulseOrderMarker) {
      marker = true;
      continue;
    }
    // An entry past the stored patterns names the extra pattern: with 10 patterns, 10 to 253 all
    // become 10.
    sequence.SetPatternAt(position, std::min<int>(entry, header.mPatterns));
    if (TPatternSequenceEntry* stored = sequence.EntryAt(position)) {
      stored->mIsSectionStart = marker;
    }
    marker = false;
    ++position;
  }
}

TImpulseOffsets ReadImpulseOffsetTables(TFile& file, const TImpulseSongHeader& header) {
  // The three tables are checked together before memory is made for them; the first operand is
  // widened so that the sum is 64-bit.
  RequireLegacyBytes(file, static_cast<int64_t>(header.mInstruments) + header.mSamples + header.mPatterns, 4);
  TImpulseOffsets offsets;
  // The tables must be read in this order, the one in which the file stores them.
  for (auto [table, count] : {std::pair{&offsets.mInstruments, header.mInstruments},
                              std::pair{&offsets.mSamples, header.mSamples}, std::pair{&offsets.mPatterns, header.mPatterns}}) {
    table->resize(count);
    ReadUInt32Array(file, table->data(), table->size());
  }
  return offsets;
}

void ReadImpulsePatterns(TFile& file, TKorvaneSong& song, const std::vector<uint32_t>& offsets,
                         TLegacyCellBuffer& cells) {
  std::vector<uint8_t> packed;
  int tracks = 0;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const int pattern = static_cast<int>(i);
    // An offset of 0 marks a pattern without stored data, which becomes 64 empty lines. Seeking
    // there would read the song header as pattern data.
    if (offsets[i] == 0) {
      song.PatternPool().SetNumberOfLinesInPattern(pattern, kImpulseEmptyPatternLines);
      continue;
    }
    SeekImpulse(file, offsets[i]);
    const uint16_t packedLength = ReadLegacyUInt16(file);
    const uint16_t lines = ReadLegacyUInt16(file);
    file.Skip(4);
    if (lines >= kImpulseMaxPatternLines) {
      ThrowImpulseError(u"IT file is corrupt (PatternRows > MaxPatternLines). Import failed.");
    }
    packed.resize(packedLength);
    ReadByteArray(file, packed.data(), packed.size());
    song.PatternPool().SetNumberOfLinesInPattern(pattern, lines);
    cells.SetLines(pattern, lines);
    tracks = std::max(tracks, DecodeImpulsePattern(cells, pattern, lines, packed));
  }
  // Done once after the loop, with the widest pattern's need, and before the channel settings,
  // which reach just the tracks that exist. A song that already has more tracks keeps them.
  if (song.GetSequencerTrackCount() < tracks) {
    song.SetNumberOfTracks(tracks, 1);
  }
}

void ApplyImpulseChannelSettings(TKorvaneSong& song, const TImpulseSongHeader& header) {
  for (int t = 0; t < song.GetSequencerTrackCount() && t < kImpulseChannels; ++t) {
    TSequencerTrack& track = *song.Tracks().At(t);
    const uint8_t panning = header.mChannelPanning[static_cast<std::size_t>(t)];
    auto* mixer = dynamic_cast<TTrackMixerDevice*>(track.FilterDevices().GetDevice(0));
    // Set before the mixer is looked at, so a track without one is switched off as well.
    if (panning == kImpulsePanningOff) {
      track.SetState(TSequencerTrackTypes::kTrackStateOff);
    }
    if (!mixer) {
      continue;
    }
    // Surround channels sit in the centre. Otherwise 0..64 maps to 0..1 (16 gives 0.25), and a
    // value outside that range leaves the panning alone, while the volume below is set in any
    // case.
    if (panning == kImpulsePanningSurround) {
      mixer->Surround().mValue = kImpulseSurroundWidth;
      mixer->Panning().mValue = 0.5f;
    } else if (panning <= 64) {
      mixer->Panning().mValue = static_cast<float>(panning) / 64.0f;
    }
    mixer->Volume().mValue = static_cast<float>(header.mChannelVolume[static_cast<std::size_t>(t)]) / 64.0f;
  }
}

void ConvertImpulseCell(uint8_t* cell) {
  TCharacterPair volume = ImpulseVolumeCode(HexByteCharacterPair(cell[2]));
  TCharacterPair panning = HexByteCharacterPair(cell[3]);
  // Must run before the panning is written back: the commands P and S replace the panning code
  // through the reference.
  const TImpulseEffect effect = ImpulseEffect(cell[4], cell[5], panning);
  uint8_t note = cell[0];
  if (note == kImpulseNoteOff) {
    note = TLegacyCellBuffer::kNoteOff;
  } else if (note == kImpulseNoteCut) {
    // A cut goes into the volume column when that is free, and the note is then emptied. If the
    // column is taken, its volume is kept and the cut becomes a note-off.
    if (volume == TPatternLineNoteColumn::kEmptyVolPan) {
      note = TLegacyCellBuffer::kEmptyNote;
      volume = kImpulseCutVolume;
    } else {
      note = TLegacyCellBuffer::kNoteOff;
    }
  } else if (note > TLegacyCellBuffer::kNoteOff) {
    // Numbers above the note-off value name no key.
    note = TLegacyCellBuffer::kEmptyNote;
  }
  cell[0] = note;
  // Every code here is two hex digits.
  cell[2] = static_cast<uint8_t>(LegacyCodeValue(volume));
  cell[3] = static_cast<uint8_t>(LegacyCodeValue(panning));
  // With -1 the raw command and parameter bytes stay in the cell.
  if (effect.mNumber >= 0) {
    cell[4] = static_cast<uint8_t>(effect.mNumber);
    cell[5] = static_cast<uint8_t>(effect.mValue);
  }
}

void ConvertImpulseCommands(TLegacyCellBuffer& cells) {
  // An empty cell stays empty; most of the 64 channels' cells are.
  constexpr uint8_t kEmpty[TLegacyCellBuffer::kCellSize] = {
      TLegacyCellBuffer::kEmptyNote, TLegacyCellBuffer::kEmptyInstrument, TLegacyCellBuffer::kEmptyVolume,
      TLegacyCellBuffer::kEmptyPanning, 0, 0};
  cells.ForEachCell([&](uint8_t* cell) {
    if (!std::equal(std::begin(kEmpty), std::end(kEmpty), cell)) {
      ConvertImpulseCell(cell);
    }
  });
}

TImpulseInstrumentHeader ReadImpulseInstrumentHeader(TFile& file) {
  RequireLegacyBytes(file, kImpulseInstrumentHeaderSize, 1);
  TImpulseInstrumentHeader header;
  file.Skip(4 + 13);  // identifier, DOS file name
  header.mNewNoteAction = ReadLegacyByte(file);
  file.Skip(2);  // duplicate check type and action
  header.mFadeOut = ReadLegacyUInt16(file);
  file.Skip(6 + 2 + 1 + 1);  // pitch-pan, volumes, pans; tracker version; sample count; 1 byte
  header.mName = ReadImpulseText(file, 26);
  file.Skip(4 + 2);  // filter, MIDI channel, program and bank
  // The table gives each of the 120 keys the note to play and the sample to play it with, as
  // pairs.
  for (int key = 0; key < kImpulseKeys; ++key) {
    header.mNotes[static_cast<std::size_t>(key)] = ReadLegacyByte(file);
    header.mSamples[static_cast<std::size_t>(key)] = ReadLegacyByte(file);
  }
  for (TImpulseEnvelope& envelope : header.mEnvelopes) {
    envelope = ReadImpulseEnvelope(file);
  }
  return header;
}

void ReadImpulseInstrument(TFile& file, TKorvaneInstrument& instrument, uint32_t offset,
                           const TImpulseSongHeader& song, const TImpulseOffsets& offsets) {
  SeekImpulse(file, offset);
  // The whole header is read before any sample, since ReadImpulseSample moves the file position
  // elsewhere.
  const TImpulseInstrumentHeader header = ReadImpulseInstrumentHeader(file);
  instrument.mName = header.mName;
  constexpr int kTargets[] = {TInstrumentTypes::kModulationTargetVolume, TInstrumentTypes::kModulationTargetPanning,
                              TInstrumentTypes::kModulationTargetPitch};
  for (int j = 0; j < 3; ++j) {
    const TImpulseEnvelope& envelope = header.mEnvelopes[static_cast<std::size_t>(j)];
    // The pitch envelope with bit 7 drives a filter, which the devices do not have.
    if (j == 2 && (envelope.mFlags & 0x80)) {
      continue;
    }
    // An instrument without a device for this target goes without the envelope.
    if (TSampleCompatibilityModulationDevice* device = InstrumentCompatibilityDevice(instrument, kTargets[j])) {
      ApplyImpulseEnvelope(*device, kTargets[j], envelope, header.mFadeOut);
    }
  }

  // The distinct sample numbers, in the order the keys first name them; 0 is a key without a
  // sample. Keys naming 3, 3, 5, 0, 3 give the list 3, 5, and so slots 0 and 1.
  std::vector<uint8_t> used;
  for (const uint8_t number : header.mSamples) {
    if (number != 0 && std::find(used.begin(), used.end(), number) == used.end()) {
      used.push_back(number);
    }
  }
  // Starts as the file's sample numbers; the loop below replaces them with slot indexes for the
  // keys whose sample is read.
  std::array<int, kImpulseKeys> entries{};
  std::copy(header.mSamples.begin(), header.mSamples.end(), entries.begin());
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  generator.RemoveAllSamples();
  for (const uint8_t number : used) {
    const int slotIndex = generator.GetSampleCount();
    // The slot is inserted before the number is checked, so a number past the song's samples
    // leaves an empty slot behind.
    TSample& slot = *generator.InsertSample(slotIndex);
    if (number > song.mSamples) {
      continue;
    }
    slot.mNewNoteAction.SetEnumValue(ImpulseNewNoteAction(header.mNewNoteAction));
    // The index is in range: 0 never enters the list, and numbers above the sample count were
    // skipped.
    ReadImpulseSample(file, slot, offsets.mSamples[number - 1u], song.IsIt215());
    int baseNote = slot.mLegacyBaseNote.Value();
    bool noted = false;
    for (int key = 0; key < kImpulseKeys; ++key) {
      if (header.mSamples[static_cast<std::size_t>(key)] != number) {
        continue;
      }
      const int note = header.mNotes[static_cast<std::size_t>(key)];
      // A transposed key table is folded into the base note. If the sample's first key is 48 and
      // plays note 60, the difference is 12 and a base note of 60 becomes 48, so key 48 sounds at
      // the sample's own pitch. Once a key with a non-zero note has been seen, later keys change
      // nothing.
      if (!noted && note != key) {
        const int diff = note - key;
        // Keeps the result above 0.
        if (diff < baseNote) {
          baseNote -= diff;
        }
      }
      noted = noted || note != 0;
      entries[static_cast<std::size_t>(key)] = slotIndex;
    }
    SetImpulseBaseNote(slot, baseNote);
  }
  int table[TKorvaneInstrument::kLegacySplitMapSize] = {};
  const int lastSlot = std::max(generator.GetSampleCount() - 1, 0);
  for (int key = 0; key < kImpulseKeys; ++key) {
    // Limits the index to the slots that exist, and to 0 when the instrument has none.
    table[key] = std::min(entries[static_cast<std::size_t>(key)], lastSlot);
  }
  instrument.SetLegacySplitMap(table);
}

void ReadImpulseSamplesAsInstruments(TFile& file, TKorvaneSong& song, const TImpulseSongHeader& header,
                                     const TImpulseOffsets& offsets) {
  const int count = std::min<int>(header.mSamples, kImpulseMaxInstruments);
  // One more than the samples, because cells number instruments from 1 and instrument 0 stays
  // unused.
  SetModuleInstrumentCount(song, count + 1);
  for (int n = 1; n <= count; ++n) {
    TKorvaneInstrument& instrument = *song.Instruments().At(n);
    TSample& sample = ImpulseFirstSample(instrument);
    ReadImpulseSample(file, sample, offsets.mSamples[static_cast<std::size_t>(n - 1)], header.IsIt215());
    // The name is copied even when the sample has no data, so a message kept in the names shows in
    // the instrument list.
    instrument.mName = sample.mName.Value();
  }
}

void ReadImpulseSample(TFile& file, TSample& sample, uint32_t offset, bool it215) {
  SeekImpulse(file, offset);
  const TImpulseSampleHeader header = ReadImpulseSampleHeader(file);
  // Trackers keep the song's message in the names of slots without data: the name stays.
  sample.mName = header.mName;
  // A slot without data keeps its default volume, base note and loop.
  if (!(header.mFlags & kImpulseSamplePresent) || header.mLength == 0) {
    return;
  }
  sample.mVolume = static_cast<float>(header.mVolume) / 64.0f;
  SetImpulseBaseNote(sample, kImpulseBaseNote);
  // The loop points are taken as stored, possibly beyond the data; ClampLoopRange below corrects
  // them once the buffer exists.
  ApplyImpulseSampleLoop(sample, header);
  const bool wide = (header.mFlags & kImpulseSample16Bit) != 0;
  const bool compressed = (header.mFlags & kImpulseSampleCompressed) != 0;
  const unsigned channels = (header.mFlags & kImpulseSampleStereo) ? 2 : 1;
  // The data must be able to hold the length before a buffer of it is made: every compressed
  // value costs a bit at least.
  SeekImpulse(file, header.mDataOffset);
  // Computed in 64 bits: a length near the 32-bit limit would wrap when doubled for stereo.
  const int64_t values = static_cast<int64_t>(header.mLength) * channels;
  if (compressed) {
    // One bit per value, rounded up to whole bytes: 9 values need at least 2 bytes.
    RequireLegacyBytes(file, (values + 7) / 8, 1);
  } else {
    RequireLegacyBytes(file, values, wide ? 2 : 1);
  }
  // A rate of 0 falls back to 8363, and larger ones are capped because the buffer takes a signed
  // int.
  const uint32_t rate = header.mRate == 0 ? kImpulseDefaultRate
                                          : std::min<uint32_t>(header.mRate, std::numeric_limits<int>::max());
  // Running out of memory does not throw: the sample stays without data, the user is told, and the
  // import goes on with the next one.
  if (!sample.CreateSampleBuffer(header.mLength, channels, wide ? 16 : 8, static_cast<int>(rate))) {
    const TReadableException failure(TString(u"Out of Memory! Please try to free up some memory and try again."));
    LogException(failure);
    ShowStatusMessage(failure.Message(), 2);
    return;
  }
  if (!compressed) {
    ReadImpulseUncompressedData(file, sample, header.mLength, channels, wide);
  } else if (wide) {
    // The scales differ so that both widths end in the 16-bit range that the uncompressed data
    // also uses.
    ReadImpulseCompressedData<int16_t>(file, sample, header.mLength, channels, it215, kImpulseBlockValues16,
                                       &DecompressImpulseSample16, 1.0f);
  } else {
    ReadImpulseCompressedData<int8_t>(file, sample, header.mLength, channels, it215, kImpulseBlockValues8,
                                      &DecompressImpulseSample8, kImpulseSampleScale);
  }
  sample.ClampLoopRange();
}

void ReadImpulseModule(TFile& file, TKorvaneSong& song) {
  // Has to be in place before the first multi-byte field is read, and covers the whole import.
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  TTrackerModuleSongBuild build(song);
  const TImpulseSongHeader header = ReadImpulseSongHeader(file);
  // The order list and the offset tables follow the header: a file too short for them is
  // refused before the song makes the patterns its header claims (up to 65,536).
  RequireLegacyBytes(file,
                     header.mOrders + 4 * (static_cast<int64_t>(header.mInstruments) + header.mSamples + header.mPatterns),
                     1);
  // The song's patterns must exist before the order list refers to them and before their line
  // counts are set.
  ApplyImpulseSongHeader(song, header);
  ReadImpulseOrderList(file, song, header);
  const TImpulseOffsets offsets = ReadImpulseOffsetTables(file, header);
  TLegacyCellBuffer cells(static_cast<int>(offsets.mPatterns.size()), kImpulseChannels);
  ReadImpulsePatterns(file, song, offsets.mPatterns, cells);
  ApplyImpulseChannelSettings(song, header);
  // Runs once over the raw cells, after decoding and before Finish; converting a cell twice would
  // damage it, since the codes it writes would be read as raw values.
  ConvertImpulseCommands(cells);
  song.PatternSequence().ClampPatternIndexes();
  if (header.UsesInstruments()) {
    // Instruments beyond the limit are not read; cells cannot name them.
    const int count = std::min<int>(header.mInstruments, kImpulseMaxInstruments);
    SetModuleInstrumentCount(song, count + 1);
    for (int n = 1; n <= count; ++n) {
      ReadImpulseInstrument(file, *song.Instruments().At(n), offsets.mInstruments[static_cast<std::size_t>(n - 1)],
                            header, offsets);
    }
  } else {
    ReadImpulseSamplesAsInstruments(file, song, header, offsets);
  }
  build.Finish(cells);
  TGlobalSongData& global = song.GlobalSongData();
  global.mSampleOffsetCompatibilityMode = true;
  global.mPitchEffectsCompatibilityMode = true;
}

bool ImportImpulseModule(const TDirectory& folder, const TString& fileName) {
  // The folder's path is joined without a separator, so it must end with one.
  TString path = folder.Path();
  path += fileName;
  TFile file(path);
  try {
    if (!file.Open(TFile::kModeRead)) {
      ThrowImpulseError(u"Could not open the file!");
    }
    ShowImpulseStatus(u"Importing an ImpulseTracker module...", 0);
    const TPtr<TKorvaneSong> song = CreateSongForLoading();
    ReadImpulseModule(file, *song);
    ShowImpulseStatus(u"Module was successfully imported.", 0);
    // Closed before the song is activated, so the file is no longer held open while the song is
    // installed.
    file.Close();
    ActivateLoadedSong(song, folder, fileName, true);
    return true;
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
  }
  // Reached after a failure to open as well as a failure to read; the null song and false report
  // that nothing was loaded.
  ActivateLoadedSong(TPtr<TKorvaneSong>(), folder, fileName, false);
  return false;
}
