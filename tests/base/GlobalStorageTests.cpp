/*
 * Singletons and other objects find their current instance through slots of the calling thread's
 * current storage, and these tests check how storages are created, switched and destroyed. Small
 * test classes write their construction and destruction to a shared journal, which the tests
 * compare to prove order as well as effect. The fixture destroys leftover storages, the singletons
 * of the default storage and the registrations after each test, because all of these outlive a
 * single test.
 */
#include "base/core/ReferenceCountable.h"
#include "base/globals/GlobalStorage.h"
#include "base/globals/Singleton.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

namespace {

// Records the order in which test singletons are built and destroyed.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

class TFirstSingleton : public TSingleton<TFirstSingleton> {
public:
  // An inline static is initialised once for the whole program, before the tests run, so the slot
  // number is the same in every storage.
  static inline const int kGlobalStorageSlot = ReserveGlobalStorageSlot();
  TFirstSingleton() { Journal().push_back("create first"); }
  ~TFirstSingleton() override { Journal().push_back("destroy first"); }
};

class TSecondSingleton : public TSingleton<TSecondSingleton> {
public:
  static inline const int kGlobalStorageSlot = ReserveGlobalStorageSlot();
  TSecondSingleton() { Journal().push_back("create second"); }
  ~TSecondSingleton() override { Journal().push_back("destroy second"); }
  void OnDestroying() override { Journal().push_back("destroying second"); }
};

// A counted singleton: its slot holds one reference.
class TCountedSingleton : public TReferenceCountable, public TSingleton<TCountedSingleton> {
public:
  static inline const int kGlobalStorageSlot = ReserveGlobalStorageSlot();
  // Comparing Instance() with this inside the constructor body shows that the slot is filled
  // before the body runs. The result goes to a static because the test reads it after
  // construction.
  TCountedSingleton() { sSeenDuringConstruction = Instance() == this; }
  ~TCountedSingleton() override { Journal().push_back("destroy counted"); }
  static inline bool sSeenDuringConstruction = false;
};

class TThrowingSingleton : public TSingleton<TThrowingSingleton> {
public:
  static inline const int kGlobalStorageSlot = ReserveGlobalStorageSlot();
  // Fails after the base class has been constructed, the point at which a slot could already point
  // at the unfinished object.
  TThrowingSingleton() { throw std::runtime_error("refused"); }
};

class TDialog : public TGloballyAccessible<TDialog> {
public:
  static inline const int kGlobalStorageSlot = ReserveGlobalStorageSlot();
  // The second slot holds the instance that was current before, so that closing the newer dialog
  // can bring the older one back.
  static inline const int kGlobalStoragePreviousSlot = ReserveGlobalStorageSlot();
};

class TAwareObject : public TGlobalStorageAware {};

class GlobalStorageTest : public ::testing::Test {
protected:
  void TearDown() override {
    // A test may already have destroyed some of these indices itself; a second destruction does
    // nothing, so the list needs no upkeep.
    for (int32_t index : mCreated) {
      DestroyGlobalStorage(index);
    }
    TFirstSingleton::DestroyInstance();
    TSecondSingleton::DestroyInstance();
    TCountedSingleton::DestroyInstance();
    ClearGlobalStorageRegistrations();
    // The journal is emptied last, since the destructions above write to it too.
    Journal().clear();
  }

  // Remembers each index so that TearDown can destroy the storage even when an assertion ends the
  // test early.
  int32_t NewStorage() {
    mCreated.push_back(CreateGlobalStorage());
    return mCreated.back();
  }

  std::vector<int32_t> mCreated;
};

TEST_F(GlobalStorageTest, ThreadThatNeverSwitchedUsesTheDefaultStorage) {
  const int32_t instance = NewStorage();
  TGlobalStorage* seen = nullptr;
  int32_t index = -1;
  {
    TGlobalStorageScope scope(instance);
    // The thread is started and joined inside the scope, so this thread is still switched to the
    // new storage while the other one looks. Index 0 there proves that the switch belongs to one
    // thread.
    std::thread([&] {
      seen = GetGlobalStorage();
      index = CurrentGlobalStorageIndex();
    }).join();
  }
  EXPECT_EQ(index, 0);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->mIndex, 0);
  EXPECT_TRUE(HasGlobalStorage());
}

