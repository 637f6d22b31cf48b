// The song document: what a new song holds, current and previous songs, temporary sample
// files, selection and its bangs, the cursor column, saving and loading.

#include "base/globals/GlobalStorage.h"
#include "model/ModelGlobalStorageSlots.h"
#include "base/instance/SystemGlobals.h"
#include "base/folders/TemporaryFolders.h"
#include "model/pattern/PatternPool.h"
#include "model/song/GlobalSongData.h"
#include "model/song/RecordManager.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class KorvaneSongTest : public SongTest {
protected:
  using TBangRecorder = TModelBangRecorder;

  // The temporary stream closes at the end of the statement, so the file is complete when the
  // helper returns. The folder must exist already: a stream creates none and would fail silently.
  static void CreateFile(const TString& path) { std::ofstream(Utf8(path)) << "RIFF"; }
  // True for a folder as well as for a file.
  static bool FileExists(const TString& path) { return std::filesystem::exists(Utf8(path)); }
};

// The names stand in the order of writing and are compared as a whole list, so a member that is
// added, removed or moved must change here too.
const std::vector<std::string> kSongMemberElements = {
    "GlobalSongData", "ScriptingToolData",  "RecordManager",           "MidiMapper",
    "OscMapper",      "Instruments",        "SelectedInstrumentIndex", "MidiInputRouting",
    "Tracks",         "SelectedTrackIndex", "SpectrumTrackDisplayA",   "SpectrumTrackDisplayB",
    "PatternPool",    "PatternSequence",    "LastSoloedOutMode"};

}  // namespace

TEST_F(KorvaneSongTest, ANewSongHoldsTheMasterTrackAndNoInstrument) {
  const TPtr<TKorvaneSong> song = NewSong();
  // Creating a song is enough to make it the current one.
  EXPECT_EQ(TKorvaneSong::Instance(), song.Get());
  EXPECT_EQ(Utf8(song->DocumentTypeName()), "KorvaneSong");
  EXPECT_EQ(song->SongFlags(), 4);
  EXPECT_EQ(song->Instruments().Count(), 0);
  ASSERT_EQ(song->Tracks().Count(), 1);
  TSequencerTrack* master = song->Tracks().At(0);
  EXPECT_EQ(master->TrackKind(), TSequencerTrack::kTrackKindMaster);
  EXPECT_EQ(Utf8(master->mName.Value()), "Mst");
  EXPECT_EQ(master->TrackIndex(), 0);
  // The device is fetched in the next line, so the test stops here if the count is wrong.
  ASSERT_EQ(master->FilterDevices().DeviceCount(), 1);
  EXPECT_NE(dynamic_cast<TMasterTrackMixerDevice*>(master->FilterDevices().GetDevice(0)), nullptr);
  EXPECT_EQ(song->SelectedTrack(), master);
  EXPECT_TRUE(song->IsMasterTrack(0));
  // The master counts among the master and send tracks and not among the sequencer tracks, so a
  // new song has 0 of the one and 1 of the other.
  EXPECT_EQ(song->GetSequencerTrackCount(), 0);
  EXPECT_EQ(song->GetMasterAndSendTrackCount(), 1);
  EXPECT_EQ(song->mSelectedTrackIndex.Value(), 0);
  EXPECT_EQ(song->mSelectedInstrumentIndex.Value(), 0);
  EXPECT_EQ(song->mSpectrumTrackDisplayA.Value(), -2);
  EXPECT_EQ(song->mSpectrumTrackDisplayB.Value(), -1);
  EXPECT_EQ(song->mLastSoloedOutMode.Value(), TSequencerTrackTypes::kTrackStateActive);
  EXPECT_EQ(song->SelectedColumnIndex().Value(), 0);
  // The selected index is 0 while the list is empty. The lookup therefore has to answer null and
  // not reach into the list.
  EXPECT_EQ(song->SelectedInstrument(), nullptr);
  EXPECT_EQ(song->GetSelectedSample(), nullptr);
  EXPECT_EQ(song->SelectedSampleIndex(), -1);
  EXPECT_EQ(song->SelectedPhrase(), nullptr);
  // The indices -1 and -2 name two instruments that the song keeps outside its list: they exist
  // although the list counts 0. Each holds one sample, and its plug-in generator carries the same
  // index.
  for (const int internal : {-1, -2}) {
    SCOPED_TRACE(internal);
    const TKorvaneInstrument* instrument = song->GetInstrument(internal);
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->SampleGenerator().Samples().Count(), 1);
    EXPECT_EQ(instrument->InstrumentIndex(), internal);
    EXPECT_EQ(instrument->PluginGenerator().InstrumentIndex(), internal);
  }
  EXPECT_NE(song->GetInstrument(-1), song->GetInstrument(-2));
  EXPECT_EQ(song->RecordManager().mLinkedTrackIndex.Value(), -1);
  EXPECT_EQ(song->GlobalSongData().GetParentNode(), song.Get());
}

