/*
 * Impulse Tracker modules are described in memory, written out as bytes, read into a new song, and
 * the resulting song is compared with expected values. Most tests take a ready fixture or build a
 * one-pattern module from a list of cells, alter a field or two and import it through a helper
 * that expects success. Damaged input goes through a second helper that yields the reader's error
 * text instead. One test imports through the application's own entry point from files on disk, and
 * the last has an external player read the fixture, so that the fixture is vetted by a reader
 * other than this one.
 */
#include "formats/documents/import/ImpulseModuleImport.h"
#include "formats/documents/import/TrackerModuleImport.h"
#include "base/files/File.h"
#include "model/pattern/PatternPool.h"
#include "model/devices/Envelope.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/GlobalSongData.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/formats/documents/import/ModuleImportFixtures.h"
#include "tests/formats/documents/import/ModuleImportTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ImpulseModuleImportTest : public ModuleImportTest {
protected:
  // Gives the reader the plain function form whose address ReadBytes takes.
  static void ReadModule(TFile& file, TKorvaneSong& song) { ReadImpulseModule(file, song); }
  // Imports a module that is meant to be accepted. A refusal fails the test without ending it, so
  // the caller still gets the song, filled as far as the reader came.
  TPtr<TKorvaneSong> Imported(const TImpulseModule& module) {
    TPtr<TKorvaneSong> song = NewSong();
    const std::optional<TString> refusal = ReadBytes(&ReadModule, ImpulseModuleBytes(module), *song);
    EXPECT_FALSE(refusal) << Utf8(refusal.value_or(TString()));
    return song;
  }
  // Returns the error text, or the word "imported" on success, so that an accepted file cannot
  // pass for one refused with an empty text. Each call reads into a song of its own.
  std::string Refusal(const std::vector<uint8_t>& bytes) {
    const TPtr<TKorvaneSong> song = NewSong();
    return Utf8(ReadBytes(&ReadModule, bytes, *song).value_or(TString(u"imported")));
  }
  // The instrument index is that of the song, where the module's first instrument is at 1, while
  // samples count from 0. The reference points into the song, so the song has to outlive it.
  static TSample& SampleOf(const TKorvaneSong& song, int instrument, int sample) {
    return *song.Instruments().At(instrument)->SampleGenerator().GetSample(sample);
  }
  // Relies on the mixer being device 0 of the track's filter chain.
  static TTrackMixerDevice& MixerOf(const TKorvaneSong& song, int track) {
    return *dynamic_cast<TTrackMixerDevice*>(song.Tracks().At(track)->FilterDevices().GetDevice(0));
  }
  // Finds the first compatibility device for the target in the instrument's first modulation set;
  // devices of other types are passed over. Null means that the target has none, which the filter
  // envelope test expects, so other callers assert the pointer before they use it.
  static const TSampleCompatibilityModulationDevice* DeviceOf(const TKorvaneInstrument& instrument, int target) {
    TSampleModulationSet& set = *instrument.SampleGenerator().ModulationSets().At(0);
    for (int i = 0; i < set.DeviceCount(); ++i) {
      auto* device = dynamic_cast<TSampleCompatibilityModulationDevice*>(set.GetDevice(i));
      if (device && device->mTarget.Value() == target) {
        return device;
      }
    }
    return nullptr;
  }
  // Plain pairs of time and value let a whole envelope be compared in one expectation.
  static std::vector<std::pair<int, float>> Points(const TEnvelope& envelope) {
    std::vector<std::pair<int, float>> points;
    for (int i = 0; i < envelope.PointCount(); ++i) {
      points.emplace_back(envelope.PointAt(i).mTime, envelope.PointAt(i).mValue);
    }
    return points;
  }
  // A module of one sample and one pattern whose channel 0 holds the cells, one per line.
  static TImpulseModule CellModule(const std::vector<TImpulseModuleCell>& cells) {
    TImpulseModule module;
    // The order list plays the one pattern.
    module.mOrders = {0};
    module.mSamples.push_back({"Tone", {1, 2, 3, 4}});
    module.mPatterns.resize(1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // The key is line, then channel: the third cell lands at {2, 0}.
      module.mPatterns[0].mCells[{static_cast<int>(i), 0}] = cells[i];
    }
    return module;
  }
};

TEST_F(ImpulseModuleImportTest, TheSongHeaderGivesNameTempoSpeedAndHighlight) {
  const TPtr<TKorvaneSong> song = Imported(ImpulseFixtureModule());
  const TGlobalSongData& global = song->GlobalSongData();
  EXPECT_EQ(Utf8(global.mSongName.Value()), "Fixture Impulse");
  EXPECT_EQ(global.mBeatsPerMin.Value(), 140.0f);
  EXPECT_EQ(global.mTicksPerLine.Value(), 5);
  EXPECT_EQ(global.mPlaybackEngineVersion.Value(), 1);
  EXPECT_TRUE(global.mSampleOffsetCompatibilityMode.Value());
  EXPECT_TRUE(global.mPitchEffectsCompatibilityMode.Value());
  EXPECT_EQ(song->PatternPool().mHighliteStep.Value(), 4);
  EXPECT_EQ(song->GetSequencerTrackCount(), 4);
  // The three patterns of the module and an empty one after them, at index 3.
  EXPECT_EQ(song->PatternPool().NumberOfPatterns(), 4);
  // The module's two instruments follow the one the song has at index 0.
  EXPECT_EQ(song->Instruments().Count(), 3);

  // The expected steps fit the low four bits with 0 raised to 1: 0x0013 gives 3, while 0x1010
  // gives 0 and so 1.
  for (const auto& [highlight, step] : {std::pair{0x1010, 1}, std::pair{0x0013, 3}, std::pair{0x0000, 1}}) {
    TImpulseModule module = ImpulseFixtureModule();
    module.mRowHighlight = static_cast<uint16_t>(highlight);
    EXPECT_EQ(Imported(module)->PatternPool().mHighliteStep.Value(), step) << highlight;
  }
}

