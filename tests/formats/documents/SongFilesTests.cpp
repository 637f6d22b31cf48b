/*
 * Drives song saving, loading, activation and backups against fake devices, with real archives
 * written to a test folder. A test usually builds the two-instrument song, saves it, then loads it
 * back or asks for a backup, and checks the files, the song's flags and the counters of the fakes.
 * Time comes from one shared millisecond counter that moves only when a test advances it, so
 * backup intervals pass without waiting. A TSongBackupState carries the stopwatch and the deferred
 * flag from one backup call to the next. Status messages pile up between reads, so tests take them
 * once beforehand to drop the earlier ones.
 */
#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "base/folders/UserSettings.h"
#include "model/song/RecordManager.h"
#include "base/files/File.h"
#include "formats/audio/AudioFile.h"
#include "base/system/Clock.h"
#include "formats/documents/SongFiles.h"
#include "model/pattern/PatternSequence.h"
#include "model/song/GlobalSongData.h"
#include "model/song/LumboSong.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

#include <atomic>
#include <chrono>

namespace {

// The milliseconds the backup stopwatch reads while a test drives the clock.
std::atomic<int64_t> gSongBackupClockMs{0};

// The frequency of 1000 ticks per second makes one tick a millisecond, so the counter needs no
// scaling. Both readings come from the same atomic; the 32-bit one keeps only the low bits.
const TStopwatchClock kSongBackupClock = {
    [](int64_t* frequency) {
      *frequency = 1000;
      return true;
    },
    [] { return gSongBackupClockMs.load(); },
    [] { return static_cast<uint32_t>(gSongBackupClockMs.load()); },
};

// Counts the calls a load makes instead of playing anything, so a test can tell one stop from two
// or from none.
class TFakeSongEngine : public TFakePlayerEngine {
public:
  void StopPlayback() override { ++mStops; }
  void StartPlayback() override { ++mStarts; }
  bool BlocksBackups() const override { return mBlocksBackups; }
  void RereadMidiDevices() override { ++mMidiRereads; }
  int mStops = 0;
  int mStarts = 0;
  int mMidiRereads = 0;
  bool mBlocksBackups = false;
};

// Keeps the open state as well as the counts: a load that closes the layer and opens it again ends
// with mOpen true, and only mClosed shows that it was ever closed.
class TFakeMidiLayer : public TFakeAudioAndMidiDevices {
public:
  bool IsMidiLayerOpen() const override { return mOpen; }
  void OpenMidiLayer() override { mOpen = true, ++mOpened; }
  void CloseMidiLayer() override { mOpen = false, ++mClosed; }
  // Starts open, so a load has a layer to close unless the test clears this first.
  bool mOpen = true;
  int mOpened = 0;
  int mClosed = 0;
};

class SongFilesTest : public DocumentFilesTest {
protected:
  // The counter is set back to 0 before the clock is installed, because it is a global and would
  // otherwise carry over the time of the previous test.
  void SetUp() override {
    DocumentFilesTest::SetUp();
    gSongBackupClockMs = 0;
    SetStopwatchClock(&kSongBackupClock);
    mEngine = std::make_unique<TFakeSongEngine>();
    mMidi = std::make_unique<TFakeMidiLayer>();
  }
  // Undoes SetUp in reverse: the fakes go before the base fixture does, and the null clock takes
  // the test's counter out of use.
  void TearDown() override {
    mMidi.reset();
    mEngine.reset();
    SetStopwatchClock(nullptr);
    DocumentFilesTest::TearDown();
  }

  // The current song, the plug-in's kind: two instruments with samples, saved nowhere yet.
  TPtr<TKorvaneSong> TwoInstrumentSong() {
    const TPtr<TKorvaneSong> song(new TLumboSong(4));
    // The middle sample has no frames. It gets no file in the archive but keeps its slot, so the
    // third sample is still number 2 after a load.
    AddInstrumentWithSamples(*song, u"Drums", {300, 0, 200});
    // The slash cannot stay in an archive folder name; the saved entry reads "Bass_Lead".
    AddInstrumentWithSamples(*song, u"Bass/Lead", {100});
    return song;
  }

  // Adds to the shared counter, so steps accumulate: 59 and then 2 seconds read 61000. Fractions
  // below a millisecond are cut off.
  static void AdvanceSongBackupClock(double seconds) {
    gSongBackupClockMs += static_cast<int64_t>(seconds * 1000.0);
  }

