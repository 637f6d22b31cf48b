/*
 * Checks the import of FastTracker 2 modules and of single instrument files, from byte layout to
 * installed document. Fixtures are altered, turned into bytes and read into a new song through
 * ReadModule, or written to the user folder and imported like a user's file. The module tests
 * separate three outcomes: a clean import, a refusal with a fixed text, and a shortened file whose
 * whole parts are kept with a warning. Recorded status messages, the current document and a global
 * log list are shared state, which tests clear around the import they examine. The instrument
 * tests reuse the module helpers, because both kinds of file fill the same samples and modulation
 * devices.
 */
#include "base/core/LogEntry.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/import/ExtendedInstrumentHeader.h"
#include "formats/documents/import/ExtendedInstrumentImport.h"
#include "formats/documents/import/ExtendedModuleImport.h"
#include "formats/documents/import/TrackerModuleImport.h"
#include "model/devices/Envelope.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternSequenceSelection.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/GlobalSongData.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/formats/documents/import/ModuleImportFixtures.h"
#include "tests/formats/documents/import/ModuleImportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// File instruments count from 1 in the song: the module's mInstruments[0] becomes
// Instruments().At(1), so the song has one instrument more than the module.
class ExtendedModuleImportTest : public ModuleImportTest {
protected:
  // The header check runs first and leaves the file where the reader goes on, so the two calls
  // can't be swapped. Joined in one function, they fit the single function pointer that ReadBytes
  // takes. The file name matters too: its part before the extension becomes the song name when the
  // module's own name is blank.
  static void ReadModule(TFile& file, TKorvaneSong& song) {
    CheckExtendedModuleHeader(file);
    ReadExtendedModule(file, song, TString(u"Folder Name.xm"));
  }
  // For modules that must be accepted. A refusal is reported with its text as a test failure, but
  // the song is still returned.
  TPtr<TKorvaneSong> Imported(const TExtendedModule& module) {
    TPtr<TKorvaneSong> song = NewSong();
    const std::optional<TString> refusal = ReadBytes(&ReadModule, ExtendedModuleBytes(module), *song);
    EXPECT_FALSE(refusal) << Utf8(refusal.value_or(TString()));
    return song;
  }
  // For modules that must be refused: returns the refusal text, or nothing if the module was
  // accepted. Callers turn nothing into an empty string, so an unexpected acceptance fails the
  // comparison with the expected text.
  std::optional<TString> Refusal(const TExtendedModule& module) {
    const TPtr<TKorvaneSong> song = NewSong();
    return ReadBytes(&ReadModule, ExtendedModuleBytes(module), *song);
  }
  static TSample& SampleOf(const TKorvaneSong& song, int instrument, int sample) {
    return *song.Instruments().At(instrument)->SampleGenerator().GetSample(sample);
  }
  // Searches the first modulation set for the compatibility device with the given target. The cast
  // passes over devices of other types. If none matches it throws, which fails the test at once,
  // where a null result would have to be checked by each caller.
  static TSampleCompatibilityModulationDevice& DeviceOf(const TKorvaneInstrument& instrument, int target) {
    TSampleModulationSet& set = *instrument.SampleGenerator().ModulationSets().At(0);
    for (int i = 0; i < set.DeviceCount(); ++i) {
      auto* device = dynamic_cast<TSampleCompatibilityModulationDevice*>(set.GetDevice(i));
      if (device && device->mTarget.Value() == target) {
        return *device;
      }
    }
    throw std::runtime_error("no compatibility device at the target");
  }
  // Copies the points into plain pairs, so that one comparison covers their number, order, times
  // and values.
  static std::vector<std::pair<int, float>> Points(const TEnvelope& envelope) {
    std::vector<std::pair<int, float>> points;
    for (int i = 0; i < envelope.PointCount(); ++i) {
      points.emplace_back(envelope.PointAt(i).mTime, envelope.PointAt(i).mValue);
    }
    return points;
  }
};

TEST_F(ExtendedModuleImportTest, TheSongHeaderGivesNameSequenceLoopSpeedAndTempo) {
  TExtendedModule module = ExtendedFixtureModule();
  const TPtr<TKorvaneSong> song = Imported(module);
  const TGlobalSongData& global = song->GlobalSongData();
  EXPECT_EQ(Utf8(global.mSongName.Value()), "Fixture Module");
  EXPECT_EQ(global.mTicksPerLine.Value(), 6);
  EXPECT_EQ(global.mBeatsPerMin.Value(), 125.0f);
  EXPECT_EQ(global.mPlaybackEngineVersion.Value(), 1);
  EXPECT_EQ(song->GetSequencerTrackCount(), 4);
  TPatternSequence& sequence = song->PatternSequence();
  ASSERT_EQ(sequence.EntryCount(), 3);
  EXPECT_EQ(sequence.EntryAt(1)->mPattern.Value(), 1);
  // The loop runs from the restart position to the last sequence entry, here from 1 to 2.
  EXPECT_EQ(sequence.LoopSelection().mCursorPos.Value(), 1);
  EXPECT_EQ(sequence.LoopSelection().mRangePos.Value(), 2);
  // The patterns and one empty one after them.
  EXPECT_EQ(song->PatternPool().NumberOfPatterns(), 3);

  // A name of blanks is replaced by the file's name, while an empty one stays empty. A restart of
  // 7 is limited to the last of three entries, 2, and the speed is kept within 1 to 16: 0 becomes
  // 1 and 31 becomes 16.
  const struct {
    const char* mName;
    int mRestart;
    int mSpeed;
    const char* mSongName;
    int mLoopFirst;
    int mTicks;
  } kCases[] = {{"                    ", 7, 0, "Folder Name", 2, 1},
                {"", 2, 31, "", 2, 16},
                {"Song", 0, 16, "Song", 0, 16}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.mSongName);
    // The module is reused from case to case, so each case sets all three fields and nothing of
    // the one before remains.
    module.mName = test.mName;
    module.mRestart = test.mRestart;
    module.mSpeed = test.mSpeed;
    const TPtr<TKorvaneSong> other = Imported(module);
    EXPECT_EQ(Utf8(other->GlobalSongData().mSongName.Value()), test.mSongName);
    EXPECT_EQ(other->PatternSequence().LoopSelection().mCursorPos.Value(), test.mLoopFirst);
    EXPECT_EQ(other->PatternSequence().LoopSelection().mRangePos.Value(), 2);
    EXPECT_EQ(other->GlobalSongData().mTicksPerLine.Value(), test.mTicks);
  }
}

