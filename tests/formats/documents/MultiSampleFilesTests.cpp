/*
 * Checks importing SFZ multi-samples into an instrument and exporting them again, with real files
 * in a user folder. Each test writes a small SFZ text beside a WAV made by sox, runs the import
 * and then inspects the instrument's samples, the recorded status messages and the questions
 * asked. The import functions take no instrument, so the tests count on the one added last being
 * the target. The export tests build on the same fixture with a second instrument, and read the
 * written folder and SFZ text back, in one case through the import itself.
 */
#include "base/desktop/MessageBoxes.h"
#include "base/files/Path.h"
#include "formats/documents/MultiSampleFiles.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/instrument/SampleSplitMap.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

// The song owns the instrument, and mInstrument is a plain pointer into it, so it is valid only
// while mSong is set. Tests may point it at a later instrument, and Generator() and SampleAt()
// then follow.
class MultiSampleFilesTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    mSong = NewSong();
    mInstrument = AddInstrumentWithSamples(*mSong, u"Kit", {100});
    // A tenth of a second at 44100 Hz gives 0.1 * 44100 = 4410 frames, the length by which the
    // tests recognise this file. The instrument's own first sample has 100 frames instead, so a
    // frame count tells whether an import replaced it.
    ASSERT_EQ(RunDocumentTool({"sox", "-n", "-r", "44100", "-b", "16", UserPath("t.wav"), "synth", "0.1", "sine",
                               "440"},
                              nullptr),
              0);
  }
  void TearDown() override {
    // The handler installed by AnswerQuestions captures this fixture, so it has to go before the
    // fixture does.
    SetMessageBoxHandler(nullptr);
    mInstrument = nullptr;
    mSong = nullptr;
    DocumentFilesTest::TearDown();
  }

  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(UserPath(name)) << text;
  }
  bool Import(const char16_t* fileName) { return ImportMultiSampleFile(UserFolder(), TString(fileName)); }
  TInstrumentSampleGenerator& Generator() const { return mInstrument->SampleGenerator(); }
  // At() yields a pointer that is dereferenced unchecked, so tests assert the sample count before
  // they index.
  TSample& SampleAt(int index) const { return *Generator().Samples().At(index); }
  // Questions are answered with the answer and counted.
  void AnswerQuestions(const char16_t* answer) {
    // The lambda keeps the pointer to the answer, not a copy of its text, so the characters must
    // outlive the handler. The tests pass string literals, which do.
    SetMessageBoxHandler([this, answer](TString& result, int, const TString& text, const TString&,
                                        const std::vector<TString>&, const TString&) {
      mQuestions.push_back(Utf8(text));
      result = TString(answer);
    });
  }
  std::vector<TRecordedStatus> StatusesOfSeverity(int severity) {
    std::vector<TRecordedStatus> result;
    // Messages are taken from the shared record, so a test that wants only the messages of its
    // next step calls TakeStatusMessages() first to drop the earlier ones.
    for (const TRecordedStatus& status : TakeStatusMessages()) {
      if (status.mSeverity == severity) {
        result.push_back(status);
      }
    }
    return result;
  }

  TPtr<TKorvaneSong> mSong;
  TKorvaneInstrument* mInstrument = nullptr;
  std::vector<std::string> mQuestions;
};