  // A folder that does not exist gives an empty list, so tests can ask before the first backup was
  // written. The names are sorted because a directory iterator promises no order.
  std::vector<std::string> BackupFileNames(const std::string& folder) {
    std::vector<std::string> names;
    if (std::filesystem::exists(folder)) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<TFakeSongEngine> mEngine;
  std::unique_ptr<TFakeMidiLayer> mMidi;
};

// Goes through a full round trip: save, compare the archive's entries, start a recording in the
// old song, load, then check both the new song and what became of the old one.
TEST_F(SongFilesTest, ASongSavesItsInstrumentsSamplesAndLoadsBackAsTheCurrentSong) {
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  // Building the song already makes it the current instance, which the saves rely on: SaveSongFile
  // is given no song.
  ASSERT_EQ(TKorvaneSong::Instance(), song.Get());
  TSongBackupState backups;
  // The 90 seconds and the raised flag give the save something to reset; with a fresh state the
  // two checks after it would pass even if the save ignored it.
  AdvanceSongBackupClock(90);
  backups.mDeferred = true;
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Demo"), &backups));
  // A song save counts as a backup.
  EXPECT_EQ(backups.mStopwatch.ElapsedMilliseconds(), 0.0f);
  EXPECT_FALSE(backups.mDeferred);

  const std::string path = UserPath("Demo.xkvs");
  // The external tool checks the archive's integrity, so the file is judged by something other
  // than the program's own reader.
  EXPECT_EQ(RunDocumentTool({"unzip", "-tq", path}, nullptr), 0);
  // The list is compared in order: the song text comes first, then the samples by instrument and
  // slot. Sample01 is absent because it has no frames.
  EXPECT_EQ(ArchiveEntryNames(path), (std::vector<std::string>{"Song.xml", "SampleData/Instrument00 (Drums)/Sample00 (S0).flac",
                                                               "SampleData/Instrument00 (Drums)/Sample02 (S2).flac",
                                                               "SampleData/Instrument01 (Bass_Lead)/Sample00 (S0).flac"}));
  // The first instrument's text is taken before the load, as the reference for the loaded copy.
  const std::string savedInstrument = SavedText(*song->Instruments().At(0), 0);
  mMidi->mOpen = true;

  TakeStatusMessages();
  song->RecordManager().SetRecorderOpen(true);
  song->RecordManager().StartRecording();
  ASSERT_TRUE(song->RecordManager().RecordFile());
  // The path is copied now because the load ends the take, and afterwards the record manager is
  // not asked for its file again.
  const TString takePath = song->RecordManager().RecordFile()->Path();
  ASSERT_TRUE(TFile(takePath).Exists());
  ASSERT_TRUE(LoadSongFile(UserFolder(), TString(u"Demo.xkvs")));
  // The old song's take ended (its file gone) and its recorder closed before it went; the new
  // one has its metronome sound.
  EXPECT_FALSE(song->RecordManager().IsTakeActive());
  EXPECT_FALSE(song->RecordManager().mRecorderOpen.Value());
  EXPECT_FALSE(TFile(takePath).Exists());
  TDirectory skin = ResourceBaseDirectory();
  skin.Append(TString(u"Skin"));
  // Comparing the whole list also proves that the sound was loaded exactly once.
  EXPECT_EQ(mFileHandler->mMetronomeLoads, std::vector<std::string>{Utf8(skin.Path()) + "Metronome.wav"});

  const TPtr<TKorvaneSong> loaded = mEditorFrame->mCurrentDocument;
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded.Get(), song.Get());
  ASSERT_EQ(loaded->Instruments().Count(), 2);
  EXPECT_EQ(SavedText(*loaded->Instruments().At(0), 0), savedInstrument);
  // Index 2 with 200 frames shows that the empty slot 1 was kept and the later sample did not move
  // up.
  EXPECT_EQ(loaded->Instruments().At(0)->SampleGenerator().Samples().At(2)->FrameCount(), 200);
  EXPECT_EQ(loaded->Instruments().At(1)->SampleGenerator().Samples().At(0)->FrameCount(), 100);
  EXPECT_EQ(Utf8(loaded->XmlFilePath()), path);
  // Loading must not look like editing: no undo steps, and neither the save flag nor the backup
  // flag is raised.
  EXPECT_EQ(loaded->UndoChain().Count(), 0);
  EXPECT_FALSE(loaded->IsModified());
  EXPECT_FALSE(loaded->IsBackupModified());
  // The old song's playback stopped, the MIDI layer closed for the load and opened again.
  EXPECT_EQ(mEngine->mStops, 1);
  EXPECT_EQ(mMidi->mClosed, 1);
  EXPECT_TRUE(mMidi->mOpen);
  EXPECT_EQ(mEditorFrame->mClosedSongDialogs, 1);
  // The song text must not be left behind in the temporary folder.
  EXPECT_FALSE(std::filesystem::exists(TemporaryFolder() + "Song.xml"));
}

TEST_F(SongFilesTest, AReloadedSongKeepsTheReferencesToUnchangedFilesWithTheirTimes) {
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  // Samples 0 and 2 of "Drums" came from files of the user; the second file changes later.
  TDocumentList<TSample>& samples = song->Instruments().At(0)->SampleGenerator().Samples();
  const std::string kept = UserPath("Kick.wav");
  const std::string changed = UserPath("Snare.wav");
  // The files have to exist before SetFileReference, since the modification times read below
  // belong to them.
  samples.At(0)->SaveToFile(TString(kept.c_str()), false, false);
  samples.At(2)->SaveToFile(TString(changed.c_str()), false, false);
  samples.At(0)->SetFileReference(TString(kept.c_str()), false);
  samples.At(2)->SetFileReference(TString(changed.c_str()), false);
  const TDate keptDate = samples.At(0)->mFileModificationDate.Value();
  const TDayTime keptTime = samples.At(0)->mFileModificationDayTime.Value();
  // Without this check, two unset dates would compare equal after the load and prove nothing.
  ASSERT_TRUE(keptDate.IsSet());
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Refs"), nullptr));
  // The second file is written again after the song was saved: it no longer holds the data.
  const std::filesystem::file_time_type later = std::filesystem::last_write_time(changed) + std::chrono::hours(25);
  std::filesystem::last_write_time(changed, later);

  ASSERT_TRUE(LoadSongFile(UserFolder(), TString(u"Refs.xkvs")));
  const TDocumentList<TSample>& loaded = mEditorFrame->mCurrentDocument->Instruments().At(0)->SampleGenerator().Samples();
  // The stored name carries the "//File:" prefix in front of the plain path.
  EXPECT_EQ(Utf8(loaded.At(0)->mFileName.Value()), "//File:" + kept);
  EXPECT_EQ(loaded.At(0)->mFileModificationDate.Value(), keptDate) << "the date of the file the reference names";
  EXPECT_EQ(loaded.At(0)->mFileModificationDayTime.Value(), keptTime);
  EXPECT_TRUE(loaded.At(0)->IsFileReferenceUnchanged());
  // The changed file's reference goes with its times: the data lives in the song now.
  EXPECT_TRUE(loaded.At(2)->mFileName.Value().IsEmpty());
  EXPECT_FALSE(loaded.At(2)->mFileModificationDate.Value().IsSet());
  EXPECT_FALSE(loaded.At(2)->mFileModificationDayTime.Value().IsSet());
  EXPECT_EQ(loaded.At(2)->FrameCount(), 200) << "the song's own copy of the data";
}

// The same song is saved under two names with autoplay and comments both switched on, so the file
// name alone decides. The template is loaded first, while both counters are still 0; the ordinary
// name then raises each to 1, which shows that the settings do work.
TEST_F(SongFilesTest, ATemplateSongStartsNothingAndOpensNothing) {
  mEditorFrame->mBackupPreferences.mAutoPlaySongsAfterLoading = true;
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  song->GlobalSongData().mShowSongCommentsAfterLoading = true;
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Demo"), nullptr));
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"TemplateSong"), nullptr));

  ASSERT_TRUE(LoadSongFile(UserFolder(), TString(u"TemplateSong.xkvs")));
  EXPECT_EQ(mEngine->mStarts, 0);
  EXPECT_EQ(mEditorFrame->mSongCommentDialogs, 0);

  ASSERT_TRUE(LoadSongFile(UserFolder(), TString(u"Demo.xkvs")));
  EXPECT_EQ(mEngine->mStarts, 1);
  EXPECT_EQ(mEditorFrame->mSongCommentDialogs, 1);
  EXPECT_EQ(mEditorFrame->mCurrentDocument->PatternSequence().mCurrentPosition.Value(), 0);
}

