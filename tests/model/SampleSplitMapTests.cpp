// The keyzone split map: drum-kit, distributed, layered and reset layouts, drum-kit detection
// and capacity, base notes from ranges, the note queries, old key tables, and the renaming and
// deleting of multi-sample files with their samples folders.

#include "document/Maneuver.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/model/SampleGeneratorTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>

namespace {

// Copy of one mapping in the field order that the brace lists below rely on: layer, base note,
// first key, last key. {0, 36, 36, 47} is layer 0, base note 36, keys 36 to 47.
struct TZone {
  int mLayer;
  int mBase;
  int mStart;
  int mEnd;
  // Compares all four fields, so one EXPECT_EQ checks a whole zone, and a field added later joins
  // the check by itself.
  bool operator==(const TZone&) const = default;
};

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, not an exception, so a comparison with expected content then fails.
std::string SplitMapFileBytes(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace

class SampleSplitMapTest : public SampleGeneratorTest {
protected:
  TSampleSplitMap& Map() const { return Generator().SplitMap(); }
  // Reads the live values on each call, so it shows the zone as it is now. The index must name an
  // existing sample, since the pointer is used unchecked.
  TZone Zone(int index) const {
    const TSampleSplitMapping& mapping = Generator().GetSample(index)->Mapping();
    return {mapping.mLayer.Value(), mapping.mBaseNote.Value(), mapping.mNoteStart.Value(), mapping.mNoteEnd.Value()};
  }
  // Stores both ends just as given, without sorting or clamping. The note queries test depends on
  // that: it sets a reversed zone (72, 60) and one beyond the keys (-20, 300).
  void SetZone(int index, int start, int end) {
    Generator().GetSample(index)->Mapping().mNoteStart = start;
    Generator().GetSample(index)->Mapping().mNoteEnd = end;
  }
  // The first sample gets data and a marker.
  void Slice() {
    // 1000 frames, one channel, 16 bits at 44100. The zones stay untouched, so a changed detection
    // result after this call comes from the slicing alone.
    Generator().GetSample(0)->CreateSampleBuffer(1000, 1, 16, 44100);
    Generator().GetSample(0)->SliceMarkers().AppendNode(new TSampleSliceMarker(0));
  }
};

TEST_F(SampleSplitMapTest, DrumkitCapacityCountsTheZonesLeftUpToTheTopKey) {
  // The keys are 0 to 119, so starting at 36 leaves 120 - 36 = 84 single-key zones.
  EXPECT_EQ(TSampleSplitMap::DrumkitCapacity(36, false, false), 84);
  // Those 84 keys are seven octaves with seven white keys each: 49.
  EXPECT_EQ(TSampleSplitMap::DrumkitCapacity(36, true, false), 49);
  // The first zone takes the twelve keys 36 to 47; the 72 keys from 48 to 119 take one sample
  // each, which makes 73.
  EXPECT_EQ(TSampleSplitMap::DrumkitCapacity(36, false, true), 73);
  // Less than an octave is left at key 119, yet the first zone still counts. Plain subtraction of
  // twelve keys would go below zero here.
  EXPECT_EQ(TSampleSplitMap::DrumkitCapacity(119, false, true), 1);
}

TEST_F(SampleSplitMapTest, DrumKitsGiveEachSampleItsKeysAndAreDetectedWithTheirSettings) {
  FillSamples(4);
  // Expected zones per kit. In the octave kit the first sample spans 36 to 47 and the next ones go
  // on from 48. The last kit starts at 37, a black key, so its first zone moves up to 38.
  const struct {
    int mStart;
    bool mWhite;
    bool mOctave;
    std::vector<TZone> mZones;
  } cases[] = {
      {36, false, false, {{0, 36, 36, 36}, {0, 37, 37, 37}, {0, 38, 38, 38}, {0, 39, 39, 39}}},
      {36, true, false, {{0, 36, 36, 36}, {0, 38, 38, 38}, {0, 40, 40, 40}, {0, 41, 41, 41}}},
      {36, false, true, {{0, 36, 36, 47}, {0, 48, 48, 48}, {0, 49, 49, 49}, {0, 50, 50, 50}}},
      {37, true, false, {{0, 38, 38, 38}, {0, 40, 40, 40}, {0, 41, 41, 41}, {0, 43, 43, 43}}},
  };
  for (const auto& kit : cases) {
    SCOPED_TRACE(testing::Message() << kit.mStart << " " << kit.mWhite << " " << kit.mOctave);
    // Each kit starts from reset zones, so leftovers of the kit before cannot pass for its result.
    // This runs ahead of the maneuver scope and stays out of the step whose name is checked.
    Map().ResetSampleMappings();
    {
      // The inner braces end this scope, and with it the undo step, before the undo name is read.
      const TManeuverScope step(mSong.Get());
      Map().GenerateDrumkitSampleMap(kit.mStart, kit.mWhite, kit.mOctave);
    }
    EXPECT_EQ(UndoName(), "Generate Drumkit Sample Map");
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Zone(i), kit.mZones[i]) << i;
    }
    // Detection takes these three by reference and writes its findings there. The start goes in as
    // 0, which is no kit's start, so a matching value must come from the detection.
    int start = 0;
    bool white = kit.mWhite;
    bool octave = false;
    ASSERT_TRUE(Map().DetectDrumkitLayout(start, white, octave));
    // Compared with the first zone and not with the requested start: the white kit asked for at 37
    // is found at 38.
    EXPECT_EQ(start, kit.mZones[0].mStart);
    EXPECT_EQ(octave, kit.mOctave);
    // Keys 36 .. 39 in a row fit no white-keys kit; white keys fit both only without a gap.
    if (kit.mWhite) {
      EXPECT_TRUE(white);
    }
  }
  // The map still holds the last kit, on keys 38, 40, 41 and 43. Moving the third sample to key 60
  // breaks the row, and its base note stays at 41, so no kit fits.
  SetZone(2, 60, 60);
  int start = 0;
  bool white = false;
  bool octave = false;
  EXPECT_FALSE(Map().DetectDrumkitLayout(start, white, octave));
}