TEST_F(GlobalStorageTest, ScopesSwitchAndRestoreTheCurrentIndex) {
  const int32_t a = NewStorage();
  const int32_t b = NewStorage();
  EXPECT_NE(a, b);
  {
    TGlobalStorageScope outer(a);
    EXPECT_EQ(GetGlobalStorage()->mIndex, a);
    {
      TGlobalStorageScope inner(b);
      EXPECT_EQ(GetGlobalStorage()->mIndex, b);
    }
    EXPECT_EQ(GetGlobalStorage()->mIndex, a);
  }
  EXPECT_EQ(CurrentGlobalStorageIndex(), 0);
}

TEST_F(GlobalStorageTest, StorageCreatedLaterBuildsEveryRegisteredSingletonInOrder) {
  const int32_t early = NewStorage();
  // Creating the singleton here does two things: it fills the slot of the default storage and
  // registers the class, so that storages created from now on build their own.
  TFirstSingleton::CreateInstance()->OnCreated();
  TSecondSingleton::CreateInstance()->OnCreated();
  ASSERT_NE(TFirstSingleton::Instance(), nullptr);
  // Drops the entries of the default storage's objects, leaving the journal to show what creating
  // the next storage does.
  Journal().clear();

  const int32_t later = NewStorage();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"create first", "create second"}));
  {
    TGlobalStorageScope scope(later);
    EXPECT_NE(TFirstSingleton::Instance(), nullptr);
    EXPECT_NE(TSecondSingleton::Instance(), nullptr);
  }
  {
    // Storages that existed before the singleton was created do not get it.
    TGlobalStorageScope scope(early);
    EXPECT_EQ(TFirstSingleton::Instance(), nullptr);
  }

  Journal().clear();
  DestroyGlobalStorage(later);
  // Destroyers run in reverse registration order; DestroyInstance's hook is not run by them.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"destroy second", "destroy first"}));
}

TEST_F(GlobalStorageTest, DestroyingTwiceDoesNothingAndIndicesAreNotReused) {
  // Registers the class, so that the storage below has an object whose destruction would show in
  // the journal if it happened twice.
  TFirstSingleton::CreateInstance();
  const int32_t index = NewStorage();
  DestroyGlobalStorage(index);
  Journal().clear();
  DestroyGlobalStorage(index);
  EXPECT_TRUE(Journal().empty());
  EXPECT_GT(NewStorage(), index);
}

TEST_F(GlobalStorageTest, DestroyingTheCurrentStorageLeavesTheThreadOnTheDefault) {
  const int32_t index = NewStorage();
  TGlobalStorageScope scope(index);
  // The storage goes while the scope that selected it is still open, so the thread must not be
  // left with an index that has no storage.
  DestroyGlobalStorage(index);
  EXPECT_EQ(CurrentGlobalStorageIndex(), 0);
  EXPECT_TRUE(HasGlobalStorage());
}

TEST_F(GlobalStorageTest, NullSlotsAreSkippedByTheDestroyers) {
  TFirstSingleton::CreateInstance();
  TSecondSingleton::CreateInstance();
  const int32_t index = NewStorage();
  {
    TGlobalStorageScope scope(index);
    // Empties the slot in this storage alone; the class stays registered, so its destroyer still
    // runs below and meets a null.
    TFirstSingleton::DestroyInstance();
  }
  Journal().clear();
  DestroyGlobalStorage(index);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"destroy second"}));
}

