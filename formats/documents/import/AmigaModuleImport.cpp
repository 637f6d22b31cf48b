#include "formats/documents/import/AmigaModuleImport.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/SongFiles.h"
#include "formats/documents/import/LegacyCellBuffer.h"
#include "formats/documents/import/TrackerModuleSongBuild.h"
#include "formats/legacy/LegacyReading.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kAmigaSampleCount = 31;
constexpr int kAmigaOrderCount = 128;
constexpr int kAmigaPatternLines = 64;
constexpr uint64_t kAmigaPatternDataOffset = 1084;
// The cell buffer: the patterns a module may fill (a higher pattern number is read past; the
// buffer holds only those the module stores).
constexpr int kAmigaBufferPatterns = 128;
// The channels a tag may name.
constexpr int kAmigaMaxChannels = 32;
constexpr int kAmigaDefaultChannels = 4;
constexpr int kAmigaSampleRate = 44100;
constexpr float kAmigaSampleScale = 256.0f;

struct TAmigaPeriod {
  int mPeriod;
  int mNote;
};

// Exact periods and their notes, shifted so that a sample at 44100 Hz and base note 48 plays at
// the Amiga's pitch. The five lowest periods lie below note 0. The highest octave is the
// standard one (80, 76, 64 and 57 among it); 75, 63 and 56, which some trackers store for 76,
// 64 and 57, play those notes too.
constexpr TAmigaPeriod kAmigaPeriods[] = {
    {1712, -5}, {1616, -4}, {1524, -3}, {1440, -2}, {1356, -1},                                      //
    {1280, 0},  {1208, 1},  {1140, 2},  {1076, 3},  {1016, 4},  {960, 5},  {906, 6},                 //
    {856, 7},   {808, 8},   {762, 9},   {720, 10},  {678, 11},  {640, 12}, {604, 13}, {570, 14},     //
    {538, 15},  {508, 16},  {480, 17},  {453, 18},                                                   //
    {428, 19},  {404, 20},  {381, 21},  {360, 22},  {339, 23},  {320, 24}, {302, 25}, {285, 26},     //
    {269, 27},  {254, 28},  {240, 29},  {226, 30},                                                   //
    {214, 31},  {202, 32},  {190, 33},  {180, 34},  {170, 35},  {160, 36}, {151, 37}, {143, 38},     //
    {135, 39},  {127, 40},  {120, 41},  {113, 42},                                                   //
    {107, 43},  {101, 44},  {95, 45},   {90, 46},   {85, 47},   {80, 48},  {76, 49},  {71, 50},      //
    {67, 51},   {64, 52},   {60, 53},   {57, 54},   {75, 49},   {63, 52},  {56, 54},
};

// Half a semitone in octaves.
constexpr double kAmigaHalfSemitone = 1.0 / 24.0;
// The periods a cell's 12 bits hold.
constexpr int kAmigaPeriodValues = 4096;

// The remembered values of one sample header.
struct TAmigaSampleHeader {
  unsigned mLength = 0;  // frames
};

TString AmigaText(const uint8_t* bytes, std::size_t size) {
  const std::size_t length = static_cast<std::size_t>(std::find(bytes, bytes + size, 0) - bytes);
  return DecodeLegacyAnsiText(bytes, length);
}

// A text field up to its first 0.
TString ReadAmigaText(TFile& file, std::size_t size) {
  std::array<uint8_t, 22> bytes{};
  ReadByteArray(file, bytes.data(), size);
  return AmigaText(bytes.data(), size);
}

// The title, whose last byte is forced to 0.
TString ReadAmigaTitle(TFile& file) {
  std::array<uint8_t, 20> bytes{};
  ReadByteArray(file, bytes.data(), bytes.size());
  bytes.back() = 0;
  return AmigaText(bytes.data(), bytes.size());
}

void ShowAmigaStatus(const char16_t* text, int severity) {
  ShowStatusMessage(ExpandProductPlaceholders(TString(text)), severity);
}

TSample& AmigaModuleSample(TKorvaneSong& song, int index) {
  TInstrumentSampleGenerator& generator = song.Instruments().At(index)->SampleGenerator();
  if (generator.GetSampleCount() == 0) {
    generator.InsertSample(0, false, true);
  }
  return *generator.GetSample(0);
}