TEST_F(SampleSplitMapTest, AKitLongerThanTheKeysDisablesTheRestAndIsDetectedOnlyWhenSliced) {
  FillSamples(100);
  Map().GenerateDrumkitSampleMap(36, false, false);
  EXPECT_EQ(Zone(0), (TZone{0, 36, 36, 36}));
  // Sample 83 gets the last key: 36 + 83 = 119.
  EXPECT_EQ(Zone(83), (TZone{0, 119, 119, 119}));
  // The 16 samples without a key end on layer 2 with base note 48 and the full key range. The
  // ASSERT stops at the first wrong one instead of reporting up to 16 failures.
  for (int i = 84; i < 100; ++i) {
    ASSERT_EQ(Zone(i), (TZone{2, 48, 0, 119})) << i;
  }
  // The samples on layer 2 are absent from the note-on list although their ranges cover every key.
  EXPECT_EQ(Map().NoteOnKeyzones().size(), 84u);
  int start = 0;
  bool white = false;
  bool octave = false;
  EXPECT_FALSE(Map().DetectDrumkitLayout(start, white, octave));
  Slice();
  // Same zones as in the refused call above; the sliced first sample makes the difference. The
  // surplus samples no longer prevent detection.
  EXPECT_TRUE(Map().DetectDrumkitLayout(start, white, octave));
  EXPECT_EQ(start, 36);
}

TEST_F(SampleSplitMapTest, DistributedRangesSplitTheKeysEvenlyWithBaseNotesInside) {
  FillSamples(4);
  {
    const TManeuverScope step(mSong.Get());
    Map().GenerateDistributedRangeMap();
  }
  EXPECT_EQ(UndoName(), "Generate Distributed Range Map");
  // 120 keys over four samples give 30 each. The expected base note is the C at or below the
  // middle of the range: for 30 to 59 the middle rounds up to 45 and the C below it is 36.
  EXPECT_EQ(Zone(0), (TZone{0, 12, 0, 29}));
  EXPECT_EQ(Zone(1), (TZone{0, 36, 30, 59}));
  EXPECT_EQ(Zone(2), (TZone{0, 72, 60, 89}));
  EXPECT_EQ(Zone(3), (TZone{0, 96, 90, 119}));

  // More samples than keys: the first 120 get one key each, so sample 119 sits on key 119 with
  // that key as base note. Sample 120 is the first one left over and gets the same disabled zone
  // as in an overlong drum kit.
  FillSamples(200);
  Map().GenerateDistributedRangeMap();
  EXPECT_EQ(Zone(119), (TZone{0, 119, 119, 119}));
  EXPECT_EQ(Zone(120), (TZone{2, 48, 0, 119}));
}