// An imported song dies with its last reference: an observer of its stored lines, its slots
// and its instruments' envelopes that outlives the song hears each of them go, is booked off
// every one, and touches none of them when it dies itself.
TEST_F(ExtendedModuleImportTest, AnObserverOfTheImportedSongOutlivesIt) {
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  // These pointers dangle once the song is gone. After that they serve only as keys for asking the
  // observer about its bookings and must not be dereferenced.
  std::vector<TObservable*> watched;
  {
    const TPtr<TKorvaneSong> song = Imported(ExtendedFixtureModule());
    for (const int track : {0, 1}) {
      TPatternTrack& slot = *song->PatternPool().PatternTrackAt(0, track);
      for (int i = 0; i < slot.Lines().Count(); ++i) {
        watched.push_back(slot.Lines().At(i));
      }
      watched.push_back(&slot.mAliasPatternIndex);
    }
    watched.push_back(
        &DeviceOf(*song->Instruments().At(1), TInstrumentTypes::kModulationTargetVolume).mEnvelopeIsActive);
    // The two alias slots and the envelope switch make three, so at least two stored lines must be
    // among the watched objects for the test to mean anything.
    ASSERT_GE(watched.size(), 5u);
    for (TObservable* observable : watched) {
      observable->AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
    }
    // Drops what was recorded while the observer was being attached, so that only the notices of
    // the song's end remain.
    observer->Clear();
  }
  // Lets pending notifications reach the observer before its record is compared.
  PumpUntilIdle();
  // Exactly one detach notice per watched object is expected, and nothing else. A second notice or
  // a change notice would make the lists differ.
  EXPECT_EQ(observer->Codes(), std::vector<int>(watched.size(), TObservable::kNotifierDetached));
  for (TObservable* observable : watched) {
    EXPECT_EQ(observer->ObservedCount(observable), 0);
  }
  // The observer goes last, when the objects it watched no longer exist. Its destructor must not
  // try to unregister from them.
  observer.Reset();
}

TEST_F(ExtendedModuleImportTest, BadHeadersAreRefusedWithTheirTexts) {
  TExtendedModule negative = ExtendedFixtureModule();
  negative.mPatternCount = -2;
  EXPECT_EQ(Utf8(Refusal(negative).value_or(TString())),
            "FastTracker 2.0x module loading failed. File is probably corrupt!");
  TExtendedModule version = ExtendedFixtureModule();
  version.mVersion = 0x0103;
  EXPECT_EQ(Utf8(Refusal(version).value_or(TString())),
            "Module version is not supported. Korvane Lumbo supports FastTracker 2.0x modules only.");
  std::vector<uint8_t> bytes = ExtendedModuleBytes(ExtendedFixtureModule());
  // Changes the capital M in the identification text to a small one, so the comparison has to
  // respect case.
  bytes[9] = 'm';
  const TPtr<TKorvaneSong> song = NewSong();
  EXPECT_EQ(Utf8(ReadBytes(&ReadModule, bytes, *song).value_or(TString())),
            "Wrong module ID. Not a valid FastTracker 2.0x module!");
  // Ten bytes are fewer than the identification text has, so the early end is reported and not the
  // wrong letter, which is still among them.
  EXPECT_EQ(Utf8(ReadBytes(&ReadModule, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), *song)
                     .value_or(TString())),
            "Unexpected end of file!");
  // More than 16 samples in an instrument.
  TExtendedModule crowded = ExtendedFixtureModule();
  // 17 is one more than the limit, so this is the smallest count that must be refused.
  crowded.mInstruments[0].mSamples.resize(17);
  EXPECT_EQ(Utf8(Refusal(crowded).value_or(TString())),
            "FastTracker 2.0x module loading failed. File is probably corrupt!");
  // An instrument header size that would step back into the header.
  TExtendedModule backwards = ExtendedFixtureModule();
  backwards.mInstruments[0].mHeaderSize = 100;
  EXPECT_EQ(Utf8(Refusal(backwards).value_or(TString())), "Unexpected end of file!");
}

TEST_F(ExtendedModuleImportTest, WithoutPatternsTheSequencePlaysThePoolsEmptyPattern) {
  TExtendedModule module = ExtendedFixtureModule();
  module.mPatterns.clear();
  // No pattern is stored, so entry 3 names one past the end. It is turned into 0, the empty
  // pattern that the pool holds on its own.
  module.mOrders = {3};
  const TPtr<TKorvaneSong> song = Imported(module);
  EXPECT_EQ(song->PatternPool().NumberOfPatterns(), 1);
  EXPECT_EQ(song->PatternSequence().EntryCount(), 1);
  EXPECT_EQ(song->PatternSequence().EntryAt(0)->mPattern.Value(), 0);
}