TEST_F(SongFilesTest, PluginsThatDidNotOpenAreReportedAfterADocumentLoad) {
  std::vector<std::pair<std::string, std::string>> boxes;
  // The handler refers to the local list, so it has to be removed before the test returns. It
  // answers every box with OK, which keeps the test from waiting for a user.
  SetMessageBoxHandler([&boxes](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
    boxes.emplace_back(Utf8(caption), Utf8(text));
    result = TString(u"OK");
  });
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  TSequencerTrack* track = InsertTrack(*song, 0, u"Synths");
  // The device has a display name but no plug-in behind it, which is enough for the song to report
  // it as missing.
  const TPtr<TAudioPluginDevice> plugin(new TAudioPluginDevice());
  plugin->mPluginDisplayName = TString(u"Lost Synth");
  track->FilterDevices().InsertDevice(plugin.Get(), track->FilterDevices().DeviceCount(), true);
  int missing = 0;
  int loaded = 0;
  // The expected text comes from the song itself, so the box must show exactly this report. It
  // must not be empty, or the silence for the template would prove nothing.
  const std::string report = Utf8(song->ReportMissingPlugins(missing, loaded));
  ASSERT_FALSE(report.empty());
  ActivateLoadedSong(song, UserFolder(), TString(u"TemplateSong.xkvs"), true);
  EXPECT_TRUE(boxes.empty());
  ActivateLoadedSong(song, UserFolder(), TString(u"Live.xkvs"), true);
  EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{{"Missing plugins", report}}));
  SetMessageBoxHandler(nullptr);
}