TEST_F(SampleSplitMapTest, BaseNotesFromRangesPreferACThenAnFSharpOrGThenTheMiddle) {
  FillSamples(1);
  TSampleSplitMapping& mapping = Generator().GetSample(0)->Mapping();
  const struct {
    int mStart;
    int mEnd;
    int mBase;
  } cases[] = {{0, 119, 60}, {61, 63, 62}, {61, 62, 62}, {66, 68, 67}, {50, 52, 51}, {72, 60, 60}};
  // 0 to 119 contains several Cs and gives 60, the one at its middle. 61 to 63 has neither a C nor
  // an F sharp or G, so the middle 62 counts; 61 to 62 rounds up to 62 as well. 66 to 68 holds
  // both 66 and 67 and gives 67. The reversed 72 to 60 gives 60, a note inside the range.
  for (const auto& range : cases) {
    mapping.mNoteStart = range.mStart;
    mapping.mNoteEnd = range.mEnd;
    mapping.SetBaseNoteFromRange();
    EXPECT_EQ(mapping.mBaseNote.Value(), range.mBase) << range.mStart << ".." << range.mEnd;
  }
}

TEST_F(SampleSplitMapTest, NoteQueriesReadTheNoteOnZonesWhateverOrderTheirEndsAreIn) {
  FillSamples(3);
  // Sample 1 keeps its full key range, so its absence from the results below is due to the layer
  // alone.
  Generator().GetSample(1)->Mapping().mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitDisabledLayer);
  // The ends are reversed on purpose; the queries must treat this as keys 60 to 72.
  SetZone(2, 72, 60);
  Generator().GetSample(2)->Mapping().mVelocityStart = 100;
  // Both limits are inclusive: key 60 is the lowest of sample 2 and velocity 100 its first. One
  // velocity step lower, at 99, the sample drops out.
  EXPECT_EQ(Map().GetNoteOnSampleIndices(60, 100), (std::vector<int>{0, 2}));
  EXPECT_EQ(Map().GetNoteOnSampleIndices(64, 99), (std::vector<int>{0}));
  // Key 73 lies just above the zone of sample 2, and velocity 127 would pass, so the key alone
  // excludes it.
  EXPECT_EQ(Map().GetNoteOnSampleIndices(73, 127), (std::vector<int>{0}));

  // Stored zones may reach past the keys; the table holds 0 .. 119 only.
  SetZone(0, -20, 300);
  TSampleSplitMap::TKeyTable table;
  // The table has one sample per key and no velocity. Samples 0 and 2 both cover key 64 and the
  // later one stands there. The zone from -20 to 300 must be cut to the table's bounds, or the
  // writes would leave the array.
  Map().GetNoteOnKeyTable(table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[64], 2);
  EXPECT_EQ(table[119], 0);
}

TEST_F(SampleSplitMapTest, TheNoteOnListIsReplacedOnlyWhenItChanges) {
  FillSamples(2);
  TRecordingObserver observer(kThreadRoleGui);
  Map().NoteOnKeyzonesChanged().AddNotifier(&observer, &TRecordingObserver::OnNotify);
  // A new base note or key range leaves the same sample in the list, so the observer has seen just
  // the code sent on attaching.
  Generator().GetSample(0)->Mapping().mBaseNote = 50;
  SetZone(0, 10, 20);
  EXPECT_EQ(observer.Codes(), (std::vector<int>{TObservable::kNotifierAttached}));
  // Changing the layer moves sample 0 from the note-on to the note-off list. That replaces the
  // list and sends two more codes, in this order.
  Generator().GetSample(0)->Mapping().mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
  EXPECT_EQ(observer.Codes(), (std::vector<int>{TObservable::kNotifierAttached, 2, 3}));
  EXPECT_EQ(Map().NoteOnKeyzones().size(), 1u);
  EXPECT_EQ(Map().NoteOffKeyzones().size(), 1u);
  // The observer is a local and the map outlives it, so it must be detached here; otherwise the
  // map would keep a pointer to a destroyed object.
  Map().NoteOnKeyzonesChanged().RemoveNotifier(&observer, &TRecordingObserver::OnNotify);
}