// A pattern that the file does not store plays as an empty one of 64 lines: the entries at and
// past the stored patterns all name the one empty pattern after them, never the last stored
// one, whose notes would sound again.
TEST_F(ExtendedModuleImportTest, OrderEntriesPastTheStoredPatternsPlayTheEmptyPatternAfterThem) {
  const std::vector<uint8_t> bytes = ExtendedModuleBytes(ExtendedOrderPastThePatternsModule());
  // The header up to the order table, the 256 order bytes, one pattern: header and packed data.
  ASSERT_EQ(bytes.size(), 80u + 256u + 9u + 129u);
  // The order table reads 0, 1 although just one pattern is stored, which is the situation under
  // test.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 80, bytes.begin() + 83), (std::vector<uint8_t>{0, 1, 0}));
  // Note 49 on channel 0 of line 0, then 127 empty cells.
  std::vector<uint8_t> packed = {0x81, 0x31};
  packed.resize(129, 0x80);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 345, bytes.end()), packed);

  TExtendedModule five = ExtendedOrderPastThePatternsModule();
  five.mPatterns.resize(5);
  for (int p = 0; p < 5; ++p) {
    five.mPatterns[static_cast<std::size_t>(p)].mCells = {{{p, 1}, {49 + p}}};
  }
  // 5 is the first number without a stored pattern, 255 the highest a byte can name. Both, and 200
  // between them, must end at the empty pattern 5, while 4 and 0 stay as they are.
  five.mOrders = {4, 5, 200, 255, 0};
  const struct {
    const char* mName;
    TExtendedModule mModule;
    std::vector<int> mSequence;
    // The last stored pattern's note: its track, line and decoded value.
    int mTrack;
    int mLine;
    int mNote;
  } kCases[] = {{"the order 0, 1 with one pattern", ExtendedOrderPastThePatternsModule(), {0, 1}, 0, 0, 48},
                {"entries far past five patterns", five, {4, 5, 5, 5, 0}, 1, 4, 52}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.mName);
    const TPtr<TKorvaneSong> song = Imported(test.mModule);
    const int stored = static_cast<int>(test.mModule.mPatterns.size());
    ASSERT_EQ(song->PatternPool().NumberOfPatterns(), stored + 1);
    std::vector<int> sequence;
    for (int i = 0; i < song->PatternSequence().EntryCount(); ++i) {
      sequence.push_back(song->PatternSequence().EntryAt(i)->PatternIndex());
    }
    EXPECT_EQ(sequence, test.mSequence);
    EXPECT_TRUE(PatternIsEmpty(*song, stored));
    EXPECT_EQ(song->PatternPool().NumberOfLinesInPattern(stored), 64);
    // The last stored pattern keeps its note, which shows that the empty pattern was added behind
    // it and did not take its place.
    EXPECT_EQ(Note(*song, stored - 1, test.mTrack, test.mLine), test.mNote);
  }
}

// File notes are one higher than song notes, so 49 becomes 48, and 97 becomes the note off, 120.
// Volume 0x30 is 0x20 above the column's start at 0x10, and twice 32 is 64, shown as 40 hex.
// Panning 0xC4 is 4 of 15 steps, which in proportion to 7F gives 22 hex. Command 0xC multiplies by
// 4: 16 gives 40 hex, and 64 would give 256 and is held at FF. The fine slides 0xE A3 and 0xE B2
// are also multiplied by 4, to 0C and 08.
TEST_F(ExtendedModuleImportTest, PackedCellsBecomeTheCurrentNotesAndCommands) {
  TExtendedModule module = ExtendedFixtureModule();
  module.mPatterns[1].mLines = 256;  // stored as 0
  const struct {
    // A cell lists note, instrument, volume column, effect, parameter and whether it is packed. A
    // value of -1 leaves the item out of a packed cell, which differs from storing a 0.
    TExtendedModuleCell mCell;
    int mNote;
    const char* mVolume;  // "" for none
    const char* mPanning;
    const char* mEffect;  // "" for none
  } kCases[] = {
      {{49, 1, 0x30, 0x3, 0x10}, 48, "40", "", "0G 10"},
      {{97}, 120, "", "", ""},
      {{49, 1, -1, 0xC, 64}, 48, "", "", "0M FF"},
      {{49, 1, -1, 0xC, 0x10}, 48, "", "", "0M 40"},
      {{49, 1, 0xC4}, 48, "", "22", ""},
      {{49, 1, 0x65}, 48, "", "", ""},
      {{49, 1, -1, 0x8, 0x80}, 48, "", "40", ""},
      {{49, 1, -1, 0xE, 0xA3}, 48, "", "", "0I 0C"},
      {{49, 1, -1, 0xE, 0xB2}, 48, "", "", "0O 08"},
      {{49, 1, -1, 0xE, 0xE5}, 48, "", "", "ZD 05"},
      {{49, 1, -1, 0xE, 0x93}, 48, "", "", "0R 03"},
      {{49, 1, -1, 0xE, 0x45}, 48, "", "", ""},
      {{49, 1, -1, 25, 0x30}, 48, "", "J3", ""},
      {{49, 1, -1, 25, 0x05}, 48, "", "K5", ""},
      {{49, 1, -1, 0x7, 0x44}, 48, "", "", ""},
      {{49, 1, -1, 30, 0x44}, 48, "", "", ""},
      {{49, 1, -1, 0xD, 0x12}, 48, "", "", "ZB 12"},
      // An unpacked cell's volume byte 0 is volume 0; a packed cell without one has none.
      {{49, 1, 0, 0, 0, false}, 48, "00", "", ""},
      {{49, 1}, 48, "", "", ""},
      {{-1, -1, 0xC0 + 15}, 121, "", "7F", ""},
  };
  module.mPatterns[1].mCells.clear();
  constexpr int kFirstLine = 4;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    module.mPatterns[1].mCells[{kFirstLine + static_cast<int>(i), 2}] = kCases[i].mCell;
  }
  // Past the buffer's last line the packed data is dropped.
  module.mPatterns[1].mCells[{255, 1}] = {49, 1};
  const TPtr<TKorvaneSong> song = Imported(module);
  EXPECT_EQ(song->PatternPool().NumberOfLinesInPattern(1), 256);
  EXPECT_EQ(Note(*song, 1, 1, 255), 48);
  const std::string empty = CellCode(TPatternLineNoteColumn::kEmptyVolPan);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    const int line = kFirstLine + static_cast<int>(i);
    EXPECT_EQ(Note(*song, 1, 2, line), kCases[i].mNote);
    // An empty string in the table means that nothing may be in the column, so it is replaced by
    // the text of an empty one.
    EXPECT_EQ(Volume(*song, 1, 2, line), *kCases[i].mVolume ? kCases[i].mVolume : empty);
    EXPECT_EQ(Panning(*song, 1, 2, line), *kCases[i].mPanning ? kCases[i].mPanning : empty);
    EXPECT_EQ(Effect(*song, 1, 2, line), *kCases[i].mEffect ? kCases[i].mEffect : EmptyEffect());
  }
}