TEST_F(SongFilesTest, AFailedLoadReopensTheMidiLayerAndBadMembersAreReportedOneByOne) {
  // The layer starts closed here, so finding it open afterwards means that the failed load opened
  // it.
  mMidi->mOpen = false;
  EXPECT_FALSE(LoadSongFile(UserFolder(), TString(u"Missing.xkvs")));
  EXPECT_TRUE(mMidi->mOpen);
  EXPECT_EQ(mEngine->mMidiRereads, 1);
  EXPECT_FALSE(mEditorFrame->mCurrentDocument);

  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Saved"), nullptr));
  std::string songXml;
  ASSERT_EQ(RunDocumentTool({"unzip", "-p", UserPath("Saved.xkvs"), "Song.xml"}, &songXml), 0);
  std::string sample;
  ASSERT_EQ(RunDocumentTool({"unzip", "-p", UserPath("Saved.xkvs"), "SampleData/Instrument01 (Bass_Lead)/Sample00 (S0).flac"},
                            &sample),
            0);
  // The song has instruments 0 and 1, and instrument 1 has only sample 0. Instrument05 and
  // Sample04 are therefore out of range, while the last entry fits. It comes after the bad ones to
  // show that loading continues past them, and its changed names in brackets show that the numbers
  // choose the slot.
  WriteTestArchive(UserPath("Crafted.xkvs"), {{"Song.xml", songXml},
                                              {"SampleData/Instrument05 (x)/Sample00 (y).flac", sample},
                                              {"SampleData/Instrument01 (x)/Sample04 (y).flac", sample},
                                              {"SampleData/Instrument01 (x)/Sample00 (y).flac", sample}});
  TakeStatusMessages();
  ASSERT_TRUE(LoadSongFile(UserFolder(), TString(u"Crafted.xkvs")));
  EXPECT_EQ(TakeErrorStatusTexts(), (std::vector<std::string>{
                        "Loading of sample 'SampleData/Instrument05 (x)/Sample00 (y).flac' failed with the error:\n\n"
                        "Invalid instrument reference. Instrument index is out of bounds!.",
                        "Loading of sample 'SampleData/Instrument01 (x)/Sample04 (y).flac' failed with the error:\n\n"
                        "Invalid sample reference. Sample index is out of bounds!.",
                    }));
  EXPECT_EQ(mEditorFrame->mCurrentDocument->Instruments().At(1)->SampleGenerator().Samples().At(0)->FrameCount(), 100);
}

