/*
 * Follows the start-up and shut-down of the process that come with the first and the last plug-in
 * instance. A helper class plays the instance: it makes a global storage, adds the instance while
 * that storage is current, and undoes both in reverse order. The tests then look at the singletons
 * of a storage and at state shared by the whole process, such as the thread system and the
 * constant strings. The instance count is shared as well, so a test has to end its instances for
 * the next one to begin from zero.
 */
#include "base/core/WeakPtr.h"
#include "base/crash/CrashHandling.h"
#include "base/folders/TemporaryFolders.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"
#include "base/log/Log.h"
#include "base/startup/ProcessStartUp.h"
#include "base/system/RandomSeed.h"
#include "base/text/ConstantStrings.h"
#include "base/text/ReadableException.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/vector/VectorDispatch.h"
#include "tests/support/StringPrinting.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The singletons of the current storage, as the start-up makes them.
struct TSingletons {
  // The initialisers run when a TSingletons is built and read the storage that is current at that
  // moment. The object is a snapshot and does not follow later changes.
  TThreadManager* mManager = TThreadManager::Instance();
  TThreadCommunicator* mCommunicator = TThreadCommunicator::Instance();
  TSystemGlobals* mGlobals = TSystemGlobals::Instance();
  TCommandPoolGlobals* mPools = TCommandPoolGlobals::Instance();
  bool AllThere() const { return mManager && mCommunicator && mGlobals && mPools; }
  // Not the opposite of AllThere: with some singletons present and others missing, both return
  // false.
  bool NoneThere() const { return !mManager && !mCommunicator && !mGlobals && !mPools; }
};

// A plug-in instance as the shell makes one: its own storage, counted while it lives.
class TInstance {
public:
  TInstance() : mStorage(CreateGlobalStorage()) {
    // The storage has to be current during AddPlugInInstance, because the singletons are made in
    // the current one.
    TGlobalStorageScope scope(mStorage);
    AddPlugInInstance();
  }
  ~TInstance() {
    {
      // The inner block ends the scope before the storage is destroyed, so the thread does not
      // still have it as its current storage at that point.
      TGlobalStorageScope scope(mStorage);
      RemovePlugInInstance();
    }
    DestroyGlobalStorage(mStorage);
  }
  // A copy would remove the same instance and destroy the same storage a second time.
  TInstance(const TInstance&) = delete;
  TInstance& operator=(const TInstance&) = delete;

  int32_t Storage() const { return mStorage; }
  TSingletons Singletons() const {
    TGlobalStorageScope scope(mStorage);
    // The snapshot is built before the scope's destructor runs, so it still reads this instance's
    // storage.
    return TSingletons();
  }

private:
  int32_t mStorage;
};

TEST(ProcessStartUpTest, BeforeTheFirstInstanceNothingOfTheThreadSystemExists) {
  EXPECT_EQ(PlugInInstanceCount(), 0);
  EXPECT_FALSE(IsThreadSystemRunning());
  EXPECT_EQ(TThreadManager::Instance(), nullptr);
  EXPECT_FALSE(WeakReferenceRegistryExists());
  EXPECT_TRUE(OutOfMemoryMessage().IsEmpty());
}

TEST(ProcessStartUpTest, TheFirstInstanceStartsTheProcessAndTheLastShutsItDown) {
  {
    TInstance first;
    EXPECT_EQ(PlugInInstanceCount(), 1);
    EXPECT_TRUE(IsThreadSystemRunning());
    EXPECT_TRUE(WeakReferenceRegistryExists());
    EXPECT_TRUE(ConstantValuesReady());
    EXPECT_EQ(OutOfMemoryMessage(), TString("Out of Memory! Please try to free up some memory and try again."));
    EXPECT_NE(VectorImplementation(), EVectorImplementation::kNone);
    const TSingletons singletons = first.Singletons();
    EXPECT_TRUE(singletons.AllThere());
    {
      TGlobalStorageScope scope(first.Storage());
      EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
    }
    // The default storage, which no instance uses, has none of them.
    EXPECT_TRUE(TSingletons().NoneThere());
  }
  EXPECT_EQ(PlugInInstanceCount(), 0);
  EXPECT_FALSE(IsThreadSystemRunning());
  EXPECT_FALSE(WeakReferenceRegistryExists());
  EXPECT_FALSE(ConstantValuesReady());
  EXPECT_TRUE(OutOfMemoryMessage().IsEmpty());
  // The creator lists are empty: a storage made now gets no singletons.
  const int32_t later = CreateGlobalStorage();
  {
    TGlobalStorageScope scope(later);
    EXPECT_TRUE(TSingletons().NoneThere());
  }
  DestroyGlobalStorage(later);
}