TEST_F(ExtendedModuleImportTest, PackedDataEndingInsideACellReadsTheMissingBytesAsZero) {
  TExtendedModule module = ExtendedFixtureModule();
  // Channel 0: a full cell of note 50; channel 1: a mask naming note and instrument, then the
  // note alone.
  module.mPatterns[1].mPackedData = {50, 1, 0, 0, 0, 0x83, 50};
  const TPtr<TKorvaneSong> song = Imported(module);
  EXPECT_EQ(Note(*song, 1, 0, 0), 49);
  EXPECT_EQ(Note(*song, 1, 1, 0), 49);
  // The absent byte is read as instrument 0, which is a value of its own and not the column's mark
  // for no instrument.
  EXPECT_EQ(NoteColumn(*song, 1, 1, 0).mInstrument, 0);
}

TEST_F(ExtendedModuleImportTest, SamplesAreDeltaDecodedIntoTheirChannelsWithTheirTuning) {
  const TExtendedModule module = ExtendedFixtureModule();
  const TPtr<TKorvaneSong> song = Imported(module);
  ASSERT_EQ(song->Instruments().Count(), 3);
  EXPECT_EQ(Utf8(song->Instruments().At(1)->mName.Value()), "Lead");
  ASSERT_EQ(song->Instruments().At(1)->SampleGenerator().GetSampleCount(), 2);
  const TSample& square = SampleOf(*song, 1, 0);
  EXPECT_EQ(Utf8(square.mName.Value()), "Square");
  ASSERT_EQ(square.FrameCount(), 6);
  EXPECT_EQ(square.BitsPerSample(), 8);
  for (int i = 0; i < 6; ++i) {
    // 8-bit samples store differences, so a single wrong step would shift all the frames after it.
    // The summed values are then scaled by 256 to the 16-bit range.
    EXPECT_EQ(square.ChannelData(0)[i], static_cast<float>(module.mInstruments[0].mSamples[0].mValues[static_cast<std::size_t>(i)] * 256));
  }
  EXPECT_EQ(square.mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(square.mLoopStart.Value(), 1u);
  EXPECT_EQ(square.mLoopEnd.Value(), 5u);
  EXPECT_EQ(square.mFinetune.Value(), 38);
  EXPECT_EQ(square.Mapping().mBaseNote.Value(), 77);
  EXPECT_EQ(square.mNewNoteAction.Value(), TInstrumentTypes::kSampleNewNoteActionCut);

  const TSample& wide = SampleOf(*song, 1, 1);
  ASSERT_EQ(wide.FrameCount(), 10);
  ASSERT_EQ(wide.ChannelCount(), 2);
  EXPECT_EQ(wide.BitsPerSample(), 16);
  const std::vector<int>& values = module.mInstruments[0].mSamples[1].mValues;
  for (int i = 0; i < 10; ++i) {
    // The file holds the whole left channel first and then the whole right one, not frame by
    // frame. Of the 20 values, 0 to 9 are therefore left and 10 to 19 right.
    EXPECT_EQ(wide.ChannelData(0)[i], static_cast<float>(values[static_cast<std::size_t>(i)]));
    EXPECT_EQ(wide.ChannelData(1)[i], static_cast<float>(values[static_cast<std::size_t>(10 + i)]));
  }
  // Ping-pong; the loop halved into the frames and kept inside them.
  EXPECT_EQ(wide.mLoopMode.Value(), TAudioTypes::kLoopModePingPong);
  EXPECT_EQ(wide.mLoopEnd.Value(), 10u);
  // Finetune 90: -127 and the base note two lower; the relative note 12 lowers it by 12.
  EXPECT_EQ(wide.mFinetune.Value(), -127);
  // A finetune of 90 alone gives the base note 75, and the relative note takes off another 12,
  // which leaves 63.
  EXPECT_EQ(wide.Mapping().mBaseNote.Value(), 63);
  EXPECT_EQ(wide.mVolume.Value(), 0.75f);
  EXPECT_EQ(wide.mPanning.Value(), 0.25f);
  // The file's finetune is raised by 38: 89 gives 127 and -128 gives -90. For 90 the sum would be
  // 128, which is past the range, so the value wraps to -127 and the base note changes with it.
  EXPECT_EQ(ExtendedSampleTuning(89, 0).mFinetune, 127);
  EXPECT_EQ(ExtendedSampleTuning(89, 0).mBaseNote, 77);
  EXPECT_EQ(ExtendedSampleTuning(90, 0).mFinetune, -127);
  EXPECT_EQ(ExtendedSampleTuning(90, 0).mBaseNote, 75);
  EXPECT_EQ(ExtendedSampleTuning(-128, 0).mFinetune, -90);
  // The instrument without samples keeps its name and plays nothing.
  EXPECT_EQ(Utf8(song->Instruments().At(2)->mName.Value()), "Silent");
  EXPECT_FALSE(song->Instruments().At(2)->SampleGenerator().HasSampleData());
}

TEST_F(ExtendedModuleImportTest, AStereoSixteenBitSampleOf400BytesHas100FramesInTwoChannels) {
  TExtendedModule module = ExtendedFixtureModule();
  TExtendedModuleSample& wide = module.mInstruments[0].mSamples[1];
  wide.mValues.clear();
  for (int i = 0; i < 200; ++i) {
    // The values stay between -15000 and 14999, inside the 16-bit range, and neighbours differ
    // clearly, so a frame read from the wrong place shows up.
    wide.mValues.push_back((i * 977) % 30000 - 15000);
  }
  const TPtr<TKorvaneSong> song = Imported(module);
  const TSample& sample = SampleOf(*song, 1, 1);
  // 200 values of two bytes make 400 bytes. Divided by two channels and two bytes per value, they
  // give 100 frames.
  ASSERT_EQ(sample.FrameCount(), 100);
  ASSERT_EQ(sample.ChannelCount(), 2);
  EXPECT_EQ(sample.ChannelData(0)[99], static_cast<float>(wide.mValues[99]));
  // Value 100 is the first of the right channel, directly after the left channel's last one at 99.
  // An error in the split would show at this border first.
  EXPECT_EQ(sample.ChannelData(1)[0], static_cast<float>(wide.mValues[100]));
  EXPECT_EQ(sample.ChannelData(1)[99], static_cast<float>(wide.mValues[199]));
}

TEST_F(ExtendedModuleImportTest, SampleDataCutShortKeepsWhatIsThereWithoutTheClaimedBuffer) {
  TExtendedModule module = ExtendedFixtureModule();
  // The 6 bytes of the first sample and 4 values of the second's left channel.
  module.mCutAfter = 6 + 8;
  // The second sample claims far more than the file holds.
  module.mInstruments[0].mSamples[1].mLength = 400000000;
  // The second instrument is dropped so that the file ends with the cut sample data.
  module.mInstruments.pop_back();
  const TPtr<TKorvaneSong> song = Imported(module);
  EXPECT_EQ(SampleOf(*song, 1, 0).FrameCount(), 6);
  const TSample& wide = SampleOf(*song, 1, 1);
  ASSERT_EQ(wide.FrameCount(), 4);
  const std::vector<int>& values = module.mInstruments[0].mSamples[1].mValues;
  EXPECT_EQ(wide.ChannelData(0)[3], static_cast<float>(values[3]));
  // The right channel's values are all missing: the sum stays where the left one ended.
  EXPECT_EQ(wide.ChannelData(1)[0], static_cast<float>(values[3]));
}

// The log observer is a plain function that can't carry a test's own data, so the entries are
// collected here. Tests clear the list before they install the observer.
std::vector<std::string> gExtendedModuleLog;

// Joins category and text with a colon, which is why the expected entries begin with "Import: ".
void RecordExtendedModuleLog(const TString& category, const TString& text) {
  gExtendedModuleLog.push_back(category.ToStdString(TString::kEncodingUtf8) + ": " + text.ToStdString(TString::kEncodingUtf8));
}

// Trackers leave the empty instruments at the end out of the file and keep the header's count.
TEST_F(ExtendedModuleImportTest, AFileEndingAtAnInstrumentsStartLeavesTheRestEmptyWithAWarning) {
  TExtendedModule module = ExtendedFixtureModule();
  // The header promises five instruments while the file stores two. The song must have all five,
  // plus instrument 0.
  module.mInstrumentCount = 5;
  gExtendedModuleLog.clear();
  SetLogEntryObserver(&RecordExtendedModuleLog);
  const TPtr<TKorvaneSong> song = Imported(module);
  // The observer is removed right after the import, so that it doesn't go on collecting entries in
  // later tests.
  SetLogEntryObserver(nullptr);
  ASSERT_EQ(song->Instruments().Count(), 6);
  EXPECT_EQ(Utf8(song->Instruments().At(1)->mName.Value()), "Lead");
  EXPECT_EQ(SampleOf(*song, 1, 0).FrameCount(), 6);
  EXPECT_EQ(Utf8(song->Instruments().At(2)->mName.Value()), "Silent");
  // Instruments 3 to 5 exist but are empty, so pattern cells that name them still refer to
  // something in the song.
  for (int n = 3; n <= 5; ++n) {
    EXPECT_TRUE(song->Instruments().At(n)->IsEmpty()) << n;
  }
  EXPECT_EQ(Note(*song, 0, 0, 0), 48);
  EXPECT_NE(std::find(gExtendedModuleLog.begin(), gExtendedModuleLog.end(),
                      "Import: The FastTracker 2.0x module ends before instrument 3 of 5: the instruments from "
                      "there on stay empty."),
            gExtendedModuleLog.end());
}

// A file cut short inside an instrument's headers, where the file holds every instrument before
// it whole: those are kept with their samples, the cut one and the rest stay empty, and the log
// and the status say that the file ends there; the song is installed.
TEST_F(ExtendedModuleImportTest, AFileEndingInsideAnInstrumentsHeadersKeepsTheWholeOnesBeforeIt) {
  TExtendedModule module = ExtendedFixtureModule();
  module.mInstrumentCount = 4;
  TExtendedModule sampled = module;
  // Gives the second instrument a sample, so that its header takes the long form and more places
  // can be cut. The plain module keeps it without samples for the last case.
  sampled.mInstruments[1] = {"Second"};
  sampled.mInstruments[1].mSamples.push_back({"Short", {10, 20, 30, 40}});
  TExtendedModule first = module;
  first.mInstruments.pop_back();
  // Where the second instrument begins: after the first one's headers and sample data.
  const std::size_t second = ExtendedModuleBytes(first).size();
  // The byte counts start at the second instrument: 3 ends inside its four-byte header size, 24
  // inside the name that follows, and 263 + 20 inside the sample header after the instrument's 263
  // bytes. The modules are held by reference, so they must outlive the table.
  const struct {
    const char* mName;
    const TExtendedModule& mModule;
    std::size_t mBytesOfTheSecond;
  } kCases[] = {
      {"inside the header size", sampled, 3},
      {"inside the name", sampled, 24},
      {"inside the sample header size", sampled, 31},
      {"inside the envelopes", sampled, 100},
      {"inside the sample header", sampled, 263 + 20},
      {"inside the header of one without samples", module, 19},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.mName);
    std::vector<uint8_t> bytes = ExtendedModuleBytes(test.mModule);
    // The cut has to fall before the end of the file. Otherwise the resize below would add zeros
    // and not shorten it.
    ASSERT_LT(second + test.mBytesOfTheSecond, bytes.size());
    bytes.resize(second + test.mBytesOfTheSecond);
    WriteModuleFile("Cut.xm", bytes);
    gExtendedModuleLog.clear();
    SetLogEntryObserver(&RecordExtendedModuleLog);
    TakeStatusMessages();
    const bool imported = ImportTrackerModule(UserFolder(), TString(u"Cut.xm"), 1);
    // Removed before the first ASSERT below, because a failing ASSERT leaves the test at once and
    // the observer would stay installed.
    SetLogEntryObserver(nullptr);
    const std::vector<TRecordedStatus> status = TakeStatusMessages();
    ASSERT_TRUE(imported);
    const TPtr<TKorvaneSong> song = mEditorFrame->mCurrentDocument;
    // Releases the frame's reference so that the next case can't find this song as its own result.
    // The local reference keeps it alive for the checks.
    mEditorFrame->mCurrentDocument = nullptr;
    ASSERT_TRUE(song);
    ASSERT_EQ(song->Instruments().Count(), 5);
    EXPECT_EQ(Utf8(song->Instruments().At(1)->mName.Value()), "Lead");
    EXPECT_EQ(SampleOf(*song, 1, 0).FrameCount(), 6);
    EXPECT_EQ(SampleOf(*song, 1, 1).FrameCount(), 10);
    for (int n = 2; n <= 4; ++n) {
      EXPECT_TRUE(song->Instruments().At(n)->IsEmpty()) << n;
      // The name must be empty also where the cut comes after the name, as in the case at byte 31.
      // What was read of a broken instrument is dropped as a whole.
      EXPECT_EQ(Utf8(song->Instruments().At(n)->mName.Value()), "") << n;
    }
    EXPECT_EQ(Note(*song, 0, 0, 0), 48);
    // The early end is reported with level 2, that of errors, yet the last message announces
    // success with level 0. Anyone who reads only the last message misses the loss.
    EXPECT_NE(std::find(status.begin(), status.end(), TRecordedStatus{"Unexpected end of file!", 2}), status.end());
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), (TRecordedStatus{"FastTracker 2.0x module was successfully loaded and converted.", 0}));
    EXPECT_NE(std::find(gExtendedModuleLog.begin(), gExtendedModuleLog.end(),
                        "Import: The FastTracker 2.0x module ends inside instrument 2 of 4: it and the instruments "
                        "after it stay empty."),
              gExtendedModuleLog.end());
  }
  // The whole file reads the second instrument as it is.
  const TPtr<TKorvaneSong> whole = Imported(sampled);
  // Cross-check with the uncut file: the second instrument arrives with its 4 frames and no error
  // is reported, so the losses above come from the cuts alone.
  EXPECT_EQ(SampleOf(*whole, 2, 0).FrameCount(), 4);
  EXPECT_TRUE(TakeErrorStatusTexts().empty());
}

