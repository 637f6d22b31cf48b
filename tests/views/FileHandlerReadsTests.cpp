/*
 * Checks how the file handler runs sample reads: on the caller's thread or on its own threads, how
 * an abort waits for a read and gives up, how one prehear replaces another, and how idle and frame
 * events drive the backup check. A test that loads first installs its own read with SetSampleRead,
 * then calls LoadSample and waits for the loading or prehearing flag to drop before it looks at
 * what the read left behind. The reads are plain functions or captureless lambdas, so they report
 * through function statics and the shared atomic counter. Tests of time-outs and intervals call
 * UseFakeTime before anything else, because it destroys and remakes the handler.
 */
#include "app/events/ApplicationEvents.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/hooks/EditorFrameHook.h"
#include "tests/views/FileHandlerReadsTestSupport.h"

#include <stdexcept>

namespace {

const char kLoadingAbortFailure[] =
    "Failed to stop loading the currently loaded sample. This can occasionally happen under high work load.\n\nIf "
    "this happens over and over again, then please restart ";

TEST_F(FileHandlerReadsTest, AnAbortWithNothingRunningAnswersAtOnce) {
  UseFakeTime();
  EXPECT_TRUE(Handler().AbortSampleLoading());
  EXPECT_TRUE(Handler().AbortSamplePrehearing());
  // In this test the fake clock moves only when the handler pauses, so a reading of 0 shows that
  // neither abort slept even once.
  EXPECT_EQ(gFileHandlerTestClockMs.load(), 0);
  EXPECT_TRUE(LogLines("File Im/Export").empty());
}

TEST_F(FileHandlerReadsTest, AReadThatNeverStepsMakesTheAbortGiveUpAfterThreePeriods) {
  UseFakeTime();
  TFileHandler::SetSampleRead(&FileHandlerStuckRead);
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Stuck.wav"), *mSample, true));
  // The count reaches 1 once the read is on its thread, so the abort below surely meets a running
  // read.
  WaitUntil([] { return gFileHandlerTestReads.load() == 1; });
  EXPECT_TRUE(Handler().IsLoadingSample());
  TakeStatusMessages();
  EXPECT_FALSE(Handler().AbortSampleLoading());
  EXPECT_EQ(LogLines("File Im/Export"),
            (std::vector<std::string>{"Timeout in 'AbortSampleLoading'", "Timeout in 'AbortSampleLoading'",
                                      "Fatal Timeout in 'AbortSampleLoading' (skipping)"}));
  // Three periods of 2000 ms, counted in 5 ms pauses.
  EXPECT_GT(gFileHandlerTestClockMs.load(), 6000);
  // The margin of 100 ms allows for 20 extra pauses of 5 ms.
  EXPECT_LT(gFileHandlerTestClockMs.load(), 6100);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].mSeverity, 2);
  // A search backwards from position 0 can match only at the very start, so this is a prefix test
  // that leaves the end of the sentence open.
  EXPECT_EQ(status[0].mText.rfind(kLoadingAbortFailure, 0), 0u) << status[0].mText;
  EXPECT_EQ(status[0].mText.find("$M"), std::string::npos);
  // A new read does not start while the old one hangs.
  EXPECT_FALSE(Handler().LoadSample(Folder(), TString(u"Next.wav"), *mSample, true));
  // The stuck read is still looping here. TearDown sets the release flag and waits for it before
  // the handler is destroyed.
  EXPECT_EQ(gFileHandlerTestReads.load(), 1);
}