// The prehear sample takes the preference's volume and follows it, and the song records no
// undo step for it.
TEST_F(KorvaneSongTest, ThePrehearSampleFollowsThePreferenceWithoutUndo) {
  // Set before the song exists, which tests the value taken at creation. The change further down
  // tests that the sample follows.
  Prefs().mPrehearSampleVolume = 0.25f;
  const TPtr<TKorvaneSong> song = NewSong();
  const TSample* prehear = song->GetInstrument(-1)->SampleGenerator().Samples().At(0);
  EXPECT_EQ(prehear->mVolume.Value(), 0.25f);
  // The sample of the other internal instrument keeps full volume, so the preference reaches just
  // one of the two.
  EXPECT_EQ(song->GetInstrument(-2)->SampleGenerator().Samples().At(0)->mVolume.Value(), 1.0f);
  {
    // The change is made inside an undo scope on purpose: a recorded volume change would leave a
    // step there.
    const TManeuverScope step(song.Get());
    Prefs().mPrehearSampleVolume = 0.5f;
  }
  EXPECT_EQ(prehear->mVolume.Value(), 0.5f);
  EXPECT_EQ(UndoStepCount(*song), 0);
}

TEST_F(KorvaneSongTest, TheNewestSongIsCurrentAndTheOneBeforeItComesBack) {
  // Reads the slot anew at each call, since its content changes as songs come and go.
  const auto previousSlot = [] { return GetGlobalStorageSlot(kGlobalStorageSlotPreviousSong); };
  {
    SCOPED_TRACE("the second song dies first");
    TPtr<TKorvaneSong> first = NewSong();
    TPtr<TKorvaneSong> second = NewSong();
    EXPECT_EQ(TKorvaneSong::Instance(), second.Get());
    // Giving up the only reference destroys the song, and the one before it becomes current again.
    second = nullptr;
    EXPECT_EQ(TKorvaneSong::Instance(), first.Get());
    first = nullptr;
    EXPECT_EQ(TKorvaneSong::Instance(), nullptr);
  }
  {
    SCOPED_TRACE("the first song dies first");
    TPtr<TKorvaneSong> first = NewSong();
    TPtr<TKorvaneSong> second = NewSong();
    first = nullptr;
    EXPECT_EQ(TKorvaneSong::Instance(), second.Get());
    // The slot has to be emptied when the earlier song dies. Otherwise the end of the second song
    // would make a destroyed song current.
    EXPECT_EQ(previousSlot(), nullptr);
    second = nullptr;
    EXPECT_EQ(TKorvaneSong::Instance(), nullptr);
  }
}

// Each plug-in instance has its own current song.
TEST_F(KorvaneSongTest, SongsOfTwoInstancesAreKeptApart) {
  const TPtr<TKorvaneSong> here = NewSong();
  const int32_t other = CreateGlobalStorage();
  {
    // Until the block ends, the lookups of globals and of the current song go to the other
    // instance.
    const TGlobalStorageScope inOther(other);
    // The folder is created and entered in the other instance's globals before a song is made
    // there, so that this song has a temporary folder of its own.
    std::filesystem::create_directories(TemporaryFolder() + "other");
    TSystemGlobals::Instance()->mTemporaryFolderPath = TString((TemporaryFolder() + "other/").c_str());
    EXPECT_EQ(TKorvaneSong::Instance(), nullptr);
    TPtr<TKorvaneSong> there = NewSong();
    EXPECT_EQ(TKorvaneSong::Instance(), there.Get());
    // The song ends while its own instance is still the active one, and before that instance's
    // storage is destroyed below.
    there = nullptr;
    EXPECT_EQ(TKorvaneSong::Instance(), nullptr);
  }
  // Neither the making nor the end of the other song has changed the current song here.
  EXPECT_EQ(TKorvaneSong::Instance(), here.Get());
  DestroyGlobalStorage(other);
}

TEST_F(KorvaneSongTest, TemporarySampleFilesShareANewFolderAndDieWithTheSong) {
  TPtr<TKorvaneSong> song = NewSong();
  // Each call gives a new numbered name with the given ending and puts the path on the song's
  // list. The folder is made along with it.
  const TString first = song->NewTempSampleRefPath(TString(u".wav"));
  const TString second = song->NewTempSampleRefPath(TString(u".wav"));
  const std::filesystem::path firstPath(Utf8(first));
  const std::filesystem::path secondPath(Utf8(second));
  EXPECT_EQ(firstPath.filename(), "TempSampleRef1.wav");
  EXPECT_EQ(secondPath.filename(), "TempSampleRef2.wav");
  EXPECT_EQ(firstPath.parent_path(), secondPath.parent_path());
  EXPECT_TRUE(std::filesystem::is_directory(firstPath.parent_path()));
  // The song's folder lies directly in the instance's temporary folder. The slash is added because
  // parent_path drops it and the expected path ends with one.
  EXPECT_EQ(firstPath.parent_path().parent_path().string() + "/", Utf8(TemporaryDirectory().Path()));
  // The song hands out the path and leaves the writing to its caller. Without real files, the
  // checks for deletion at the end would prove nothing.
  CreateFile(first);
  CreateFile(second);
  const TString foreign = TString((TemporaryFolder() + "foreign.wav").c_str());
  CreateFile(foreign);
  // The path is not on the song's list, so the call must leave the file alone.
  song->ReleaseTempSampleRef(foreign);
  EXPECT_TRUE(FileExists(foreign)) << "a file the song did not make stays";
  // Ends the song by dropping its last reference, which deletes the files still on its list.
  song = nullptr;
  EXPECT_FALSE(FileExists(first));
  EXPECT_FALSE(FileExists(second));
}