TEST(ProcessStartUpTest, ASecondInstanceGetsItsOwnSingletonsWithoutAnotherStartUp) {
  TInstance first;
  // The seed serves as a marker: it must still be 4711 once the second instance has been made.
  SetRandomSeed(4711);
  {
    TInstance second;
    EXPECT_EQ(PlugInInstanceCount(), 2);
    EXPECT_EQ(RandomSeed(), 4711u);
    const TSingletons mine = second.Singletons();
    const TSingletons theirs = first.Singletons();
    ASSERT_TRUE(mine.AllThere());
    EXPECT_NE(mine.mManager, theirs.mManager);
    EXPECT_NE(mine.mCommunicator, theirs.mCommunicator);
    EXPECT_NE(mine.mGlobals, theirs.mGlobals);
    EXPECT_NE(mine.mPools, theirs.mPools);
    TGlobalStorageScope scope(second.Storage());
    // Its thread manager was made on this thread: this thread is its GUI thread.
    EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
  }
  // Ending one of two instances lowers the count to 1 but must not stop the thread system or take
  // the singletons of the instance that remains.
  EXPECT_EQ(PlugInInstanceCount(), 1);
  EXPECT_TRUE(IsThreadSystemRunning());
  EXPECT_TRUE(first.Singletons().AllThere());
}

TEST(ProcessStartUpTest, ANewFirstInstanceStartsEverythingAgain) {
  { TInstance gone; }
  // The process has been started and shut down once by now, so this instance is a first one again
  // and needs the complete start-up.
  TInstance again;
  EXPECT_TRUE(IsThreadSystemRunning());
  EXPECT_TRUE(again.Singletons().AllThere());
  TInstance next;
  EXPECT_TRUE(next.Singletons().AllThere());
  EXPECT_NE(next.Singletons().mManager, again.Singletons().mManager);
}

TEST(ProcessStartUpTest, TheShutDownRemovesTheTemporaryFolderAndReleasesTheLog) {
  // Held past the shut-down so that the old log still exists when the two are compared; otherwise
  // a new log could be given the same address.
  TPtr<TLog> logBefore = TLog::Instance();
  // Declared outside the block, because its path is needed after the instance that made the folder
  // has ended.
  TDirectory folder;
  {
    TInstance only;
    TGlobalStorageScope scope(only.Storage());
    folder = TemporaryDirectory();
    ASSERT_TRUE(folder.Exists());
  }
  EXPECT_FALSE(folder.Exists());
  const TPtr<TLog> logAfter = TLog::Instance();
  EXPECT_NE(logAfter.Get(), logBefore.Get());
}

TEST(ProcessStartUpTest, TheShutDownRunsWhatIsStillQueued) {
  bool ran = false;
  {
    TInstance only;
    TGlobalStorageScope scope(only.Storage());
    // The function may run at any time up to the end of the shut-down, so the flag it writes lives
    // outside the block and is read after the instance is gone.
    TThreadCommunicator::Instance()->PostFunction(kThreadRoleFile, [&] { ran = true; });
  }
  EXPECT_TRUE(ran);
}

TEST(ProcessStartUpTest, AStartUpThatThrowsIsUndoneByTheShutDownAndALaterOneSucceeds) {
  // The storage is handled by hand here. If the constructor of TInstance threw, its destructor
  // would not run, and neither the instance nor the storage would be taken down.
  const int32_t storage = CreateGlobalStorage();
  {
    TGlobalStorageScope scope(storage);
    {
      // Memory is short for the start-up alone: the scope ends before the shut-down below.
      TestEnvironment::TScopedExhaustedMemory exhausted;
      EXPECT_THROW(AddPlugInInstance(), TOutOfMemoryException);
    }
    // It threw half-way, with the thread system up.
    ASSERT_TRUE(IsThreadSystemRunning());
    // The shell ends the failed creation of the only instance.
    EXPECT_EQ(PlugInInstanceCount(), 1);
    // The failed instance was counted in spite of the exception, so it needs this call like any
    // other. Leaving it out would keep the count at 1, and the next instance would not be a first
    // one.
    RemovePlugInInstance();
    EXPECT_EQ(PlugInInstanceCount(), 0);
    EXPECT_FALSE(IsThreadSystemRunning());
    EXPECT_FALSE(WeakReferenceRegistryExists());
    EXPECT_TRUE(OutOfMemoryMessage().IsEmpty());
    EXPECT_TRUE(TSingletons().NoneThere());
  }
  DestroyGlobalStorage(storage);
  TInstance next;
  EXPECT_TRUE(IsThreadSystemRunning());
  EXPECT_TRUE(next.Singletons().AllThere());
}

}  // namespace
