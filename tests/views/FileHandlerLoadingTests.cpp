/*
 * Runs files of many kinds through TFileHandler::LoadFile and checks what reaches the song, which
 * messages and boxes appear and what the call answers. The fixture supplies a temporary folder, a
 * song with one instrument and a message box handler that records instead of showing. Files are
 * written by hand, saved by the program's own writers or made with the sox command, and then
 * loaded through the Load helper. Readers, hooks and plug-in mode belong to the handler and not to
 * a test, so what a test changes there must be undone before the next one runs. Status messages
 * pile up until taken, which is why tests empty them just before the load they examine.
 */
#include "base/desktop/MessageBoxes.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "document/XmlDocument.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/PartFiles.h"
#include "formats/documents/import/TrackerModuleImport.h"
#include "formats/documents/WavImportPrefs.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/GlobalSongData.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/formats/import/ModuleWriter.h"
#include "tests/views/FileHandlerReadsTestSupport.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

namespace {

class FileHandlerLoadingTest : public FileHandlerReadsTest {
protected:
  void SetUp() override {
    FileHandlerReadsTest::SetUp();
    RegisterAllDocumentTranslators();
    // The saved import options live in this instance. Loads with the default options read them, so
    // it must exist before the first load, and TearDown destroys it again.
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    mInstrument = mSong->Instruments().At(0);
    // Answering OK at once keeps a box from waiting for a user. The handler captures this, so
    // TearDown must remove it before the fixture goes away.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.emplace_back(Utf8(caption), Utf8(text));
      result = TString(u"OK");
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    TFileHandler::SetSkinImport({});
    // A chain load with default options copies the saved choice into this global setting, so it is
    // put back to true for the tests that follow.
    SetReplaceExistingDevicesOnChainLoad(true);
    TKorvaneSongViewsPrefs::DestroyInstance();
    mInstrument = nullptr;
    FileHandlerReadsTest::TearDown();
  }
  // Kind -1 lets the handler find out what the file is; a given kind overrides that. The last
  // argument stays false, so a chain file goes to the instrument's selected sample chain and not
  // to a track.
  bool Load(const char* name, int kind, int mode = TFileHandler::kDefaultOptions, bool asynchronous = false) {
    return Handler().LoadFile(Folder(), TString(name), kind, mode, asynchronous, false);
  }
  void Tool(const std::string& line) const {
    // The command runs inside the test folder, whose path is quoted with single quotes and so must
    // not contain one. A failing ASSERT returns from this helper only: the calling test goes on
    // and fails again at the missing file.
    ASSERT_EQ(std::system(("cd '" + mFolder + "' && " + line + " 2>/dev/null").c_str()), 0) << line;
  }
  std::vector<std::string> ErrorTexts() {
    std::vector<std::string> texts;
    for (const TRecordedStatus& status : TakeStatusMessages()) {
      if (status.mSeverity == 2) {
        texts.push_back(status.mText);
      }
    }
    return texts;
  }
  static void AddSliceMarker(TSample& sample, int position) {
    // The TPtr holds the new marker while it is being appended to the list.
    const TPtr<TSampleSliceMarker> marker(new TSampleSliceMarker(static_cast<uint32_t>(position)));
    sample.SliceMarkers().AppendNode(marker.Get());
  }