TEST_F(ImpulseModuleImportTest, TheOrderListEndsAtItsEndMarkAndItsMarkersStartSections) {
  // Marker 254 makes no entry but marks the next one as a section start, and several in a row
  // count once: 254, 2, 254, 254, 0 gives patterns 2 and 0, both starting sections. Mark 255 drops
  // what follows it, so pattern 2 in the first case is not played. A list that leaves nothing
  // still gives one entry, playing pattern 0.
  const struct {
    std::vector<uint8_t> mOrders;
    std::vector<int> mPatterns;
    std::vector<bool> mSectionStarts;
  } kCases[] = {
      {{0, 254, 1, 255, 2}, {0, 1}, {false, true}},
      {{254, 2, 254, 254, 0}, {2, 0}, {true, true}},
      // Beyond the patterns: the empty one after them.
      {{9, 1}, {3, 1}, {false, false}},
      {{255}, {0}, {false}},
      {{}, {0}, {false}},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(testing::PrintToString(test.mOrders));
    TImpulseModule module = ImpulseFixtureModule();
    module.mOrders = test.mOrders;
    const TPtr<TKorvaneSong> song = Imported(module);
    TPatternSequence& sequence = song->PatternSequence();
    // Has to end the test on a mismatch, since the loop indexes the expected lists by the song's
    // entry count.
    ASSERT_EQ(sequence.EntryCount(), static_cast<int>(test.mPatterns.size()));
    for (int i = 0; i < sequence.EntryCount(); ++i) {
      EXPECT_EQ(sequence.EntryAt(i)->mPattern.Value(), test.mPatterns[static_cast<std::size_t>(i)]);
      EXPECT_EQ(sequence.EntryAt(i)->mIsSectionStart.Value(), test.mSectionStarts[static_cast<std::size_t>(i)]);
    }
  }
  // A list declaring more than 256 entries is read whole and keeps the first 256.
  TImpulseModule longer = ImpulseFixtureModule();
  // The offset tables follow the orders in the file. A reader that stopped after 256 of the 300
  // would take the last 44 orders for offsets, which the sample name below would show.
  longer.mOrders.assign(300, 2);
  const TPtr<TKorvaneSong> song = Imported(longer);
  EXPECT_EQ(song->PatternSequence().EntryCount(), 256);
  EXPECT_EQ(Utf8(SampleOf(*song, 1, 0).mName.Value()), "Square");
}

TEST_F(ImpulseModuleImportTest, PatternsKeepTheirLinesAndMakeTracksForTheChannelsTheyUse) {
  TImpulseModule module = ImpulseFixtureModule();
  const TPtr<TKorvaneSong> song = Imported(module);
  // The absent pattern: 64 empty lines.
  EXPECT_EQ(song->PatternPool().NumberOfLinesInPattern(1), 64);
  EXPECT_TRUE(PatternIsEmpty(*song, 1));
  EXPECT_EQ(song->PatternPool().NumberOfLinesInPattern(2), 32);
  // The arguments after the song are pattern, track and line.
  EXPECT_EQ(Note(*song, 2, 0, 0), 48);
  EXPECT_EQ(NoteColumn(*song, 2, 0, 0).mInstrument, 2);

  // Only the first channel: two tracks still. Channel bytes from 65 on wrap round to it.
  TImpulseModule first = CellModule({{60, 1}});
  first.mPatterns[0].mCells[{2, 64}] = {61, 1};
  const TPtr<TKorvaneSong> one = Imported(first);
  EXPECT_EQ(one->GetSequencerTrackCount(), 2);
  EXPECT_EQ(Note(*one, 0, 0, 2), 61);
  // The last channel makes all 64.
  first.mPatterns[0].mCells[{3, 63}] = {62, 1};
  // The highest channel used sets the track count, not the number of channels used: here only
  // channels 0 and 63 hold notes.
  EXPECT_EQ(Imported(first)->GetSequencerTrackCount(), 64);

  // Masks: a kept mask applies again; bits 4..7 repeat the channel's last fields.
  TImpulseModule masks = CellModule({{50, 1, 10, 19, 0xE2},
                                     {51, 1, 20, 0, 0, -1, true},
                                     {-1, -1, -1, -1, 0, 0xF0},
                                     {-1, -1, -1, -1, 0, 0x10}});
  const TPtr<TKorvaneSong> repeated = Imported(masks);
  EXPECT_EQ(Note(*repeated, 0, 0, 1), 51);
  // Volumes are doubled and shown in hexadecimal: 20 becomes 40, which is 28.
  EXPECT_EQ(Volume(*repeated, 0, 0, 1), "28");
  EXPECT_EQ(Note(*repeated, 0, 0, 2), 51);
  EXPECT_EQ(NoteColumn(*repeated, 0, 0, 2).mInstrument, 1);
  EXPECT_EQ(Volume(*repeated, 0, 0, 2), "28");
  EXPECT_EQ(Effect(*repeated, 0, 0, 2), EmptyEffect());
  EXPECT_EQ(Note(*repeated, 0, 0, 3), 51);
  // Bit 4 repeats only the note, so the volume 20 remembered for the channel must not come back.
  EXPECT_EQ(Volume(*repeated, 0, 0, 3), CellCode(TPatternLineNoteColumn::kEmptyVolPan));

  TImpulseModule tall = CellModule({{60, 1}});
  // 511 lines is the longest pattern accepted; one more refuses the whole file.
  tall.mPatterns[0].mLines = 511;
  EXPECT_EQ(Imported(tall)->PatternPool().NumberOfLinesInPattern(0), 511);
  tall.mPatterns[0].mLines = 512;
  EXPECT_EQ(Refusal(ImpulseModuleBytes(tall)), "IT file is corrupt (PatternRows > MaxPatternLines). Import failed.");
}

