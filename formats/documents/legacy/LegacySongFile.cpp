/*
 * Reads an old binary song front to back and hands it over in current form. LoadLegacySongFile
 * opens the file and turns readable errors into a status message; ReadLegacySongFile checks the
 * magic and walks one table of sections, whose readers fill the same song; ConvertLoadedLegacySong
 * then runs the conversions. The readers lean on earlier results: sequence entries are clamped to
 * the pattern pool, and the chain and output readers loop over the song's tracks. No section is
 * searched for, so a reader that takes too few or too many bytes breaks the sections after it.
 */
#include "formats/documents/legacy/LegacySongFile.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentRoot.h"
#include "formats/documents/ConvertedSongFixups.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/SongFiles.h"
#include "formats/documents/legacy/LegacyDevices.h"
#include "formats/documents/legacy/LegacyEnvelopes.h"
#include "formats/documents/legacy/LegacyInstruments.h"
#include "formats/documents/legacy/LegacyPatterns.h"
#include "formats/documents/legacy/LegacySongFixups.h"
#include "formats/legacy/LegacyChunkName.h"
#include "formats/legacy/LegacyReading.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackMixerDevice.h"
#include "model/tracks/TrackVolumeDeviceParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// The bytes before a section's name and after its data, which no reader uses.
constexpr std::size_t kLegacySongSectionPadding = 20;
// The pattern list of the marker-less sequence layout.
constexpr int kLegacyOldSequenceEntries = 256;

// A row's place in the table below is the version number the other functions pass around. The
// magic is compared as a whole, so "KVN01" matches no row although several begin with it.
struct TLegacySongVersion {
  const char* mMagic;
  const char16_t* mText;
};

// The order of the rows matters because the index is compared with kFirstLateLegacySongVersion.
// "KVN04" has index 0 and "KVN017" index 13, so a row put in between would move the border between
// early and late songs.
const TLegacySongVersion kLegacySongVersions[] = {
    {"KVN04", u"1.0 song"},         {"KVN05", u"1.1 song"},         {"KVN06", u"1.2 Beta song"},
    {"KVN07", u"1.2 song"},         {"KVN08", u"1.21 song"},        {"KVN09", u"1.22 song"},
    {"KVN010", u"1.25 Beta1 song"}, {"KVN011", u"1.25 song"},       {"KVN012", u"1.26 song"},
    {"KVN013", u"1.27 Beta0 song"}, {"KVN014", u"1.27 Beta1 song"}, {"KVN015", u"1.27 song"},
    {"KVN016", u"1.28 song"},       {"KVN017", u"1.5 song"},        {"KVN018", u"1.5.1 song"},
};
constexpr int kLegacySongVersionCount = static_cast<int>(std::size(kLegacySongVersions));
// "KVN017" and later are no early songs.
constexpr int kFirstLateLegacySongVersion = 13;

// What the sections of one file share: the song and the instruments' sample slot tables,
// which the sample data section reads by.
struct TLegacySongRead {
  TKorvaneSong& mSong;
  // Starts empty, is filled while the instrument section is read and is needed again two sections
  // later, so it has to live as long as the whole section loop.
  std::vector<TLegacySampleSlots> mSlots;
};

using TLegacySongSectionReader = void (*)(TFile& file, TLegacySongRead& read, int version);

// One section of the file: its progress text, its names ("<prefix>0", "<prefix>1", ...: all
// names of a section differ only in their last digit), the message when the file names none of
// them, and its reader.
struct TLegacySongSection {
  const char16_t* mProgress;
  // The digit appended to this prefix is the version handed to mRead, and mVersionCount is one
  // above the highest: "TrackDsp V0" with a count of 4 accepts "TrackDsp V00" to "TrackDsp V03".
  const char* mNamePrefix;
  int mVersionCount;
  const char16_t* mMissing;
  TLegacySongSectionReader mRead;
};