  // Points at the first instrument of the song as SetUp found it. An instrument file replaces that
  // object, so after such a load the pointer serves only for comparison.
  TKorvaneInstrument* mInstrument = nullptr;
  // Caption and text of each box, in the order they were asked for.
  std::vector<std::pair<std::string, std::string>> mBoxes;
};

TEST_F(FileHandlerLoadingTest, UnsupportedKindsGetTheBoxAndMissingFilesAnswerFalseSilently) {
  WriteBytes("a.txt", std::string(64, 'x'));
  EXPECT_FALSE(Load("a.txt", -1));
  EXPECT_EQ(mBoxes, (std::vector<std::pair<std::string, std::string>>{
                        {"Unsupported File Type", "Korvane Lumbo can't load files of type txt.\n\n'" + mFolder +
                                                      "a.txt'"}}));
  // Given as a sample it reads as raw data.
  mBoxes.clear();
  EXPECT_TRUE(Load("a.txt", TFileHandlerHook::kFileKindSample));
  EXPECT_TRUE(mBoxes.empty());
  // Raw reading takes two bytes per frame here, so the 64 bytes written give 32 frames.
  EXPECT_EQ(mInstrument->SampleGenerator().Samples().At(0)->FrameCount(), 32);
  // Plug-in mode: a song file is no song, and no sample either.
  WriteArchive("Song.xkvs", {{"Song.xml", "<x/>"}});
  EXPECT_FALSE(Load("Song.xkvs", -1));
  EXPECT_EQ(mBoxes.back(),
            (std::pair<std::string, std::string>{"Unsupported File Type",
                                                 "Korvane Lumbo can't load files of type xkvs.\n\n'" + mFolder +
                                                     "Song.xkvs'"}));
  // A file without an extension has no type to tell it by: the box names it.
  WriteBytes("passwd", "root:x:0:0:root:/root:/bin/bash\n");
  EXPECT_FALSE(Load("passwd", -1));
  EXPECT_EQ(mBoxes.back(),
            (std::pair<std::string, std::string>{"Unsupported File Type",
                                                 "Korvane Lumbo can't load files of type .\n\n'" + mFolder +
                                                     "passwd'"}));
  mBoxes.clear();
  TakeStatusMessages();
  // A missing file is told apart from an unsupported one: the answer is false, but neither a box
  // nor a status message appears.
  EXPECT_FALSE(Load("gone.wav", -1));
  EXPECT_TRUE(mBoxes.empty());
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(FileHandlerLoadingTest, InstrumentsLoadByTheirReaderAndOldOnesAreRefused) {
  mInstrument->mName = TString(u"Saved One");
  // The file is saved with two samples and the second is then removed from the live instrument, so
  // the count of 2 after the load can only come from the file.
  mInstrument->SampleGenerator().InsertSample(1);
  ASSERT_TRUE(SaveInstrumentFile(*mSong, Folder(), TString(u"Lead")));
  mInstrument->SampleGenerator().Samples().RemoveAt(1);
  ASSERT_TRUE(Load("Lead.xkvi", -1));
  // A new instrument from the file, named after the file.
  EXPECT_NE(mSong->SelectedInstrument(), mInstrument);
  EXPECT_EQ(mSong->SelectedInstrument()->SampleGenerator().Samples().Count(), 2);
  // The instrument was saved as "Saved One", so this name is taken from Lead.xkvi and not from the
  // contents.
  EXPECT_EQ(Utf8(mSong->SelectedInstrument()->mName.Value()), "Lead");
  // Plug-in mode appends no spare instrument.
  EXPECT_EQ(mSong->Instruments().Count(), 1);
  // The length 9 is given because the literal holds a zero after its eight characters; without it
  // the string would end there and the zero would be missing from the file.
  WriteBytes("old.jqi", std::string("KVNINST0\0", 9) + "data");
  TakeStatusMessages();
  EXPECT_FALSE(Load("old.jqi", -1));
  const std::vector<std::string> errors = ErrorTexts();
  ASSERT_EQ(errors.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text and leaves the rest open.
  EXPECT_EQ(errors[0].rfind("Sorry, old Gildenharp and Korvane < V1.0 instruments can no longer be imported.", 0), 0u);
  // An old song is reported and answers false.
  EXPECT_FALSE(Handler().LoadSong(Folder(), TString(u"old.kvn"), 3));
}

TEST_F(FileHandlerLoadingTest, LoadsNameTheirUndoStepsAndASecondLoadSoonAfterContinuesTheFirst) {
  TUndoChain& undo = mSong->UndoChain();
  const auto loadInStep = [this](const char* name, int kind) {
    // The result of Load is computed before the scope closes, so the undo step is complete by the
    // time the caller reads the undo chain.
    const TManeuverScope step(mSong.Get());
    return Load(name, kind);
  };
  ASSERT_TRUE(SaveInstrumentFile(*mSong, Folder(), TString(u"Lead")));
  ASSERT_TRUE(loadInStep("Lead.xkvi", -1));
  EXPECT_EQ(Utf8(undo.UndoName()), "Load Instrument 'Lead.xkvi'");

  Tool("sox -n -r 44100 -b 16 -c 1 Kick.wav synth 0.05 sine 100");
  TInstrumentSampleGenerator& generator = mSong->SelectedInstrument()->SampleGenerator();
  generator.Samples().Clear();
  // Taken after the samples are cleared, so the counts below measure only the loads and the
  // rename: +1 for the inserted sample, +2 after the second load, still +2 after the third and +3
  // after the rename.
  const int before = undo.Count();
  ASSERT_TRUE(loadInStep("Kick.wav", TFileHandlerHook::kFileKindSample));
  // The sample the load had to make names the step.
  EXPECT_EQ(Utf8(undo.UndoName()), "Insert Sample");
  EXPECT_EQ(undo.Count(), before + 1);
  // Into the sample that is there now: the load names its own step, and a second load of the
  // name within 2000 ms continues it.
  ASSERT_TRUE(loadInStep("Kick.wav", TFileHandlerHook::kFileKindSample));
  EXPECT_EQ(undo.Count(), before + 2);
  EXPECT_EQ(Utf8(undo.UndoName()), "Load Sample 'Kick.wav'");
  EXPECT_FALSE(mSong->IsManeuverOpen());
  ASSERT_TRUE(loadInStep("Kick.wav", TFileHandlerHook::kFileKindSample));
  // The count stays because the third load joins the step of the second. This holds only while the
  // two run within the 2000 ms window.
  EXPECT_EQ(undo.Count(), before + 2);
  EXPECT_FALSE(mSong->IsManeuverOpen());
  // Edits after the load are steps of their own.
  {
    const TManeuverScope step(mSong.Get());
    generator.Samples().At(0)->mName = TString(u"Renamed");
  }
  EXPECT_EQ(undo.Count(), before + 3);
  // Undone, the instrument is back to no samples.
  mSong->Undo();
  // The rename is already undone above. This call takes back the second and third load together
  // and the next one the inserted sample, so three undos cover four actions.
  mSong->Undo();
  mSong->Undo();
  EXPECT_EQ(generator.Samples().Count(), 0);
}

TEST_F(FileHandlerLoadingTest, ChainsTakeTheSavedReplaceDefault) {
  // Only the saved option is changed. The load has to carry it over to the handler's own options
  // and to the global setting, which are both checked below.
  TKorvaneSongViewsPrefs::Instance()->DeviceChainImportPrefs().mReplaceExistingDevices = false;
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  ASSERT_TRUE(SaveDeviceChainFile(*chain, Folder(), TString(u"Empty")));
  ASSERT_TRUE(Load("Empty.xkvt", -1));
  EXPECT_FALSE(Handler().DeviceChainImportPrefs().mReplaceExistingDevices.Value());
  EXPECT_FALSE(ReplaceExistingDevicesOnChainLoad());
  // Appended: the chain's preset stays unnamed.
  TSampleFilterDeviceChain* loaded = mInstrument->SampleGenerator().GetSelectedDeviceChain();
  ASSERT_NE(loaded, nullptr);
  // The preset would take the file's name if the chain had been replaced, so a different name
  // shows that the devices were appended.
  EXPECT_NE(Utf8(loaded->GetSelectedPresetName()), "Empty");
}

TEST_F(FileHandlerLoadingTest, SamplesReplaceSlicedOnesAndNameThemselvesAndTheirInstrument) {
  Tool("sox -n -r 44100 -b 16 -c 1 Kick.wav synth 0.05 sine 100");
  TInstrumentSampleGenerator& generator = mInstrument->SampleGenerator();
  TSample* first = generator.Samples().At(0);
  // Sample and instrument get the same name on purpose: the instrument is renamed along with its
  // sample only when the two names match and there is no other sample.
  first->mName = TString(u"Old");
  mInstrument->mName = TString(u"Old");
  AddSliceMarker(*first, 10);
  AddSliceMarker(*first, 20);
  ASSERT_TRUE(Load("Kick.wav", -1));
  // Loading new audio drops the slice markers, whose positions belonged to the old frames.
  EXPECT_FALSE(first->IsSliced());
  // Unlike an instrument load, a sample load fills the existing object, so pointers to the sample
  // stay valid.
  EXPECT_EQ(generator.Samples().At(0), first);
  EXPECT_EQ(Utf8(first->mName.Value()), "Kick");
  EXPECT_GT(first->FrameCount(), 0);
  // The instrument was named like its only sample: it follows it.
  EXPECT_EQ(Utf8(mInstrument->mName.Value()), "Kick");

  // With two samples the instrument keeps its name.
  generator.InsertSample(1);
  // The load goes to the selected sample, so the new one has to be selected or Snare.wav would
  // overwrite Kick.
  generator.SelectSample(1);
  Tool("cp Kick.wav Snare.wav");
  ASSERT_TRUE(Load("Snare.wav", -1));
  EXPECT_EQ(Utf8(generator.Samples().At(1)->mName.Value()), "Snare");
  EXPECT_EQ(Utf8(mInstrument->mName.Value()), "Kick");

  // Inside an instrument file the name comes from between the brackets.
  std::ifstream kick(PathOf("Kick.wav"), std::ios::binary);
  // The parentheses around the first iterator keep the line from being read as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(kick)), std::istreambuf_iterator<char>());
  WriteArchive("Kit.xkvi", {{"Instrument.xml", "<x/>"}, {"SampleData/Sample03 (Snare 2).wav", bytes}});
  // The archive is addressed as if it were a folder: the path runs through Kit.xkvi to SampleData,
  // and the file name is the entry inside it. Instrument.xml can be a stub, since only the sample
  // entry is loaded.
  ASSERT_TRUE(Handler().LoadFile(TDirectory(TString(PathOf("Kit.xkvi/SampleData/").c_str())),
                                 TString(u"Sample03 (Snare 2).wav"), -1, TFileHandler::kDefaultOptions, false, false));
  // Sample 1 is still selected, so the entry replaces Snare. "Sample03 (Snare 2).wav" becomes
  // "Snare 2": the number in front of the brackets is dropped.
  EXPECT_EQ(Utf8(generator.Samples().At(1)->mName.Value()), "Snare 2");
  EXPECT_EQ(Utf8(generator.Samples().At(1)->GetSelectedPresetName()), "Snare 2");
}

// A FIFO named like a sample or an instrument never holds a reading thread: every load of it by
// name is refused at once with a text that names it, and the next sample loads.
TEST_F(FileHandlerLoadingTest, AFifoNamedLikeAFileIsRefusedAtOnceAndTheNextSampleLoads) {
  struct TFifoCase {
    const char* mName;
    int mKind;
  };
  // Several names come both with kind -1 and with a given kind, because the refusal must hold
  // whether the handler has to look into the file to recognise it or is told what it is.
  const TFifoCase cases[] = {
      {"pipe.wav", -1},
      {"pipe.wav", TFileHandlerHook::kFileKindSample},
      {"pipe.flac", TFileHandlerHook::kFileKindSample},
      {"pipe.xkvi", -1},
      {"pipe.xkvi", TFileHandlerHook::kFileKindInstrument},
      {"pipe.xkvc", -1},
      {"pipe.xkvt", -1},
      {"pipe.xkvo", -1},
      {"pipe.mid", -1},
      {"pipe.raw", -1},
      {"pipe.raw", TFileHandlerHook::kFileKindSample},
  };
  TKorvaneInstrument* const instrument = mSong->SelectedInstrument();
  for (const TFifoCase& test : cases) {
    SCOPED_TRACE(std::string(test.mName) + " as kind " + std::to_string(test.mKind));
    // Names repeat in the table and mkfifo fails on an existing path, so each pipe is made once
    // and then used again.
    if (!std::filesystem::exists(PathOf(test.mName))) {
      ASSERT_EQ(::mkfifo(PathOf(test.mName).c_str(), 0600), 0);
    }
    TakeStatusMessages();
    mBoxes.clear();
    // Nothing ever writes to the pipe, so opening it for a plain blocking read would wait forever.
    // A wrong order of checks in the handler shows up here as a hanging test and not as a failed
    // one.
    EXPECT_FALSE(Load(test.mName, test.mKind));
    EXPECT_EQ(mSong->SelectedInstrument(), instrument);
    EXPECT_EQ(mInstrument->SampleGenerator().Samples().At(0)->FrameCount(), 0);
    // The box says why, as the log does: no broken file of its kind, no type it cannot load.
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"'" + PathOf(test.mName) +
                                                     "' is no regular file (a pipe, a device or a socket) and is not "
                                                     "opened."});
    EXPECT_TRUE(mBoxes.empty());
  }
  // The sample read that the model asks for by name says the same of raw data.
  TakeStatusMessages();
  // This call bypasses LoadFile and is given its target sample directly, so the check for a
  // regular file has to work on this path too.
  EXPECT_FALSE(Handler().LoadSampleSynchronously(Folder(), TString(u"pipe.raw"), *mInstrument->SampleGenerator().Samples().At(0)));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"'" + PathOf("pipe.raw") +
                                                   "' is no regular file (a pipe, a device or a socket) and is not "
                                                   "opened."});
  Tool("sox -n -r 44100 -b 16 -c 1 Kick.wav synth 0.05 sine 100");
  ASSERT_TRUE(Load("Kick.wav", TFileHandlerHook::kFileKindSample));
  EXPECT_GT(mInstrument->SampleGenerator().Samples().At(0)->FrameCount(), 0);
}