// A header that claims more orders, instruments, samples or patterns than the file holds
// offsets for is refused before the song makes them: 65,535 patterns took minutes.
TEST_F(ImpulseModuleImportTest, CountsTheFileCannotHoldAreRefusedBeforeTheSongGrows) {
  // Byte positions in the header of the four 16-bit counts, in the order named above. Setting both
  // bytes to 0xFF makes the count 65,535 while the rest of the file stays as it was.
  for (const std::size_t field : {32u, 34u, 36u, 38u}) {
    SCOPED_TRACE(field);
    std::vector<uint8_t> bytes = ImpulseModuleBytes(CellModule({{60, 1}}));
    bytes[field] = 0xFF;
    bytes[field + 1] = 0xFF;
    const TPtr<TKorvaneSong> song = NewSong();
    // Counted before reading, because a new song may already hold patterns. An equal count
    // afterwards shows that the refusal came before any were added.
    const int patterns = song->PatternPool().NumberOfPatterns();
    EXPECT_EQ(Utf8(ReadBytes(&ReadModule, bytes, *song).value_or(TString(u"imported"))),
              Utf8(UnexpectedEndOfFileText()));
    EXPECT_EQ(song->PatternPool().NumberOfPatterns(), patterns);
  }
}

TEST_F(ImpulseModuleImportTest, CommandsVolumesAndNotesBecomeTheCurrentCodes) {
  // Each row is one line of a single pattern, holding the cell as the module stores it and the
  // texts expected in the song. The cell lists note, instrument, volume, command and command
  // value; -1 leaves a field out. One command can lead to different codes by its value: command 1
  // gives ZL for 6 but ZT for 0x20, and command 20 gives ZT for 0x8C but nothing for 0x1D.
  const struct {
    TImpulseModuleCell mCell;
    // 120 is the note-off and 121 an empty note. 119 is the highest note kept, and 200 becomes
    // empty. A cut without a volume becomes C0 in the volume column with no note; a cut with
    // volume 32 keeps the volume, as 40, and becomes a note-off.
    int mNote;
    const char* mVolume;  // "" for none
    // Some effect commands end up in this column and leave the effect column empty: command 19
    // with 0xC3 gives C3 here, and command 16 with 0x40 gives J4.
    const char* mPanning;
    // Values may be rearranged on the way. Command 4 with 0x05 moves its low digit up, to 0O 50.
    // Command 8 with 0x47 keeps the 4 and halves the 7 to 3, giving 0V 43.
    const char* mEffect;  // "" for none
  } kCases[] = {
      {{60, 1, 64, 1, 0}, 60, "80", "", ""},
      {{60, 1, 0, 1, 6}, 60, "00", "", "ZL 06"},
      {{60, 1, 32, 1, 0x20}, 60, "40", "", "ZT 20"},
      {{60, 1, -1, 2, 3}, 60, "", "", ""},
      {{60, 1, -1, 3, 0x10}, 60, "", "", "ZB 10"},
      {{60, 1, -1, 4, 0x30}, 60, "", "", "0I 30"},
      {{60, 1, -1, 4, 0x05}, 60, "", "", "0O 50"},
      {{60, 1, -1, 5, 0x20}, 60, "", "", "0D 20"},
      {{60, 1, -1, 5, 0xE5}, 60, "", "", "0D 05"},
      {{60, 1, -1, 6, 0xF3}, 60, "", "", "0U 03"},
      {{60, 1, -1, 7, 0x10}, 60, "", "", "0G 10"},
      {{60, 1, -1, 8, 0x47}, 60, "", "", "0V 43"},
      {{60, 1, -1, 9, 0x44}, 60, "", "", ""},
      {{60, 1, -1, 10, 0x37}, 60, "", "", "0A 37"},
      // 0x20 × 3.984375 = 127, on the fix-ups' 192 scale.
      {{60, 1, -1, 13, 0x20}, 60, "", "", "0L 5F"},
      {{60, 1, -1, 15, 0x12}, 60, "", "", "0S 12"},
      {{60, 1, -1, 16, 0x40}, 60, "", "J4", ""},
      {{60, 1, -1, 16, 0x05}, 60, "", "K5", ""},
      {{60, 1, -1, 17, 0x03}, 60, "", "", "0R 03"},
      {{60, 1, -1, 19, 0xC3}, 60, "", "C3", ""},
      {{60, 1, -1, 19, 0xD2}, 60, "", "Q2", ""},
      {{60, 1, -1, 19, 0xE4}, 60, "", "", "ZD 04"},
      {{60, 1, -1, 19, 0x80}, 60, "", "", ""},
      {{60, 1, -1, 20, 0x8C}, 60, "", "", "ZT 8C"},
      {{60, 1, -1, 20, 0x1D}, 60, "", "", ""},
      {{60, 1, -1, 24, 0x80}, 60, "", "", "0P 80"},
      // The volume column's commands: the digits of the byte + 1.
      {{60, 1, 0xA5}, 60, "I6", "", ""},
      {{60, 1, 0xC0}, 60, "I1", "", ""},
      {{60, 1, 0xB0}, 60, "O1", "", ""},
      {{60, 1, 0xD2}, 60, "O3", "", ""},
      {{60, 1, 0x80}, 60, "", "", ""},
      {{60, 1, 100}, 60, "", "", ""},
      // Notes: off, cut without and with a volume, out of range.
      {{255}, 120, "", "", ""},
      {{254}, 121, "C0", "", ""},
      {{254, -1, 32}, 120, "40", "", ""},
      {{200, 1}, 121, "", "", ""},
      {{119, 1}, 119, "", "", ""},
  };
  // Row i goes to line i, so one import covers the whole table and the traced index names the row
  // that failed.
  std::vector<TImpulseModuleCell> cells;
  for (const auto& test : kCases) {
    cells.push_back(test.mCell);
  }
  const TPtr<TKorvaneSong> song = Imported(CellModule(cells));
  const std::string empty = CellCode(TPatternLineNoteColumn::kEmptyVolPan);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    const int line = static_cast<int>(i);
    EXPECT_EQ(Note(*song, 0, 0, line), kCases[i].mNote);
    // An empty text in the table stands for no value, and its first character is then the
    // terminating zero. The comparison uses the song's own code for an empty column instead.
    EXPECT_EQ(Volume(*song, 0, 0, line), *kCases[i].mVolume ? kCases[i].mVolume : empty);
    EXPECT_EQ(Panning(*song, 0, 0, line), *kCases[i].mPanning ? kCases[i].mPanning : empty);
    EXPECT_EQ(Effect(*song, 0, 0, line), *kCases[i].mEffect ? kCases[i].mEffect : EmptyEffect());
  }
}

