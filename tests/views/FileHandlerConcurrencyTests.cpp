#include "tests/views/FileHandlerReadsTestSupport.h"

namespace {

// The read outlives its handler: it keeps counting into the shared record and reads its
// sample, both of which it holds.
TEST_F(FileHandlerReadsTest, AHandlerDestroyedWhileAReadHangsFreesNothingTheReadTouches) {
  UseFakeTime();
  static std::atomic<bool> sReadSample{false};
  sReadSample = false;
  TFileHandler::SetSampleRead([](TSampleLoadJob& job) {
    ++gFileHandlerTestReads;
    while (!gFileHandlerTestReleaseRead.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sReadSample = job.mSample->mName.Value() == TString(u"Target") && job.mBuffer;
    return true;
  });
  mSample->mName = TString(u"Target");
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Hang.wav"), *mSample, true));
  WaitUntil([] { return gFileHandlerTestReads.load() == 1; });
  const TPtr<TSampleLoadCounters> counters = Handler().Counters();
  // The destructor's abort gives up after its three periods.
  TFileHandler::DestroyInstance();
  EXPECT_EQ(counters->mRunningLoads.load(), 1);
  gFileHandlerTestReleaseRead = true;
  WaitUntil([&counters] { return counters->mRunningLoads.load() == 0; });
  EXPECT_TRUE(sReadSample.load());
}

// Reads started and aborted from the GUI while their threads step: the counters and the abort
// requests are the only shared state besides the sample.
TEST_F(FileHandlerReadsTest, ReadsStartedAndAbortedInTurnEndCleanly) {
  TFileHandler::SetSampleRead(&FileHandlerAbortableRead);
  // The reads must get to their abort checks before an abort gives up, however slowly their
  // threads start: each wait here takes real time, and the fake time moves on by no more.
  TFileHandler::SetSleep([](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gFileHandlerTestClockMs += 1;
  });
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Loop.wav"), *mSample, true));
    ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"Prehear.wav"), PrehearSample(), true));
  }
  EXPECT_TRUE(Handler().AbortSampleLoading());
  EXPECT_TRUE(Handler().AbortSamplePrehearing());
  EXPECT_FALSE(Handler().IsLoadingSample());
  EXPECT_FALSE(Handler().IsPrehearingSample());
}

}  // namespace