TEST_F(FileHandlerLoadingTest, AnInstrumentWithoutSamplesGetsOneAndTheSavedOptionsApply) {
  TInstrumentSampleGenerator& generator = mInstrument->SampleGenerator();
  generator.Samples().RemoveAt(0);
  ASSERT_EQ(generator.Samples().Count(), 0);
  WriteLoopedWave("loop.wav");
  // The saved option and the handler's own are set to opposite values, so the resulting loop mode
  // tells which of them the load used: off means the saved one.
  TKorvaneSongViewsPrefs::Instance()->WavImportPrefs().mImportLoops = false;
  Handler().WavImportPrefs().mImportLoops = true;
  // Asked for options without dialogs: the load runs with the saved defaults.
  for (const int mode : {TFileHandler::kDefaultOptions, TFileHandler::kAskForOptions}) {
    ASSERT_TRUE(Load("loop.wav", TFileHandlerHook::kFileKindSample, mode)) << mode;
    // The first pass has to create the missing sample; the second loads into that same one, so the
    // count stays at 1.
    ASSERT_EQ(generator.Samples().Count(), 1);
    EXPECT_EQ(generator.Samples().At(0)->mLoopMode.Value(), static_cast<int>(TAudioTypes::kLoopModeOff)) << mode;
  }
  // The options as an import dialog set them.
  Handler().WavImportPrefs().mImportLoops = true;
  // With kChosenOptions the handler's options apply as they stand, although the saved ones still
  // say no loops. They are set again just above so that this load does not depend on what the
  // earlier ones left there.
  ASSERT_TRUE(Load("loop.wav", TFileHandlerHook::kFileKindSample, TFileHandler::kChosenOptions));
  EXPECT_EQ(generator.Samples().At(0)->mLoopMode.Value(), static_cast<int>(TAudioTypes::kLoopModeForward));
}

