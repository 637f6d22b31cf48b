#include "formats/documents/import/ExtendedModuleImport.h"

#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/ConvertedSongFixups.h"
#include "formats/documents/SongFiles.h"
#include "formats/documents/import/ExtendedInstrumentHeader.h"
#include "formats/documents/import/LegacyCellBuffer.h"
#include "formats/documents/import/TrackerModuleSongBuild.h"
#include "formats/documents/legacy/LegacySongFixups.h"
#include "formats/legacy/LegacyReading.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceSelection.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr char kExtendedModuleId[] = "Extended Module: ";
constexpr int kExtendedModuleIdSize = 17;
constexpr uint16_t kExtendedModuleVersion = 0x0104;
constexpr int64_t kExtendedHeaderSizeOffset = 60;
constexpr int kExtendedOrderCount = 256;
constexpr int kExtendedBufferPatterns = 256;
constexpr int kExtendedBufferTracks = 32;
constexpr int kExtendedPatternHeaderSize = 9;
// The lines of a pattern that the order table names but the file does not store.
constexpr int kExtendedMissingPatternLines = 64;
// Cells name instruments 1..128 and the song keeps them at those indices: a cell's instrument
// byte holds every one of them.
constexpr int kExtendedMaxInstruments = 128;
constexpr int kExtendedMaxSamples = 16;
constexpr uint32_t kExtendedDefaultInstrumentHeaderSize = 29;
constexpr uint32_t kExtendedDefaultSampleHeaderSize = 40;
// Where an instrument with samples stores its sample header size, and where the fields after it
// (key map, envelopes, vibrato, fade-out) end, from the instrument's start.
constexpr int64_t kExtendedSampleHeaderSizeAt = 29;
constexpr int64_t kExtendedInstrumentFieldsEnd = 241;
constexpr uint8_t kExtendedKeyOff = 96;

const char16_t kExtendedCorruptText[] = u"FastTracker 2.0x module loading failed. File is probably corrupt!";

[[noreturn]] void ThrowExtendedModuleError(const char16_t* text) {
  throw TReadableException(ExpandProductPlaceholders(TString(text)));
}

void ShowExtendedStatus(const char16_t* text) { ShowStatusMessage(ExpandProductPlaceholders(TString(text)), 0); }

// Moves to the position, which must lie between `from` (no step backwards) and the end.
void SeekExtended(TFile& file, int64_t position, int64_t from) {
  if (position < from || position > static_cast<int64_t>(file.Size()) || !file.Seek(position)) {
    ThrowLegacyEndOfFile();
  }
}

uint8_t ReadLowByte(TFile& file) {
  uint16_t value = 0;
  file.ReadUInt16(value);
  return static_cast<uint8_t>(value & 0xFF);
}

// One cell of packed data from `at` on; bytes past the end read as 0.
void DecodeExtendedCell(const std::vector<uint8_t>& packed, std::size_t& at, uint8_t (&fields)[5], bool (&present)[5]) {
  const auto next = [&]() -> uint8_t { return at < packed.size() ? packed[at++] : (++at, uint8_t{0}); };
  const uint8_t first = next();
  if (first & 0x80) {
    for (int i = 0; i < 5; ++i) {
      present[i] = (first & (1 << i)) != 0;
      fields[i] = present[i] ? next() : 0;
    }
  } else {
    fields[0] = first;
    present[0] = true;
    for (int i = 1; i < 5; ++i) {
      present[i] = true;
      fields[i] = next();
    }
  }
}

void SetExtendedPanning(uint8_t* cell, int panning) { cell[3] = static_cast<uint8_t>(panning); }