TEST_F(ImpulseModuleImportTest, ChannelPanningAndVolumeGoToTheTrackMixersAndChannelsOffAreOff) {
  TImpulseModule module = CellModule({{60, 1}});
  // A cell on channel 4 makes five tracks. Track 4 keeps the module's default settings and serves
  // below as the reference for an untouched mixer.
  module.mPatterns[0].mCells[{0, 4}] = {60, 1};
  // 100 means surround: the panning stays in the middle and the surround value is set. 128
  // switches the channel off. Values up to 64 are positions, so 16 gives 16 / 64 = 0.25, and 90 is
  // neither a position nor a special value.
  module.mChannelPanning[0] = 100;
  module.mChannelPanning[1] = 128;
  module.mChannelPanning[2] = 16;
  module.mChannelPanning[3] = 90;
  module.mChannelVolume[2] = 32;
  const TPtr<TKorvaneSong> song = Imported(module);
  ASSERT_EQ(song->GetSequencerTrackCount(), 5);
  EXPECT_EQ(MixerOf(*song, 0).Panning().mValue.Value(), 0.5f);
  EXPECT_EQ(MixerOf(*song, 0).Surround().mValue.Value(), 126.0f);
  EXPECT_EQ(song->Tracks().At(1)->mState.Value(), TSequencerTrackTypes::kTrackStateOff);
  EXPECT_EQ(song->Tracks().At(0)->mState.Value(), TSequencerTrackTypes::kTrackStateActive);
  EXPECT_EQ(MixerOf(*song, 2).Panning().mValue.Value(), 0.25f);
  // Channel volume is also out of 64: 32 / 64 = 0.5. Track 1, which is off, still has its full
  // volume below.
  EXPECT_EQ(MixerOf(*song, 2).Volume().mValue.Value(), 0.5f);
  EXPECT_EQ(MixerOf(*song, 1).Volume().mValue.Value(), 1.0f);
  // A value between the ranges leaves the panning as it was.
  EXPECT_EQ(MixerOf(*song, 3).Panning().mValue.Value(), MixerOf(*song, 4).Panning().mValue.Value());
  // Shows that 126 was set by the import and is not what a mixer starts with.
  EXPECT_NE(MixerOf(*song, 0).Surround().mValue.Value(), MixerOf(*song, 4).Surround().mValue.Value());
}

