/*
 * Instrument blocks of three layouts and the 16-bit sample data that belongs to them are read here
 * into instruments. ReadBlock handles the layouts in one pass and calls the sample, MIDI and
 * plug-in readers as the file's flags demand. Sample data is stored apart from the blocks, so
 * frame counts, channels and rates wait in TLegacySampleSlots until ReadSampleData makes the
 * buffers. A caller must therefore read the blocks first and pass the same slots on. Songs store
 * the data as deltas, instrument files as plain values.
 */
#include "formats/documents/legacy/LegacyInstruments.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "formats/documents/legacy/LegacyDevices.h"
#include "formats/legacy/LegacyChunkName.h"
#include "formats/legacy/LegacyReading.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentPluginRouting.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// These fixed text sizes belong to the oldest and middle layouts; the "Instrument01" layout does
// not use them.
constexpr int kLegacyNameTextSize = 20;
constexpr int kLegacyIgnoredPathTextSize = 256;
constexpr int kLegacyNotes = TKorvaneInstrument::kLegacySplitMapSize;
constexpr int kLegacyMaximumSlot = kLegacySampleSlots - 1;
// The base note the old MIDI and plug-in parts played untransposed.
constexpr int64_t kLegacyBaseNote = 48;
// Stored rates are fractions of this one, and it also replaces a rate that is out of range.
constexpr int kLegacyBaseRate = 44100;
// A rate beyond 192 kHz oversampled four times was never written.
constexpr double kLegacyMaximumRate = 192000.0 * 4.0;
constexpr int kLegacySampleBits = 16;

// kOldest has no note table and no plug-in marker, kMiddle has a note table and at most the
// "Vsti01" marker, and kInstrument01 has its own text form, optional panning and up to "Vsti03".
enum class ELegacyBlockLayout { kOldest, kMiddle, kInstrument01 };