// Whether the file holds the instrument at `start` up to its sample data: its header and its
// sample headers, as far as their sizes and counts reach (the position is left at the start). A
// file that ends inside them was cut short there. Sizes that step backwards and more samples than
// an instrument holds are damage, which the reading itself refuses.
bool ExtendedInstrumentHeadersAreWhole(TFile& file, int64_t start) {
  const int64_t left = static_cast<int64_t>(file.Size()) - start;
  if (left < kExtendedDefaultInstrumentHeaderSize) {
    return false;
  }
  uint32_t headerSize = 0;
  file.ReadUInt32(headerSize);
  if (headerSize == 0) {
    headerSize = kExtendedDefaultInstrumentHeaderSize;
  }
  file.Skip(22 + 1);  // the name and the type
  uint16_t samples = 0;
  file.ReadUInt16(samples);
  bool whole = true;
  if (samples == 0) {
    whole = headerSize <= left;
  } else if (samples <= kExtendedMaxSamples) {
    if (left < kExtendedSampleHeaderSizeAt + 4) {
      whole = false;
    } else {
      uint32_t sampleHeaderSize = 0;
      file.ReadUInt32(sampleHeaderSize);
      const int64_t step = sampleHeaderSize == 0 ? kExtendedDefaultSampleHeaderSize : sampleHeaderSize;
      // Each sample header is read whole, also where the stored size is below its length.
      const int64_t headers = (samples - 1) * step + std::max<int64_t>(step, kExtendedSampleHeaderSize);
      whole = std::max<int64_t>(headerSize, kExtendedInstrumentFieldsEnd) + headers <= left;
    }
  }
  SeekExtended(file, start, 0);
  return whole;
}

}  // namespace

void ConvertExtendedModuleCell(uint8_t* cell) {
  if (cell[0] == kExtendedKeyOff) {
    cell[0] = TLegacyCellBuffer::kNoteOff;
  }
  const uint8_t volume = cell[2];
  if (volume >= 0x10 && volume <= 0x50) {
    cell[2] = static_cast<uint8_t>(volume - 0x10);
  } else if ((volume >= 0x60 && volume <= 0xBF) || (volume >= 0xD0 && volume != TLegacyCellBuffer::kEmptyVolume)) {
    cell[2] = TLegacyCellBuffer::kEmptyVolume;
  } else if (volume >= 0xC0 && volume <= 0xCF) {
    SetExtendedPanning(cell, static_cast<int>(std::trunc((volume - 0xC0) * 8.5)));
    cell[2] = TLegacyCellBuffer::kEmptyVolume;
  }
  const int type = cell[4];
  const int p = cell[5];
  const int x = p / 16;
  const int y = p % 16;
  int effect = 0;
  int value = 0;
  switch (type) {
    case 0x8:
      SetExtendedPanning(cell, p / 2);
      break;
    case 0xA:
      effect = p >= 16 ? 0x06 : 0x07;
      value = p >= 16 ? x * 16 : p * 16;
      break;
    case 0xC:
      effect = 0x03;
      value = p == 64 ? 255 : std::min(p * 4, 255);
      break;
    case 0xD:
      effect = 0xFB;
      value = p;
      break;
    case 0xE:
      switch (x) {
        case 0x9: effect = 0x0E, value = y; break;
        case 0xA: effect = 0x06, value = y * 4; break;
        case 0xB: effect = 0x07, value = y * 4; break;
        case 0xC: cell[2] = static_cast<uint8_t>(0xF0 + y); break;
        case 0xD: effect = 0x0D, value = y; break;
        case 0xE: effect = 0xFD, value = y; break;
        case 0xF: effect = 0x0E, value = p; break;
        default: break;  // E0y..E8y
      }
      break;
    case 25:
      SetExtendedPanning(cell, p >= 16 ? 0x90 + x : 0xA0 + y);
      break;
    default:  // the shared commands; 5, 6, 7, B and every other type from 16 on have none
      ConvertSharedModuleEffect(type, p, effect, value);
      break;
  }
  cell[4] = static_cast<uint8_t>(effect);
  cell[5] = static_cast<uint8_t>(value);
}