TEST_F(ImpulseModuleImportTest, InstrumentsGetTheirSamplesKeyTableNewNoteActionsAndEnvelopes) {
  TImpulseModule module = ImpulseFixtureModule();
  // Key 60 plays note 72 of the first sample: its base note 12 lower.
  module.mInstruments[0].mSamples[60] = 1;
  module.mInstruments[0].mNotes[60] = 72;
  for (std::size_t key = 0; key < 60; ++key) {
    module.mInstruments[0].mSamples[key] = 0;
  }
  const TPtr<TKorvaneSong> song = Imported(module);
  const TKorvaneInstrument& lead = *song->Instruments().At(1);
  EXPECT_EQ(Utf8(lead.mName.Value()), "Lead");
  ASSERT_EQ(lead.SampleGenerator().GetSampleCount(), 2);
  EXPECT_EQ(Utf8(SampleOf(*song, 1, 0).mName.Value()), "Square");
  // Key 60 sounds note 72, 12 higher, so the base note is 60 - 12 = 48. The second sample is
  // played untransposed and keeps 60.
  EXPECT_EQ(SampleOf(*song, 1, 0).mLegacyBaseNote.Value(), 48);
  EXPECT_EQ(SampleOf(*song, 1, 1).mLegacyBaseNote.Value(), 60);
  // The key table became keyzones: keys up to 60 play the first slot, 61 on the second.
  EXPECT_EQ(SampleOf(*song, 1, 0).Mapping().mNoteStart.Value(), 0);
  EXPECT_EQ(SampleOf(*song, 1, 0).Mapping().mNoteEnd.Value(), 60);
  EXPECT_EQ(SampleOf(*song, 1, 1).Mapping().mNoteStart.Value(), 61);
  EXPECT_EQ(SampleOf(*song, 1, 1).Mapping().mNoteEnd.Value(), 119);

  const TSampleCompatibilityModulationDevice* volume = DeviceOf(lead, TInstrumentTypes::kModulationTargetVolume);
  // A missing device must end the test here, since the pointer is used from the next line on.
  ASSERT_TRUE(volume);
  // The node of value 65 is left out; the length reaches the last tick.
  EXPECT_EQ(Points(volume->Envelope()),
            (std::vector<std::pair<int, float>>{{0, 1.0f}, {10, 0.5f}, {30, 0.75f}, {60, 0.0f}}));
  // The length is a count of ticks from 0: a last point at 60 needs 61.
  EXPECT_EQ(volume->Envelope().mLength.Value(), 61);
  EXPECT_EQ(volume->Envelope().mPlayMode.Value(), TEnvelopeEnums::kLines);
  EXPECT_TRUE(volume->mEnvelopeIsActive.Value());
  EXPECT_EQ(volume->mEnvelopeLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_TRUE(volume->mEnvelopeSustainIsActive.Value());
  EXPECT_EQ(volume->mEnvelopeLoopStart.Value(), 10);
  EXPECT_EQ(volume->mEnvelopeLoopEnd.Value(), 30);
  EXPECT_EQ(volume->mEnvelopeSustainPos.Value(), 10);
  EXPECT_EQ(volume->EnvelopeDecay().mValue.Value(), 1600.0f);
  const TSampleCompatibilityModulationDevice* panning = DeviceOf(lead, TInstrumentTypes::kModulationTargetPanning);
  ASSERT_TRUE(panning);
  EXPECT_EQ(Points(panning->Envelope()), (std::vector<std::pair<int, float>>{{0, 0.0f}, {20, 1.0f}}));
  EXPECT_EQ(panning->Envelope().mLength.Value(), 26);
  EXPECT_EQ(panning->mEnvelopeLoopMode.Value(), TAudioTypes::kLoopModeOff);
  const TSampleCompatibilityModulationDevice* pitch = DeviceOf(lead, TInstrumentTypes::kModulationTargetPitch);
  ASSERT_TRUE(pitch);
  // Values beyond an octave are clamped to it.
  EXPECT_EQ(Points(pitch->Envelope()), (std::vector<std::pair<int, float>>{{0, 0.5f}, {8, 1.0f}, {16, 0.25f}}));
  EXPECT_EQ(pitch->Envelope().mLength.Value(), 17);
  EXPECT_EQ(pitch->mEnvelopeLoopEnd.Value(), 16);

  // Sample 2 of "Pad" is its only slot; new note action 1 continues the note.
  const TKorvaneInstrument& pad = *song->Instruments().At(2);
  // Slots are made for the samples an instrument plays, not for all samples of the module, so the
  // module's second sample is at index 0 here.
  ASSERT_EQ(pad.SampleGenerator().GetSampleCount(), 1);
  EXPECT_EQ(Utf8(SampleOf(*song, 2, 0).mName.Value()), "Wide");
  EXPECT_EQ(SampleOf(*song, 2, 0).mNewNoteAction.Value(), TInstrumentTypes::kSampleNewNoteActionNone);

  // Four module actions meet three song actions: 2 and 3 both become a note-off.
  const struct {
    uint8_t mAction;
    TInstrumentTypes::TSampleNewNoteAction mExpected;
  } kActions[] = {{0, TInstrumentTypes::kSampleNewNoteActionCut},
                  {1, TInstrumentTypes::kSampleNewNoteActionNone},
                  {2, TInstrumentTypes::kSampleNewNoteActionNoteOff},
                  {3, TInstrumentTypes::kSampleNewNoteActionNoteOff}};
  for (const auto& test : kActions) {
    TImpulseModule other = ImpulseFixtureModule();
    other.mInstruments[1].mNewNoteAction = test.mAction;
    EXPECT_EQ(SampleOf(*Imported(other), 2, 0).mNewNoteAction.Value(), test.mExpected) << int{test.mAction};
  }

  // The pitch envelope with bit 7 drives a filter: no pitch device; the fade-out clamped.
  TImpulseModule filter = ImpulseFixtureModule();
  // Envelope 2 is the pitch envelope. Bit 0 keeps it switched on, so the device is absent because
  // of bit 7 and not because the envelope is off.
  filter.mInstruments[0].mEnvelopes[2].mFlags = 0x81;
  filter.mInstruments[0].mFadeOut = 1000;
  const TPtr<TKorvaneSong> filtered = Imported(filter);
  EXPECT_FALSE(DeviceOf(*filtered->Instruments().At(1), TInstrumentTypes::kModulationTargetPitch));
  EXPECT_EQ(DeviceOf(*filtered->Instruments().At(1), TInstrumentTypes::kModulationTargetVolume)->EnvelopeDecay().mValue.Value(),
            4095.0f);

  // A sample number beyond the samples gives an empty slot.
  TImpulseModule missing = ImpulseFixtureModule();
  // The module has only two samples, so 7 points beyond them for every key.
  missing.mInstruments[1].mSamples.fill(7);
  const TPtr<TKorvaneSong> empty = Imported(missing);
  ASSERT_EQ(empty->Instruments().At(2)->SampleGenerator().GetSampleCount(), 1);
  EXPECT_EQ(SampleOf(*empty, 2, 0).FrameCount(), 0);
}

TEST_F(ImpulseModuleImportTest, SamplesKeepTheirValuesRateAndLoops) {
  const TImpulseModule module = ImpulseFixtureModule();
  const TPtr<TKorvaneSong> song = Imported(module);
  const TSample& square = SampleOf(*song, 1, 0);
  ASSERT_EQ(square.FrameCount(), 6);
  EXPECT_EQ(square.BitsPerSample(), 8);
  // Channel data are floats on the 16-bit scale, so 8-bit values are multiplied by 256: -100
  // becomes -25600.
  EXPECT_EQ(square.ChannelData(0)[1], -100.0f * 256.0f);
  EXPECT_EQ(square.SampleRate(), 8363);
  EXPECT_EQ(square.mVolume.Value(), 0.75f);
  EXPECT_EQ(square.mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(square.mLoopStart.Value(), 1u);
  EXPECT_EQ(square.mLoopEnd.Value(), 5u);
  const TSample& wide = SampleOf(*song, 1, 1);
  ASSERT_EQ(wide.FrameCount(), 10);
  ASSERT_EQ(wide.ChannelCount(), 2);
  EXPECT_EQ(wide.BitsPerSample(), 16);
  EXPECT_EQ(wide.SampleRate(), 22050);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(wide.ChannelData(0)[i], static_cast<float>(module.mSamples[1].mValues[static_cast<std::size_t>(i)]));
    // The module stores a stereo sample as all left values followed by all right ones; with 10
    // frames, the right value of frame i is at 10 + i.
    EXPECT_EQ(wide.ChannelData(1)[i], static_cast<float>(module.mSamples[1].mValues[static_cast<std::size_t>(10 + i)]));
  }
  EXPECT_EQ(wide.mLoopMode.Value(), TAudioTypes::kLoopModePingPong);

  // The ping-pong bits shape only the loop they belong to (0x40 the loop of 0x10, 0x80 the
  // sustain loop of 0x20); a sustain loop alone loops over its own range and is left on
  // note-off.
  const struct {
    uint8_t mFlags;
    // The song's loop modes as numbers: 0 is off, 1 forward and 3 ping-pong.
    int mLoopMode;
    // True only where the sustain loop is the one taken over. The ordinary loop wins when both are
    // on: 0x30 loops from 1 to 5 without release, while 0x20 loops from 2 to 4 with it.
    bool mRelease;
    unsigned mStart;
    unsigned mEnd;
  } kLoops[] = {{0x10, 1, false, 1, 5}, {0x50, 3, false, 1, 5}, {0x30, 1, false, 1, 5}, {0x70, 3, false, 1, 5},
                {0x90, 1, false, 1, 5}, {0x20, 1, true, 2, 4},  {0x60, 1, true, 2, 4},  {0xA0, 3, true, 2, 4},
                {0x40, 0, false, 1, 5}, {0x80, 0, false, 1, 5}, {0x00, 0, false, 1, 5}};
  for (const auto& test : kLoops) {
    TImpulseModule loops = ImpulseFixtureModule();
    loops.mSamples[0].mLoopFlags = test.mFlags;
    // A range unlike the ordinary loop's 1 to 5, so that the result tells which of the two was
    // used.
    loops.mSamples[0].mSustainBegin = 2;
    loops.mSamples[0].mSustainEnd = 4;
    const TPtr<TKorvaneSong> looped = Imported(loops);
    const TSample& sample = SampleOf(*looped, 1, 0);
    EXPECT_EQ(sample.mLoopMode.Value(), test.mLoopMode) << int{test.mFlags};
    EXPECT_EQ(sample.mLoopRelease.Value(), test.mRelease) << int{test.mFlags};
    // With the loop off, the start and end have no effect and are not checked.
    if (test.mLoopMode != 0) {
      EXPECT_EQ(sample.mLoopStart.Value(), test.mStart) << int{test.mFlags};
      EXPECT_EQ(sample.mLoopEnd.Value(), test.mEnd) << int{test.mFlags};
    }
  }
}

TEST_F(ImpulseModuleImportTest, WithoutInstrumentsEachSampleIsAnInstrumentAndCompressedDataIsDecoded) {
  for (const uint16_t version : {uint16_t{0x0214}, uint16_t{0x0215}}) {
    SCOPED_TRACE(version);
    const bool it215 = version == 0x0215;
    const TImpulseModule module = ImpulseCompressedModule(version);
    const TPtr<TKorvaneSong> song = Imported(module);
    // Three samples become three instruments, at 1 to 3, after the one at index 0.
    ASSERT_EQ(song->Instruments().Count(), 4);
    EXPECT_EQ(Utf8(song->Instruments().At(1)->mName.Value()), "Small");
    const TSample& small = SampleOf(*song, 1, 0);
    ASSERT_EQ(small.FrameCount(), 40);
    // C5Speed 0 plays at 8363 Hz.
    EXPECT_EQ(small.SampleRate(), 8363);
    // Data of version 0x0215 are summed once more when decoded, so the expected output is the
    // running sum of the values written. The sum is kept in 8 bits and wraps like the sample: 100
    // + 100 gives -56.
    int8_t sum = 0;
    for (std::size_t i = 0; i < 40; ++i) {
      sum = static_cast<int8_t>(sum + module.mSamples[0].mValues[i]);
      const int expected = it215 ? sum : module.mSamples[0].mValues[i];
      ASSERT_EQ(small.ChannelData(0)[i], static_cast<float>(expected) * 256.0f) << i;
    }
    const TSample& wide = SampleOf(*song, 2, 0);
    // A compressed block holds 0x4000 values of 16 bits, so the last five frames need a second
    // block. The frames checked below include those on both sides of the border, 0x3FFF and
    // 0x4000.
    const std::size_t frames = 0x4000 + 5;
    ASSERT_EQ(wide.FrameCount(), static_cast<int>(frames));
    ASSERT_EQ(wide.ChannelCount(), 2);
    for (const std::size_t i : {std::size_t{0}, std::size_t{0x3FFF}, std::size_t{0x4000}, frames - 1}) {
      // For version 0x0215 only the size and channel count of this sample are checked; the summed
      // values are covered by the small one.
      if (!it215) {
        EXPECT_EQ(wide.ChannelData(0)[i], static_cast<float>(module.mSamples[1].mValues[i])) << i;
        EXPECT_EQ(wide.ChannelData(1)[i], static_cast<float>(module.mSamples[1].mValues[frames + i])) << i;
      }
    }
    // The absent sample leaves its instrument without data; its name stays, where trackers
    // keep the song's message.
    EXPECT_EQ(SampleOf(*song, 3, 0).FrameCount(), 0);
    EXPECT_EQ(Utf8(song->Instruments().At(3)->mName.Value()), "Absent");
  }
}

TEST_F(ImpulseModuleImportTest, DamagedFilesAreRefusedWithTheirTexts) {
  const std::vector<uint8_t> good = ImpulseModuleBytes(ImpulseFixtureModule());
  // The unaltered fixture has to import, or the refusals below would not show that each change
  // caused its error.
  EXPECT_EQ(Refusal(good), "imported");
  TImpulseModule identifier = ImpulseFixtureModule();
  identifier.mIdentifier = "IMPX";
  TImpulseModule old = ImpulseFixtureModule();
  old.mCompatibleVersion = 0x0100;
  TImpulseModule oldWithoutInstruments = ImpulseCompressedModule(0x0100);
  TImpulseModule pattern = ImpulseFixtureModule();
  // The first number of the key picks the offset table, 0 for instruments, 1 for samples and 2 for
  // patterns; the second is the index in it. This offset lies past the end of the file.
  pattern.mOffsetPatches[{2, 0}] = static_cast<uint32_t>(good.size() + 1);
  TImpulseModule instrument = ImpulseFixtureModule();
  // Starts inside the file, but leaves only 10 bytes, too few for an instrument.
  instrument.mOffsetPatches[{0, 1}] = static_cast<uint32_t>(good.size() - 10);
  TImpulseModule sample = ImpulseFixtureModule();
  // So close to the 32-bit limit that adding 16 in 32 bits gives 0; a bounds check on such a sum
  // would take the offset for a valid one.
  sample.mOffsetPatches[{1, 0}] = 0xFFFFFFF0u;
  TImpulseModule length = ImpulseFixtureModule();
  // This sample is 16-bit stereo, 4 bytes a frame, so its size in bytes does not fit in 32 bits
  // either.
  length.mSamples[1].mLength = 0x7FFFFFFF;
  TImpulseModule compressedLength = ImpulseCompressedModule(0x0214);
  compressedLength.mSamples[0].mLength = 0x40000000;
  TImpulseModule truncatedBlock = ImpulseCompressedModule(0x0214);
  // Leaves out the other samples, so that their data cannot supply the bytes missing from this
  // block. It holds a single 9-bit value but declares 500 bytes.
  truncatedBlock.mSamples.resize(1);
  truncatedBlock.mSamples[0].mData = TImpulseBitWriter().Bits(3, 9).Block(500);
  TImpulseModule illegal = ImpulseCompressedModule(0x0214);
  // 8-bit data start at a width of 9 bits, where a value with the top bit set changes the width.
  // 0x10F asks for 0x0F + 1 = 16, more than the 9 allowed.
  illegal.mSamples[0].mData = TImpulseBitWriter().Bits(0x10F, 9).Bits(0, 16).Block();
  illegal.mSamples[0].mData.resize(40, 0);
  TImpulseModule illegalWide = ImpulseCompressedModule(0x0214);
  // 16-bit data start at 17 bits. 0x100FF has the top bit set, and 0xFF + 1 gives no width from 1
  // to 17.
  illegalWide.mSamples[1].mData = TImpulseBitWriter().Bits(0x100FF, 17).Bits(0, 24).Block();
  // Padding keeps the data from being too short for the declared length, which would give the
  // end-of-file text instead. At one bit per value, two channels of 0x4005 frames take about
  // 0x4005 / 4 = 4097 bytes.
  illegalWide.mSamples[1].mData.resize(0x4005 / 4, 0);
  std::vector<uint8_t> tables = good;
  // The 192-byte header, the fixture's five orders and two 4-byte instrument offsets; the file
  // ends where the sample offsets would begin.
  tables.resize(192 + 5 + 8);
  const struct {
    const char* mCase;
    std::vector<uint8_t> mBytes;
    const char* mError;
  } kCases[] = {
      {"identifier", ImpulseModuleBytes(identifier),
       "Unsupported Impulse Tracker song version (IT 0x200 or later is supported). Import failed."},
      {"old instruments", ImpulseModuleBytes(old),
       "Unsupported Impulse Tracker song version (IT 0x200 or later is supported). Import failed."},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 100), "Unexpected end of file!"},
      {"short tables", tables, "Unexpected end of file!"},
      {"pattern offset", ImpulseModuleBytes(pattern), "Unexpected end of file!"},
      {"instrument offset", ImpulseModuleBytes(instrument), "Unexpected end of file!"},
      {"sample offset", ImpulseModuleBytes(sample), "Unexpected end of file!"},
      {"sample length", ImpulseModuleBytes(length), "Unexpected end of file!"},
      {"compressed length", ImpulseModuleBytes(compressedLength), "Unexpected end of file!"},
      {"truncated block", ImpulseModuleBytes(truncatedBlock), "Unexpected end of file!"},
      {"illegal width", ImpulseModuleBytes(illegal), "Error while decompressing a sample!"},
      {"illegal 16-bit width", ImpulseModuleBytes(illegalWide), "Error while decompressing a sample (illegal width)!"},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(Refusal(test.mBytes), test.mError) << test.mCase;
  }
  // Old files without instruments are read.
  EXPECT_EQ(Refusal(ImpulseModuleBytes(oldWithoutInstruments)), "imported");
}