TEST_F(MultiSampleFilesTest, RegionOpcodesBecomeSampleProperties) {
  // Several opcodes lie outside the model's ranges on purpose, to show that they are limited and
  // do not make the import fail. The keytrack values 50 and 51 sit on either side of the point
  // where a percentage becomes an on/off switch.
  WriteText("Kit.sfz",
            "<region> sample=t.wav volume=+20 tune=50 lokey=0 hikey=127 pitch_keytrack=50\n"
            "<region> sample=t.wav volume=-300 pitch_keytrack=51 loop_mode=loop_sustain loop_start=10 loop_end=99\n"
            "<region> sample=t.wav pan=-100 transpose=-200 amp_veltrack=50 trigger=release pitch_keycenter=127\n");
  ASSERT_TRUE(Import(u"Kit.sfz"));
  ASSERT_EQ(Generator().Samples().Count(), 3);

  const TSample& loud = SampleAt(0);
  // +20 dB is limited to +12 dB, a factor of 10^(12/20), about 3.98.
  EXPECT_FLOAT_EQ(loud.mVolume.Value(), static_cast<float>(std::pow(10.0, 12.0 / 20.0)));
  // Tune is in cents and finetune has 128 steps for 100 cents: 50 * 128 / 100 = 64.
  EXPECT_EQ(loud.mFinetune.Value(), 64);
  EXPECT_EQ(loud.Mapping().mNoteStart.Value(), 0);
  // The highest note of the model is 119, so hikey=127 ends there. The same limit turns
  // pitch_keycenter=127 into base note 119 in the third region.
  EXPECT_EQ(loud.Mapping().mNoteEnd.Value(), 119);
  EXPECT_FALSE(loud.Mapping().mMapKeyToPitch.Value());
  EXPECT_EQ(loud.FrameCount(), 4410);
  EXPECT_EQ(Utf8(loud.mName.Value()), "t");

  const TSample& looped = SampleAt(1);
  // -300 dB must give exact silence, not a tiny factor, hence the exact comparison.
  EXPECT_EQ(looped.mVolume.Value(), 0.0f);
  EXPECT_TRUE(looped.Mapping().mMapKeyToPitch.Value());
  EXPECT_EQ(looped.mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  // loop_sustain loops only while the key is held, which the model expresses as a forward loop
  // plus the release flag.
  EXPECT_TRUE(looped.mLoopRelease.Value());
  EXPECT_EQ(looped.mLoopStart.Value(), 10u);
  // The SFZ loop end names the last frame played, while the model's end is one past it: 99 becomes
  // 100.
  EXPECT_EQ(looped.mLoopEnd.Value(), 100u);

  const TSample& released = SampleAt(2);
  EXPECT_FLOAT_EQ(released.mPanning.Value(), 0.0f);
  EXPECT_EQ(released.mTranspose.Value(), -127);
  // An amp_veltrack of 50 counts as off, as a pitch_keytrack of 50 does for the key.
  EXPECT_FALSE(released.Mapping().mMapVelocityToVolume.Value());
  EXPECT_EQ(released.Mapping().mLayer.Value(), TInstrumentTypes::kSampleSplitNoteOffLayer);
  EXPECT_EQ(released.Mapping().mBaseNote.Value(), 119);
  // The reference is the resolved file.
  EXPECT_EQ(Utf8(released.GetFileReferencePath()),
            std::filesystem::canonical(UserPath("t.wav")).string());
  EXPECT_EQ(StatusesOfSeverity(1).size(), 0u);
}

TEST_F(MultiSampleFilesTest, MissingAndSpecialFilesGiveEmptySamplesAndTheWarning) {
  // Opening a FIFO for reading blocks until a writer appears, and none does here. An importer that
  // tried to open it would hang the test, so the file's kind has to be checked first.
  ASSERT_EQ(::mkfifo(UserPath("pipe.wav").c_str(), 0600), 0);
  WriteText("Kit.sfz", "<region> sample=gone.wav volume=6\n<region> sample=pipe.wav\n<region> sample=t.wav\n");
  ASSERT_TRUE(Import(u"Kit.sfz"));
  ASSERT_EQ(Generator().Samples().Count(), 3);
  // A region whose file is missing still gets its sample, with its properties applied. That keeps
  // the samples in step with the regions: index 1 is the pipe and index 2 the good file.
  EXPECT_FALSE(SampleAt(0).HasSampleData());
  EXPECT_FLOAT_EQ(SampleAt(0).mVolume.Value(), static_cast<float>(std::pow(10.0, 6.0 / 20.0)));
  EXPECT_FALSE(SampleAt(1).HasSampleData());
  EXPECT_TRUE(SampleAt(2).HasSampleData());
  const std::vector<TRecordedStatus> warnings = StatusesOfSeverity(1);
  // One message covers both failures, with a path per line in region order.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].mText, "The following sample files failed to load or could not be found:\n" +
                                   UserPath("gone.wav") + "\n" + UserPath("pipe.wav"));
}

TEST_F(MultiSampleFilesTest, ASampleThatIsNoAudioFileIsSkippedAndListedWhileTheOthersImport) {
  // This file exists and is a regular one, so it passes the checks that stop a missing file or a
  // pipe and fails only when its contents are decoded.
  WriteText("notes.wav", "these are notes, not audio");
  WriteText("Kit.sfz", "<region> sample=t.wav\n<region> sample=notes.wav volume=6\n<region> sample=t.wav\n");
  TakeStatusMessages();
  ASSERT_TRUE(Import(u"Kit.sfz"));
  ASSERT_EQ(Generator().Samples().Count(), 3);
  EXPECT_EQ(SampleAt(0).FrameCount(), 4410);
  EXPECT_FALSE(SampleAt(1).HasSampleData());
  EXPECT_FLOAT_EQ(SampleAt(1).mVolume.Value(), static_cast<float>(std::pow(10.0, 6.0 / 20.0)));
  EXPECT_EQ(SampleAt(2).FrameCount(), 4410);
  const std::vector<TRecordedStatus> warnings = StatusesOfSeverity(1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].mText,
            "The following sample files failed to load or could not be found:\n" + UserPath("notes.wav"));
  EXPECT_TRUE(StatusesOfSeverity(2).empty());
}