void CheckExtendedModuleHeader(TFile& file) {
  char identifier[kExtendedModuleIdSize] = {};
  ReadByteArray(file, reinterpret_cast<uint8_t*>(identifier), sizeof identifier);
  if (!std::equal(identifier, identifier + kExtendedModuleIdSize, kExtendedModuleId)) {
    ThrowExtendedModuleError(u"Wrong module ID. Not a valid FastTracker 2.0x module!");
  }
  SeekExtended(file, 58, 0);
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  uint16_t version = 0;
  file.ReadUInt16(version);
  if (version != kExtendedModuleVersion) {
    ThrowExtendedModuleError(
        u"Module version is not supported. $MProductString supports FastTracker 2.0x modules only.");
  }
}

void ReadExtendedModuleOrderList(TFile& file, TKorvaneSong& song, int songLength, int patterns) {
  std::array<uint8_t, kExtendedOrderCount> orders{};
  ReadByteArray(file, orders.data(), orders.size());
  TPatternSequence& sequence = song.PatternSequence();
  for (int i = 0; i < sequence.EntryCount() && i < songLength; ++i) {
    // A pattern the file does not store plays as an empty one of 64 lines in the tracker that
    // wrote it: every such entry names the pool's empty pattern after the stored ones (the only
    // one when there are none), not the last stored pattern, whose notes would sound again.
    const int entry = std::min<int>(orders[static_cast<std::size_t>(i)], patterns);
    sequence.SetPatternAt(i, entry);
  }
}

void ReadExtendedModulePatterns(TFile& file, TKorvaneSong& song, int patterns, TLegacyCellBuffer& cells) {
  const int channels = song.GetSequencerTrackCount();
  std::vector<uint8_t> packed;
  for (int i = 0; i < patterns; ++i) {
    file.Skip(5);
    uint8_t lineByte = 0;
    file.ReadByte(lineByte);
    file.Skip(1);
    uint16_t packedSize = 0;
    file.ReadUInt16(packedSize);
    const int lines = lineByte == 0 ? 256 : lineByte;
    song.PatternPool().SetNumberOfLinesInPattern(i, lines);
    cells.SetLines(i, lines);
    packed.resize(packedSize);
    ReadByteArray(file, packed.data(), packed.size());
    if (packed.empty()) {
      continue;
    }
    std::size_t at = 0;
    for (int line = 0; line < lines && at < packed.size(); ++line) {
      for (int track = 0; track < channels && at < packed.size(); ++track) {
        uint8_t fields[5] = {};
        bool present[5] = {};
        DecodeExtendedCell(packed, at, fields, present);
        // Patterns past the 256th and channels past the 32nd are dropped here.
        uint8_t* cell = cells.Cell(i, line, track);
        if (!cell) {
          continue;
        }
        if (present[0]) {
          cell[0] = fields[0] == 0 ? TLegacyCellBuffer::kEmptyNote : static_cast<uint8_t>(fields[0] - 1);
        }
        if (present[1]) {
          cell[1] = fields[1];
        }
        if (present[2]) {
          cell[2] = fields[2];
        }
        cell[4] = fields[3];
        cell[5] = fields[4];
      }
    }
  }
  cells.ForEachCell(&ConvertExtendedModuleCell);
}

uint32_t ReadExtendedModuleInstrumentHeader(TFile& file, TKorvaneInstrument& instrument) {
  uint32_t sampleHeaderSize = 0;
  file.ReadUInt32(sampleHeaderSize);
  const TExtendedInstrumentHeader header = ReadExtendedInstrumentHeader(file);
  ApplyExtendedInstrumentHeader(instrument, header, TExtendedFadeOut::kModule, true);
  return sampleHeaderSize == 0 ? kExtendedDefaultSampleHeaderSize : sampleHeaderSize;
}