TEST_F(ImpulseModuleImportTest, AnImportedFileBecomesTheCurrentSongAndFailuresShowTheirTexts) {
  WriteModuleFile("Fixture.it", ImpulseModuleBytes(ImpulseFixtureModule()));
  // Discards messages recorded so far, so that the first one taken after the import belongs to it.
  TakeStatusMessages();
  ASSERT_TRUE(ImportTrackerModule(UserFolder(), TString(u"Fixture.it"), 2));
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.front(), (TRecordedStatus{"Importing an ImpulseTracker module...", 0}));
  EXPECT_EQ(status.back(), (TRecordedStatus{"Module was successfully imported.", 0}));
  ASSERT_TRUE(mEditorFrame->mCurrentDocument);
  EXPECT_EQ(SampleOf(*mEditorFrame->mCurrentDocument, 1, 1).FrameCount(), 10);
  // Cleared so that the checks below show that a failed import sets no current document.
  mEditorFrame->mCurrentDocument = nullptr;

  TImpulseModule tall = ImpulseFixtureModule();
  tall.mPatterns[0].mLines = 600;
  WriteModuleFile("Tall.it", ImpulseModuleBytes(tall));
  // The first file was never written and fails on opening; the second opens and is refused by the
  // reader for its 600 lines. The texts are expected in this order.
  for (const char16_t* name : {u"Missing.it", u"Tall.it"}) {
    EXPECT_FALSE(ImportTrackerModule(UserFolder(), TString(name), 2));
    EXPECT_FALSE(mEditorFrame->mCurrentDocument);
  }
  EXPECT_EQ(TakeErrorStatusTexts(),
            (std::vector<std::string>{"Could not open the file!",
                                      "IT file is corrupt (PatternRows > MaxPatternLines). Import failed."}));
}