TEST_F(MultiSampleFilesTest, RegionsAreReadByTheRunnerAndTheSampleListIsBuiltInOneBatch) {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    // Each region covers a single key, so region i is recognisable later by its start note i,
    // which shows that the order survived.
    text += "<region> sample=t.wav lokey=" + std::to_string(i) + " hikey=" + std::to_string(i) + "\n";
  }
  WriteText("Kit.sfz", text);
  TRecordingObserver keyzones(kThreadRoleGui);
  TRecordingObserver mappings(kThreadRoleGui);
  TSampleSplitMap& map = Generator().SplitMap();
  // Direct delivery calls the observer at the time of the change, so a rebuild for each inserted
  // sample would show up as many pairs of codes, not one.
  map.NoteOnKeyzonesChanged().AddNotifier(&keyzones, &TRecordingObserver::OnNotify, TObservable::kDeliverDirect);
  map.MappingsChanged().AddNotifier(&mappings, &TRecordingObserver::OnNotify, TObservable::kDeliverDirect);
  // The reading runs on a thread of its own, as the progress dialog's worker runs it.
  float progressSeen = -1.0f;
  // A runner receives the region count, the shared progress and the reading itself as a function.
  // It decides where the reading runs, but has to return only after it has ended, since the import
  // goes on with the results.
  const TMultiSampleReadRunner onAnotherThread = [&](int regionCount, TMultiSampleReadProgress& progress,
                                                     const std::function<void()>& read) {
    EXPECT_EQ(regionCount, 40);
    std::thread reader(read);
    // The join comes before the progress is loaded, so the value seen is the final one, 1.0.
    reader.join();
    progressSeen = progress.mProgress.load();
  };
  ASSERT_TRUE(ImportMultiSampleFile(UserFolder(), TString(u"Kit.sfz"), onAnotherThread));
  // The observers are locals of this test, so they are detached before they go out of scope.
  // Detaching leaves notices of its own in their records, which the filter below removes.
  map.NoteOnKeyzonesChanged().RemoveNotifier(&keyzones, &TRecordingObserver::OnNotify);
  map.MappingsChanged().RemoveNotifier(&mappings, &TRecordingObserver::OnNotify);

  EXPECT_FLOAT_EQ(progressSeen, 1.0f);
  ASSERT_EQ(Generator().Samples().Count(), 40);
  // One change each, between the notices of the observers' coming and going.
  const auto changes = [](const TRecordingObserver& observer) {
    std::vector<int> codes = observer.Codes();
    // Only the will-change and did-change codes are kept, and a single batch must leave exactly
    // one of each, in that order.
    std::erase_if(codes, [](int code) { return code != TObservable::kWillChange && code != TObservable::kDidChange; });
    return codes;
  };
  EXPECT_EQ(changes(keyzones), (std::vector<int>{TObservable::kWillChange, TObservable::kDidChange}));
  EXPECT_EQ(changes(mappings), (std::vector<int>{TObservable::kWillChange, TObservable::kDidChange}));
  ASSERT_EQ(map.NoteOnKeyzones().size(), 40u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(map.NoteOnKeyzones()[static_cast<std::size_t>(i)]->mNoteStart.Value(), i);
    EXPECT_EQ(SampleAt(i).FrameCount(), 4410);
  }
  // Outside the batch every change rebuilds at once again.
  SampleAt(0).Mapping().mLayer.SetValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
  // Moving one sample to the note-off layer takes it out of the note-on keyzones at once: 40 - 1 =
  // 39. A batch left open by the import would still show 40.
  EXPECT_EQ(map.NoteOnKeyzones().size(), 39u);
}