TEST_F(FileHandlerLoadingTest, AnAsynchronousReadThatFailsBeforeItsBufferAnswersFalseAtOnce) {
  // The bytes carry the RIFF and WAVE marks, so the file passes for a wave file, but no format or
  // data chunk follows and the read fails before there is anything to fill.
  WriteBytes("corrupt.wav", "RIFF....WAVEjunk");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Load("corrupt.wav", -1, TFileHandler::kDefaultOptions, true));
  // The bound shows that the caller is not left waiting for a buffer that will never come.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_TRUE(LogLines("File Im/Export").empty());
  Tool("sox -n -r 44100 -b 16 -c 1 good.wav synth 0.05 sine 100");
  // Only the answer is checked, not the sample, because the asynchronous read may still be running
  // when the call returns.
  EXPECT_TRUE(Load("good.wav", -1, TFileHandler::kDefaultOptions, true));
}

TEST_F(FileHandlerLoadingTest, ThemesNeedTheSkinAndImportHooksReportTheirResult) {
  WriteBytes("theme.xkvc", "<?xml version=\"1.0\"?><SkinColors doc_version=\"1\"/>");
  TakeStatusMessages();
  // No skin import is set yet, so even a well-formed theme file is refused. Once the import below
  // names SkinColors, which is the root element of the file, the same file loads.
  EXPECT_FALSE(Load("theme.xkvc", -1));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"The given file is not a valid Korvane Lumbo color theme file. "
                                                   "Import failed."});
  static int sLoads = 0;
  // A static keeps its value when the tests are repeated in one process, so it is reset before
  // use.
  sLoads = 0;
  TFileHandler::SetSkinImport({[] { return TString(u"SkinColors"); }, [](const TString&) { ++sLoads; }, nullptr});
  EXPECT_TRUE(Load("theme.xkvc", -1));
  EXPECT_EQ(sLoads, 1);

  Handler().AddImportHook({TString(u"Sample"), {TString(u"dmf")}, [](const TString& path) {
                             return path.EndsWithNoCase(TString(u"good.dmf"));
                           }});
  // The return type must be spelled out: a body that only throws would otherwise be deduced as
  // void, which does not fit a hook that answers a bool.
  Handler().AddImportHook({TString(u"Phrase"), {TString(u"bad")}, [](const TString&) -> bool {
                             throw TReadableException(TString(u"The tool broke."));
                           }});
  WriteBytes("good.dmf", "x");
  WriteBytes("fail.dmf", "x");
  WriteBytes("riff.bad", "x");
  TakeStatusMessages();
  EXPECT_TRUE(Load("good.dmf", -1));
  EXPECT_FALSE(Load("fail.dmf", -1));
  EXPECT_FALSE(Load("riff.bad", TFileHandlerHook::kFileKindPhrase));
  // A hook that answers false gives a plain message of severity 0, while one that throws has its
  // own text reported with severity 2 and no "failed to load" line after it. The messages are
  // compared as a whole, so their order counts as well.
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Importing 'good.dmf'...", 0},
                                          {"'good.dmf' was successfully loaded.", 0},
                                          {"Importing 'fail.dmf'...", 0},
                                          {"'fail.dmf' failed to load!", 0},
                                          {"Importing 'riff.bad'...", 0},
                                          {"The tool broke.", 2}}));
}