// The loop in ReadLegacySongFile takes one name from the file per row and never skips ahead, so
// two swapped rows would fail with the mMissing text of the first of them.
const TLegacySongSection kLegacySongSections[] = {
    {u"Loading $MProductString song -> Header...", "Header V0", 3, u"A header chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int version) { ReadLegacySongHeader(file, read.mSong, version); }},
    {u"Loading $MProductString song -> Patterns...", "PatternEditor V0", 3,
     u"A Pattern chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int version) { ReadLegacyPatternSection(file, read.mSong, version); }},
    {u"Loading $MProductString song -> Pattern Sequence...", "Sequencer V0", 1,
     u"A sequencer chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int) { ReadLegacySequence(file, read.mSong); }},
    {u"Loading $MProductString song -> Song Properties...", "Player V0", 2,
     u"A song properties chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int version) { ReadLegacySongProperties(file, read.mSong, version); }},
    {u"Loading $MProductString song -> DSP Chains...", "TrackDsp V0", 4,
     u"A DSP Chain chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int version) { ReadLegacyTrackDspSection(file, read.mSong, version); }},
    {u"Loading $MProductString song -> Track Automation...", "TrackEnvelopes V0", 3,
     u"A track automation chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int version) {
       ReadLegacyTrackEnvelopesSection(file, read.mSong, version);
     }},
    {u"Loading $MProductString song -> Instruments...", "Instruments V0", 5,
     u"An instrument chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int version) {
       ReadLegacyInstrumentsSection(file, read.mSong, version, read.mSlots);
     }},
    {u"Loading $MProductString song -> Instrument Envelopes...", "Envelopes V0", 3,
     u"An instrument envelopes chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int version) { ReadLegacyEnvelopesSection(file, read.mSong, version); }},
    {u"Loading $MProductString song -> Sample Data...", "SampleData V0", 1,
     u"A sample data chunk was expected but was not found!",
     [](TFile& file, TLegacySongRead& read, int) { ReadLegacySongSampleData(file, read.mSong, read.mSlots); }},
};

TString ProductText(const char16_t* text) { return ExpandProductPlaceholders(TString(text)); }

void SkipLegacySongPadding(TFile& file) {
  uint8_t ignored[kLegacySongSectionPadding] = {};
  ReadByteArray(file, ignored, sizeof ignored);
}

// The version of the section the name names; throws the section's message for any other.
int LegacySongSectionVersion(const TLegacySongSection& section, const std::string& name) {
  // The accepted names are tried one by one instead of parsing the digit, so a digit that is too
  // high ends in the exception just like a wrong name.
  for (int version = 0; version < section.mVersionCount; ++version) {
    if (name == LegacySectionName((std::string(section.mNamePrefix) + std::to_string(version)).c_str())) {
      return version;
    }
  }
  throw TReadableException(TString(section.mMissing));
}

// Entry i plays list[i], 0 where the list is shorter. Held inside the patterns the section
// before made: an entry naming a pattern the pool lacks would grow the pool, and the sections
// after this one read a block for every pattern of it.
// All entries in one assignment: one at a time, each would compare the used patterns of the
// whole sequence.
void SetLegacySequenceEntries(TKorvaneSong& song, const std::vector<int32_t>& list) {
  TPatternSequence& sequence = song.PatternSequence();
  // An empty pool would give -1 here, and std::clamp needs an upper bound that is not below the
  // lower one.
  const int last = std::max(song.PatternPool().NumberOfPatterns() - 1, 0);
  // Sized by the entries the sequence has now, so callers set the song length first.
  std::vector<int> patterns(static_cast<std::size_t>(sequence.EntryCount()), 0);
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    // With 10 patterns and 4 entries, the list {2, 12, -1} becomes {2, 9, 0, 0}: 12 is cut to the
    // last pattern, -1 is raised to 0 and the fourth entry has no stored value.
    patterns[i] = std::clamp(i < list.size() ? list[i] : 0, 0, last);
  }
  sequence.SetPatternsAt(patterns);
}

// A stored 0 becomes 1, so that callers can use length - 1 as the last valid entry, and 20000
// becomes 10000. Callers go on with the returned length, not with the stored one.
int SetLegacySongLength(TPatternSequence& sequence, int32_t stored) {
  const int length = std::clamp(stored, 1, kLegacyMaxSongLength);
  sequence.SetSongLength(length);
  return length;
}

// Null when the chain is empty or its first device is of another kind, so callers have to test the
// result.
TTrackMixerDevice* LegacyMixerOf(const TSequencerTrack& track) {
  TTrackFilterDeviceChain& chain = track.FilterDevices();
  return chain.DeviceCount() > 0 ? dynamic_cast<TTrackMixerDevice*>(chain.GetDevice(0)) : nullptr;
}

}  // namespace

int ReadLegacySongMagic(TFile& file) {
  const std::string text = ReadLegacyFileMagic(file);
  for (int version = 0; version < kLegacySongVersionCount; ++version) {
    if (text == kLegacySongVersions[version].mMagic) {
      return version;
    }
  }
  throw TReadableException(ProductText(u"This is not a $MProductString file!"));
}

// An index outside the table gives an empty text instead of a read past the array.
TString LegacySongVersionText(int version) {
  return version >= 0 && version < kLegacySongVersionCount ? TString(kLegacySongVersions[version].mText) : TString();
}

bool IsEarlyLegacySong(int version) { return version < kFirstLateLegacySongVersion; }

void ReadLegacySongComments(TFile& file, TKorvaneSong& song) {
  const int32_t count = ReadLegacyInt32(file);
  // Each comment holds at least its byte count.
  RequireLegacyBytes(file, count, 4);
  TObservableList<TObservableBaseType<TString>>& comments = song.GlobalSongData().mSongComments;
  // Emptied only after the byte check above, so a count the file cannot hold fails while the old
  // comments are still there.
  comments.Clear();
  for (int32_t i = 0; i < count; ++i) {
    comments.Append(ReadLegacyAnsiString(file));
  }
}

void ReadLegacySongHeader(TFile& file, TKorvaneSong& song, int version) {
  TGlobalSongData& data = song.GlobalSongData();
  if (version == 0) {
    data.mSongName = ReadLegacyText(file, 20);
    data.mArtist = ReadLegacyText(file, 20);
    // The third text has no place in the song; it is read to bring the file to the next field.
    ReadLegacyText(file, 20);
  } else {
    data.mSongName = ReadLegacyUtf8String(file);
    data.mArtist = ReadLegacyUtf8String(file);
    ReadLegacyUtf8String(file);
  }
  // The version test stands first so that the byte is read from version 2 on only. In older
  // headers the comment count follows at once, and taking a byte there would shift it.
  data.mPlaybackEngineVersion = version >= 2 && ReadLegacyByte(file) != 0 ? 1 : 0;
  ReadLegacySongComments(file, song);
}

void ReadLegacySequence(TFile& file, TKorvaneSong& song) {
  TPatternSequence& sequence = song.PatternSequence();
  TPatternSequenceSelection& loop = sequence.LoopSelection();
  // The layout without a marker comes last because it has nothing to be recognised by. The chain
  // relies on a failed ReadChunkName leaving the file position where it was.
  if (ReadChunkName(TString(u"PatternSequence01"), file)) {
    const int length = SetLegacySongLength(sequence, ReadLegacyInt32(file));
    int32_t first = ReadLegacyInt32(file);
    int32_t last = ReadLegacyInt32(file);
    // A -1 must stay -1: clamping would turn it into a loop on entry 0.
    if (first != -1 && last != -1) {
      first = std::clamp(first, 0, length - 1);
      last = std::clamp(last, 0, length - 1);
    }
    // Orders a reversed pair. With a length of 8, the stored values 20 and 3 are clamped to 7 and
    // 3 and give the range 3 to 7.
    loop.SetRange(std::min(first, last), std::max(first, last));
    std::vector<int32_t> list;
    ReadInt32List(file, list);
    SetLegacySequenceEntries(song, list);
    ReadLegacyValue(file, sequence.mPatternNameWidth);
  } else if (ReadChunkName(TString(u"PatternSequence00"), file)) {
    const int length = SetLegacySongLength(sequence, ReadLegacyInt32(file));
    const int32_t start = ReadLegacyInt32(file);
    if (start == -1) {
      loop.Clear();
    } else {
      // This layout stores only the start, and the loop runs from there to the last entry. With a
      // length of 8, a start of 20 gives the range 7 to 7.
      loop.SetRange(std::clamp(start, 0, length - 1), length - 1);
    }
    std::vector<int32_t> list;
    ReadInt32List(file, list);
    SetLegacySequenceEntries(song, list);
  } else {
    const int length = SetLegacySongLength(sequence, ReadLegacyByte(file));
    // The length came from one byte and is at least 1, so the limit lies between 0 and 254 and
    // fits the byte type that std::min needs for both arguments.
    const uint8_t limit = static_cast<uint8_t>(length - 1);
    loop.SetRange(std::min(ReadLegacyByte(file), limit), length - 1);
    // The 256 bytes are there whatever the song length is, so they are read in full;
    // SetLegacySequenceEntries uses as many as the sequence has entries.
    uint8_t stored[kLegacyOldSequenceEntries] = {};
    ReadByteArray(file, stored, sizeof stored);
    SetLegacySequenceEntries(song, std::vector<int32_t>(std::begin(stored), std::end(stored)));
  }
}

void ReadLegacySongProperties(TFile& file, TKorvaneSong& song, int version) {
  TGlobalSongData& data = song.GlobalSongData();
  // The marker is looked for from version 1 on only. Whether it was found also decides further
  // down if mAdjustVstTempoWithTPL has to be read.
  const bool marked = version >= 1 && ReadChunkName(TString(u"GlobalSongData00"), file);
  float volume = 0.0f;
  file.ReadFloat(volume);
  // The master follows the sequencer tracks, so their count is its index.
  const int master = song.GetSequencerTrackCount();
  if (master < song.Tracks().Count()) {
    if (TTrackMixerDevice* mixer = LegacyMixerOf(*song.Tracks().At(master))) {
      TFilterDeviceParameter& parameter = mixer->Volume();
      // A volume outside its range (in any version: the oldest wrote it unchecked) or no number
      // at all would reach the audio as it is.
      const TRange<float> range = parameter.ValueRange();
      // std::clamp would hand a NaN back unchanged, since both of its comparisons are false, so
      // that case is tested first.
      parameter.AudioValue().SetValue(std::isnan(volume) ? parameter.DefaultValue()
                                                         : std::clamp(volume, range.Min(), range.Max()));
    }
  }
  // These eight bytes are not used; they are taken so that the tempo is read from its own place.
  uint8_t ignored[8] = {};
  ReadByteArray(file, ignored, sizeof ignored);
  data.mBeatsPerMin = static_cast<float>(ReadLegacyInt32(file));
  ReadLegacyValue(file, data.mTicksPerLine);
  ReadLegacyValue(file, data.mSampleOffsetCompatibilityMode);
  // The file holds one value for both compatibility modes.
  data.mPitchEffectsCompatibilityMode = data.mSampleOffsetCompatibilityMode.Value();
  if (marked) {
    ReadLegacyValue(file, data.mAdjustVstTempoWithTPL);
  }
  ReadLegacyValue(file, data.mShuffleIsActive);
  // The file holds four amounts whatever the song's list can take, so those beyond the list are
  // still read.
  for (int i = 0; i < 4; ++i) {
    if (i < data.mShuffleAmounts.Count()) {
      ReadLegacyValue(file, *data.mShuffleAmounts.At(i));
    } else {
      ReadLegacyInt32(file);
    }
  }
  data.mPlaybackEngineVersion = 1;
  const int tracks = song.Tracks().Count();
  // Version 0 stores outputs for the sequencer tracks alone, and the other tracks keep the 0 that
  // the list below is filled with. Later versions store one per track of the song.
  const int stored = version == 0 ? song.GetSequencerTrackCount() : tracks;
  RequireLegacyBytes(file, stored, 4);
  std::vector<int32_t> outputs(static_cast<std::size_t>(tracks), 0);
  for (int i = 0; i < stored; ++i) {
    const int32_t output = ReadLegacyInt32(file);
    if (version != 0 || i < kLegacyMaxPlayerV00Outputs) {
      outputs[static_cast<std::size_t>(i)] = output;
    }
  }
  ApplyLegacyTrackOutputs(song, outputs, song.CurrentOutputPairCount());
}

// The clamped values are collected before anything is written, because the decision to write
// depends on the whole list. With 4 outputs, {0, 3, 9} on tracks other than the master becomes {0,
// 3, 3} and gives the routings 1, 4 and 4. If only zeros remain, as with a single output, the
// tracks keep the routing they have.
void ApplyLegacyTrackOutputs(TKorvaneSong& song, const std::vector<int32_t>& outputs, int outputCount) {
  const int tracks = std::min(song.Tracks().Count(), static_cast<int>(outputs.size()));
  std::vector<int32_t> limited(static_cast<std::size_t>(tracks), 0);
  bool routed = false;
  for (int i = 0; i < tracks; ++i) {
    if (!song.IsMasterTrack(i)) {
      limited[static_cast<std::size_t>(i)] = std::clamp(outputs[static_cast<std::size_t>(i)], 0, std::max(outputCount - 1, 0));
      routed = routed || limited[static_cast<std::size_t>(i)] > 0;
    }
  }
  if (!routed) {
    return;
  }
  for (int i = 0; i < tracks; ++i) {
    if (!song.IsMasterTrack(i)) {
      song.Tracks().At(i)->mTrackRouting = limited[static_cast<std::size_t>(i)] + 1;
    }
  }
}

void ReadLegacyTrackRecord(TFile& file, TSequencerTrack& track) {
  // The marker decides whether a list of note column states stands between the track's state and
  // its name; from the name on, both forms are the same.
  const bool marked = ReadChunkName(TString(u"GlobalTrackDocument00"), file);
  track.SetState(ClampLegacyEnumValue(ReadLegacyInt32(file), 3));
  if (marked) {
    const int32_t count = ReadLegacyInt32(file);
    RequireLegacyBytes(file, count, 4);
    for (int32_t i = 0; i < count; ++i) {
      if (i < track.mNoteColumnStates.Count()) {
        ReadLegacyValue(file, *track.mNoteColumnStates.At(i));
      } else {
        ReadLegacyInt32(file);
      }
    }
  }
  ReadAnsiStringValue(file, track.mName);
  // Both counts are read before either is used, because the note column count takes its bytes on
  // tracks of other kinds too.
  const int32_t noteColumns = ReadLegacyInt32(file);
  const int32_t effectColumns = ReadLegacyInt32(file);
  // Held in the ranges the pattern section keeps them in: a damaged count must not size the
  // editor's columns.
  if (track.TrackKind() == TSequencerTrack::kTrackKindNormal) {
    track.SetNumberOfVisibleNoteColumns(std::clamp(noteColumns, 1, TPatternLine::kMaxNoteColumns));
  }
  track.mNumberOfVisibleEffectColumns = std::clamp(effectColumns, 0, TPatternLine::kMaxEffectColumns);
  // The panning flag precedes the volume flag in the file, so these two lines cannot be swapped.
  track.SetPanningColumnVisible(ReadLegacyByte(file) != 0);
  track.SetVolumeColumnVisible(ReadLegacyByte(file) != 0);
}

void ReadLegacyTrackDspSection(TFile& file, TKorvaneSong& song, int version) {
  // Version 0 has chains for the sequencer tracks alone. Reading one for the master as well would
  // take bytes of the next section.
  const int tracks = version == 0 ? song.GetSequencerTrackCount() : song.Tracks().Count();
  for (int i = 0; i < tracks; ++i) {
    TSequencerTrack& track = *song.Tracks().At(i);
    if (version == 3) {
      ReadLegacyTrackRecord(file, track);
    }
    // The version doubles as the chain layout, so the values of ELegacyChainLayout have to follow
    // the numbers in the section names.
    ReadLegacyDeviceChain(track.FilterDevices(), file, static_cast<ELegacyChainLayout>(version));
  }
}

void ConvertLoadedLegacySong(TKorvaneSong& song, bool earlySong) {
  song.RemoveTrailingEmptyInstruments();
  // This step and the next add to the song before FixUpLegacySong rewrites its lines and
  // envelopes. What they add passes through that conversion too and has to be in the old form;
  // moved behind it, it would stay unconverted.
  if (earlySong) {
    CreateInitialParameterAutomation(song);
  }
  InsertInitialGlobalCommands(song);
  FixUpLegacySong(song);
  song.ConvertLegacyLayers();
  song.RebuildSampleOverviews();
}

TPtr<TKorvaneSong> ReadLegacySongFile(TFile& file, TPtr<TKorvaneSong> (*createSong)()) {
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  const int version = ReadLegacySongMagic(file);
  ShowStatusMessage(FormatWithString(ProductText(u"Attempting to load a $MProductString %s..."),
                                     LegacySongVersionText(version)),
                    0);
  const TPtr<TKorvaneSong> song = createSong();
  // A song being read has no history to keep (activating it clears its undo chain): recording
  // every instrument the reader makes and removes would only cost time.
  const TInternalChangeScope reading(song.Get());
  TLegacySongRead read{*song, {}};
  {
    // The patterns' lines are written and rewritten; the caches of each slot follow once.
    const TPatternPool::TLineWriteHold hold(song->PatternPool());
    for (const TLegacySongSection& section : kLegacySongSections) {
      ShowStatusMessage(ProductText(section.mProgress), 0);
      SkipLegacySongPadding(file);
      // The section's own name picks the layout, not the version found by the magic, which serves
      // only the status text and the choice of early conversions.
      const int sectionVersion = LegacySongSectionVersion(section, ReadLegacySectionName(file));
      section.mRead(file, read, sectionVersion);
      SkipLegacySongPadding(file);
    }
  }
  // The write hold has ended by now, so the slot caches are current again before the conversions
  // ask for them.
  ConvertLoadedLegacySong(*song, IsEarlyLegacySong(version));
  return song;
}

bool LoadLegacySongFile(const TDirectory& folder, const TString& fileName) {
  const TBusyCursorScope busy;
  // Only TReadableException is handled here; other exceptions leave the function.
  // ActivateLoadedSong stands inside the block, so a readable error from it is reported as a
  // failed load as well.
  try {
    TFile file(JoinedDocumentPath(folder, fileName));
    if (!file.Open(TFile::kModeRead)) {
      throw TReadableException(TString(u"The file is not accessible!"));
    }
    const TPtr<TKorvaneSong> song = ReadLegacySongFile(file, &CreateSongForLoading);
    file.Close();
    ActivateLoadedSong(song, folder, fileName, true);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Loading failed with the error:\n%s."), exception.Message()), 2);
    ActivateLoadedSong(TPtr<TKorvaneSong>(), folder, fileName, false);
    return false;
  }
  return true;
}