TEST_F(MultiSampleFilesTest, ACancelledReadingLeavesTheInstrumentAsItWas) {
  WriteText("Kit.sfz", "<region> sample=t.wav\n<region> sample=t.wav\n<region> sample=t.wav\n");
  // "Cancel" pressed before the worker got to the files: none is read.
  float progressSeen = -1.0f;
  const TMultiSampleReadRunner cancelling = [&](int, TMultiSampleReadProgress& progress,
                                                const std::function<void()>& read) {
    // The flag is set before read() is called, so the reading has to test it ahead of its first
    // file. Progress therefore stays at exactly 0.
    progress.mCancel = true;
    read();
    progressSeen = progress.mProgress.load();
  };
  TakeStatusMessages();
  EXPECT_FALSE(ImportMultiSampleFile(UserFolder(), TString(u"Kit.sfz"), cancelling));
  EXPECT_EQ(progressSeen, 0.0f);
  // The original sample of 100 frames is still there, so the old samples may be cleared only once
  // the reading has completed.
  ASSERT_EQ(Generator().Samples().Count(), 1);
  EXPECT_EQ(SampleAt(0).FrameCount(), 100);
  const std::vector<TRecordedStatus> warnings = StatusesOfSeverity(1);
  ASSERT_EQ(warnings.size(), 1u);
  // Cancelling is reported as a warning, severity 1, unlike a failed load, which has severity 2.
  EXPECT_EQ(warnings[0].mText, "Loading Multi-Sample file 'Kit.sfz' was cancelled.");
}

TEST_F(MultiSampleFilesTest, UnreadableFilesChangeNothing) {
  WriteText("Kit.txt", "<region> sample=t.wav\n");
  WriteText("Empty.sfz", "nothing here\n");
  ASSERT_EQ(::mkfifo(UserPath("Pipe.sfz").c_str(), 0600), 0);
  // The four cases fail for different reasons: valid text under an unsupported extension, an SFZ
  // file without a region, a file that does not exist and a FIFO that would block if opened.
  for (const char16_t* name : {u"Kit.txt", u"Empty.sfz", u"Absent.sfz", u"Pipe.sfz"}) {
    TakeStatusMessages();
    EXPECT_FALSE(Import(name));
    ASSERT_EQ(Generator().Samples().Count(), 1);
    EXPECT_EQ(SampleAt(0).FrameCount(), 100);
    const std::vector<TRecordedStatus> errors = StatusesOfSeverity(2);
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix and leaves the reason open.
    EXPECT_EQ(errors[0].mText.rfind("Loading failed with the error:\n", 0), 0u) << errors[0].mText;
  }
  Import(u"Kit.txt");
  EXPECT_EQ(StatusesOfSeverity(2)[0].mText,
            "Loading failed with the error:\nUnknown or unsupported multi-sample file..");
}

// Sparse files of the size, never read.
TEST_F(MultiSampleFilesTest, SizeOfTheRegionsFilesIsEstimatedWithoutReadingThem) {
  struct TCase {
    const char* mName;
    int64_t mBytes;
    int64_t mEstimate;
  };
  // The values follow from scaling the file size by its format (half for WAV, one for FLAC, five
  // for Ogg), taking whole MiB and multiplying by 4. For a.wav, 50000000 / 1048576 is 47 whole,
  // and 47 * 4 = 188. For b.ogg, 300000000 / 1048576 is 286 whole, giving 1144. The last case is
  // one byte short of c.wav and drops from 63 to 62 whole MiB, so from 252 to 248.
  for (const TCase& test : {TCase{"a.wav", 100000000, 188}, TCase{"b.ogg", 60000000, 1144},
                            TCase{"c.wav", 132120576, 252}, TCase{"d.flac", 66060288, 252},
                            TCase{"e.wav", 132120575, 248}}) {
    ASSERT_EQ(RunDocumentTool({"truncate", "-s", std::to_string(test.mBytes), UserPath(test.mName)}, nullptr), 0);
    TPtr<TMultiSampleFile::TSampleFile> region(new TMultiSampleFile::TSampleFile());
    region->mPath = TString(UserPath(test.mName).c_str());
    EXPECT_EQ(EstimatedMultiSampleSize({region}), test.mEstimate) << test.mName;
  }
}