TEST_F(ExtendedModuleImportTest, AllOf128InstrumentsAreKeptAndCellsNameTheLastOne) {
  TExtendedModule module = ExtendedFixtureModule();
  // Fills the module up to 128 instruments. Each new one is named after its number, counted from
  // 1, so the last is "Instrument 128".
  while (module.mInstruments.size() < 128) {
    module.mInstruments.push_back({"Instrument " + std::to_string(module.mInstruments.size() + 1)});
  }
  module.mPatterns[0].mCells[{8, 0}] = {49, 128};
  const TPtr<TKorvaneSong> song = Imported(module);
  ASSERT_EQ(song->Instruments().Count(), 129);
  EXPECT_EQ(Utf8(song->Instruments().At(128)->mName.Value()), "Instrument 128");
  // 128 must pass through the cell unchanged. A reader that treats the byte as signed or limits it
  // to 127 would fail here.
  EXPECT_EQ(NoteColumn(*song, 0, 0, 8).mInstrument, 128);
}

TEST_F(ExtendedModuleImportTest, EnvelopesVibratoAndFadeOutGoToTheCompatibilityDevices) {
  TExtendedModule module = ExtendedFixtureModule();
  const TPtr<TKorvaneSong> song = Imported(module);
  const TKorvaneInstrument& lead = *song->Instruments().At(1);
  const TSampleCompatibilityModulationDevice& volume = DeviceOf(lead, TInstrumentTypes::kModulationTargetVolume);
  // Points at x 325 and with y 65 are skipped.
  EXPECT_EQ(Points(volume.Envelope()),
            (std::vector<std::pair<int, float>>{{0, 1.0f}, {10, 0.5f}, {30, 0.75f}, {60, 0.0f}}));
  EXPECT_EQ(volume.Envelope().mLength.Value(), 325);
  EXPECT_EQ(volume.Envelope().mPlayMode.Value(), TEnvelopeEnums::kLines);
  EXPECT_EQ(volume.mEnvelopeSustainPos.Value(), 10);
  // The loop is given in envelope time and not as point numbers: 10 and 30 are the times of the
  // second and third point.
  EXPECT_EQ(volume.mEnvelopeLoopStart.Value(), 10);
  EXPECT_EQ(volume.mEnvelopeLoopEnd.Value(), 30);
  EXPECT_TRUE(volume.mEnvelopeIsActive.Value());
  EXPECT_TRUE(volume.mEnvelopeSustainIsActive.Value());
  EXPECT_EQ(volume.mEnvelopeLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(volume.EnvelopeDecay().mValue.Value(), 4095.0f);
  const TSampleCompatibilityModulationDevice& panning = DeviceOf(lead, TInstrumentTypes::kModulationTargetPanning);
  EXPECT_EQ(Points(panning.Envelope()), (std::vector<std::pair<int, float>>{{0, 0.5f}, {20, 1.0f}}));
  EXPECT_TRUE(panning.mEnvelopeIsActive.Value());
  // The panning envelope is switched on but uses neither sustain nor loop, so each of the three
  // switches must be read on its own.
  EXPECT_FALSE(panning.mEnvelopeSustainIsActive.Value());
  EXPECT_EQ(panning.mEnvelopeLoopMode.Value(), TAudioTypes::kLoopModeOff);
  EXPECT_EQ(panning.mEnvelopeLoopEnd.Value(), 20);
  // The instrument's vibrato is carried by the first LFO of the pitch device.
  const TSampleCompatibilityModulationDevice& pitch = DeviceOf(lead, TInstrumentTypes::kModulationTargetPitch);
  EXPECT_EQ(pitch.mLfo1Mode.Value(), 1);
  EXPECT_EQ(pitch.Lfo1Amplitude().mValue.Value(), 8.0f);
  EXPECT_EQ(pitch.Lfo1Frequency().mValue.Value(), 30.0f);

  // Without depth the vibrato would be inaudible, and the LFO is then off altogether and not
  // running at amplitude 0.
  module.mInstruments[0].mFields.mVibratoDepth = 0;
  const TPtr<TKorvaneSong> still = Imported(module);
  EXPECT_EQ(DeviceOf(*still->Instruments().At(1), TInstrumentTypes::kModulationTargetPitch).mLfo1Mode.Value(),
            TSampleCompatibilityModulationDevice::kLfoOff);
}

TEST_F(ExtendedModuleImportTest, AnImportedFileBecomesTheCurrentSong) {
  WriteModuleFile("Fixture.xm", ExtendedModuleBytes(ExtendedFixtureModule()));
  TakeStatusMessages();
  ASSERT_TRUE(ImportTrackerModule(UserFolder(), TString(u"Fixture.xm"), 1));
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.front(), (TRecordedStatus{"Attempting to load a FastTracker 2.0x extended module...", 0}));
  EXPECT_EQ(status.back(), (TRecordedStatus{"FastTracker 2.0x module was successfully loaded and converted.", 0}));
  ASSERT_TRUE(mEditorFrame->mCurrentDocument);
  EXPECT_EQ(SampleOf(*mEditorFrame->mCurrentDocument, 1, 1).FrameCount(), 10);
  // Clears the document of the successful import, so that the checks below show that a failing
  // import installs nothing.
  mEditorFrame->mCurrentDocument = nullptr;

  // The changed module is built in a lambda called on the spot, which keeps the altered version
  // out of the rest of the test.
  WriteModuleFile("Version.xm", [] {
    TExtendedModule module = ExtendedFixtureModule();
    module.mVersion = 0x0102;
    return ExtendedModuleBytes(module);
  }());
  for (const char16_t* name : {u"Missing.xm", u"Version.xm"}) {
    EXPECT_FALSE(ImportTrackerModule(UserFolder(), TString(name), 1));
    EXPECT_FALSE(mEditorFrame->mCurrentDocument);
  }
  // The messages weren't taken between the two imports, so both errors are expected, in the order
  // of the calls.
  EXPECT_EQ(TakeErrorStatusTexts(),
            (std::vector<std::string>{"Loading failed with the error: 'Failed to access the file!'.",
                                      "Loading failed with the error: 'Module version is not supported. Korvane "
                                      "Lumbo supports FastTracker 2.0x modules only.'."}));
}