TEST_F(FileHandlerLoadingTest, ToolHooksOfAKindAreOfferedOnceAndTheFirstTakesTheFile) {
  static std::vector<std::string> sCalls;
  sCalls.clear();
  Handler().AddImportHook({TString(u"Instrument"), {TString(u"abc")}, [](const TString&) {
                             sCalls.push_back("first");
                             return true;
                           }});
  // The kind is written in lower case here and still joins the hooks of "Instrument", so kinds are
  // matched without regard to case.
  Handler().AddImportHook({TString(u"instrument"), {TString(u"abc"), TString(u"abd")}, [](const TString&) {
                             sCalls.push_back("second");
                             return true;
                           }});
  const TStringDeque patterns = Handler().FileExtensions(TFileHandlerHook::kFileKindInstrument);
  // Both hooks claim abc, yet the pattern may appear in the list only once.
  EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(u"*.abc")), 1);
  EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(u"*.abd")), 1);
  WriteBytes("kit.abc", "x");
  WriteBytes("kit.abd", "x");
  EXPECT_TRUE(Load("kit.abc", -1));
  EXPECT_TRUE(Load("kit.abd", -1));
  // For kit.abc both hooks would fit and the one registered first takes it, so the second is not
  // called. It gets kit.abd, which it alone claims.
  EXPECT_EQ(sCalls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(FileHandlerLoadingTest, ASongHookActivatesTheSongEvenWhenItFails) {
  // A song hook is reached only outside plug-in mode.
  TFileHandler::SetPluginMode(false);
  Handler().AddImportHook({TString(u"Song"), {TString(u"dmf")}, [](const TString&) { return false; }});
  WriteBytes("tune.dmf", "x");
  TakeStatusMessages();
  EXPECT_FALSE(Load("tune.dmf", -1));
  // The mode is put back right after the load, before any ASSERT could leave the test, because
  // this fixture's TearDown does not restore it.
  TFileHandler::SetPluginMode(true);
  const std::vector<TRecordedStatus> statuses = TakeStatusMessages();
  // Only the presence of this message matters; others may stand beside it.
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), TRecordedStatus{"'tune.dmf' failed to load!", 0}),
            statuses.end());
  TKorvaneSong* song = TKorvaneSong::Instance();
  ASSERT_NE(song, nullptr);
  // The hook answered false, and the current song still carries the path of the file it was asked
  // to import.
  EXPECT_EQ(Utf8(song->XmlBinding().FilePath().Value()), Utf8(Folder().Path()) + "tune.dmf");
}

