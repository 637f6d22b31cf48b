#include "ThreadSystemFixture.h"

#include "base/desktop/FileDialogs.h"
#include "base/files/Directory.h"
#include "base/files/FolderChanges.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemCallbacks.h"
#include "base/process/ProcessPipe.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/RoleAssertionChecks.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using ThreadManagerTest = ThreadSystemTest;

std::vector<int> ServedRoles() {
  std::vector<int> served;
  for (EThreadRole role : kThreadRoles) {
    if (TThreadManager::Instance()->IsRoleServed(role)) {
      served.push_back(role);
    }
  }
  return served;
}

TEST(ThreadRoleNameTest, NamesEveryRole) {
  const char* const expected[] = {"MIDI", "MIDI Server", "Audio", "GUI", "GUI Idle", "FILE", "FILE Preload"};
  for (EThreadRole role : kThreadRoles) {
    EXPECT_STREQ(ThreadRoleName(role), expected[role]);
  }
  EXPECT_STREQ(ThreadRoleName(kThreadRoleNone), "???");
  EXPECT_STREQ(ThreadRoleName(static_cast<EThreadRole>(7)), "???");
}

TEST(ThreadSystemFlagTest, NoManagerWhileTheThreadSystemIsDown) {
  EXPECT_FALSE(IsThreadSystemRunning());
  EXPECT_EQ(TThreadManager::Instance(), nullptr);
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleNone);
}

TEST_F(ThreadManagerTest, TheConstructingThreadServesTheGuiRole) {
  EXPECT_EQ(Manager().CurrentRole(), kThreadRoleGui);
  EXPECT_STREQ(Manager().CurrentRoleName(), "GUI");
  EXPECT_EQ(ServedRoles(), std::vector<int>{kThreadRoleGui});
  EXPECT_FALSE(Manager().IsAudioSlave());
  EXPECT_EQ(Manager().SlaveIndex(), -1);

  SetThreadSystemRunning(false);
  EXPECT_EQ(TThreadManager::Instance(), nullptr);
  SetThreadSystemRunning(true);
  EXPECT_NE(TThreadManager::Instance(), nullptr);
}

TEST_F(ThreadManagerTest, EnterAndLeaveRole) {
  Manager().LeaveRole(kThreadRoleGui);
  EXPECT_EQ(Manager().CurrentRole(), kThreadRoleNone);
  EXPECT_STREQ(Manager().CurrentRoleName(), "???");
  EXPECT_TRUE(ServedRoles().empty());

  Manager().EnterRole(kThreadRoleFile);
  EXPECT_EQ(Manager().CurrentRole(), kThreadRoleFile);
  EXPECT_EQ(ServedRoles(), std::vector<int>{kThreadRoleFile});
  Manager().LeaveRole(kThreadRoleFile);
  Manager().EnterRole(kThreadRoleGui);
  EXPECT_EQ(ServedRoles(), std::vector<int>{kThreadRoleGui});
}

TEST_F(ThreadManagerTest, ScopedSwitchToTheSameRoleChangesNothing) {
  {
    TScopedThreadRole same(kThreadRoleGui);
    EXPECT_EQ(Manager().CurrentRole(), kThreadRoleGui);
    EXPECT_EQ(ServedRoles(), std::vector<int>{kThreadRoleGui});
  }
  EXPECT_EQ(Manager().CurrentRole(), kThreadRoleGui);
  EXPECT_EQ(ServedRoles(), std::vector<int>{kThreadRoleGui});
}

TEST_F(ThreadManagerTest, ScopedSwitchFromGuiToAudioMovesTheServedFlagAndBack) {
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(Manager().CurrentRole(), kThreadRoleAudio);
    EXPECT_STREQ(Manager().CurrentRoleName(), "Audio");
    EXPECT_EQ(ServedRoles(), std::vector<int>{kThreadRoleAudio});
    {
      TScopedThreadRole none(kThreadRoleNone);
      EXPECT_EQ(Manager().CurrentRole(), kThreadRoleNone);
      EXPECT_TRUE(ServedRoles().empty());
    }
    EXPECT_EQ(ServedRoles(), std::vector<int>{kThreadRoleAudio});
  }
  EXPECT_EQ(Manager().CurrentRole(), kThreadRoleGui);
  EXPECT_EQ(ServedRoles(), std::vector<int>{kThreadRoleGui});
}