// The counter never goes back, and a list that emptied starts a new folder.
TEST_F(KorvaneSongTest, ReleasedPathsAreNotReused) {
  const TPtr<TKorvaneSong> song = NewSong();
  const TString first = song->NewTempSampleRefPath(TString(u".flac"));
  CreateFile(first);
  // Deletes the file and takes its path off the list, which is then empty. That is why the next
  // path goes to a new folder, while the number in its name moves on to 2.
  song->ReleaseTempSampleRef(first);
  EXPECT_FALSE(FileExists(first));
  EXPECT_TRUE(song->TempSampleRefPaths().empty());
  const TString second = song->NewTempSampleRefPath(TString(u".flac"));
  EXPECT_EQ(std::filesystem::path(Utf8(second)).filename(), "TempSampleRef2.flac");
  EXPECT_NE(std::filesystem::path(Utf8(second)).parent_path(),
            std::filesystem::path(Utf8(first)).parent_path());
}

// Before saving, listed files that samples still name with "//Temp:" are taken back from the
// samples and deleted; other files and references stay.
TEST_F(KorvaneSongTest, SavingDeletesTheTemporaryFilesThatSamplesStillName) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AppendInstrument(*song, u"Kit");
  TSample* named = instrument->SampleGenerator().Samples().At(0);
  TSample* loadedFromFile = instrument->SampleGenerator().InsertSample(1);
  const TString taken = song->NewTempSampleRefPath(TString(u".wav"));
  const TString kept = song->NewTempSampleRefPath(TString(u".wav"));
  CreateFile(taken);
  CreateFile(kept);
  // The second argument picks the prefix of the stored reference: true gives "//Temp:" and false
  // gives "//File:".
  named->SetFileReference(taken, true);
  loadedFromFile->SetFileReference(kept, false);
  // Called for its side effect, the clean-up before writing; the text is dropped.
  SavedText(*song, 0);
  EXPECT_FALSE(FileExists(taken));
  EXPECT_TRUE(FileExists(kept));
  // Both paths were on the list. The one that a sample names as a plain file stays on it, and its
  // file stays on disk.
  EXPECT_EQ(song->TempSampleRefPaths(), std::vector<TString>{kept});
  EXPECT_TRUE(named->mFileName.Value().IsEmpty());
  EXPECT_EQ(Utf8(loadedFromFile->mFileName.Value()), "//File:" + Utf8(kept));
}

TEST_F(KorvaneSongTest, SelectingATrackResetsTheColumnAndNotifiesTwice) {
  const TPtr<TKorvaneSong> song = NewSong();
  TSequencerTrack* bass = InsertTrack(*song, 0, u"Bass");
  InsertTrack(*song, 1, u"Drums");
  // The selected index has stayed at 0, where Bass now stands in front of the master.
  ASSERT_EQ(song->SelectedTrack(), bass);
  song->SelectedColumnIndex() = 5;
  TBangRecorder selected(song->SelectedTrackChangedObservable());
  // Track 0 is selected already, so this sends nothing and leaves the cursor at column 5.
  song->SetSelectedTrackIndex(0);
  EXPECT_TRUE(selected.TakeCodes().empty());
  EXPECT_EQ(song->SelectedColumnIndex().Value(), 5);
  song->SetSelectedTrackIndex(1);
  // A real change gives the codes 2 and 3, one before the other, and puts the cursor back to
  // column 0.
  EXPECT_EQ(selected.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(song->SelectedColumnIndex().Value(), 0);
  EXPECT_EQ(Utf8(song->SelectedTrack()->mName.Value()), "Drums");
}

TEST_F(KorvaneSongTest, SelectingATrackCapturesTheInstrumentWhenAsked) {
  const TPtr<TKorvaneSong> song = NewSong();
  InsertTrack(*song, 0, u"Bass");
  TBangRecorder capture(song->AutoCaptureInstrumentObservable());
  song->SetSelectedTrackIndex(1);
  // The preference is still off here, so changing the track must not ask for a capture.
  EXPECT_TRUE(capture.TakeCodes().empty());
  Prefs().mAutoCaptureInstrument = true;
  song->SetSelectedTrackIndex(0);
  // Code 3 comes alone, without the 2 that the change of the selected track sends.
  EXPECT_EQ(capture.TakeCodes(), (std::vector<int>{3}));
}

TEST_F(KorvaneSongTest, TheNextInstrumentTakesOverThePhraseEditor) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* lead = AppendInstrument(*song, u"Lead");
  TKorvaneInstrument* pad = AppendInstrument(*song, u"Pad");
  // The selected index of a new song is 0, so the first instrument appended is the selected one
  // without a further call.
  ASSERT_EQ(song->SelectedInstrument(), lead);
  lead->mPhraseEditorVisible = true;
  TBangRecorder selected(song->SelectedInstrumentChangedObservable());
  song->SetSelectedInstrumentIndex(1);
  // Pad's own flag was never set: it takes the open editor over from Lead.
  EXPECT_TRUE(pad->mPhraseEditorVisible.Value());
  EXPECT_EQ(song->SelectedInstrument(), pad);
  EXPECT_EQ(selected.TakeCodes(), (std::vector<int>{3}));
  // Selecting the same instrument again is no change and sends nothing.
  song->SetSelectedInstrumentIndex(1);
  EXPECT_TRUE(selected.TakeCodes().empty());
  song->SetSelectedInstrumentIndex(0);
  EXPECT_TRUE(lead->mPhraseEditorVisible.Value());
}