TAmigaSampleHeader ReadAmigaSampleHeader(TFile& file, TKorvaneSong& song, int index) {
  TKorvaneInstrument& instrument = *song.Instruments().At(index);
  TSample& sample = AmigaModuleSample(song, index);
  // All 22 bytes: trackers fill them.
  instrument.mName = ReadAmigaText(file, 22);
  sample.mName = instrument.mName.Value();
  uint16_t length = 0;
  uint8_t finetune = 0;
  uint8_t volume = 0;
  uint16_t loopStart = 0;
  uint16_t loopLength = 0;
  file.ReadUInt16(length);
  file.ReadByte(finetune);
  file.ReadByte(volume);
  file.ReadUInt16(loopStart);
  file.ReadUInt16(loopLength);
  TAmigaSampleHeader header;
  header.mLength = 2u * length;
  // The low nibble is a signed value -8..7.
  const int nibble = finetune & 0x0F;
  sample.mFinetune = static_cast<char>((nibble >= 8 ? nibble - 16 : nibble) * 16);
  sample.mVolume = static_cast<float>(volume >= 128 ? 0 : std::min<int>(volume, 64)) / 64.0f;
  sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionCut);
  sample.mLoopStart = 2u * loopStart;
  if (2u * loopLength > 2u) {
    sample.mLoopEnd = 2u * loopLength + 2u * loopStart;
    sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  } else {
    sample.mLoopEnd = header.mLength > 0 ? header.mLength - 1 : 0u;
    sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
  }
  sample.ClampLoopRange();
  return header;
}

// The order list: the song length (at most the list's 128 entries), the sequence, and the
// highest pattern numbers the played entries and all 128 entries name.
struct TAmigaOrderList {
  int mPlayedPatterns = 1;
  int mListedPatterns = 1;
};

TAmigaOrderList ReadAmigaOrderList(TFile& file, TKorvaneSong& song) {
  uint8_t songLength = 0;
  file.ReadByte(songLength);
  uint8_t restart = 0;
  file.ReadByte(restart);
  std::array<uint8_t, kAmigaOrderCount> orders{};
  ReadByteArray(file, orders.data(), orders.size());
  // A length byte above 128 would name entries the list does not have.
  const int length = std::clamp<int>(songLength, 1, kAmigaOrderCount);
  TPatternSequence& sequence = song.PatternSequence();
  sequence.SetSongLength(length);
  TAmigaOrderList list;
  for (int i = 0; i < kAmigaOrderCount; ++i) {
    const int entry = orders[static_cast<std::size_t>(i)];
    if (i < songLength) {
      sequence.SetPatternAt(i, entry);
      list.mPlayedPatterns = std::max(list.mPlayedPatterns, entry + 1);
    }
    list.mListedPatterns = std::max(list.mListedPatterns, entry + 1);
  }
  return list;
}

// Trackers store as many patterns as the highest one all 128 entries name, also past the song
// length. A file that holds them and the samples after them has that layout; one too short for
// it stores those that the played entries name, as older writers did.
int AmigaStoredPatterns(const TAmigaOrderList& list, int channels, uint64_t sampleBytes, uint64_t fileSize) {
  const uint64_t patternBytes = static_cast<uint64_t>(kAmigaPatternLines) * 4u * static_cast<uint64_t>(channels);
  const uint64_t listedLayout = kAmigaPatternDataOffset + static_cast<uint64_t>(list.mListedPatterns) * patternBytes + sampleBytes;
  return fileSize >= listedLayout ? list.mListedPatterns : list.mPlayedPatterns;
}

void ReadAmigaPatterns(TFile& file, int patterns, int channels, TLegacyCellBuffer& cells) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(kAmigaPatternLines * channels * 4));
  for (int p = 0; p < patterns; ++p) {
    ReadByteArray(file, bytes.data(), bytes.size());
    // Patterns from 128 on are read past: they exist in the song and stay empty.
    for (int line = 0; line < kAmigaPatternLines; ++line) {
      for (int channel = 0; channel < channels; ++channel) {
        if (uint8_t* cell = cells.Cell(p, line, channel)) {
          ConvertAmigaModuleCell(bytes.data() + (line * channels + channel) * 4, cell);
        }
      }
    }
  }
}