TEST_F(MultiSampleFilesTest, LargeImportsAskFirst) {
  // A real WAV whose file is made large by a sparse tail after its data.
  std::filesystem::copy_file(UserPath("t.wav"), UserPath("big.wav"));
  // By the estimate tested above, 132120576 bytes of WAV count as 63 * 4 = 252 MB, the figure the
  // question must quote.
  ASSERT_EQ(RunDocumentTool({"truncate", "-s", "132120576", UserPath("big.wav")}, nullptr), 0);
  WriteText("Big.sfz", "<region> sample=big.wav\n");

  AnswerQuestions(u"No");
  // Declining makes the import return false before anything in the instrument is replaced.
  EXPECT_FALSE(Import(u"Big.sfz"));
  ASSERT_EQ(mQuestions.size(), 1u);
  EXPECT_NE(mQuestions[0].find("(around 252 MB in total)"), std::string::npos);
  ASSERT_EQ(Generator().Samples().Count(), 1);
  EXPECT_EQ(SampleAt(0).FrameCount(), 100);

  SetMessageBoxHandler(nullptr);
  {
    // With message boxes suppressed nobody can answer, and the import has to go ahead, not wait or
    // give up.
    const TScopedMessageBoxSuppression suppressed;
    EXPECT_TRUE(Import(u"Big.sfz"));
  }
  ASSERT_EQ(Generator().Samples().Count(), 1);
  // The length comes from the WAV's own data, so the sparse tail adds no frames.
  EXPECT_EQ(SampleAt(0).FrameCount(), 4410);
}