TEST_F(ExtendedModuleImportTest, TheFixtureReadsAsTheModulePlayerReadsIt) {
  if (!ModulePlayerInstalled()) {
    GTEST_SKIP() << "openmpt123 is not installed (scripts/install-deps installs it): the module fixtures are not vetted";
  }
  const TExtendedModule module = ExtendedFixtureModule();
  const TModulePlayerInfo info = ModulePlayerInfo(WriteModuleFile("fixture.xm", ExtendedModuleBytes(module)));
  ASSERT_TRUE(info.mAvailable);
  // Only the start of the type text is compared, because the player may add details after it.
  EXPECT_EQ(info.mFields.at("Type").rfind("xm", 0), 0u) << info.mFields.at("Type");
  EXPECT_EQ(info.mFields.at("Title"), module.mName);
  EXPECT_EQ(info.mFields.at("Channels"), "4");
  EXPECT_EQ(info.mFields.at("Orders"), "3");
  EXPECT_EQ(info.mFields.at("Patterns"), "2");
  EXPECT_EQ(info.mFields.at("Instruments"), "2");
  EXPECT_EQ(info.mFields.at("Samples"), "2");
  ASSERT_GE(info.mMessage.size(), 2u);
  // For these modules the player's message lists the instrument names, including that of the
  // instrument without samples.
  EXPECT_EQ(info.mMessage[0], "Lead");
  EXPECT_EQ(info.mMessage[1], "Silent");
}

