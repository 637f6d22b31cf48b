/*
 * Checks how audio objects are allocated, where they are deleted and how their copies of
 * observable values follow the originals. A change made on the GUI role does not touch a copy at
 * once: it waits in a queue until the test pumps the audio role. The tests therefore look at a
 * copy both before and after pumping. The last release of an object on the audio role is likewise
 * only a request, which pumping turns into a deletion on the GUI role.
 */
#include "dsp/audio/AudioObject.h"

#include "base/core/Memory.h"
#include "base/core/Ptr.h"
#include "base/text/ReadableException.h"
#include "document/ObservableValue.h"
#include "dsp/audio/AudioValue.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

// An audio object that says where it died.
class TDyingAudioObject : public TAudioObject {
public:
  explicit TDyingAudioObject(std::atomic<int>* deathRole) : mDeathRole(deathRole) {}
  // Stores the role of the thread that runs the destructor, which is how the test tells a deferred
  // deletion from an immediate one.
  ~TDyingAudioObject() override { mDeathRole->store(CurrentThreadRole()); }

private:
  // Not owned, and written during destruction, so it must outlive the object.
  std::atomic<int>* mDeathRole;
};

// An audio object with two copies of one observable and one copy of another.
class TAudioValueOwner : public TAudioObject {
public:
  // Both copies get the owner itself, which is the object that receives the notifications on their
  // behalf.
  TAudioValueOwner(TObservableBaseType<float>* gain, TObservableBaseType<int>* index)
      : mGain(this, gain), mIndex(this, index) {}
  // A second registration for the gain's observable, made later.
  void AddSecondGainCopy(TObservableBaseType<float>* gain) { mSecondGain.emplace(this, gain); }

  TAudioValue<float> mGain;
  TAudioValue<int> mIndex;
  // Empty at first, so that a test can change the observable silently before this copy is made.
  std::optional<TAudioValue<float>> mSecondGain;
};

using AudioObjectTest = ObservationTest;

TEST(AudioObjectMemoryTest, OperatorNewFollowsTheFrameworkAllocatorsRule) {
  // A request for zero bytes gives null instead of a block or an exception.
  EXPECT_EQ(TAudioObject::operator new(0), nullptr);

  const std::size_t reserveBefore = EmergencyReserveState().mFreeBytes;
  {
    // Only the request itself fails: the exception's own small allocations still succeed.
    const TestEnvironment::TScopedFailingHeap failingHeap(kEmergencyReserveRequestLimit);
    // A request of exactly the limit is too large for the emergency reserve, so a failing heap
    // ends in the exception, and the free bytes compared below stay as they were.
    EXPECT_THROW(TAudioObject::operator new(kEmergencyReserveRequestLimit), TOutOfMemoryException);
  }
  EXPECT_EQ(EmergencyReserveState().mFreeBytes, reserveBefore);

  // One byte less is the largest request that the reserve still serves. The failing heap now
  // starts at that size, so the block can only come from the reserve.
  const TestEnvironment::TScopedFailingHeap failingHeap(kEmergencyReserveRequestLimit - 1);
  void* block = TAudioObject::operator new(kEmergencyReserveRequestLimit - 1);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(IsEmergencyReserveBlock(block));
  // The block holds at least the request (small blocks that the failures before took from the
  // reserve may have come back meanwhile, so the count before is no bound).
  EXPECT_LE(EmergencyReserveState().mFreeBytes, kEmergencyReserveSize - (kEmergencyReserveRequestLimit - 1));
  // Gives the block back with the size it was requested with, so that the reserve is whole again
  // for later tests.
  TAudioObject::operator delete(block, kEmergencyReserveRequestLimit - 1);
}

TEST_F(AudioObjectTest, TheLastReleaseOnTheAudioRoleDeletesOnTheGuiRole) {
  // The start value -100 means that the destructor has not run yet.
  std::atomic<int> deathRole{-100};
  TPtr<TDyingAudioObject> object(new TDyingAudioObject(&deathRole));
  EXPECT_TRUE(object->DeleteInGuiThread());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // This drops the last reference while the thread plays the audio role. The object must survive
    // it, as the check after the scope shows, and die when the queues are pumped.
    object = nullptr;
  }
  EXPECT_EQ(deathRole.load(), -100);
  PumpUntilIdle();
  EXPECT_EQ(deathRole.load(), kThreadRoleGui);
}