TEST_F(SampleSplitMapTest, LayeredAndResetMapsSpanEveryKeyAndResetKeepsTheKeyToPitchFlag) {
  FillSamples(2);
  SetZone(0, 10, 20);
  // Both flags leave their reset state, so the checks can tell a value that was kept from one that
  // was set again.
  Generator().GetSample(0)->Mapping().mMapKeyToPitch = false;
  Generator().GetSample(0)->Mapping().mMapVelocityToVolume = false;
  Map().GenerateLayeredMap();
  EXPECT_EQ(Zone(0), (TZone{0, 48, 0, 119}));
  // Layering rewrites the zone, here 10 to 20 into 0 to 119, but leaves this flag as it was. The
  // reset below turns it on again.
  EXPECT_FALSE(Generator().GetSample(0)->Mapping().mMapVelocityToVolume.Value());
  Map().ResetSampleMappings();
  EXPECT_TRUE(Generator().GetSample(0)->Mapping().mMapVelocityToVolume.Value());
  EXPECT_FALSE(Generator().GetSample(0)->Mapping().mMapKeyToPitch.Value());
}

TEST_F(SampleSplitMapTest, OldKeyTablesBecomeOneNoteOnZonePerRunOfAValidSample) {
  FillSamples(6);
  TSampleSplitMap::TKeyTable table;
  // -1 marks a key without a sample.
  table.fill(-1);
  for (int key = 100; key <= 118; ++key) {
    table[key] = 3;
  }
  table[119] = 5;
  // With six samples the valid indices are 0 to 5, so index 9 names none and this key must not
  // produce a zone.
  table[10] = 9;
  Map().BuildNoteOnMappingsFromKeyTable(table);
  const TDocumentList<TSampleSplitMapping>& legacy = Map().LegacyNoteOnMappings();
  // Two runs remain. The first ends at 118 because the index changes there; the second is just the
  // last key and has to be closed by the end of the table.
  ASSERT_EQ(legacy.Count(), 2);
  EXPECT_EQ(legacy.At(0)->mLegacySampleIndex.Value(), 3);
  EXPECT_EQ(legacy.At(0)->mNoteStart.Value(), 100);
  EXPECT_EQ(legacy.At(0)->mNoteEnd.Value(), 118);
  EXPECT_EQ(legacy.At(1)->mLegacySampleIndex.Value(), 5);
  EXPECT_EQ(legacy.At(1)->mNoteStart.Value(), 119);
  EXPECT_EQ(legacy.At(1)->mNoteEnd.Value(), 119);

  table.fill(-1);
  // Emptied first, so the count of 0 shows that a table without samples adds nothing.
  Map().LegacyNoteOnMappings().Clear();
  Map().BuildNoteOnMappingsFromKeyTable(table);
  EXPECT_EQ(Map().LegacyNoteOnMappings().Count(), 0);
}

TEST_F(SampleSplitMapTest, KeyzonesShowTheirSampleNameOrTheSampleNumber) {
  FillSamples(12);
  // The number is the zero-based index in hexadecimal with two digits: 11 is 0B.
  EXPECT_EQ(SongUtf8(Generator().GetSample(11)->Mapping().GetDisplayName()), "Sample 0B");
  Generator().GetSample(11)->mName = TString(u"Snare");
  EXPECT_EQ(SongUtf8(Generator().GetSample(11)->Mapping().GetDisplayName()), "Snare");
}