TEST_F(ThreadManagerTest, AnAudioSlaveHasNoRoleOfItsOwn) {
  const int index = Manager().EnterAudioSlave();
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Manager().CurrentRole(), kThreadRoleNone);
  EXPECT_TRUE(Manager().IsAudioSlave());
  EXPECT_EQ(Manager().SlaveIndex(), 0);
  EXPECT_STREQ(Manager().CurrentRoleName(), "AUDIO Slaves");
  EXPECT_EQ(Manager().AudioSlaveCount(), 1);
  EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleAudio));
  Manager().LeaveAudioSlave();
  EXPECT_EQ(Manager().AudioSlaveCount(), 0);
  EXPECT_FALSE(Manager().IsAudioSlave());
  EXPECT_EQ(Manager().CurrentRole(), kThreadRoleNone);
  Manager().EnterRole(kThreadRoleGui);
}

TEST_F(ThreadManagerTest, EachInstanceHasItsOwnManagerAndRoles) {
  TThreadManager* first = TThreadManager::Instance();
  const int32_t second = CreateGlobalStorage();
  {
    TGlobalStorageScope scope(second);
    TThreadManager* own = TThreadManager::Instance();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    // Built while the storage was created: the creating thread is its GUI thread.
    EXPECT_EQ(own->CurrentRole(), kThreadRoleGui);
    own->LeaveRole(kThreadRoleGui);
    own->EnterRole(kThreadRoleFile);
    EXPECT_EQ(CurrentThreadRole(), kThreadRoleFile);
  }
  // The same thread still plays GUI in the first instance.
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
  DestroyGlobalStorage(second);
}

TEST(ThreadLocalValueTest, MakesTheValueOnceAndReleasesItWithTheOwner) {
  static int made = 0;
  static int released = 0;
  made = released = 0;
  {
    TThreadLocalValue value(
        []() -> void* {
          ++made;
          return new int(5);
        },
        [](void* v) {
          ++released;
          delete static_cast<int*>(v);
        });
    void* first = value.Get();
    EXPECT_EQ(value.Get(), first);
    EXPECT_EQ(*static_cast<int*>(first), 5);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(released, 0);
  }
  EXPECT_EQ(released, 1);
}

// A thread remembers the value it got last: asking two owners in turn, and a new owner made
// where a released one lived, still give each owner's own value.
TEST(ThreadLocalValueTest, AThreadAskingSeveralOwnersGetsEachOnesOwnValue) {
  const auto makeInt = []() -> void* { return new int(0); };
  const auto freeInt = [](void* v) { delete static_cast<int*>(v); };
  std::optional<TThreadLocalValue> first(std::in_place, makeInt, freeInt);
  TThreadLocalValue second(makeInt, freeInt);
  void* firstValue = first->Get();
  void* secondValue = second.Get();
  EXPECT_NE(firstValue, secondValue);
  EXPECT_EQ(first->Get(), firstValue);
  EXPECT_EQ(second.Get(), secondValue);
  EXPECT_EQ(first->Get(), firstValue);
  void* otherThreadsValue = nullptr;
  std::thread([&] { otherThreadsValue = first->Get(); }).join();
  EXPECT_NE(otherThreadsValue, firstValue);
  // The same storage, a new owner: a value of its own, made by its factory.
  *static_cast<int*>(firstValue) = 1;
  first.reset();
  first.emplace([]() -> void* { return new int(2); }, freeInt);
  EXPECT_EQ(*static_cast<int*>(first->Get()), 2);
}

TEST(ThreadLocalValueTest, ValuesMadeAheadGoToNewThreadsWithoutTheFactoryAndAreReleased) {
  static std::atomic<int> made{0};
  static std::atomic<int> released{0};
  made = released = 0;
  {
    TThreadLocalValue value(
        []() -> void* {
          ++made;
          return new int(7);
        },
        [](void* v) {
          ++released;
          delete static_cast<int*>(v);
        });
    value.Reserve();
    EXPECT_EQ(made, TThreadLocalValue::kSpareValues);
    // Refilling full slots makes nothing.
    value.Reserve();
    EXPECT_EQ(made, TThreadLocalValue::kSpareValues);
    std::vector<void*> got(TThreadLocalValue::kSpareValues + 1, nullptr);
    for (void*& slot : got) {
      std::thread([&] { slot = value.Get(); }).join();
    }
    // The spares first, then the factory; every thread its own value.
    EXPECT_EQ(made, TThreadLocalValue::kSpareValues + 1);
    EXPECT_EQ(std::set<void*>(got.begin(), got.end()).size(), got.size());
  }
  EXPECT_EQ(released, TThreadLocalValue::kSpareValues + 1);
}