// A page that shows something stays; any other is chosen anew from what the instrument has.
TEST_F(KorvaneSongTest, SelectingAnInstrumentKeepsOnlyAPageThatShowsSomething) {
  using EPage = TKorvaneInstrument::TActiveGenerator;
  struct TPageCase {
    const char* mName;
    EPage mPage;
    bool mPlugin;
    const char16_t* mMidiOutput;
    const char16_t* mMidiInput;
    EPage mExpected;
  };
  // The page in each row is the one shown before the selection. An appended instrument holds a
  // sample already, yet the first two rows leave the samples page, so that sample alone does not
  // keep it. On the MIDI page a MIDI input is enough, even beside a plug-in.
  const std::vector<TPageCase> cases = {
      {"samples page, only a plug-in", TKorvaneInstrument::kActiveGeneratorSamples, true, u"", u"",
       TKorvaneInstrument::kActiveGeneratorPlugin},
      {"samples page, only MIDI out", TKorvaneInstrument::kActiveGeneratorSamples, false, u"Synth", u"",
       TKorvaneInstrument::kActiveGeneratorExtMidi},
      {"samples page, nothing", TKorvaneInstrument::kActiveGeneratorSamples, false, u"", u"",
       TKorvaneInstrument::kActiveGeneratorSamples},
      {"plug-in page with a plug-in", TKorvaneInstrument::kActiveGeneratorPlugin, true, u"Synth", u"",
       TKorvaneInstrument::kActiveGeneratorPlugin},
      {"plug-in page without one", TKorvaneInstrument::kActiveGeneratorPlugin, false, u"Synth", u"",
       TKorvaneInstrument::kActiveGeneratorExtMidi},
      {"MIDI page with only a MIDI input", TKorvaneInstrument::kActiveGeneratorExtMidi, true, u"", u"Keys",
       TKorvaneInstrument::kActiveGeneratorExtMidi},
      {"MIDI page with nothing MIDI", TKorvaneInstrument::kActiveGeneratorExtMidi, true, u"", u"",
       TKorvaneInstrument::kActiveGeneratorPlugin},
  };
  for (const TPageCase& pageCase : cases) {
    SCOPED_TRACE(pageCase.mName);
    const TPtr<TKorvaneSong> song = NewSong();
    AppendInstrument(*song, u"First");
    // Two instruments are needed because the first is selected from the start. Selecting index 1
    // is then a real change, and that change chooses the page.
    TKorvaneInstrument* instrument = AppendInstrument(*song, u"Second");
    instrument->mActiveGeneratorTab.SetEnumValue(pageCase.mPage);
    if (pageCase.mPlugin) {
      // A device with no plug-in open is enough to count as a plug-in here.
      instrument->PluginGenerator().PluginDevice().SetNode(new TAudioPluginDevice());
    }
    instrument->MidiGenerator().mDeviceName = TString(pageCase.mMidiOutput);
    instrument->MidiInputProperties().mDeviceName = TString(pageCase.mMidiInput);
    song->SetSelectedInstrumentIndex(1);
    EXPECT_EQ(instrument->mActiveGeneratorTab.EnumValue(), pageCase.mExpected);
  }
}