TEST_F(FileHandlerReadsTest, ASecondAbortWhileOneWaitsAnswersAtOnce) {
  // The read itself asks for an abort while the first one waits for it, then stops.
  static std::atomic<int> sSecondAbort{-1};
  // A captureless lambda can only report through a static, which outlives the test and is
  // therefore reset. The value -1 means that the second abort was never asked.
  sSecondAbort = -1;
  TFileHandler::SetSampleRead([](TSampleLoadJob& job) {
    while (!job.IsAbortRequested()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // This call runs inside the read that the first abort is waiting for. If it waited as well, it
    // would wait for its own caller to return.
    sSecondAbort = TFileHandler::Instance()->AbortSampleLoading() ? 1 : 0;
    return false;
  });
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Wait.wav"), *mSample, true));
  EXPECT_TRUE(Handler().AbortSampleLoading());
  EXPECT_EQ(sSecondAbort.load(), 0);
  EXPECT_FALSE(Handler().IsLoadingSample());
  EXPECT_TRUE(LogLines("File Im/Export").empty());
}

TEST_F(FileHandlerReadsTest, ASecondPrehearWaitsForTheFirstAndItsSampleToBeCleared) {
  TFileHandler::SetSampleRead(&FileHandlerAbortableRead);
  TSample& prehear = PrehearSample();
  // The sample gets data up front, so that finding none in the second read means that it was
  // cleared in between.
  ASSERT_TRUE(prehear.CreateSampleBuffer(100, 1, 16, 44100));
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"One.wav"), prehear, true));
  WaitUntil([] { return gFileHandlerTestReads.load() == 1; });
  EXPECT_TRUE(Handler().IsPrehearingSample());
  EXPECT_FALSE(Handler().IsLoadingSample());
  // The second read runs only after the first stopped and let go of its data.
  static std::atomic<bool> sSawData{true};
  // Starting from true makes the last check fail if the second read never runs.
  sSawData = true;
  // The first read is still looping in the function installed before. Nothing has set the release
  // flag, so it can end only through an abort request, which the next LoadSample has to cause.
  TFileHandler::SetSampleRead([](TSampleLoadJob& job) {
    sSawData = job.mSample->HasSampleData();
    ++gFileHandlerTestReads;
    return true;
  });
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Two.wav"), prehear, true));
  WaitUntil([] { return !Handler().IsPrehearingSample(); });
  EXPECT_EQ(gFileHandlerTestReads.load(), 2);
  EXPECT_FALSE(sSawData.load());
}

TEST_F(FileHandlerReadsTest, AnEscapingExceptionIsLoggedAndReportedAndTheCountersStillDrop) {
  // The return type is spelled out because a body that only throws would deduce void and not
  // convert to the read's function type.
  TFileHandler::SetSampleRead([](TSampleLoadJob&) -> bool { throw std::runtime_error("decoder crashed"); });
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Crash.wav"), *mSample, true));
  WaitUntil([] { return !Handler().IsLoadingSample(); });
  EXPECT_EQ(LogLines("FileThread"), std::vector<std::string>{"Caught an exception in the file thread!"});
  // The serious-error report waits for the GUI role.
  EXPECT_TRUE(Communicator().Queue(kThreadRoleFile, kThreadRoleGui).IsPending());
  PumpRole(kThreadRoleGui);
}

TEST_F(FileHandlerReadsTest, ASynchronousReadRunsOnTheCallersThreadAndAnswersItsResult) {
  static std::atomic<EThreadRole> sRole{kThreadRoleNone};
  TFileHandler::SetSampleRead([](TSampleLoadJob& job) {
    sRole = CurrentThreadRole();
    EXPECT_TRUE(TFileHandler::Instance()->IsLoadingSample());
    // The answer depends on the name, so one installed read shows that both true and false come
    // through to the caller.
    return job.mFileName == TString(u"Good.wav");
  });
  EXPECT_TRUE(Handler().LoadSample(Folder(), TString(u"Good.wav"), *mSample, false));
  EXPECT_EQ(sRole.load(), CurrentThreadRole());
  EXPECT_FALSE(Handler().LoadSample(Folder(), TString(u"Bad.wav"), *mSample, false));
  EXPECT_FALSE(Handler().IsLoadingSample());
  // Through the model's hook as well.
  EXPECT_TRUE(TFileHandlerHook::Instance()->LoadSampleSynchronously(Folder(), TString(u"Good.wav"), *mSample));
  // Without a read installed nothing loads.
  TFileHandler::SetSampleRead(nullptr);
  EXPECT_FALSE(Handler().LoadSample(Folder(), TString(u"Good.wav"), *mSample, false));
}