class MultiSampleExportTest : public MultiSampleFilesTest {
protected:
  void SetUp() override {
    MultiSampleFilesTest::SetUp();
    // The four samples each cover a case: two share a name, one has no frames, and one has a slash
    // in its name, which a file name cannot hold. Properties that differ from the defaults are set
    // below so that they can be found in the SFZ text.
    mInstrument = AddInstrumentWithSamples(*mSong, u"Drums", {300, 200, 0, 150});
    SampleAt(0).mName = TString(u"Kick");
    SampleAt(1).mName = TString(u"Kick");
    SampleAt(3).mName = TString(u"A/B");
    SampleAt(0).mFinetune = static_cast<char>(-127);
    SampleAt(0).mVolume = 0.5f;
    // The range is given high note first, and the export must still write it in order, as lokey=40
    // hikey=70.
    SampleAt(1).Mapping().SetNoteRange(TRange<int>(70, 40));
    SampleAt(1).mOneShotTrigger = true;
    SampleAt(3).mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
    SampleAt(3).mLoopStart = 10u;
    SampleAt(3).mLoopEnd = 120u;
    SampleAt(3).Mapping().mLayer.SetValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
    mEditorFrame->mExportMode = TEditorFrameHook::kSampleExportWav;
  }
  std::vector<std::string> SampleFolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(UserPath("Drums Samples"))) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(MultiSampleExportTest, SamplesBecomeFilesAndRegions) {
  ASSERT_TRUE(ExportSfzMultiSample(UserFolder(), TString(u"Drums.sfz")));
  // The sample without frames gets no file, the second Kick gets a number, and the slash becomes
  // an underscore.
  EXPECT_EQ(SampleFolderNames(), (std::vector<std::string>{"A_B.wav", "Kick-01.wav", "Kick.wav"}));
  for (const std::string& name : SampleFolderNames()) {
    EXPECT_EQ(RunDocumentTool({"sox", "--i", UserPath("Drums Samples/" + name)}, nullptr), 0) << name;
  }
  const std::string sfz = DocumentFileBytes(UserPath("Drums.sfz"));
  EXPECT_NE(sfz.find("sample=Drums Samples/Kick.wav\n"), std::string::npos) << sfz;
  // Finetune goes back to cents: -127 * 100 / 128 is about -99.2, written as -99. Reading gives
  // -99 * 128 / 100, about -126.7, which rounds to -127 again, so the trip loses nothing here.
  EXPECT_NE(sfz.find("tune=-99\n"), std::string::npos) << sfz;
  EXPECT_NE(sfz.find("lokey=40 hikey=70\n"), std::string::npos) << sfz;
  // The full key range is not written out, yet the import below still ends at note 119, because
  // that is what a region without key opcodes gets.
  EXPECT_EQ(sfz.find("hikey=119"), std::string::npos) << sfz;

  // A fresh instrument reads back what was written.
  mInstrument = AddInstrumentWithSamples(*mSong, u"Again", {10});
  ASSERT_TRUE(Import(u"Drums.sfz"));
  // The empty sample was not exported, so the fourth sample of the old instrument is index 2 from
  // here on.
  ASSERT_EQ(Generator().Samples().Count(), 3);
  EXPECT_EQ(SampleAt(0).mFinetune.Value(), -127);
  // Volume passes through decibels as text, about -6.02 dB for 0.5, so it returns only
  // approximately.
  EXPECT_NEAR(SampleAt(0).mVolume.Value(), 0.5f, 1e-5f);
  EXPECT_EQ(SampleAt(0).Mapping().mNoteStart.Value(), 0);
  EXPECT_EQ(SampleAt(0).Mapping().mNoteEnd.Value(), 119);
  EXPECT_EQ(SampleAt(1).Mapping().mNoteStart.Value(), 40);
  EXPECT_EQ(SampleAt(1).Mapping().mNoteEnd.Value(), 70);
  EXPECT_TRUE(SampleAt(1).mOneShotTrigger.Value());
  // Names come back from the file names.
  EXPECT_EQ(Utf8(SampleAt(2).mName.Value()), "A_B");
  EXPECT_EQ(SampleAt(2).FrameCount(), 150);
  // The loop travels in the sample file.
  EXPECT_EQ(SampleAt(2).mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(SampleAt(2).mLoopStart.Value(), 10u);
  EXPECT_EQ(SampleAt(2).mLoopEnd.Value(), 120u);
  EXPECT_EQ(SampleAt(2).Mapping().mLayer.Value(), TInstrumentTypes::kSampleSplitNoteOffLayer);
}

TEST_F(MultiSampleExportTest, FlacExportsAreAcceptedByTheReferenceDecoder) {
  mEditorFrame->mExportMode = TEditorFrameHook::kSampleExportFlac;
  // The name has no extension here, and the samples still land in the same "Drums Samples" folder.
  ASSERT_TRUE(ExportSfzMultiSample(UserFolder(), TString(u"Drums")));
  EXPECT_EQ(SampleFolderNames(), (std::vector<std::string>{"A_B.flac", "Kick-01.flac", "Kick.flac"}));
  for (const std::string& name : SampleFolderNames()) {
    // The flac tool decodes the whole file in test mode and returns nonzero on any error, so this
    // checks the stream and not just its header.
    EXPECT_EQ(RunDocumentTool({"flac", "-t", "-s", UserPath("Drums Samples/" + name)}, nullptr), 0) << name;
  }
}

TEST_F(MultiSampleExportTest, ReExportReplacesOnlyAFolderOfSamples) {
  ASSERT_TRUE(ExportSfzMultiSample(UserFolder(), TString(u"Drums.sfz")));
  SampleAt(3).mName = TString(u"Snare");
  ASSERT_TRUE(ExportSfzMultiSample(UserFolder(), TString(u"Drums.sfz")));
  // A_B.wav from the first export is gone, so the folder is replaced and not merely added to.
  EXPECT_EQ(SampleFolderNames(), (std::vector<std::string>{"Kick-01.wav", "Kick.wav", "Snare.wav"}));

  // A folder that holds anything but sample files is left alone and the export refused.
  WriteText("Drums Samples/notes.txt", "mine");
  TakeStatusMessages();
  EXPECT_FALSE(ExportSfzMultiSample(UserFolder(), TString(u"Drums.sfz")));
  EXPECT_TRUE(std::filesystem::exists(UserPath("Drums Samples/notes.txt")));
  EXPECT_EQ(TakeErrorStatusTexts(), (std::vector<std::string>{"Failed to create folder '" + UserPath("Drums Samples/") +
                                                              "' for the samples. Export failed."}));
  // So is a link to another folder.
  std::filesystem::remove_all(UserPath("Drums Samples"));
  std::filesystem::create_directory(UserPath("elsewhere"));
  WriteText("elsewhere/Kick.wav", "keep");
  // The linked folder holds only a sample file, so its contents alone would not stop the export;
  // the link must. Kick.wav is also a name the export would write, so following the link would
  // overwrite it.
  std::filesystem::create_directory_symlink(UserPath("elsewhere"), UserPath("Drums Samples"));
  EXPECT_FALSE(ExportSfzMultiSample(UserFolder(), TString(u"Drums.sfz")));
  EXPECT_EQ(DocumentFileBytes(UserPath("elsewhere/Kick.wav")), "keep");
}

TEST_F(MultiSampleExportTest, TheSplitMapsPresetSaveWritesThroughTheDocumentFiles) {
  // No call names this object: it is here for what its construction sets up, and it lives until
  // the end of the test, past the save.
  const TDocumentFiles documentFiles;
  ASSERT_TRUE(Generator().SplitMap().SavePreset(TString(UserPath("Drums.sfz").c_str())));
  EXPECT_TRUE(std::filesystem::exists(UserPath("Drums.sfz")));
  EXPECT_EQ(SampleFolderNames().size(), 3u);
}

}  // namespace