uint64_t ReadExtendedModuleSamples(TFile& file, TKorvaneInstrument& instrument, int count, uint32_t headerSize) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  generator.RemoveAllSamples();
  if (count > kExtendedMaxSamples) {
    ThrowExtendedModuleError(kExtendedCorruptText);
  }
  const int64_t headersStart = file.Position();
  RequireLegacyBytes(file, count, headerSize);
  std::vector<TExtendedSampleHeader> headers;
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    SeekExtended(file, headersStart + static_cast<int64_t>(i) * headerSize, headersStart);
    headers.push_back(ReadExtendedSampleHeader(file));
    TSample* sample = generator.InsertSample(generator.GetSampleCount());
    ApplyExtendedSampleHeader(*sample, headers.back(), false);
    total += headers.back().mLength;
  }
  SeekExtended(file, headersStart + static_cast<int64_t>(count) * headerSize, headersStart);
  for (int i = 0; i < count; ++i) {
    if (headers[static_cast<std::size_t>(i)].mLength > 0) {
      ReadExtendedSampleData(file, *generator.GetSample(i), headers[static_cast<std::size_t>(i)], true, false);
    }
  }
  return total;
}

void ReadExtendedModuleInstruments(TFile& file, TKorvaneSong& song, int count) {
  const int used = std::min(count, kExtendedMaxInstruments);
  SetModuleInstrumentCount(song, used + 1);
  for (int n = 1; n <= used; ++n) {
    TKorvaneInstrument& instrument = *song.Instruments().At(n);
    const int64_t start = file.Position();
    // Trackers leave the empty instruments at the end out of the file: one that ends where an
    // instrument would begin has the rest empty.
    if (start >= static_cast<int64_t>(file.Size())) {
      WriteLogEntry(TString(u"Import"),
                    FormatWithArguments(TString(u"The FastTracker 2.0x module ends before instrument %s of %s: the "
                                                u"instruments from there on stay empty."),
                                        IntToString(n), IntToString(used)));
      break;
    }
    // A file cut short inside an instrument's headers keeps the whole instruments before it, as
    // a module cut inside its sample data keeps what the file holds; the cut instrument stays
    // empty, and so do those after it.
    if (!ExtendedInstrumentHeadersAreWhole(file, start)) {
      WriteLogEntry(TString(u"Import"),
                    FormatWithArguments(TString(u"The FastTracker 2.0x module ends inside instrument %s of %s: it "
                                                u"and the instruments after it stay empty."),
                                        IntToString(n), IntToString(used)));
      ShowStatusMessage(UnexpectedEndOfFileText(), 2);
      break;
    }
    uint32_t headerSize = 0;
    file.ReadUInt32(headerSize);
    if (headerSize == 0) {
      headerSize = kExtendedDefaultInstrumentHeaderSize;
    }
    instrument.mName = ReadLegacyText(file, 22);
    uint8_t type = 0;
    file.ReadByte(type);
    uint16_t samples = 0;
    file.ReadUInt16(samples);
    if (samples == 0) {
      SeekExtended(file, start + headerSize, file.Position());
      continue;
    }
    const uint32_t sampleHeaderSize = ReadExtendedModuleInstrumentHeader(file, instrument);
    SeekExtended(file, start + headerSize, file.Position());
    const int64_t headersStart = file.Position();
    const uint64_t data = ReadExtendedModuleSamples(file, instrument, samples, sampleHeaderSize);
    // The next instrument follows all sample data, as far as the file reaches.
    const int64_t next = headersStart + static_cast<int64_t>(samples) * sampleHeaderSize + static_cast<int64_t>(data);
    SeekExtended(file, std::min<int64_t>(next, static_cast<int64_t>(file.Size())), headersStart);
  }
}