// After a change of the track list a hidden selected track hands the selection to the next
// visible one, wrapping around to the first.
TEST_F(KorvaneSongTest, AHiddenSelectedTrackMovesToTheNextVisibleOne) {
  {
    SCOPED_TRACE("forwards");
    const TPtr<TKorvaneSong> song = NewSong();
    InsertTrack(*song, 0, u"A");
    InsertTrack(*song, 1, u"B")->mVisible = false;
    InsertTrack(*song, 2, u"C");
    // Selecting a hidden track is allowed, and the selection stays there until the track list
    // changes.
    song->SetSelectedTrackIndex(1);
    // Swaps C with the master, which leaves B selected and hidden at index 1. The change of the
    // list alone triggers the move to index 2, where the master now stands.
    song->Tracks().SwapElements(2, 3);
    EXPECT_EQ(song->mSelectedTrackIndex.Value(), 2);
  }
  {
    SCOPED_TRACE("wrapping");
    const TPtr<TKorvaneSong> song = NewSong();
    InsertTrack(*song, 0, u"A");
    InsertTrack(*song, 1, u"B");
    InsertTrack(*song, 2, u"C")->mVisible = false;
    // Index 3 is the master, so C and the master are both hidden and no visible track follows the
    // selected one.
    song->Tracks().At(3)->mVisible = false;
    song->SetSelectedTrackIndex(3);
    // After the swap the order is B, A, C, master. The search from index 3 wraps around to index
    // 0, which is B.
    song->Tracks().SwapElements(0, 1);
    EXPECT_EQ(song->mSelectedTrackIndex.Value(), 0);
    EXPECT_EQ(Utf8(song->SelectedTrack()->mName.Value()), "B");
  }
}

TEST_F(KorvaneSongTest, VisibleTrackNavigationWrapsAndStopsAfterOneRound) {
  const TPtr<TKorvaneSong> song = NewSong();
  InsertTrack(*song, 0, u"A");
  InsertTrack(*song, 1, u"B")->mVisible = false;
  InsertTrack(*song, 2, u"C");
  // A, B (hidden), C, master
  struct TNavigationCase {
    int mFrom;
    int mPrevious;
    int mNext;
  };
  // From 0 the previous track is the master at 3, by wrapping around, and the next one is 2,
  // because 1 is hidden. The last row starts on the hidden track itself.
  for (const TNavigationCase& navigation : {TNavigationCase{0, 3, 2}, TNavigationCase{2, 0, 3},
                                            TNavigationCase{3, 2, 0}, TNavigationCase{1, 0, 2}}) {
    EXPECT_EQ(song->PreviousVisibleTrackIndex(navigation.mFrom), navigation.mPrevious) << navigation.mFrom;
    EXPECT_EQ(song->NextVisibleTrackIndex(navigation.mFrom), navigation.mNext) << navigation.mFrom;
  }
  for (int i = 0; i < song->Tracks().Count(); ++i) {
    song->Tracks().At(i)->mVisible = false;
  }
  // With no track visible the search comes back to its start and returns that index, so it ends
  // even then.
  EXPECT_EQ(song->NextVisibleTrackIndex(2), 2);
  EXPECT_EQ(song->PreviousVisibleTrackIndex(1), 1);
}

// Four note columns of three sub-columns (note and instrument) and two effect columns of four.
TEST_F(KorvaneSongTest, TheCursorColumnIsANoteOrAnEffectColumnPosition) {
  const TPtr<TKorvaneSong> song = NewSong();
  TSequencerTrack* track = InsertTrack(*song, 0, u"Lead");
  // Hiding the volume column leaves three sub-columns in each note column. The positions below
  // depend on that number, which is why it is asserted first.
  track->mVolumeColumnIsVisible = false;
  track->mNumberOfVisibleNoteColumns = 4;
  track->mNumberOfVisibleEffectColumns = 2;
  ASSERT_EQ(song->SelectedTrack(), track);
  ASSERT_EQ(track->GetNoteColumnSubColumnCount(), 3);
  struct TCursorCase {
    int mColumn;
    int mNoteColumn;
    int mNoteSubColumn;
    int mEffectColumn;
    int mEffectSubColumn;
  };
  // Positions 0 to 11 belong to the notes (4 times 3) and 12 to 19 to the effects (2 times 4).
  // Position 11 is note column 3, sub-column 2. Position 16 lies 4 after the notes, which gives
  // effect column 1, sub-column 0. A -1 means that the cursor is in the other kind of column.
  const std::vector<TCursorCase> cases = {
      {0, 0, 0, -1, -1},  {2, 0, 2, -1, -1},  {3, 1, 0, -1, -1},  {11, 3, 2, -1, -1},
      {12, -1, -1, 0, 0}, {13, -1, -1, 0, 1}, {16, -1, -1, 1, 0}, {19, -1, -1, 1, 3},
  };
  for (const TCursorCase& cursor : cases) {
    SCOPED_TRACE(cursor.mColumn);
    song->SelectedColumnIndex() = cursor.mColumn;
    EXPECT_EQ(song->IsNoteColumnSelected(), cursor.mNoteColumn >= 0);
    EXPECT_EQ(song->SelectedNoteColumnIndex(), cursor.mNoteColumn);
    EXPECT_EQ(song->SelectedNoteSubColumnIndex(), cursor.mNoteSubColumn);
    EXPECT_EQ(song->IsEffectColumnSelected(), cursor.mEffectColumn >= 0);
    EXPECT_EQ(song->SelectedEffectColumnIndex(), cursor.mEffectColumn);
    EXPECT_EQ(song->SelectedEffectSubColumnIndex(), cursor.mEffectSubColumn);
  }
  song->SelectNoteColumn(2, 1);
  // Two full note columns of three and one more: 2 times 3 plus 1 is 7.
  EXPECT_EQ(song->SelectedColumnIndex().Value(), 7);
  song->SelectEffectColumn(1, 2);
  // Twelve note positions, one effect column of four and two more give 18.
  EXPECT_EQ(song->SelectedColumnIndex().Value(), 18);
  song->SelectedColumnIndex() = 25;
  song->ClampSelectedColumnIndex();
  // Position 25 lies behind the last one, which is 19, and is brought back to it.
  EXPECT_EQ(song->SelectedColumnIndex().Value(), 19);
  song->SelectedColumnIndex() = 4;
  track->mNumberOfVisibleNoteColumns = 1;
  track->mNumberOfVisibleEffectColumns = 0;
  // One note column and no effect column leave the positions 0 to 2, so the cursor moves from 4 to
  // 2 without a call to the clamp.
  EXPECT_EQ(song->SelectedColumnIndex().Value(), 2) << "column counts clamp the cursor";
}