// The editor that takes an imported song as its document.
class TImportingTestEditor : public TEditorFrameHook {
public:
  // The hook lasts as long as the object, so the editor must be created before the load and still
  // exist when its document is checked.
  TImportingTestEditor() { Register(this); }
  ~TImportingTestEditor() override { Unregister(this); }
  bool ValidateDocumentsOnLoad() const override { return false; }
  bool ValidateDocumentsOnSave() const override { return false; }
  TSampleExportMode SampleExportMode() const override { return kSampleExportFlac; }
  void ShowInstrumentComments(TKorvaneSong&) override {}
  void SetCurrentDocument(TKorvaneSong& song) override { mDocument = TPtr<TKorvaneSong>(&song); }

  TPtr<TKorvaneSong> mDocument;
};

TEST_F(FileHandlerLoadingTest, AnImpulseModuleReachesItsImporterAndBecomesTheSong) {
  TImportingTestEditor editor;
  TFileHandler::SetPluginMode(false);
  // The reader gets the module type that the handler found and passes it on to the importer, which
  // handles more than one format.
  TFileHandler::SetFormatReader(TFileHandler::kReaderModuleSong,
                                [](const TDirectory& folder, const TString& fileName, int type, bool) {
                                  return ImportTrackerModule(folder, fileName, type);
                                });
  TImpulseModule module;
  module.mName = "Handled Impulse";
  module.mOrders = {0};
  module.mSamples.push_back({"Tone", {1, 2, 3, 4}});
  module.mPatterns.resize(1);
  // The only filled cell lies at index 2, counted from zero, which is why three sequencer tracks
  // are expected below.
  module.mPatterns[0].mCells[{0, 2}] = {60, 1};
  const std::vector<uint8_t> bytes = ImpulseModuleBytes(module);
  WriteBytes("tune.it", std::string(bytes.begin(), bytes.end()));
  // The kind comes from the file's magic, the importer from the kind.
  const bool loaded = Load("tune.it", -1);
  // The result is kept in a variable so that the reader and the plug-in mode are reset before the
  // first ASSERT, which would leave the test on failure.
  TFileHandler::SetFormatReader(TFileHandler::kReaderModuleSong, nullptr);
  TFileHandler::SetPluginMode(true);
  // The error texts are collected only if the assertion fails, so a passing run leaves the
  // messages untouched.
  ASSERT_TRUE(loaded) << testing::PrintToString(ErrorTexts());
  ASSERT_TRUE(editor.mDocument);
  const TKorvaneSong* song = editor.mDocument.Get();
  EXPECT_EQ(Utf8(song->XmlBinding().FilePath().Value()), Utf8(Folder().Path()) + "tune.it");
  EXPECT_EQ(Utf8(song->GlobalSongData().mSongName.Value()), "Handled Impulse");
  EXPECT_EQ(song->GetSequencerTrackCount(), 3);
  // The module's first sample arrives as the instrument at index 1, not at index 0.
  EXPECT_EQ(Utf8(song->Instruments().At(1)->mName.Value()), "Tone");
}

}  // namespace