// Gives each test a folder with a "Piano Samples" subfolder. A preset's samples folder bears the
// preset's name plus " Samples", which is how Piano.sfz and Keys.sfz find theirs.
class SampleSplitMapFilesTest : public SampleSplitMapTest {
protected:
  void SetUp() override {
    SampleSplitMapTest::SetUp();
    // Paths below are made by plain appending, so this must end with a slash.
    mFolder = TemporaryFolder();
    std::filesystem::create_directories(mFolder + "Piano Samples");
    for (const char* name : {"a.wav", "b.wav"}) {
      // Each file contains its own name, so a later read shows which file it is. The temporary
      // stream closes at the end of the statement, so the bytes are on disk before a test runs.
      std::ofstream(mFolder + "Piano Samples/" + name) << name;
    }
    // Deleted presets go to a Trash inside the test's folder, never the user's.
    const char* dataHome = getenv("XDG_DATA_HOME");
    // An unset variable and an empty one differ, so this flag is kept beside the text. The text is
    // copied because the pointer from getenv need not survive the setenv below.
    mHadDataHome = dataHome != nullptr;
    mDataHome = dataHome ? dataHome : "";
    std::filesystem::create_directories(mFolder + "share");
    setenv("XDG_DATA_HOME", (mFolder + "share").c_str(), 1);
  }
  // The environment belongs to the whole process, so later tests would see the temporary folder if
  // it were not put back.
  void TearDown() override {
    if (mHadDataHome) {
      setenv("XDG_DATA_HOME", mDataHome.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    SampleSplitMapTest::TearDown();
  }
  // The first region names a file inside the samples folder; the second is the caller's choice,
  // either valid or pointing elsewhere. An existing Piano.sfz is overwritten, so a loop can call
  // this again.
  void WriteSfz(const std::string& secondSample) {
    std::ofstream(mFolder + "Piano.sfz") << "<region> sample=Piano Samples/a.wav\n<region> sample=" << secondSample
                                         << "\n";
  }
  std::string mFolder;
  bool mHadDataHome = false;
  std::string mDataHome;
};

TEST_F(SampleSplitMapFilesTest, RenamingMovesTheFileAndItsSamplesFolderAndRewritesTheEntries) {
  WriteSfz("Piano Samples/b.wav");
  ASSERT_TRUE(Map().MovePresetFile(TString((mFolder + "Piano.sfz").c_str()), TString((mFolder + "Keys.sfz").c_str())));
  EXPECT_FALSE(std::filesystem::exists(mFolder + "Piano.sfz"));
  EXPECT_FALSE(std::filesystem::exists(mFolder + "Piano Samples"));
  EXPECT_TRUE(std::filesystem::exists(mFolder + "Keys Samples/b.wav"));
  const std::string text = SplitMapFileBytes(mFolder + "Keys.sfz");
  EXPECT_NE(text.find("Keys Samples/a.wav"), std::string::npos) << text;
  EXPECT_NE(text.find("Keys Samples/b.wav"), std::string::npos) << text;
  // No trace of the old name may remain, neither in the two entries nor elsewhere in the text.
  EXPECT_EQ(text.find("Piano"), std::string::npos) << text;
}

TEST_F(SampleSplitMapFilesTest, EntriesOutsideTheSamplesFolderStopRenameAndDeleteWithNothingChanged) {
  std::ofstream(mFolder + "elsewhere.wav") << "x";
  // Three ways out of the folder: a relative path beside it, a path that begins with the folder's
  // name but climbs out again, and an absolute path. Comparing only the start of the path would
  // let the second one through.
  for (const std::string& outside : {std::string("elsewhere.wav"), std::string("Piano Samples/../elsewhere.wav"),
                                    mFolder + "elsewhere.wav"}) {
    SCOPED_TRACE(outside);
    WriteSfz(outside);
    const std::string before = SplitMapFileBytes(mFolder + "Piano.sfz");
    EXPECT_FALSE(
        Map().MovePresetFile(TString((mFolder + "Piano.sfz").c_str()), TString((mFolder + "Keys.sfz").c_str())));
    EXPECT_EQ(TakeStatusMessages(),
              (std::vector<TRecordedStatus>{{"Multi-sample contains unknown samples - probably was saved with another "
                                             "application. Aborting rename operation.",
                                             2}}));
    EXPECT_FALSE(Map().RemovePresetFile(TString((mFolder + "Piano.sfz").c_str())));
    // Holds the delete message alone, because the call above already took the rename message.
    EXPECT_EQ(TakeStatusMessages(),
              (std::vector<TRecordedStatus>{{"Multi-sample contains unknown samples - probably was saved with another "
                                             "application. Delete operation failed.",
                                             2}}));
    EXPECT_EQ(SplitMapFileBytes(mFolder + "Piano.sfz"), before);
    EXPECT_EQ(SplitMapFileBytes(mFolder + "Piano Samples/a.wav"), "a.wav");
    EXPECT_EQ(SplitMapFileBytes(mFolder + "elsewhere.wav"), "x");
  }
}

TEST_F(SampleSplitMapFilesTest, AFailedFolderMoveLeavesTheFileAsItWas) {
  WriteSfz("Piano Samples/b.wav");
  const std::string before = SplitMapFileBytes(mFolder + "Piano.sfz");
  // The new name lies below a plain file: no folder can be made there.
  std::ofstream(mFolder + "plain") << "x";
  EXPECT_FALSE(Map().MovePresetFile(TString((mFolder + "Piano.sfz").c_str()),
                                    TString((mFolder + "plain/Keys.sfz").c_str())));
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Failed to rename samples directory. Aborting rename operation.", 2}}));
  // The preset must be unchanged after the failed move; otherwise its entries would name a samples
  // folder that does not exist.
  EXPECT_EQ(SplitMapFileBytes(mFolder + "Piano.sfz"), before);
  EXPECT_TRUE(std::filesystem::exists(mFolder + "Piano Samples/a.wav"));
}

TEST_F(SampleSplitMapFilesTest, MissingFoldersAndUnreadableFilesAreRefusedWithTheirTexts) {
  // Organ has neither a file nor a samples folder. The message expected is the one about the
  // folder, so that check comes before parsing.
  EXPECT_FALSE(Map().MovePresetFile(TString((mFolder + "Organ.sfz").c_str()), TString((mFolder + "X.sfz").c_str())));
  EXPECT_FALSE(Map().RemovePresetFile(TString((mFolder + "Organ.sfz").c_str())));
  // No regions: the reader refuses the file.
  std::ofstream(mFolder + "Piano.sfz") << "// nothing\n";
  EXPECT_FALSE(Map().MovePresetFile(TString((mFolder + "Piano.sfz").c_str()), TString((mFolder + "X.sfz").c_str())));
  EXPECT_FALSE(Map().RemovePresetFile(TString((mFolder + "Piano.sfz").c_str())));
  // Collected once for all four calls, so the order here is the order of the calls: rename and
  // delete without a folder, then rename and delete of the file without regions.
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{
                {"Multi-sample file's sample folder does not exist. Aborting rename operation.", 2},
                {"Failed to delete samples directory. Sample folder does not exist.", 2},
                {"Failed to parse or rewrite multi-sample file. Aborting rename operation.", 2},
                {"Failed to parse or rewrite multi-sample file. Delete operation failed.", 2}}));
}

TEST_F(SampleSplitMapFilesTest, DeletingMovesTheSamplesFolderAndTheFileToTheTrash) {
  WriteSfz("Piano Samples/b.wav");
  // No region names this file. It does not stop the deletion, unlike an entry that points outside
  // the folder, and it moves along with the folder.
  std::ofstream(mFolder + "Piano Samples/notes.txt") << "mine";
  ASSERT_TRUE(Map().RemovePresetFile(TString((mFolder + "Piano.sfz").c_str())));
  EXPECT_FALSE(std::filesystem::exists(mFolder + "Piano.sfz"));
  EXPECT_FALSE(std::filesystem::exists(mFolder + "Piano Samples"));
  // The files the preset did not name are kept in the Trash.
  EXPECT_EQ(SplitMapFileBytes(mFolder + "share/Trash/files/Piano Samples/notes.txt"), "mine");
  EXPECT_TRUE(std::filesystem::exists(mFolder + "share/Trash/files/Piano.sfz"));
}