TEST_F(ThreadManagerTest, AHostThreadEntersTheAudioRoleWithoutAllocatingAfterTheRecordsWereMade) {
  Manager().PrepareRoleRecords();
  int64_t allocations = -1;
  EThreadRole role = kThreadRoleNone;
  std::thread([&] {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      role = Manager().CurrentRole();
    }
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }).join();
  EXPECT_EQ(role, kThreadRoleAudio);
  EXPECT_EQ(allocations, 0);
}

TEST(ThreadLocalValueTest, NoSlotLeftIsAReadableFailureAndNoManagerIsMade) {
  std::vector<pthread_key_t> taken;
  pthread_key_t key;
  while (pthread_key_create(&key, nullptr) == 0) {
    taken.push_back(key);
  }
  TString message;
  try {
    TThreadLocalValue value([]() -> void* { return nullptr; }, [](void*) {});
  } catch (const TReadableException& e) {
    message = e.Message();
  }
  SetThreadSystemRunning(true);
  bool managerRefused = false;
  try {
    TThreadManager::CreateInstance();
  } catch (const TReadableException&) {
    managerRefused = true;
  }
  const bool noManager = TThreadManager::Instance() == nullptr;
  SetThreadSystemRunning(false);
  ClearGlobalStorageRegistrations();
  for (pthread_key_t k : taken) {
    pthread_key_delete(k);
  }
  EXPECT_EQ(message, TString(u"Failed to allocate a thread local storage slot!"));
  EXPECT_TRUE(managerRefused);
  EXPECT_TRUE(noManager);
}

TEST_F(ThreadManagerTest, RoleAssertionStopsCodeRunningInTheWrongRole) {
  if (!kThreadRoleAssertionsActive) {
    GTEST_SKIP() << "role assertions are compiled out of this build";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);  // passes
  EXPECT_DEATH(LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio), "must run in the Audio role, runs in GUI");
  // The slave assertion passes only on a registered audio slave.
  EXPECT_DEATH(LUMBO_ASSERT_AUDIO_SLAVE(), "must run on an audio slave, runs in GUI");
  // The processing assertion passes in the Audio role and on an audio slave alike.
  EXPECT_DEATH(LUMBO_ASSERT_AUDIO_PROCESSING(), "must run in the Audio role or on an audio slave, runs in GUI");
  ASSERT_GE(Manager().EnterAudioSlave(), 0);
  LUMBO_ASSERT_AUDIO_SLAVE();
  LUMBO_ASSERT_AUDIO_PROCESSING();
  Manager().LeaveAudioSlave();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    LUMBO_ASSERT_AUDIO_PROCESSING();
  }
  Manager().EnterRole(kThreadRoleGui);
}

void NoPowerStateChange(int) {}
void NoExit() {}
void NoFolderChange(void*, const TString&) {}

// The system base's functions that only the GUI thread may call, called from a FILE thread.
TEST_F(ThreadManagerTest, TheGuiOnlyFunctionsOfTheSystemBaseStopOnAnotherRolesThread) {
  ExpectEachStopsOutsideItsRole(
      {
          {"ShowOpenFileDialog", [] { ShowOpenFileDialog({TString(u"*.wav")}, TDirectory(), TString(), TString()); }},
          {"ShowFolderDialog", [] { ShowFolderDialog(TDirectory(), TString()); }},
          {"AddExitCallback", [] { AddExitCallback(&NoExit); }},
          {"AddPowerStateListener", [] { AddPowerStateListener(&NoPowerStateChange); }},
          {"NotifyPowerStateListeners", [] { NotifyPowerStateListeners(kPowerStateResumed); }},
          {"AddFolderChangeListener", [] { AddFolderChangeListener(&NoFolderChange, nullptr, 0); }},
          {"TProcessPipe::Create",
           [] {
             TProcessPipe pipe;
             pipe.Create(4096);
           }},
      },
      kThreadRoleGui, kThreadRoleFile);
}

}  // namespace