TEST_F(AudioObjectTest, OnlyChangedNotificationsRefreshTheCopy) {
  struct TNotificationCase {
    int mCode;
    bool mRefreshes;
  };
  const TNotificationCase cases[] = {
      {TObservable::kNotifierAttached, false},
      {TObservable::kNotifierDetached, false},
      {TObservable::kWillChange, false},
      {TObservable::kDidChange, true},
  };
  TObservableBaseType<float> gain(1.0f);
  TObservableBaseType<int> index(4);
  // The owner is declared after the observables, so its reference is dropped while they still
  // exist.
  TPtr<TAudioValueOwner> owner(new TAudioValueOwner(&gain, &index));
  float stored = 1.0f;
  for (const TNotificationCase& c : cases) {
    SCOPED_TRACE(c.mCode);
    const float before = owner->mGain.Value();
    // Grows in each round, so a copy that followed a wrong code would show. The value is 2, 3 and
    // 4 for the three codes that are ignored while the copy stays at 1, and 5 for the change,
    // where the copy jumps straight from 1 to 5.
    stored += 1.0f;
    // Setting silently and notifying by hand leaves the code under test as the only notification
    // of the round.
    gain.SetValueSilently(stored);
    gain.Notify(c.mCode);
    PumpUntilIdle();
    EXPECT_EQ(owner->mGain.Value(), c.mRefreshes ? stored : before);
    EXPECT_EQ(owner->mIndex.Value(), 4);
  }
}

TEST_F(AudioObjectTest, AChangeOnTheGuiRoleReachesTheCopyWhenTheAudioQueueRuns) {
  TObservableBaseType<float> gain(0.25f);
  TObservableBaseType<int> index(4);
  TPtr<TAudioValueOwner> owner(new TAudioValueOwner(&gain, &index));
  EXPECT_EQ(owner->mGain.Value(), 0.25f);

  gain = 0.75f;
  index = 9;
  // The observables have changed but the audio queue has not run, so the copies still hold the old
  // values.
  EXPECT_EQ(owner->mGain.Value(), 0.25f);
  EXPECT_EQ(owner->mIndex.Value(), 4);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(owner->mGain.Value(), 0.75f);
  EXPECT_EQ(owner->mIndex.Value(), 9);
  // Reads the copy through its conversion, the way processing code uses it.
  EXPECT_EQ(static_cast<int>(owner->mIndex), 9);
}

TEST_F(AudioObjectTest, ASecondRegistrationKeepsTheFirstAndItsAttachChangesNothing) {
  TObservableBaseType<float> gain(0.25f);
  TObservableBaseType<int> index(4);
  TPtr<TAudioValueOwner> owner(new TAudioValueOwner(&gain, &index));

  // The second copy's attachment sends code 0 to the owner: the first copy must not follow
  // the silently changed value.
  gain.SetValueSilently(0.5f);
  owner->AddSecondGainCopy(&gain);
  EXPECT_EQ(owner->mGain.Value(), 0.25f);
  // A new copy takes the observable's current value when it is made, which is the silently set
  // 0.5.
  EXPECT_EQ(owner->mSecondGain->Value(), 0.5f);

  // Of two copies of the same observable in one owner, only the first follows a change. The second
  // keeps the value it was made with.
  gain = 0.125f;
  PumpUntilIdle();
  EXPECT_EQ(owner->mGain.Value(), 0.125f);
  EXPECT_EQ(owner->mSecondGain->Value(), 0.5f);
}

TEST_F(AudioObjectTest, CopiesOfEveryScalarKindFollowTheirObservables) {
  TObservableBaseType<bool> flag(false);
  TObservableBaseType<char> letter('a');
  TObservableBaseType<unsigned> count(7u);
  class TScalarOwner : public TAudioObject {
  public:
    TScalarOwner(TObservableBaseType<bool>* flag, TObservableBaseType<char>* letter, TObservableBaseType<unsigned>* count)
        : mFlag(this, flag), mLetter(this, letter), mCount(this, count) {}
    TAudioValue<bool> mFlag;
    TAudioValue<char> mLetter;
    TAudioValue<unsigned> mCount;
  };
  TPtr<TScalarOwner> owner(new TScalarOwner(&flag, &letter, &count));
  EXPECT_EQ(owner->mFlag.Value(), false);
  EXPECT_EQ(owner->mLetter.Value(), 'a');
  EXPECT_EQ(owner->mCount.Value(), 7u);
  flag = true;
  letter = 'z';
  // Lies above 2147483647, the largest signed 32-bit value, so the upper half of the unsigned
  // range is covered.
  count = 4000000000u;
  PumpUntilIdle();
  EXPECT_EQ(owner->mFlag.Value(), true);
  EXPECT_EQ(owner->mLetter.Value(), 'z');
  EXPECT_EQ(owner->mCount.Value(), 4000000000u);
}

TEST_F(AudioObjectTest, NotificationsOfAnObservableWithoutACopyDoNothing) {
  TObservableBaseType<float> gain(1.0f);
  TObservableBaseType<int> index(4);
  TObservableBaseType<float> stranger(3.0f);
  TPtr<TAudioValueOwner> owner(new TAudioValueOwner(&gain, &index));
  // Registers the owner's handler directly, without a copy behind it. The handler is then called
  // for an observable it has no entry for and must leave the other copies alone.
  stranger.AddNotifier(static_cast<TAudioObject*>(owner.Get()), &TAudioObject::OnAudioValueChanged);
  stranger = 6.0f;
  PumpUntilIdle();
  EXPECT_EQ(owner->mGain.Value(), 1.0f);
  EXPECT_EQ(owner->mIndex.Value(), 4);
}

}  // namespace