// The master track has no note sub-columns: every position is in its effect columns.
TEST_F(KorvaneSongTest, TracksWithoutNotesSelectOnlyEffectColumns) {
  const TPtr<TKorvaneSong> song = NewSong();
  // With no note positions in front, column 5 splits into effect column 1 and sub-column 1, as 5
  // is 4 plus 1.
  song->SelectedColumnIndex() = 5;
  EXPECT_FALSE(song->IsNoteColumnSelected());
  EXPECT_EQ(song->SelectedNoteColumnIndex(), -1);
  EXPECT_EQ(song->SelectedEffectColumnIndex(), 1);
  EXPECT_EQ(song->SelectedEffectSubColumnIndex(), 1);
}

TEST_F(KorvaneSongTest, TrackAndInstrumentChangesReachTheSongsBangs) {
  const TPtr<TKorvaneSong> song = NewSong();
  TSequencerTrack* bass = InsertTrack(*song, 0, u"Bass");
  TKorvaneInstrument* lead = AppendInstrument(*song, u"Lead");
  // The recorders start after the track and the instrument were added, so they hold nothing but
  // the changes made below.
  TBangRecorder names(song->TrackNameChangedObservable());
  TBangRecorder visibility(song->TrackVisibilityChangedObservable());
  TBangRecorder nesting(song->TrackGroupNestingChangedObservable());
  TBangRecorder devices(song->TrackDevicesChangedObservable());
  TBangRecorder instrumentNames(song->InstrumentNameChangedObservable());
  TBangRecorder midiGenerators(song->InstrumentMidiGeneratorChangedObservable());
  TBangRecorder trackDevice(song->SelectedTrackDeviceChangedObservable());
  bass->mName = TString(u"Sub");
  bass->mVisible = false;
  bass->mGroupNestingLevel = 1;
  lead->mName = TString(u"Saw");
  // Reaches the MIDI generator bang alone: the instrument name recorder ends with one pair, which
  // comes from the new name.
  lead->MidiGenerator().mDeviceName = TString(u"Synth");
  TFilterDevice* device = new TAudioPluginDevice();
  bass->FilterDevices().Devices().AppendNode(device);
  // The device has to be in the track's list before it is selected. Bass is the selected track, so
  // its choice of device reaches the song as the single code 3.
  bass->FilterDevices().SelectDevice(device);
  EXPECT_EQ(names.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(visibility.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(nesting.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(instrumentNames.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(midiGenerators.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(devices.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(trackDevice.TakeCodes(), (std::vector<int>{3}));

  // Removed tracks and instruments are followed no more.
  const TPtr<TSequencerTrack> removedTrack(bass);
  const TPtr<TKorvaneInstrument> removedInstrument(lead);
  song->Tracks().RemoveAt(0);
  song->Instruments().RemoveAt(0);
  removedTrack->mName = TString(u"Gone");
  removedInstrument->mName = TString(u"Gone");
  // Neither the removal nor the renaming may arrive. The recorders were emptied by the checks
  // above.
  EXPECT_TRUE(names.TakeCodes().empty());
  EXPECT_TRUE(instrumentNames.TakeCodes().empty());
}

TEST_F(KorvaneSongTest, InstrumentsKnowTheirIndexInTheSong) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* first = AppendInstrument(*song, u"One");
  TKorvaneInstrument* second = AppendInstrument(*song, u"Two");
  song->SetSelectedInstrumentIndex(1);
  song->Instruments().SwapElements(0, 1);
  // The swap renumbers both instruments, and the plug-in generator's copy of the index follows as
  // well.
  EXPECT_EQ(second->InstrumentIndex(), 0);
  EXPECT_EQ(second->PluginGenerator().InstrumentIndex(), 0);
  EXPECT_EQ(first->InstrumentIndex(), 1);
  // Removes the first instrument, which the swap had put last. With one instrument left, 0 is the
  // only index inside the list.
  song->Instruments().RemoveAt(1);
  EXPECT_EQ(song->mSelectedInstrumentIndex.Value(), 0) << "the selection stays inside the list";
  EXPECT_EQ(song->SelectedInstrument(), second);
}

TEST_F(KorvaneSongTest, TheDeviceDescriptionListenersLiveWithTheSong) {
  TPtr<TKorvaneSong> song = NewSong();
  // The factory outlives the song, so both observers must be gone when the song ends, or it would
  // go on calling into a destroyed object.
  EXPECT_EQ(TFilterDeviceFactory::Instance()->ObserverCount(), 2);
  song = nullptr;
  EXPECT_EQ(TFilterDeviceFactory::Instance()->ObserverCount(), 0);
}

// Saved whole, the song writes its fifteen members in order, and a song read back from the
// file writes the same bytes again.
TEST_F(KorvaneSongTest, SavedSongsWriteTheirMembersInOrderAndReadBackUnchanged) {
  const TPtr<TKorvaneSong> song = NewSong();
  // The settings here are moved away from their defaults, since a loader that ignored them would
  // otherwise pass unnoticed.
  InsertTrack(*song, 0, u"Bass")->mNumberOfVisibleNoteColumns = 3;
  AppendInstrument(*song, u"Lead")->MidiGenerator().mDeviceName = TString(u"Synth");
  song->mSpectrumTrackDisplayA = 1;
  song->mLastSoloedOutMode.SetEnumValue(TSequencerTrackTypes::kTrackStateMute);
  // The ampersand must be escaped in XML, so the name also tests the writing and reading of
  // special characters.
  song->GlobalSongData().mSongName = TString(u"Night & Day");
  const std::string saved = SavedText(*song, TDocumentNode::kSaveAllMembers);
  const std::string path = WrittenFile("song.xml", saved);
  ExpectXmllintAccepts(path);
  EXPECT_EQ(XmllintElementNames(path, "/KorvaneSong/*"), kSongMemberElements);
  // The two tracks are Bass and the master, which is saved like any other track.
  EXPECT_EQ(XmllintValue(path, "count(/KorvaneSong/Tracks/*)"), "2");

  const TPtr<TKorvaneSong> loaded = NewSong();
  // The new song has a master track of its own. The count of 2 below shows that loading replaces
  // the list instead of adding to it.
  LoadText(*loaded, saved);
  EXPECT_EQ(SavedText(*loaded, TDocumentNode::kSaveAllMembers), saved);
  ASSERT_EQ(loaded->Tracks().Count(), 2);
  EXPECT_EQ(Utf8(loaded->Tracks().At(0)->mName.Value()), "Bass");
  EXPECT_EQ(loaded->Tracks().At(1)->TrackKind(), TSequencerTrack::kTrackKindMaster);
  EXPECT_EQ(loaded->Tracks().At(1)->TrackIndex(), 1);
  EXPECT_EQ(loaded->SelectedTrack(), loaded->Tracks().At(0));
  EXPECT_EQ(Utf8(loaded->SelectedInstrument()->mName.Value()), "Lead");
  EXPECT_EQ(loaded->mLastSoloedOutMode.Value(), TSequencerTrackTypes::kTrackStateMute);
}

// Selection indices of a file that lie outside their lists select nothing.
TEST_F(KorvaneSongTest, SelectionsOutsideTheListsOfAFileSelectNothing) {
  const TPtr<TKorvaneSong> source = NewSong();
  AppendInstrument(*source, u"Lead");
  const std::string text = SavedText(*source, TDocumentNode::kSaveAllMembers);
  // Works on its own copy of the text. If the searched element is missing, it reports that and
  // returns the text unchanged, so the loop can go on.
  const auto replaced = [](std::string edited, const std::string& from, const std::string& to) {
    const std::size_t at = edited.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? edited : edited.replace(at, from.size(), to);
  };
  // Each pair tries one side of the valid range. An instrument index of -1 would find an internal
  // instrument through GetInstrument, yet as a selection it must give null.
  for (const auto& [track, instrument] : {std::pair{"9", "5"}, std::pair{"-4", "-1"}}) {
    SCOPED_TRACE(track);
    std::string edited = replaced(text, "<SelectedTrackIndex>0</SelectedTrackIndex>",
                                  std::string("<SelectedTrackIndex>") + track + "</SelectedTrackIndex>");
    edited = replaced(edited, "<SelectedInstrumentIndex>0</SelectedInstrumentIndex>",
                      std::string("<SelectedInstrumentIndex>") + instrument + "</SelectedInstrumentIndex>");
    const TPtr<TKorvaneSong> loaded = NewSong();
    LoadText(*loaded, edited);
    // The index is kept as it was read and not corrected. The lookups have to cope with it and
    // return null.
    EXPECT_EQ(loaded->mSelectedTrackIndex.Value(), std::stoi(track));
    EXPECT_EQ(loaded->SelectedTrack(), nullptr);
    EXPECT_EQ(loaded->SelectedInstrument(), nullptr);
    EXPECT_EQ(loaded->GetSelectedSample(), nullptr);
    EXPECT_EQ(loaded->SelectedPhrase(), nullptr);
    EXPECT_EQ(loaded->SelectedNoteColumnIndex(), -1);
  }
}

// Loading a song with a soloed track silences the others (sends too) in the last solo state;
// the master keeps playing.
TEST_F(KorvaneSongTest, LoadingASoloedSongSilencesTheOtherTracksAgain) {
  const TPtr<TKorvaneSong> source = NewSong();
  InsertTrack(*source, 0, u"Lead")->mSoloed = true;
  InsertTrack(*source, 1, u"Bass");
  const TPtr<TSequencerSendTrack> send(new TSequencerSendTrack());
  // Appended behind the master, so the loaded order is Lead, Bass, master, send.
  source->Tracks().AppendNode(send.Get());
  // The silenced tracks take this state, which differs from the default, so the loaded song must
  // have read it from the file.
  source->mLastSoloedOutMode.SetEnumValue(TSequencerTrackTypes::kTrackStateMute);
  const TPtr<TKorvaneSong> loaded = NewSong();
  LoadText(*loaded, SavedText(*source, 0));
  ASSERT_EQ(loaded->Tracks().Count(), 4);
  // The soloed track itself stays active, and its solo flag is still set after loading.
  EXPECT_EQ(loaded->Tracks().At(0)->mState.Value(), TSequencerTrackTypes::kTrackStateActive);
  EXPECT_EQ(loaded->Tracks().At(1)->mState.Value(), TSequencerTrackTypes::kTrackStateMute);
  EXPECT_EQ(loaded->Tracks().At(2)->mState.Value(), TSequencerTrackTypes::kTrackStateActive) << "master";
  EXPECT_EQ(loaded->Tracks().At(3)->mState.Value(), TSequencerTrackTypes::kTrackStateMute) << "send";
  EXPECT_TRUE(loaded->Tracks().At(0)->mSoloed.Value());
}

namespace {
// The post-load actions are free functions without access to the test's locals, so they record
// their calls here. The test empties the journal before it uses it.
std::vector<std::string> sPostLoadJournal;
void FirstPostLoadAction(TKorvaneSong& song) {
  // Notes whether the song reports the change as its own during the call, which the expected entry
  // "first internal" demands.
  sPostLoadJournal.push_back(std::string("first") + (song.IsChangingItsOwnTree() ? " internal" : ""));
  // A change to the document that would be undoable in normal use, so the check of CanUndo has
  // something to catch.
  song.GlobalSongData().mBeatsPerMin = 99.0f;
}
void SecondPostLoadAction(TKorvaneSong& song) { sPostLoadJournal.push_back("second"); }
}  // namespace

TEST_F(KorvaneSongTest, PostLoadActionsRunOnceInOrderWithoutUndo) {
  const TPtr<TKorvaneSong> song = NewSong();
  // Saved before the actions are added, so the tempo of 99 after loading can only come from the
  // first action.
  const std::string text = SavedText(*song, 0);
  sPostLoadJournal.clear();
  song->AddPostLoadAction(&FirstPostLoadAction);
  song->AddPostLoadAction(&SecondPostLoadAction);
  LoadText(*song, text);
  EXPECT_EQ(sPostLoadJournal, (std::vector<std::string>{"first internal", "second"}));
  EXPECT_EQ(song->GlobalSongData().mBeatsPerMin.Value(), 99.0f);
  EXPECT_FALSE(song->CanUndo());
  // The actions were used up by the first load, so the journal stays at two entries.
  LoadText(*song, text);
  EXPECT_EQ(sPostLoadJournal.size(), 2u);
}

// Switching edit mode off while the editor follows a stopped engine brings the engine to the
// pattern pool's line: a request for the automation state when it is there already, else a
// relocation that runs on the Audio role before the switch returns.
TEST_F(KorvaneSongTest, SwitchingEditModeOffBringsTheEngineToThePoolsLine) {
  const TPtr<TKorvaneSong> song = NewSong();
  TGlobalSongData& data = song->GlobalSongData();
  // Set before the engine exists, so that the pool's own relocation stays out of this test.
  song->PatternPool().CurrentLine() = 7;
  TFakePlayerEngine engine;

  engine.mCurrentLine = 7;
  data.GetEditMode() = true;
  // Just the switch from on to off counts, so edit mode is turned on first in both halves.
  data.GetEditMode() = false;
  EXPECT_EQ(engine.mAutomationUpdates, 1);
  EXPECT_TRUE(engine.mRelocations.empty());

  engine.mCurrentLine = 3;
  data.GetEditMode() = true;
  data.GetEditMode() = false;
  EXPECT_EQ(engine.mRelocations, std::vector<int>{7});
  // The line was reached on the Audio role, and no queue is drained between the switch and this
  // check, so the switch itself waited for it.
  EXPECT_EQ(engine.mLinesReachedOnAudio, (std::vector<std::pair<int, int>>{{7, kThreadRoleAudio}}));
  // Still the one request from the first half: a relocation does not add another.
  EXPECT_EQ(engine.mAutomationUpdates, 1);
}