TEST_F(ImpulseModuleImportTest, TheFixtureReadsAsTheModulePlayerReadsIt) {
  // The external player is optional, so its absence skips the test and does not fail it.
  if (!ModulePlayerInstalled()) {
    GTEST_SKIP() << "openmpt123 is not installed (scripts/install-deps installs it): the module fixtures are not vetted";
  }
  const TImpulseModule module = ImpulseFixtureModule();
  const TModulePlayerInfo info = ModulePlayerInfo(WriteModuleFile("fixture.it", ImpulseModuleBytes(module)));
  ASSERT_TRUE(info.mAvailable);
  // Searching backwards from position 0 finds the text only at the very start, so this asks
  // whether the type begins with "it".
  EXPECT_EQ(info.mFields.at("Type").rfind("it", 0), 0u) << info.mFields.at("Type");
  EXPECT_EQ(info.mFields.at("Title"), module.mName);
  EXPECT_EQ(info.mFields.at("Channels"), "4");
  // The player counts the section marker as an order.
  EXPECT_EQ(info.mFields.at("Orders"), "4");
  // The player reports what the file holds: three patterns and two instruments, one fewer of each
  // than the imported song has.
  EXPECT_EQ(info.mFields.at("Patterns"), "3");
  EXPECT_EQ(info.mFields.at("Instruments"), "2");
  EXPECT_EQ(info.mFields.at("Samples"), "2");
  EXPECT_EQ(info.mMessage, (std::vector<std::string>{"Square", "Wide"}));
}

}  // namespace