TEST_F(GlobalStorageTest, DestroyInstanceRunsTheHookThenTheDestroyer) {
  TSecondSingleton::CreateInstance();
  Journal().clear();
  TSecondSingleton::DestroyInstance();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"destroying second", "destroy second"}));
  EXPECT_EQ(TSecondSingleton::Instance(), nullptr);
}

TEST_F(GlobalStorageTest, CreatingASingletonAgainReplacesTheObjectOfTheStorage) {
  TSecondSingleton* const first = TSecondSingleton::CreateInstance();
  Journal().clear();
  TSecondSingleton* const second = TSecondSingleton::CreateInstance();
  EXPECT_EQ(TSecondSingleton::Instance(), second);
  EXPECT_EQ(Journal().front(), "destroying second") << "the first one goes before the new one is made";
  // One destruction is the first object's; the second object is still alive at this point. The
  // count would be 2 if the replacement were destroyed as well, and 0 if the old object were
  // leaked.
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), std::string("destroy second")), 1);
  (void)first;
  TSecondSingleton::DestroyInstance();
}

TEST_F(GlobalStorageTest, CountedSingletonLivesByTheSlotReference) {
  TCountedSingleton* object = TCountedSingleton::CreateInstance();
  EXPECT_TRUE(TCountedSingleton::sSeenDuringConstruction);
  // No counted pointer is held here, so the one reference is the slot's, and giving it up in
  // DestroyInstance deletes the object.
  EXPECT_EQ(object->ReferenceCount(), 1);
  TCountedSingleton::DestroyInstance();
  EXPECT_EQ(Journal().back(), "destroy counted");
  EXPECT_EQ(TCountedSingleton::Instance(), nullptr);
}

TEST_F(GlobalStorageTest, ThrowingConstructorLeavesTheSlotEmpty) {
  EXPECT_THROW(TThrowingSingleton::CreateInstance(), std::runtime_error);
  EXPECT_EQ(TThrowingSingleton::Instance(), nullptr);
}

TEST_F(GlobalStorageTest, SingletonBuiltDirectlyLeavesNoDeadObjectInItsSlot) {
  {
    // An object made without CreateInstance still enters itself in the slot, and its destructor
    // has to take it out again. Otherwise the next CreateInstance would find a dangling pointer
    // and try to destroy it.
    const TSecondSingleton direct;
    EXPECT_EQ(TSecondSingleton::Instance(), &direct);
  }
  EXPECT_EQ(TSecondSingleton::Instance(), nullptr);
  Journal().clear();
  TSecondSingleton::CreateInstance();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"create second"})) << "nothing dead was destroyed first";
  TSecondSingleton::DestroyInstance();
}

TEST_F(GlobalStorageTest, GloballyAccessibleOpenCloseOrders) {
  {
    auto* a = new TDialog();
    auto* b = new TDialog();
    EXPECT_EQ(TDialog::Instance(), b);
    // Newest closed first: the slot falls back from b to a, then to null.
    delete b;
    EXPECT_EQ(TDialog::Instance(), a);
    delete a;
    EXPECT_EQ(TDialog::Instance(), nullptr);
  }
  {
    auto* a = new TDialog();
    auto* b = new TDialog();
    // Oldest closed first: a is not current but is remembered as the previous instance. That slot
    // must be cleared now, or deleting b would make the dead a current again.
    delete a;
    EXPECT_EQ(TDialog::Instance(), b);
    EXPECT_EQ(GetGlobalStorageSlot(TDialog::kGlobalStoragePreviousSlot), nullptr);
    delete b;
    EXPECT_EQ(TDialog::Instance(), nullptr);
  }
}

TEST_F(GlobalStorageTest, GlobalStorageAwareObjectsCaptureTheCreatingStorage) {
  const int32_t index = NewStorage();
  TGlobalStorageScope scope(index);
  // Created inside the scope, so it takes the index of the switched storage and not 0.
  TAwareObject object;
  EXPECT_EQ(object.GlobalStorageIndex(), index);
}

}  // namespace