uint8_t NearestAmigaPeriodNote(int period) {
  if (period <= 0) {
    return TLegacyCellBuffer::kEmptyNote;
  }
  // The nearest period of the table within half a semitone: trackers write periods one off the
  // table's (227 for 226, 509 for 508).
  const TAmigaPeriod* nearest = nullptr;
  double nearestDistance = kAmigaHalfSemitone;
  for (const TAmigaPeriod& entry : kAmigaPeriods) {
    const double distance = std::abs(std::log2(static_cast<double>(period) / entry.mPeriod));
    if (distance < nearestDistance) {
      nearest = &entry;
      nearestDistance = distance;
    }
  }
  return nearest ? static_cast<uint8_t>(nearest->mNote) : TLegacyCellBuffer::kEmptyNote;
}

void ResetEmptyAmigaSample(TSample& sample) {
  sample.mVolume = 1.0f;
  sample.mPanning = 0.5f;
  sample.Mapping().mBaseNote = 48;
  sample.mTranspose = static_cast<char>(0);
  sample.mFinetune = static_cast<char>(0);
}

// One sample's 8-bit data; the bytes are checked against what is left first, so a cut file
// never sizes a buffer it cannot fill.
void ReadAmigaSampleData(TFile& file, TSample& sample, unsigned frames) {
  RequireLegacyBytes(file, frames, 1);
  if (!sample.CreateSampleBuffer(frames, 1, 8, kAmigaSampleRate)) {
    ShowAmigaStatus(u"Out of memory. Failed to load a sample!", 2);
    file.Skip(frames);
    return;
  }
  std::vector<uint8_t> bytes(frames);
  ReadByteArray(file, bytes.data(), bytes.size());
  float* data = sample.ChannelData(0);
  for (unsigned i = 0; i < frames; ++i) {
    data[i] = static_cast<float>(static_cast<int8_t>(bytes[i])) * kAmigaSampleScale;
  }
  sample.ClampLoopRange();
}

void ReadAmigaSamples(TFile& file, TKorvaneSong& song, const std::array<TAmigaSampleHeader, kAmigaSampleCount + 1>& headers) {
  try {
    for (int n = 1; n <= kAmigaSampleCount; ++n) {
      TSample& sample = AmigaModuleSample(song, n);
      const unsigned frames = headers[static_cast<std::size_t>(n)].mLength;
      if (frames > 1) {
        ReadAmigaSampleData(file, sample, frames);
      } else {
        ResetEmptyAmigaSample(sample);
      }
    }
  } catch (const TReadableException& exception) {
    // The samples not read stay empty; the song is still installed.
    ShowStatusMessage(exception.Message(), 2);
  }
}

}  // namespace

int AmigaModuleChannelCount(const char (&tag)[4]) {
  if (std::equal(tag, tag + 4, "6CHN")) {
    return 6;
  }
  if (std::equal(tag, tag + 4, "8CHN")) {
    return 8;
  }
  if (tag[2] == 'C' && tag[3] == 'H') {
    const char digits[3] = {tag[0], tag[1], 0};
    int channels = 0;
    if (std::sscanf(digits, "%d", &channels) == 1 && channels >= 4 && channels <= kAmigaMaxChannels) {
      return channels;
    }
  }
  return kAmigaDefaultChannels;
}

uint8_t AmigaPeriodNote(int period) {
  // A cell's period has 12 bits: every note they can give, worked out once.
  static const std::array<uint8_t, kAmigaPeriodValues> kNotes = [] {
    std::array<uint8_t, kAmigaPeriodValues> notes{};
    for (int value = 0; value < kAmigaPeriodValues; ++value) {
      notes[static_cast<std::size_t>(value)] = NearestAmigaPeriodNote(value);
    }
    return notes;
  }();
  return period >= 0 && period < kAmigaPeriodValues ? kNotes[static_cast<std::size_t>(period)]
                                                     : NearestAmigaPeriodNote(period);
}

