/*
 * Starts real threads through StartThread and checks which global storage, singletons, role and
 * scheduling they get. The fixture prepares one storage with a plug-in instance, and a test enters
 * a storage with TGlobalStorageScope before starting a thread. Observe copies what the new thread
 * sees into a TObservation, which the test reads after StartAndFinish has waited for the thread's
 * end.
 */
#include "ThreadSchedulingSupport.h"

#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"
#include "base/startup/ProcessStartUp.h"
#include "base/system/RuntimeRandom.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadEvent.h"
#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

// An upper bound for slow machines; the wait returns as soon as the event is signalled.
constexpr int kGenerousStartMilliseconds = 20000;

// Signals when the thread that set it ends, after StartThread's routine returned.
struct TThreadEndSignal {
  TThreadEvent* mEvent = nullptr;
  ~TThreadEndSignal() {
    if (mEvent) {
      mEvent->Signal();
    }
  }
};
thread_local TThreadEndSignal tThreadEnd;

// What a started thread saw.
struct TObservation {
  int32_t mStorageIndex = -1;
  TThreadManager* mManager = nullptr;
  TSystemGlobals* mGlobals = nullptr;
  int mRole = -2;
  bool mRoleServed = false;
  int mThreadId = 0;
  TThreadEvent mEnded;
};

uint32_t Observe(void* argument) {
  TObservation* observation = static_cast<TObservation*>(argument);
  // Armed first, but it fires when the thread's locals are destroyed. Signalling at the end of
  // Observe would be too early: the tests also check that the role is given up and the scheduling
  // restored, which happens after Observe returns.
  tThreadEnd.mEvent = &observation->mEnded;
  observation->mStorageIndex = CurrentGlobalStorageIndex();
  observation->mManager = TThreadManager::Instance();
  observation->mGlobals = TSystemGlobals::Instance();
  observation->mRole = CurrentThreadRole();
  observation->mRoleServed = observation->mManager && observation->mManager->IsRoleServed(kThreadRoleFile);
  observation->mThreadId = static_cast<int>(syscall(SYS_gettid));
  return 7;
}

// One started instance, as the shell makes it: a storage of its own, counted.
class ThreadStartTest : public ::testing::Test {
protected:
  void SetUp() override {
    mFirst = CreateGlobalStorage();
    TGlobalStorageScope scope(mFirst);
    AddPlugInInstance();
  }
  void TearDown() override {
    {
      // The inner block ends the scope before the storage it refers to is destroyed.
      TGlobalStorageScope scope(mFirst);
      RemovePlugInInstance();
    }
    DestroyGlobalStorage(mFirst);
  }

  // Starts Observe and waits until the thread is gone.
  static uint32_t StartAndFinish(TObservation& observation, EThreadRole role, int kind, const TString& name) {
    const uint32_t id = StartThread(&Observe, &observation, role, kind, name);
    EXPECT_NE(id, 0u);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(observation.mEnded.Wait(kGenerousStartMilliseconds));
    return id;
  }

  int32_t mFirst = 0;
};

TEST_F(ThreadStartTest, AThreadStartedInTheSecondInstanceSeesItsSingletons) {
  const int32_t second = CreateGlobalStorage();
  TThreadManager* secondManager = nullptr;
  TSystemGlobals* secondGlobals = nullptr;
  TObservation observation;
  {
    TGlobalStorageScope scope(second);
    AddPlugInInstance();
    secondManager = TThreadManager::Instance();
    secondGlobals = TSystemGlobals::Instance();
    // Started while the second storage is current, which is what the new thread has to take over.
    StartAndFinish(observation, kThreadRoleNone, kThreadPriorityNormal, TString("Observer"));
  }
  TThreadManager* firstManager = nullptr;
  {
    TGlobalStorageScope scope(mFirst);
    firstManager = TThreadManager::Instance();
  }
  EXPECT_EQ(observation.mStorageIndex, second);
  // Without this check two null managers would compare equal below and the test would prove
  // nothing.
  ASSERT_NE(secondManager, nullptr);
  EXPECT_EQ(observation.mManager, secondManager);
  EXPECT_EQ(observation.mGlobals, secondGlobals);
  EXPECT_NE(observation.mManager, firstManager);
  {
    TGlobalStorageScope scope(second);
    RemovePlugInInstance();
  }
  DestroyGlobalStorage(second);
}

// The role is seen as served from inside the thread and as free again once it has ended. The
// returned id must be the kernel's thread id.
TEST_F(ThreadStartTest, AThreadWithARoleServesItForItsWholeLife) {
  TGlobalStorageScope scope(mFirst);
  TObservation observation;
  const uint32_t id = StartAndFinish(observation, kThreadRoleFile, kThreadPriorityNormal, TString("FILE"));
  EXPECT_EQ(observation.mRole, kThreadRoleFile);
  EXPECT_TRUE(observation.mRoleServed);
  EXPECT_FALSE(TThreadManager::Instance()->IsRoleServed(kThreadRoleFile));
  EXPECT_EQ(static_cast<int>(id), observation.mThreadId);
}

TEST_F(ThreadStartTest, TheRoleOrTheKindChoosesTheRealTimeLevelAndTheNameIsSet) {
  TGlobalStorageScope scope(mFirst);
  struct TCase {
    EThreadRole mRole;
    int mKind;
    const char* mName;
    std::vector<std::pair<int, int>> mSchedulings;
    std::vector<std::string> mNames;
  };
  // Audio gives 70 although the highest kind alone gives 60, and file holds a time-critical thread
  // at 50. Kind 9 without a role has no real-time level, so no scheduling call is made. An empty
  // name is not set at all, while the nice value follows the kind in every case.
  const std::vector<TCase> cases = {
      {kThreadRoleAudio, kThreadPriorityHighest, "Audio Slave 1", {{SCHED_FIFO, 70}, {SCHED_OTHER, 0}}, {"Audio Slave 1"}},
      {kThreadRoleNone, kThreadPriorityHighest, "Socket Server", {{SCHED_FIFO, 60}, {SCHED_OTHER, 0}}, {"Socket Server"}},
      {kThreadRoleFile, kThreadPriorityTimeCritical, "", {{SCHED_FIFO, 50}, {SCHED_OTHER, 0}}, {}},
      {kThreadRoleNone, 9, "Progress", {}, {"Progress"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TScopedSchedulingRecorder recorder;
    TObservation observation;
    StartAndFinish(observation, c.mRole, c.mKind, TString(c.mName));
    const TSchedulingRecord record = recorder.Recorded();
    EXPECT_EQ(record.mSchedulings, c.mSchedulings);
    EXPECT_EQ(record.mNames, c.mNames);
    EXPECT_EQ(record.mNiceValues, std::vector<int>{ThreadNiceValueForKind(c.mKind)});
  }
}

// The new thread draws 41, the first value after seed 1, although its parent was seeded with 99
// and had already drawn once: neither seed nor position is inherited.
TEST(RuntimeRandomConcurrencyTest, EveryThreadHasItsOwnSequence) {
  SeedRuntimeRandom(99);
  RuntimeRandom();
  int first = -1;
  std::thread([&] { first = RuntimeRandom(); }).join();
  EXPECT_EQ(first, 41);
}

}  // namespace