// Adds nothing of its own. It gives the instrument file tests their own suite name while they use
// DeviceOf and the other helpers above.
class ExtendedInstrumentImportTest : public ExtendedModuleImportTest {};

TEST_F(ExtendedInstrumentImportTest, AnInstrumentFileReplacesTheSelectedInstrumentAndSavesAndReloadsEqual) {
  const TPtr<TKorvaneSong> song = NewSong();
  AppendInstrument(*song, u"First");
  AppendInstrument(*song, u"Second");
  // Selects the second instrument. The import must replace exactly this one, so the count stays 2
  // and "First" keeps its place.
  song->SetSelectedInstrumentIndex(1);
  WriteModuleFile("Fixture.xi", ExtendedInstrumentBytes(ExtendedFixtureInstrument()));
  TakeStatusMessages();
  ASSERT_TRUE(ImportExtendedInstrument(UserFolder(), TString(u"Fixture.xi")));
  EXPECT_TRUE(TakeErrorStatusTexts().empty());
  ASSERT_EQ(song->Instruments().Count(), 2);
  EXPECT_EQ(Utf8(song->Instruments().At(0)->mName.Value()), "First");
  TKorvaneInstrument& loaded = *song->Instruments().At(1);
  // The installed instrument is named after its file.
  EXPECT_EQ(Utf8(loaded.mName.Value()), "Fixture");
  TInstrumentSampleGenerator& generator = loaded.SampleGenerator();
  ASSERT_EQ(generator.GetSampleCount(), 2);
  const TSample& low = *generator.GetSample(0);
  EXPECT_EQ(low.FrameCount(), 6);
  // Frame 3 holds the summed value 60, which scaled by 256 gives 15360. The second sample's 12000
  // below is a 16-bit value and isn't scaled.
  EXPECT_EQ(low.ChannelData(0)[3], 60.0f * 256.0f);
  // Levels clamped into 0..1; ping-pong as in modules.
  EXPECT_EQ(low.mVolume.Value(), 1.0f);
  EXPECT_EQ(low.mLoopMode.Value(), TAudioTypes::kLoopModePingPong);
  EXPECT_EQ(low.mFinetune.Value(), 127);
  EXPECT_EQ(low.Mapping().mBaseNote.Value(), 89);
  EXPECT_EQ(generator.GetSample(1)->FrameCount(), 8);
  EXPECT_EQ(generator.GetSample(1)->ChannelData(0)[7], 12000.0f);
  // The key map became keyzones: keys from 48 on play the first sample, those below the second.
  EXPECT_EQ(low.Mapping().mNoteStart.Value(), 48);
  // The two zones meet without a gap: the second sample ends at key 47, directly below the first
  // one's start at 48.
  EXPECT_EQ(low.Mapping().mNoteEnd.Value(), 119);
  EXPECT_EQ(generator.GetSample(1)->Mapping().mNoteEnd.Value(), 47);
  const TSampleCompatibilityModulationDevice& volume = DeviceOf(loaded, TInstrumentTypes::kModulationTargetVolume);
  EXPECT_EQ(volume.EnvelopeDecay().mValue.Value(), 3995.0f);
  EXPECT_EQ(volume.mEnvelopeLoopMode.Value(), TAudioTypes::kLoopModeForward);
  // The pitch device is made but the file's vibrato is not used.
  EXPECT_EQ(DeviceOf(loaded, TInstrumentTypes::kModulationTargetPitch).mLfo1Mode.Value(),
            TSampleCompatibilityModulationDevice::kLfoOff);

  // Taken before the reload, because loading replaces the instrument in the song and the
  // references into the old one can't be relied on afterwards. For the same reason the lines below
  // fetch the instrument anew.
  const std::string saved = SavedText(loaded, 0);
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Fixture")));
  ASSERT_TRUE(LoadInstrumentFile(*song, UserFolder(), TString(u"Fixture.xkvi")));
  EXPECT_EQ(SavedText(*song->Instruments().At(1), 0), saved);
  EXPECT_EQ(song->Instruments().At(1)->SampleGenerator().GetSample(0)->FrameCount(), 6);
}

