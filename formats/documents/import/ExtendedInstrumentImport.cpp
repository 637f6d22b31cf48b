/*
 * Builds a new instrument from a FastTracker 2 instrument file and installs it at the song's
 * selected instrument index. ReadExtendedInstrument checks the identifier and version, applies the
 * instrument header, then reads all sample headers before the first sample's data. It reports bad
 * content by throwing TReadableException, which ImportExtendedInstrument turns into a status
 * message. Installation comes only after a complete read, so a failed read installs nothing.
 */
#include "formats/documents/import/ExtendedInstrumentImport.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/DocumentFixups.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/import/ExtendedInstrumentHeader.h"
#include "formats/legacy/LegacyReading.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr char kExtendedInstrumentId[] = "Extended Instrument: ";
// The text without its terminating zero, which the file is not compared against.
constexpr int kExtendedInstrumentIdSize = 21;
constexpr uint16_t kExtendedInstrumentVersion = 0x0102;
constexpr int kExtendedInstrumentMaxSamples = 16;

[[noreturn]] void ThrowExtendedInstrumentError(const TString& text) { throw TReadableException(text); }

}  // namespace

TPtr<TKorvaneInstrument> ReadExtendedInstrument(TFile& file) {
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  char identifier[kExtendedInstrumentIdSize] = {};
  ReadByteArray(file, reinterpret_cast<uint8_t*>(identifier), sizeof identifier);
  if (!std::equal(identifier, identifier + kExtendedInstrumentIdSize, kExtendedInstrumentId)) {
    ThrowExtendedInstrumentError(TString(u"Unknown header."));
  }
  uint8_t name[22] = {};
  ReadByteArray(file, name, sizeof name);
  // These bytes are not used, but the version is read from right behind them.
  file.Skip(21);
  uint16_t version = 0;
  file.ReadUInt16(version);
  if (version != kExtendedInstrumentVersion) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", version);
    ThrowExtendedInstrumentError(FormatWithString(TString(u"Unknown XI version '%s'."), TString(text)));
  }
  // Only the first 20 of the 22 bytes count; the name ends at the first zero among them, or after
  // 20.
  instrument->mName =
      DecodeLegacyAnsiText(name, static_cast<std::size_t>(std::find(name, name + 20, 0) - name));
  const TExtendedInstrumentHeader header = ReadExtendedInstrumentHeader(file);
  // Vibrato is off here, so the Pitch device exists afterwards but its LFO is left alone.
  ApplyExtendedInstrumentHeader(*instrument, header, TExtendedFadeOut::kInstrumentFile, false);
  file.Skip(22);
  uint16_t count = 0;
  file.ReadUInt16(count);
  if (count > kExtendedInstrumentMaxSamples) {
    ThrowExtendedInstrumentError(
        ExpandProductPlaceholders(TString(u"FastTracker 2.0x module loading failed. File is probably corrupt!")));
  }
  // Three samples need 120 bytes; a shorter file fails before a sample is inserted.
  RequireLegacyBytes(file, count, kExtendedSampleHeaderSize);
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  // Starting from none keeps sample i matched to header i in the loops below.
  generator.RemoveAllSamples();
  std::vector<TExtendedSampleHeader> headers;
  for (int i = 0; i < count; ++i) {
    headers.push_back(ReadExtendedSampleHeader(file));
    ApplyExtendedSampleHeader(*generator.InsertSample(generator.GetSampleCount()), headers.back(), true);
  }
  for (int i = 0; i < count; ++i) {
    TSample& sample = *generator.GetSample(i);
    // An empty sample gets no buffer. The stereo flag is ignored, and a cut file throws, so false
    // means only that the buffer could not be made.
    if (headers[static_cast<std::size_t>(i)].mLength > 0 &&
        !ReadExtendedSampleData(file, sample, headers[static_cast<std::size_t>(i)], false, true)) {
      ThrowExtendedInstrumentError(TString(u"Failed to allocate sample data"));
    }
    sample.RebuildOverview();
    // Empty samples skip the clamp in ReadExtendedSampleData and get it here.
    sample.ClampLoopRange();
  }
  // These steps run once the split map, the legacy base notes and all samples are in place.
  FixUpInstrumentV8a(*instrument);
  FixUpInstrumentV8b(*instrument);
  FixUpInstrumentV19(*instrument);
  FixUpInstrumentV27(*instrument);
  generator.ConvertLegacyLayers();
  return instrument;
}

bool ImportExtendedInstrument(const TDirectory& folder, const TString& fileName) {
  TString path = folder.Path();
  // No separator is added, so the folder's path must end in one.
  path += fileName;
  TFile file(path);
  if (!file.Open(TFile::kModeRead)) {
    ShowStatusMessage(TString(u"FT2 instrument loading failed. Could not open the file!"), 2);
    return false;
  }
  TKorvaneSong* song = TKorvaneSong::Instance();
  if (!song) {
    return false;
  }
  // Only TReadableException is handled; other exceptions pass on to the caller.
  try {
    const TPtr<TKorvaneInstrument> instrument = ReadExtendedInstrument(file);
    file.Close();
    ShowStatusMessage(TString(u"FT2 instrument was successfully loaded."), 0);
    InstallLoadedInstrument(*song, instrument, song->mSelectedInstrumentIndex.Value(), folder, fileName);
    return true;
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Loading failed with the error: '%s'."), exception.Message()), 2);
    return false;
  }
}