// Makes four backups for each limit, renaming the first instrument each time so that a backup can
// be recognised by its content.
TEST_F(SongFilesTest, BackupsRotateThroughTheKeptNumbers) {
  struct TRotationCase {
    int mKeep;
    std::vector<std::string> mFiles;
  };
  const TRotationCase cases[] = {
      {3, {"Demo_0.xkvs", "Demo_1.xkvs", "Demo_2.xkvs"}},
      {1, {"Demo_0.xkvs"}},
  };
  for (const TRotationCase& test : cases) {
    SCOPED_TRACE(test.mKeep);
    mEditorFrame->mBackupPreferences.mAutosaveBackups = true;
    mEditorFrame->mBackupPreferences.mAutosaveKeepNoOfBackups = test.mKeep;
    const TPtr<TKorvaneSong> song = TwoInstrumentSong();
    ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Demo"), nullptr));
    const std::string folder = UserPath("Demo_Backups/");
    // Both cases use the same folder; the three files left by the first would spoil the counts of
    // the second.
    std::filesystem::remove_all(folder);
    TSongBackupState state;
    std::vector<std::string> names;
    for (int backup = 0; backup < 4; ++backup) {
      song->Instruments().At(0)->mName = TString(("Drums " + std::to_string(backup)).c_str());
      // A backup clears the backup flag, as checked at the end, so each pass has to mark the song
      // as changed again.
      song->SetModified();
      SaveSongBackup(state);
      // The count grows up to the limit: 1, 2, 3, 3 when three are kept, and 1 each time when one
      // is kept.
      ASSERT_EQ(BackupFileNames(folder).size(), static_cast<std::size_t>(std::min(backup + 1, test.mKeep)));
    }
    EXPECT_EQ(BackupFileNames(folder), test.mFiles);
    // The newest backup holds the latest state, the oldest the state one rotation per slot back.
    EXPECT_NE(DocumentFileBytes(folder + "Demo_0.xkvs").find("Drums 3"), std::string::npos);
    if (test.mKeep == 3) {
      std::string oldest;
      // After four backups, number 0 holds "Drums 3", number 1 "Drums 2" and number 2 "Drums 1";
      // "Drums 0" has dropped out. The song text is compressed, so it is unpacked before the
      // search.
      RunDocumentTool({"unzip", "-p", folder + "Demo_2.xkvs", "Song.xml"}, &oldest);
      EXPECT_NE(oldest.find("Drums 1"), std::string::npos);
    }
    // The song is still flagged for saving, and its own path is back.
    EXPECT_TRUE(song->IsModified());
    EXPECT_FALSE(song->IsBackupModified());
    EXPECT_EQ(Utf8(song->XmlFilePath()), UserPath("Demo.xkvs"));
  }
}

TEST_F(SongFilesTest, AnUntitledSongKeepsEightBackupsInTheSettingsFolder) {
  mEditorFrame->mBackupPreferences.mAutosaveBackups = true;
  // The preference asks for 20, but an untitled song stops at 8. Ten backups are enough to pass
  // that limit.
  mEditorFrame->mBackupPreferences.mAutosaveKeepNoOfBackups = 20;
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  TSongBackupState state;
  for (int backup = 0; backup < 10; ++backup) {
    song->SetModified();
    SaveSongBackup(state);
  }
  const std::string folder = Utf8(UserSettingsDirectory().Path()) + "UntitledBackups/";
  const std::vector<std::string> names = BackupFileNames(folder);
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(names.front(), "Untitled_0.xkvs");
  EXPECT_EQ(names.back(), "Untitled_7.xkvs");
  // Saving a backup must not give the untitled song a path.
  EXPECT_TRUE(song->XmlFilePath().IsEmpty());
  // The settings folder is not the test's user folder, so the backups are removed here.
  std::filesystem::remove_all(folder);
}

TEST_F(SongFilesTest, AMissingBackupFolderPreferenceFallsBackBesideTheSong) {
  mEditorFrame->mBackupPreferences.mAutosaveBackups = true;
  // This folder is never created, so the backup goes to "Demo_Backups" next to the song.
  mEditorFrame->mBackupPreferences.mAutoBackupPath = TDirectory(TString(UserPath("nowhere/").c_str()));
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Demo"), nullptr));
  song->SetModified();
  TSongBackupState state;
  SaveSongBackup(state);
  EXPECT_EQ(BackupFileNames(UserPath("Demo_Backups/")), std::vector<std::string>{"Demo_0.xkvs"});

  // Once the preferred folder exists it is used, with a subfolder named after the song inside it.
  std::filesystem::create_directories(UserPath("backups/"));
  mEditorFrame->mBackupPreferences.mAutoBackupPath = TDirectory(TString(UserPath("backups/").c_str()));
  song->SetModified();
  SaveSongBackup(state);
  EXPECT_EQ(BackupFileNames(UserPath("backups/Demo_Backups/")), std::vector<std::string>{"Demo_0.xkvs"});
}