TEST_F(ExtendedInstrumentImportTest, TheFileIsReadIntoANewInstrumentOfItsName) {
  // The bytes are read without a song or a selected instrument, so this shows what the reader
  // itself delivers, before an installation renames the instrument after its file.
  TLegacyMemoryFile file(ExtendedInstrumentBytes(ExtendedFixtureInstrument()));
  const TPtr<TKorvaneInstrument> instrument = ReadExtendedInstrument(file.File());
  // The first 20 of the name's 22 bytes.
  EXPECT_EQ(Utf8(instrument->mName.Value()), "Fixture Instrument");
  // The instrument isn't part of any song yet, so its index is a negative number and not a place
  // in a list.
  EXPECT_EQ(instrument->InstrumentIndex(), -3);
}

TEST_F(ExtendedInstrumentImportTest, ABadInstrumentFileLeavesTheSelectedInstrument) {
  const TPtr<TKorvaneSong> song = NewSong();
  AppendInstrument(*song, u"Kept");
  TExtendedInstrumentFile version = ExtendedFixtureInstrument();
  version.mVersion = 0x0101;
  TExtendedInstrumentFile crowded = ExtendedFixtureInstrument();
  // Raises just the count in the header. The refusal must come from the number itself, since the
  // samples in the file are unchanged.
  crowded.mSampleCount = 17;
  std::vector<uint8_t> header = ExtendedInstrumentBytes(ExtendedFixtureInstrument());
  header[3] = 'X';
  std::vector<uint8_t> cut = ExtendedInstrumentBytes(ExtendedFixtureInstrument());
  // Takes three bytes off the end of the sample data. Instrument files are stricter than modules
  // here: a module keeps the frames it finds, but the instrument is refused.
  cut.resize(cut.size() - 3);
  WriteModuleFile("Version.xi", ExtendedInstrumentBytes(version));
  WriteModuleFile("Crowded.xi", ExtendedInstrumentBytes(crowded));
  WriteModuleFile("Header.xi", header);
  WriteModuleFile("Cut.xi", cut);
  // A file that can't be opened has a text of its own, while the errors found while reading are
  // wrapped in the common "Loading failed" sentence. The version is printed in hex without leading
  // zeros, so 0x0101 appears as 0x101.
  const struct {
    const char16_t* mFile;
    const char* mError;
  } kCases[] = {
      {u"Missing.xi", "FT2 instrument loading failed. Could not open the file!"},
      {u"Version.xi", "Loading failed with the error: 'Unknown XI version '0x101'.'."},
      {u"Crowded.xi", "Loading failed with the error: 'FastTracker 2.0x module loading failed. File is probably corrupt!'."},
      {u"Header.xi", "Loading failed with the error: 'Unknown header.'."},
      {u"Cut.xi", "Loading failed with the error: 'Unexpected end of file!'."},
  };
  // The saved text stands for the instrument's whole stored state. Comparing it after each case
  // also reveals a replacement that was begun and then given up halfway.
  const std::string kept = SavedText(*song->Instruments().At(0), 0);
  for (const auto& test : kCases) {
    TakeStatusMessages();
    EXPECT_FALSE(ImportExtendedInstrument(UserFolder(), TString(test.mFile)));
    EXPECT_EQ(TakeErrorStatusTexts(), std::vector<std::string>{test.mError});
    EXPECT_EQ(SavedText(*song->Instruments().At(0), 0), kept);
  }
}

}  // namespace