// 48 - stored, saturated to the int range.
int LegacyTranspose(int32_t baseNote) {
  // A base note of 60 gives -12. The 64-bit difference matters for damaged values: 48 minus
  // -2147483648 is 2147483696, which is then held at 2147483647.
  const int64_t transpose = kLegacyBaseNote - baseNote;
  return static_cast<int>(std::clamp<int64_t>(transpose, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Stored channels are 1-based; 0 (8-bit arithmetic) is -1.
int LegacyChannel(uint8_t stored) { return static_cast<int>(stored) - 1; }

// The half is added for rounding before the fraction is cut off: 0.5 gives 22050.5 and so 22050,
// and 1.0 gives 44100.
int LegacySampleRate(float fraction) {
  const double hertz = std::trunc(static_cast<double>(fraction) * kLegacyBaseRate + 0.5);
  // A buffer with rate 0 (or none) would break playback.
  if (!(hertz >= 1.0 && hertz <= kLegacyMaximumRate)) {
    // A stored 0 comes out as 0 Hz and ends here. So does NaN: it fails both comparisons, which is
    // why the test is a negated range and not two separate limits.
    return kLegacyBaseRate;
  }
  return static_cast<int>(hertz);
}

// The instrument's name must have been read before this call; an empty name gives the general
// text.
void ShowBlockProgress(const TKorvaneInstrument& instrument, bool silent) {
  if (silent) {
    return;
  }
  const TString& name = instrument.mName.Value();
  ShowStatusMessage(name.IsEmpty()
                        ? ExpandProductPlaceholders(TString(u"Loading $MProductString song -> Instruments..."))
                        : FormatWithString(TString(u"Loading $MProductString song -> Instrument '%s'..."), name),
                    0);
}

void ReadNoteTable(TKorvaneInstrument& instrument, TFile& file) {
  uint8_t stored[kLegacyNotes] = {};
  ReadByteArray(file, stored, kLegacyNotes);
  int table[kLegacyNotes] = {};
  for (int note = 0; note < kLegacyNotes; ++note) {
    // The byte is taken as signed before clamping, so 0xFF is -1 and becomes slot 0. The result is
    // a valid slot for any stored byte.
    table[note] = std::clamp<int>(static_cast<int8_t>(stored[note]), 0, kLegacyMaximumSlot);
  }
  instrument.SetLegacySplitMap(table);
}

// The oldest blocks store no note table: each note plays the highest slot whose sample holds
// data and starts at or below it (in a song no sample holds data yet: all play slot 0).
void DeriveNoteTable(TKorvaneInstrument& instrument) {
  const TDocumentList<TSample>& samples = instrument.SampleGenerator().Samples();
  // Notes that no slot covers keep the 0 set here.
  int table[kLegacyNotes] = {};
  for (int note = 0; note < kLegacyNotes; ++note) {
    // The search runs downwards, so the slot number decides and not the nearest base note: with
    // slot 1 at 60 and slot 2 at 48, both with data, note 64 plays slot 2. Without samples it
    // starts at -1 and does not run.
    for (int slot = std::min(kLegacyMaximumSlot, samples.Count() - 1); slot >= 0; --slot) {
      const TSample* sample = samples.At(slot);
      if (sample->HasSampleData() && sample->mLegacyBaseNote.Value() <= note) {
        table[note] = slot;
        break;
      }
    }
  }
  instrument.SetLegacySplitMap(table);
}

// Record A (oldest and middle) or B ("Instrument01", with the panning when marked).
void ReadSampleRecord(TSample& sample, TFile& file, TLegacySampleSlots& slots, int slot, ELegacyBlockLayout layout,
                      bool withPanning) {
  if (layout == ELegacyBlockLayout::kInstrument01) {
    ReadAnsiStringValue(file, sample.mName);
    // The second text is read just to get past it, like the path text in the other layouts.
    ReadLegacyAnsiString(file);
  } else {
    sample.mName = ReadLegacyText(file, kLegacyNameTextSize);
    ReadLegacyText(file, kLegacyIgnoredPathTextSize);
  }
  ReadLegacyValue(file, sample.mVolume);
  if (withPanning) {
    ReadLegacyValue(file, sample.mPanning);
  }
  const auto index = static_cast<std::size_t>(slot);
  // Frames, channels and rate are kept for ReadSampleData, as the buffer cannot be filled until
  // the data is reached. The values are unchecked here.
  slots.mFrames[index] = ReadLegacyInt32(file);
  slots.mChannels[index] = ReadLegacyByte(file);
  ReadLegacyValue(file, sample.mFinetune);
  ReadLegacyValue(file, sample.mLegacyBaseNote);
  ReadLegacyValue(file, sample.mBeatSyncIsActive);
  ReadLegacyValue(file, sample.mBeatSyncLines);
  const auto loopMode = static_cast<int8_t>(ReadLegacyByte(file));
  // The mode comes from the file, so it is brought into the range of the existing modes by their
  // number of names.
  sample.mLoopMode.SetValue(ClampLegacyEnumValue(loopMode, static_cast<int>(sample.mLoopMode.ValueNames().size())));
  ReadLegacyValue(file, sample.mLoopStart);
  ReadLegacyValue(file, sample.mLoopEnd);
  file.ReadFloat(slots.mRates[index]);
}

void ReadMidiPart(TKorvaneInstrument& instrument, TFile& file) {
  TInstrumentMidiGenerator& midi = instrument.MidiGenerator();
  midi.mChannel = LegacyChannel(ReadLegacyByte(file));
  // The index of an output device of the MIDI layer; the plug-in's layer lists none, so every
  // stored index is out of range and the device stays as it is.
  ReadLegacyInt32(file);
  ReadLegacyValue(file, midi.mDelay);
  ReadLegacyValue(file, midi.mProgram);
  ReadLegacyValue(file, midi.mBank);
  midi.mTranspose = LegacyTranspose(ReadLegacyInt32(file));
  ReadLegacyValue(file, midi.mLength);
}

void ReadPluginPart(TKorvaneInstrument& instrument, TFile& file, ELegacyBlockLayout layout) {
  // 0 means no marker was found, 1 to 3 name the one that was. The fields read further down depend
  // on it, and so does the correction of the position at the end.
  int marker = 0;
  if (layout != ELegacyBlockLayout::kOldest) {
    const int markers = layout == ELegacyBlockLayout::kMiddle ? 1 : 3;
    static const char16_t* const kMarkers[] = {u"Vsti01", u"Vsti02", u"Vsti03"};
    // The loop stops at the first match. The middle layout tries "Vsti01" alone.
    for (int i = 0; i < markers && marker == 0; ++i) {
      if (ReadChunkName(TString(kMarkers[i]), file)) {
        marker = i + 1;
      }
    }
  }
  uint32_t size = 0;
  int64_t start = 0;
  if (marker != 0) {
    file.ReadUInt32(size);
    // The size is checked before it is used, so the jump to the end of the part stays within the
    // file.
    RequireLegacyBytes(file, size, 1);
    // The size counts from here, after the size field itself.
    start = file.Position();
  }
  TInstrumentPluginGenerator& plugin = instrument.PluginGenerator();
  plugin.mChannel = static_cast<char>(LegacyChannel(ReadLegacyByte(file)));
  plugin.mTranspose = LegacyTranspose(ReadLegacyInt32(file));
  // Read to move past it; the value is not used.
  ReadLegacyInt32(file);
  ReadLegacyValue(file, plugin.mVolume);
  if (marker >= 2) {
    TDocumentList<TInstrumentPluginRouting>& routings = plugin.OutputRoutings();
    if (routings.Count() > 0) {
      ReadLegacyValue(file, routings.At(0)->mAutoAssign);
      ReadLegacyValue(file, routings.At(0)->mAssignedTrack);
    } else {
      // Without a routing the same byte and 32-bit number still have to be consumed, or the auto
      // suspend flag would be read from the wrong place.
      ReadLegacyByte(file);
      ReadLegacyInt32(file);
    }
    ReadLegacyValue(file, plugin.mAutoSuspend);
  }
  if (marker == 3) {
    ReadLegacyValue(file, plugin.mAliasInstrumentIndex);
  }
  bool created = false;
  TString name;
  // An alias plays another instrument's plug-in and stores no device.
  if (!(layout == ELegacyBlockLayout::kInstrument01 && plugin.mAliasInstrumentIndex.Value() != -1)) {
    // The name is kept as it is after renaming, for the factory and for the message at the end.
    name = RenameLegacyDevice(ReadLegacyAnsiString(file));
    const TPtr<TFilterDevice> device = CreateLegacyDevice(name, kLegacyGeneratorDevice);
    if (device) {
      created = true;
      if (auto* pluginDevice = dynamic_cast<TAudioPluginDevice*>(device.Get())) {
        // The assignment takes the plug-in's own auto suspend; the stored one wins.
        const bool autoSuspend = plugin.mAutoSuspend.Value();
        plugin.AssignPlugin(pluginDevice);
        if (marker >= 2) {
          plugin.mAutoSuspend = autoSuspend;
        }
      }
      // A device that is not a plug-in is not assigned to the generator, but its data is read all
      // the same, so that the position moves past it.
      ReadLegacyDevice(*device, file);
    } else {
      // A device that could not be made has its data behind a byte count, so it can be jumped over
      // without being understood. The count is checked first.
      uint32_t skipped = 0;
      file.ReadUInt32(skipped);
      RequireLegacyBytes(file, skipped, 1);
      file.Seek(file.Position() + skipped);
    }
  }
  // A marked part ends where its size says, whatever the device consumed: with start 1000 and size
  // 300, a read that stopped at 1280 is moved on to 1300. The message appears just when a device
  // was made. Without a marker there is no size to compare with.
  if (marker != 0 && file.Position() != start + static_cast<int64_t>(size)) {
    file.Seek(start + static_cast<int64_t>(size));
    if (created) {
      ShowStatusMessage(FormatWithString(TString(u"There was an error while trying to load the instrument: '%s'! "
                                                 u"Check carefully if it works correctly."),
                                         name),
                        2);
    }
  }
}

void ReadBlock(TKorvaneInstrument& instrument, TFile& file, TLegacySampleSlots& slots, bool silent,
               ELegacyBlockLayout layout) {
  // The marker is looked for in this layout alone. When it is missing the block is still read, but
  // its sample records have no panning.
  const bool withPanning =
      layout == ELegacyBlockLayout::kInstrument01 && ReadChunkName(TString(u"Instrument01"), file);
  if (layout == ELegacyBlockLayout::kInstrument01) {
    ReadAnsiStringValue(file, instrument.mName);
  } else {
    instrument.mName = ReadLegacyText(file, kLegacyNameTextSize);
    ShowBlockProgress(instrument, silent);
  }
  if (layout == ELegacyBlockLayout::kOldest) {
    // Four unused bytes stand where the later layouts have the note table; the table is derived at
    // the end instead.
    uint8_t ignored[4] = {};
    ReadByteArray(file, ignored, sizeof ignored);
  } else {
    ReadNoteTable(instrument, file);
  }
  // The file has one new note action for the whole instrument, while the model has one per sample,
  // so it is copied to each used sample below.
  const int32_t newNoteAction = ReadLegacyInt32(file);
  if (layout == ELegacyBlockLayout::kInstrument01) {
    ShowBlockProgress(instrument, silent);
  }
  uint8_t used[kLegacySampleSlots] = {};
  ReadByteArray(file, used, kLegacySampleSlots);
  // Reset first, so that nothing from an earlier block can be taken for this one's sample data.
  slots = TLegacySampleSlots();
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  generator.RemoveAllSamples();
  for (int slot = 0; slot < kLegacySampleSlots; ++slot) {
    // Unused slots get an empty sample too. This keeps the sample index equal to the slot number,
    // on which the note table and ReadSampleData rely.
    TSample* sample = generator.InsertSample(generator.Samples().Count());
    const auto index = static_cast<std::size_t>(slot);
    slots.mUsed[index] = used[slot] != 0;
    if (!slots.mUsed[index]) {
      continue;
    }
    sample->mNewNoteAction.SetValue(
        ClampLegacyEnumValue(newNoteAction, static_cast<int>(sample->mNewNoteAction.ValueNames().size())));
    ReadSampleRecord(*sample, file, slots, slot, layout, withPanning);
  }
  // The byte tells whether a MIDI part follows. At 0 there is nothing to read and the generator
  // keeps its values; the plug-in part below works the same way.
  if (ReadLegacyByte(file) != 0) {
    ReadMidiPart(instrument, file);
  }
  if (ReadLegacyByte(file) != 0) {
    ReadPluginPart(instrument, file, layout);
  }
  if (layout == ELegacyBlockLayout::kOldest) {
    // This comes after the sample records because it needs their base notes.
    DeriveNoteTable(instrument);
  }
}

// The used slots' data: frames 16-bit values of the first channel, then of the second for
// stereo; deltas of a running 16-bit sum per channel in songs.
void ReadSampleData(TKorvaneInstrument& instrument, const TLegacySampleSlots& slots, TFile& file, bool deltas) {
  TDocumentList<TSample>& samples = instrument.SampleGenerator().Samples();
  std::vector<uint16_t> stored;
  for (int slot = 0; slot < kLegacySampleSlots; ++slot) {
    const auto index = static_cast<std::size_t>(slot);
    // A slot without frames has no bytes in the data. Rejecting counts of 0 and below here also
    // makes the cast to unsigned that follows harmless.
    if (!slots.mUsed[index] || slots.mFrames[index] <= 0) {
      continue;
    }
    const auto frames = static_cast<uint32_t>(slots.mFrames[index]);
    // A channel count other than 2 is read as mono.
    const unsigned channels = slots.mChannels[index] == 2 ? 2u : 1u;
    // The claim is checked before any buffer is made for it.
    RequireLegacyBytes(file, static_cast<int64_t>(frames) * channels, 2);
    TSample* sample = slot < samples.Count() ? samples.At(slot) : nullptr;
    if (!sample || !sample->CreateSampleBuffer(frames, channels, kLegacySampleBits, LegacySampleRate(slots.mRates[index]))) {
      ShowStatusMessage(deltas ? TString(u"Out of memory!")
                               : FormatWithString(TString(u"Out of memory! Could not load the sample of split %s!"),
                                                  IntToString(slot)),
                        2);
      // A slot without a buffer is jumped over so that the next one starts at its own data: 1000
      // stereo frames are 1000 * 2 * 2 = 4000 bytes.
      file.Seek(file.Position() + static_cast<int64_t>(frames) * channels * 2);
      continue;
    }
    stored.resize(frames);
    for (unsigned channel = 0; channel < channels; ++channel) {
      ReadUInt16Array(file, stored.data(), stored.size());
      float* data = sample->ChannelData(static_cast<int>(channel));
      // The running sum starts again at 0 for each channel, since the second channel's deltas do
      // not continue the first's.
      uint16_t sum = 0;
      for (uint32_t frame = 0; frame < frames; ++frame) {
        // The sum wraps in 16 bits, which is how falling steps are stored: 5 followed by 65535
        // gives 5 and then 4. A wider sum would drift away from the signal.
        sum = deltas ? static_cast<uint16_t>(sum + stored[frame]) : stored[frame];
        // The value is read as signed and not scaled, so the floats run from -32768 to 32767.
        data[frame] = static_cast<float>(static_cast<int16_t>(sum));
      }
    }
  }
}

}  // namespace

void ReadLegacyInstrumentBlockV00(TKorvaneInstrument& instrument, TFile& file, TLegacySampleSlots& slots, bool silent) {
  ReadBlock(instrument, file, slots, silent, ELegacyBlockLayout::kOldest);
}

void ReadLegacyInstrumentBlock(TKorvaneInstrument& instrument, TFile& file, TLegacySampleSlots& slots, bool silent) {
  ReadBlock(instrument, file, slots, silent, ELegacyBlockLayout::kMiddle);
}

void ReadLegacyInstrument01Block(TKorvaneInstrument& instrument, TFile& file, TLegacySampleSlots& slots, bool silent) {
  ReadBlock(instrument, file, slots, silent, ELegacyBlockLayout::kInstrument01);
}

// The slots handed back are needed again by ReadLegacySongSampleData and must be kept until then.
// Version 0 uses the oldest layout, 1 to 3 the middle one, 4 and above "Instrument01".
void ReadLegacyInstrumentsSection(TFile& file, TKorvaneSong& song, int version, std::vector<TLegacySampleSlots>& slots) {
  song.SetNumberOfInstruments(kLegacySongInstruments);
  slots.assign(kLegacySongInstruments, TLegacySampleSlots());
  if (version >= 4) {
    // Twelve unused bytes come before the first instrument from version 4 on.
    uint8_t ignored[12] = {};
    ReadByteArray(file, ignored, sizeof ignored);
  }
  for (int i = 0; i < kLegacySongInstruments && i < song.Instruments().Count(); ++i) {
    TKorvaneInstrument& instrument = *song.Instruments().At(i);
    TLegacySampleSlots& instrumentSlots = slots[static_cast<std::size_t>(i)];
    if (version == 0) {
      ReadLegacyInstrumentBlockV00(instrument, file, instrumentSlots, false);
    } else if (version <= 3) {
      ReadLegacyInstrumentBlock(instrument, file, instrumentSlots, false);
    } else {
      ReadLegacyInstrument01Block(instrument, file, instrumentSlots, false);
    }
    if (version <= 1) {
      // The base notes of versions 0 and 1 are read with their blocks, to keep the position, but
      // do not count: whatever transpose they gave is replaced by 0.
      instrument.MidiGenerator().mTranspose = 0;
      instrument.PluginGenerator().mTranspose = 0;
    }
  }
}

// The data follows in instrument order with nothing between the instruments to find one by, so an
// instrument left out or read wrongly would shift those after it.
void ReadLegacySongSampleData(TFile& file, TKorvaneSong& song, const std::vector<TLegacySampleSlots>& slots) {
  const int count = std::min(song.Instruments().Count(), static_cast<int>(slots.size()));
  for (int i = 0; i < count; ++i) {
    ReadSampleData(*song.Instruments().At(i), slots[static_cast<std::size_t>(i)], file, true);
  }
}

void ReadLegacyInstrumentSampleData(TKorvaneInstrument& instrument, const TLegacySampleSlots& slots, TFile& file) {
  ReadSampleData(instrument, slots, file, false);
}