void ConvertAmigaModuleCell(const uint8_t* moduleCell, uint8_t* legacyCell) {
  const int instrument = (moduleCell[0] & 0xF0) | (moduleCell[2] >> 4);
  const int period = ((moduleCell[0] & 0x0F) << 8) | moduleCell[1];
  const int command = moduleCell[2] & 0x0F;
  const int p = moduleCell[3];
  const int x = p / 16;
  const int y = p % 16;
  legacyCell[0] = AmigaPeriodNote(period);
  legacyCell[1] = instrument == 0 ? TLegacyCellBuffer::kEmptyInstrument : static_cast<uint8_t>(instrument);
  int effect = 0;
  int value = 0;
  switch (command) {
    case 0x5:
    case 0x7:
    case 0xB:
      effect = command;
      value = p;
      break;
    case 0xA:
      effect = p < 16 ? 0x07 : 0x06;
      value = p < 16 ? y * 16 : x * 16;
      break;
    case 0xC:
      effect = 0x03;
      value = std::min(p * 8, 255);
      break;
    case 0xD:
      effect = 0xFB;
      value = x * 10 + y;
      break;
    case 0xE:
      if (x == 0x9 && y > 0) {
        effect = 0x0E;
        value = y;
      } else if (x == 0xC && y > 0) {
        legacyCell[2] = static_cast<uint8_t>(0xF0 + y);
      } else if (x == 0xD) {
        effect = 0x0D;
        value = y;
      }
      break;
    default:  // the shared commands; 6 and 8 have no counterpart
      ConvertSharedModuleEffect(command, p, effect, value);
      break;
  }
  legacyCell[4] = static_cast<uint8_t>(effect);
  legacyCell[5] = static_cast<uint8_t>(value);
}

void ReadAmigaModule(TFile& file, TKorvaneSong& song) {
  const TFileByteOrderScope bigEndian(file, TFile::kBigEndianByteOrder);
  TTrackerModuleSongBuild build(song);
  ShowAmigaStatus(u"Loading 'MOD' file -> Header...", 0);
  TGlobalSongData& global = song.GlobalSongData();
  global.mSampleOffsetCompatibilityMode = true;
  global.mPitchEffectsCompatibilityMode = true;
  global.mPlaybackEngineVersion = 1;
  global.mTicksPerLine = 6;
  global.mBeatsPerMin = 125.0f;
  global.mSongName = ReadAmigaTitle(file);
  ShowAmigaStatus(u"Loading 'MOD' file -> Sample Data...", 0);

  SetModuleInstrumentCount(song, kAmigaSampleCount + 1);
  std::array<TAmigaSampleHeader, kAmigaSampleCount + 1> headers{};
  for (int n = 1; n <= kAmigaSampleCount; ++n) {
    headers[static_cast<std::size_t>(n)] = ReadAmigaSampleHeader(file, song, n);
  }
  const TAmigaOrderList orders = ReadAmigaOrderList(file, song);
  char tag[4] = {};
  ReadByteArray(file, reinterpret_cast<uint8_t*>(tag), sizeof tag);
  const int channels = AmigaModuleChannelCount(tag);
  uint64_t sampleBytes = 0;
  for (const TAmigaSampleHeader& header : headers) {
    sampleBytes += header.mLength;
  }
  const int patterns = AmigaStoredPatterns(orders, channels, sampleBytes, file.Size());

  ShowAmigaStatus(u"Loading 'MOD' file -> Converting Patterns...", 0);
  TLegacyCellBuffer cells(std::min(patterns, kAmigaBufferPatterns), channels);
  for (int p = 0; p < cells.Patterns(); ++p) {
    cells.SetLines(p, kAmigaPatternLines);
  }
  song.PatternPool().SetNumberOfPatterns(patterns);
  song.SetNumberOfTracks(channels, 1);
  ReadAmigaPatterns(file, patterns, channels, cells);

  ShowAmigaStatus(u"Loading 'MOD' file -> Sample Data...", 0);
  ReadAmigaSamples(file, song, headers);
  build.Finish(cells);
}

bool ImportAmigaModule(const TDirectory& folder, const TString& fileName) {
  TString path = folder.Path();
  path += fileName;
  ShowAmigaStatus(u"Attempting to load an Amiga module file...", 0);
  TFile file(path);
  try {
    if (!file.Open(TFile::kModeRead)) {
      throw TReadableException(TString(u"File could not be opened."));
    }
    const TPtr<TKorvaneSong> song = CreateSongForLoading();
    ReadAmigaModule(file, *song);
    ShowAmigaStatus(u"Amiga module was successfully loaded.", 0);
    file.Close();
    ActivateLoadedSong(song, folder, fileName, true);
    return true;
  } catch (const TReadableException& exception) {
    ShowStatusMessage(
        ExpandProductPlaceholders(FormatWithString(TString(u"Loading failed with the error: '%s'."), exception.Message())),
        2);
  }
  ActivateLoadedSong(TPtr<TKorvaneSong>(), folder, fileName, false);
  return false;
}