TEST_F(FileHandlerReadsTest, ThreadsReadInTheirRolesUnderTheirName) {
  static std::atomic<EThreadRole> sRole{kThreadRoleNone};
  TFileHandler::SetSampleRead([](TSampleLoadJob& job) {
    sRole = CurrentThreadRole();
    return true;
  });
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Load.wav"), *mSample, true));
  WaitUntil([] { return !Handler().IsLoadingSample(); });
  EXPECT_EQ(sRole.load(), kThreadRoleFile);
  // The target sample alone selects the thread: the sample of instrument -1 goes to the preload
  // role, mSample to the file role.
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Prehear.wav"), PrehearSample(), true));
  WaitUntil([] { return !Handler().IsPrehearingSample(); });
  EXPECT_EQ(sRole.load(), kThreadRoleFilePreload);
}

// An editor that has started, with backups every 10 minutes that are switched off (so that the
// check itself writes nothing).
class TStartedTestEditor : public TEditorFrameHook {
public:
  // The registration lasts exactly as long as the object, so a local editor is the registered one
  // until its test returns.
  TStartedTestEditor() { Register(this); }
  ~TStartedTestEditor() override { Unregister(this); }
  bool ValidateDocumentsOnLoad() const override { return false; }
  bool ValidateDocumentsOnSave() const override { return false; }
  TSampleExportMode SampleExportMode() const override { return kSampleExportFlac; }
  void ShowInstrumentComments(TKorvaneSong&) override {}
  TBackupPreferences BackupPreferences() const override {
    TBackupPreferences prefs;
    prefs.mAutosaveBackupInterval = 10;
    return prefs;
  }
  bool HasFinishedStartUp() const override { return true; }
};

TEST_F(FileHandlerReadsTest, FrameAndIdleEventsRunTheBackupCheckOnTheHandlersRecord) {
  UseFakeTime();
  TStartedTestEditor editor;
  // The reference is taken after UseFakeTime, since the handler it belongs to is remade there.
  TSongBackupState& backups = Handler().BackupState();
  backups.mStopwatch.Restart();
  // Nine minutes, or 540000 ms, stay below the interval of ten, so the idle event must leave the
  // stopwatch running.
  gFileHandlerTestClockMs += 9 * 60000;
  TGuiIdleEvent idle;
  EXPECT_EQ(Handler().HandleApplicationEvent(&idle), 1);
  EXPECT_GT(backups.mStopwatch.ElapsedMilliseconds(), 0.0f);
  // Past the interval the check ran and started counting again.
  gFileHandlerTestClockMs += 2 * 60000;
  TEndOfFrameEvent other;
  // Eleven minutes have passed by now, yet the end of a frame triggers no check; the begin of the
  // next one does.
  EXPECT_EQ(Handler().HandleApplicationEvent(&other), 1);
  EXPECT_GT(backups.mStopwatch.ElapsedMilliseconds(), 0.0f);
  TBeginOfNewFrameEvent frame;
  EXPECT_EQ(Handler().HandleApplicationEvent(&frame), 1);
  EXPECT_EQ(backups.mStopwatch.ElapsedMilliseconds(), 0.0f);
  // Inside the check itself nothing runs again.
  gFileHandlerTestClockMs += 11 * 60000;
  backups.mNesting = 1;
  EXPECT_EQ(Handler().HandleApplicationEvent(&frame), 1);
  EXPECT_GT(backups.mStopwatch.ElapsedMilliseconds(), 0.0f);
  backups.mNesting = 0;
}

}  // namespace