void ReadExtendedModule(TFile& file, TKorvaneSong& song, const TString& fileName) {
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  TTrackerModuleSongBuild build(song);
  ShowExtendedStatus(u"Loading FastTracker 2.0x song header...");
  TGlobalSongData& global = song.GlobalSongData();
  global.mPlaybackEngineVersion = 1;
  global.mSampleOffsetCompatibilityMode = true;
  global.mPitchEffectsCompatibilityMode = true;

  SeekExtended(file, kExtendedModuleIdSize, 0);
  std::array<uint8_t, 20> name{};
  ReadByteArray(file, name.data(), name.size());
  const bool blank = std::all_of(name.begin(), name.end(), [](uint8_t c) { return c == ' '; });
  global.mSongName = blank ? ExtractFileBaseName(fileName)
                           : DecodeLegacyAnsiText(name.data(), static_cast<std::size_t>(
                                                                   std::find(name.begin(), name.end(), 0) - name.begin()));
  SeekExtended(file, kExtendedHeaderSizeOffset, 0);
  uint32_t headerSize = 0;
  file.ReadUInt32(headerSize);
  const int songLength = ReadLowByte(file);
  const int restart = ReadLowByte(file);
  const int channels = ReadLowByte(file);
  int16_t patterns = 0;
  file.ReadInt16(patterns);
  if (patterns < 0) {
    ThrowExtendedModuleError(kExtendedCorruptText);
  }
  uint16_t instruments = 0;
  file.ReadUInt16(instruments);
  file.Skip(2);
  const int speed = ReadLowByte(file);
  const int tempo = ReadLowByte(file);
  TPatternSequence& sequence = song.PatternSequence();
  const int length = std::max(songLength, 1);
  sequence.SetSongLength(length);
  sequence.LoopSelection().SetRange(std::min(restart, length - 1), length - 1);
  global.mTicksPerLine = std::clamp(speed, 1, 16);
  global.mBeatsPerMin = static_cast<float>(tempo);

  // Every pattern stores a header at least: a count beyond what the file can hold is damage.
  const int64_t patternsStart = kExtendedHeaderSizeOffset + static_cast<int64_t>(headerSize);
  if (patternsStart + static_cast<int64_t>(patterns) * kExtendedPatternHeaderSize > static_cast<int64_t>(file.Size())) {
    ThrowLegacyEndOfFile();
  }
  // The tracks before the patterns: a new pattern gets its slots as it is made, which costs far
  // less than inserting a slot into every pattern of the pool for each track.
  song.PatternPool().Reset();
  song.SetNumberOfTracks(channels, 1);
  song.PatternPool().SetNumberOfPatterns(patterns + 1);
  // The empty pattern after the stored ones, which the order entries past them play.
  song.PatternPool().SetNumberOfLinesInPattern(patterns, kExtendedMissingPatternLines);
  ReadExtendedModuleOrderList(file, song, songLength, patterns);

  ShowExtendedStatus(u"Loading FastTracker 2.0x pattern data...");
  SeekExtended(file, patternsStart, 0);
  TLegacyCellBuffer cells(std::min<int>(patterns, kExtendedBufferPatterns), std::min(channels, kExtendedBufferTracks));
  if (patterns > 0) {
    ReadExtendedModulePatterns(file, song, patterns, cells);
  }
  ShowExtendedStatus(u"Loading FastTracker 2.0x instruments & sample data...");
  if (instruments > 0) {
    ReadExtendedModuleInstruments(file, song, instruments);
  }

  const int master = song.GetSequencerTrackCount();
  if (master < song.Tracks().Count()) {
    if (auto* mixer = dynamic_cast<TTrackMixerDevice*>(song.Tracks().At(master)->FilterDevices().GetDevice(0))) {
      mixer->PostVolume().mValue = std::pow(10.0f, -3.0f / 20.0f);
    }
  }
  build.Finish(cells);
}

bool ImportExtendedModule(const TDirectory& folder, const TString& fileName) {
  TString path = folder.Path();
  path += fileName;
  TFile file(path);
  try {
    if (!file.Open(TFile::kModeRead)) {
      ThrowExtendedModuleError(u"Failed to access the file!");
    }
    ShowExtendedStatus(u"Attempting to load a FastTracker 2.0x extended module...");
    CheckExtendedModuleHeader(file);
    const TPtr<TKorvaneSong> song = CreateSongForLoading();
    ReadExtendedModule(file, *song, fileName);
    ShowExtendedStatus(u"FastTracker 2.0x module was successfully loaded and converted.");
    file.Close();
    ActivateLoadedSong(song, folder, fileName, true);
    return true;
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Loading failed with the error: '%s'."), exception.Message()), 2);
  }
  ActivateLoadedSong(TPtr<TKorvaneSong>(), folder, fileName, false);
  return false;
}