// The interval of 1 is a minute: nothing is due at 59 seconds, and at 61 the backup is due but
// deferred because the engine plays. Checks at 70 and 72 seconds still write nothing, and at 83,
// with playback stopped, the backup is made.
TEST_F(SongFilesTest, WhilePlayingTheBackupWaitsAndTheCheckRepeatsEveryTenSeconds) {
  mEditorFrame->mBackupPreferences.mAutosaveBackups = true;
  mEditorFrame->mBackupPreferences.mSaveBackupsWhilePlaying = false;
  mEditorFrame->mBackupPreferences.mAutosaveBackupInterval = 1;
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Demo"), nullptr));
  song->SetModified();
  const std::string folder = UserPath("Demo_Backups/");
  TSongBackupState state;
  mEngine->mPlaying = true;

  AdvanceSongBackupClock(59);
  CheckSongBackup(state);
  EXPECT_FALSE(state.mDeferred);
  AdvanceSongBackupClock(2);
  CheckSongBackup(state);
  EXPECT_TRUE(state.mDeferred);
  EXPECT_TRUE(BackupFileNames(folder).empty());
  AdvanceSongBackupClock(9);
  CheckSongBackup(state);
  EXPECT_TRUE(BackupFileNames(folder).empty());
  AdvanceSongBackupClock(2);
  CheckSongBackup(state);
  EXPECT_TRUE(state.mDeferred);
  EXPECT_TRUE(BackupFileNames(folder).empty());

  mEngine->mPlaying = false;
  // Eleven seconds take the clock past the ten-second wait that follows a deferred check.
  AdvanceSongBackupClock(11);
  CheckSongBackup(state);
  EXPECT_FALSE(state.mDeferred);
  EXPECT_EQ(BackupFileNames(folder), std::vector<std::string>{"Demo_0.xkvs"});
  EXPECT_TRUE(song->IsModified());
  EXPECT_EQ(Utf8(song->XmlFilePath()), UserPath("Demo.xkvs"));

  // Without a started application no backup is taken.
  mEditorFrame->mStarted = false;
  song->SetModified();
  // Two minutes exceed the interval and the song is modified, so only the cleared start flag keeps
  // the count at 1.
  AdvanceSongBackupClock(120);
  CheckSongBackup(state);
  EXPECT_EQ(BackupFileNames(folder).size(), 1u);
}

TEST_F(SongFilesTest, AFailedBackupDeletesNothingButThePartialBackup) {
  mEditorFrame->mBackupPreferences.mAutosaveBackups = true;
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Demo"), nullptr));
  const std::string folder = UserPath("Demo_Backups/");
  TSongBackupState state;
  song->SetModified();
  SaveSongBackup(state);
  // Keeps the bytes of the good backup to prove that the failed one neither replaced nor rotated
  // it.
  const std::string firstBackup = DocumentFileBytes(folder + "Demo_0.xkvs");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next backup. The file has the song's name without an extension, close to the backup names but
  // not one of them.
  std::ofstream(folder + "Demo") << "the user's own file";
  // A folder in the way of the backup being written makes the save fail.
  std::filesystem::create_directory(folder + "BackupTemp.xkvs");
  song->SetModified();
  TakeStatusMessages();
  SaveSongBackup(state);
  EXPECT_EQ(TakeStatusMessages().back(), (TRecordedStatus{"Failed to save a backup of the current song!", 2}));
  EXPECT_EQ(DocumentFileBytes(folder + "Demo"), "the user's own file");
  EXPECT_EQ(DocumentFileBytes(folder + "Demo_0.xkvs"), firstBackup);
  EXPECT_TRUE(song->IsModified());
}

// Validation shows only in the status messages, so the test searches those for the word.
TEST_F(SongFilesTest, BackupsIntoTheCrashFolderAreNotValidated) {
  const TPtr<TKorvaneSong> song = TwoInstrumentSong();
  TDirectory crash = UserSettingsDirectory();
  crash.Append(TString(u"CrashBackups"));
  ASSERT_TRUE(crash.Create(true));
  TakeStatusMessages();
  ASSERT_TRUE(SaveSongFile(crash, TString(u"Crash"), nullptr));
  for (const TRecordedStatus& status : TakeStatusMessages()) {
    EXPECT_EQ(status.mText.find("Validating"), std::string::npos) << status.mText;
  }
  // The save to an ordinary folder is the counter-check: it must mention validating, otherwise the
  // first loop would also pass if the wording had changed.
  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Checked"), nullptr));
  bool validated = false;
  for (const TRecordedStatus& status : TakeStatusMessages()) {
    validated = validated || status.mText.find("Validating") != std::string::npos;
  }
  EXPECT_TRUE(validated);
  // The crash folder lies in the settings folder, so the test removes it itself.
  crash.Remove();
}

}  // namespace
