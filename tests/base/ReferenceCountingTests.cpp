/*
 * Pins down the counting of TPtr and the registration of TWeakPtr on a single thread. The test
 * classes vary where the counted or weak base lies, and gCountedAlive tells when counted objects
 * are born and die. The fixture gives each of its tests a new weak reference registry and checks
 * afterwards that registry and counter are both back at zero. The one test about a missing
 * registry therefore runs without the fixture.
 */
#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts how many objects of the test classes are alive.
int gCountedAlive = 0;

// Reports its birth and death through the counter, so a test can tell that an object was deleted
// without touching its memory.
class TCounted : public TReferenceCountable {
public:
  TCounted() { ++gCountedAlive; }
  ~TCounted() override { --gCountedAlive; }
};

// The counted base is not the first one: the pointer's two words differ.
class TPayload {
public:
  // The virtual destructor and the value give this base a size, so a base listed after it begins
  // at another address than the whole object.
  virtual ~TPayload() = default;
  int mValue = 7;
};
class TCountedSecond : public TPayload, public TReferenceCountable {
public:
  TCountedSecond() { ++gCountedAlive; }
  ~TCountedSecond() override { --gCountedAlive; }
};

// Takes over its own deletion.
class TKeptAlive : public TReferenceCountable {
public:
  // Asked when the last pointer lets go. With false the object lives on, and whoever made it has
  // to delete it.
  bool MayBeDeletedNow() override { return false; }
};

// The weak base comes first. The counted base lets TearDown notice a referent that was never
// deleted.
class TWatched : public TWeakReferenceable, public TCounted {};

// The weak part lies behind another base.
class TWatchedSecond : public TPayload, public TWeakReferenceable {};

// TearDown runs after the locals of the test body are destroyed, so pointers and referents on the
// stack have already let go. The registry's size is read before the registry is deleted.
class ReferenceCountingTest : public ::testing::Test {
protected:
  void SetUp() override {
    gCountedAlive = 0;
    CreateWeakReferenceRegistry();
  }
  void TearDown() override {
    EXPECT_EQ(WeakReferenceRegistrySize(), 0);
    DeleteWeakReferenceRegistry();
    EXPECT_EQ(gCountedAlive, 0);
  }
};

TEST_F(ReferenceCountingTest, CountsFollowThePointers) {
  auto* object = new TCounted();
  // A new object starts at zero. Nothing owns it until the first TPtr takes it.
  EXPECT_EQ(object->ReferenceCount(), 0);
  {
    TPtr<TCounted> first(object);
    EXPECT_EQ(object->ReferenceCount(), 1);
    TPtr<TCounted> second(first);
    EXPECT_EQ(object->ReferenceCount(), 2);
    TPtr<TCounted> moved(std::move(second));
    EXPECT_EQ(object->ReferenceCount(), 2);
    // The source is null after the move, which is why the count stays at two although three
    // pointers were made.
    EXPECT_FALSE(second);  // NOLINT(bugprone-use-after-move)

    first = object;  // its own object: no change
    EXPECT_EQ(object->ReferenceCount(), 2);
    first = first;  // NOLINT(clang-diagnostic-self-assign-overloaded)
    EXPECT_EQ(object->ReferenceCount(), 2);
    moved = std::move(first);  // same object: the source keeps its reference
    EXPECT_EQ(object->ReferenceCount(), 2);
    EXPECT_TRUE(first);  // NOLINT(bugprone-use-after-move)
    // The moved pointer is now the last holder, and the end of the block deletes the object.
    first.Reset();
    EXPECT_EQ(object->ReferenceCount(), 1);
    EXPECT_EQ(gCountedAlive, 1);
  }
  EXPECT_EQ(gCountedAlive, 0);
}

TEST_F(ReferenceCountingTest, AssignmentReleasesTheOldObjectAfterTakingTheNew) {
  TPtr<TCounted> pointer(new TCounted());
  TPtr<TCounted> other(new TCounted());
  EXPECT_EQ(gCountedAlive, 2);
  // The first object loses its only reference here and dies, which leaves one alive.
  pointer = other;
  EXPECT_EQ(gCountedAlive, 1);
  EXPECT_EQ(pointer.Get(), other.Get());
  EXPECT_EQ(other->ReferenceCount(), 2);
  pointer = nullptr;
  // The new object is made while the old one still lives; the assignment then drops the last
  // reference to the old one, so the number alive ends at one again.
  other = TPtr<TCounted>(new TCounted());
  EXPECT_EQ(gCountedAlive, 1);
}

TEST_F(ReferenceCountingTest, CountedBaseBehindAnotherBase) {
  TPtr<TCountedSecond> pointer(new TCountedSecond());
  // TPayload comes first in the object, so the counted part has a different address. A pointer
  // that mixed up the two would count in the wrong place.
  EXPECT_NE(static_cast<const void*>(pointer.Get()), static_cast<const void*>(pointer.CountedPart()));
  TPtr<TCountedSecond> copy;
  // Both words have to be copied: the value is read through the object's address, the count is
  // kept in the counted part.
  copy = pointer;
  EXPECT_EQ(copy->mValue, 7);
  EXPECT_EQ(pointer->ReferenceCount(), 2);
}

TEST_F(ReferenceCountingTest, AnObjectThatRefusesDeletionStaysAtMinusOne) {
  auto* object = new TKeptAlive();
  { TPtr<TKeptAlive> pointer(object); }
  // Differs from the zero of an object that was never owned. The refusal kept the object alive, so
  // the test deletes it by hand.
  EXPECT_EQ(object->ReferenceCount(), -1);
  delete object;
}

TEST_F(ReferenceCountingTest, DeleteAndNullDeletesOwnedObjects) {
  TPayload* owned = new TPayload();
  DeleteAndNull(owned);
  EXPECT_EQ(owned, nullptr);
  DeleteAndNull(owned);  // null: nothing
}

TEST_F(ReferenceCountingTest, DyingReferentNullsEveryWeakPointer) {
  auto* referent = new TWatched();
  TWeakPtr<TWatched> a(referent), b(referent), c;
  c = referent;
  EXPECT_EQ(referent->WeakCount(), 3);
  // Three pointers but one entry: the registry's size counts watched referents, not pointers.
  EXPECT_EQ(WeakReferenceRegistrySize(), 1);
  delete referent;
  EXPECT_FALSE(a);
  EXPECT_EQ(b.Get(), nullptr);
  EXPECT_EQ(c.Get(), nullptr);
  EXPECT_EQ(WeakReferenceRegistrySize(), 0);
}

TEST_F(ReferenceCountingTest, DestroyingAWeakPointerRemovesOnlyItsOwnRegistration) {
  // Declared before the pointers, so it is destroyed after them.
  TWatched referent;
  TWeakPtr<TWatched> kept(&referent);
  {
    TWeakPtr<TWatched> temporary(&referent);
    EXPECT_EQ(referent.WeakCount(), 2);
  }
  EXPECT_EQ(referent.WeakCount(), 1);
  EXPECT_EQ(kept.Get(), &referent);
  kept = nullptr;
  EXPECT_EQ(referent.WeakCount(), 0);
  // The last pointer's departure takes the referent out of the registry, although the referent is
  // still alive.
  EXPECT_EQ(WeakReferenceRegistrySize(), 0);
}

TEST_F(ReferenceCountingTest, MovingAWeakPointerKeepsTheCount) {
  TWatched referent;
  TWeakPtr<TWatched> source(&referent);
  TWeakPtr<TWatched> target(std::move(source));
  // The registration passes to the target. A count of two would mean that the source had stayed
  // registered.
  EXPECT_EQ(referent.WeakCount(), 1);
  EXPECT_EQ(source.Get(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(target.Get(), &referent);

  TWeakPtr<TWatched> assigned;
  assigned = std::move(target);
  EXPECT_EQ(referent.WeakCount(), 1);
  EXPECT_EQ(assigned.Get(), &referent);
  TWeakPtr<TWatched> copy(assigned);
  EXPECT_EQ(referent.WeakCount(), 2);
}

TEST_F(ReferenceCountingTest, ReassigningMovesTheRegistration) {
  TWatched first, second;
  TWeakPtr<TWatched> pointer(&first);
  pointer = &second;
  EXPECT_EQ(first.WeakCount(), 0);
  EXPECT_EQ(second.WeakCount(), 1);
  // Assigning the same referent again must not register the pointer twice.
  pointer = &second;
  EXPECT_EQ(second.WeakCount(), 1);
}

TEST_F(ReferenceCountingTest, WeakPartBehindAnotherBase) {
  auto* referent = new TWatchedSecond();
  TWeakPtr<TWatchedSecond> pointer(referent);
  // The value lies in the first base and the registration in the second, so the pointer has to
  // convert between the two addresses correctly.
  EXPECT_EQ(pointer->mValue, 7);
  delete referent;
  EXPECT_EQ(pointer.Get(), nullptr);
}

TEST_F(ReferenceCountingTest, APointerWhoseReferentDiedCanBeReusedAndLetGo) {
  // Each case starts with a pointer whose referent died, then gives it something new.
  struct TReuseCase {
    const char* mName;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*mReuse)(TWeakPtr<TWatched>& pointer, TWatched& next);
  };
  const TReuseCase cases[] = {
      {"assigned an object", [](TWeakPtr<TWatched>& p, TWatched& next) { p = &next; }},
      {"assigned a copy", [](TWeakPtr<TWatched>& p, TWatched& next) { p = TWeakPtr<TWatched>(&next); }},
      {"moved into",
       [](TWeakPtr<TWatched>& p, TWatched& next) {
         // This source dies when the lambda returns. The count of one checked later shows that the
         // move left it without a registration.
         TWeakPtr<TWatched> source(&next);
         p = std::move(source);
       }},
  };
  for (const TReuseCase& c : cases) {
    auto* dead = new TWatched();
    TWeakPtr<TWatched> pointer(dead);
    delete dead;
    ASSERT_EQ(pointer.Get(), nullptr) << c.mName;
    auto* next = new TWatched();
    c.mReuse(pointer, *next);
    EXPECT_EQ(pointer.Get(), next) << c.mName;
    EXPECT_EQ(next->WeakCount(), 1) << c.mName;
    EXPECT_EQ(WeakReferenceRegistrySize(), 1) << c.mName;
    delete next;
    EXPECT_EQ(pointer.Get(), nullptr) << c.mName;
    EXPECT_EQ(WeakReferenceRegistrySize(), 0) << c.mName;
    pointer = nullptr;  // lets go of the dead referent's record (a leak check would see it)
  }
}

TEST_F(ReferenceCountingTest, PointersMovedBetweenContainersStayRegistered) {
  TWatched referent;
  std::vector<TWeakPtr<TWatched>> pointers;
  for (int i = 0; i < 100; ++i) {
    pointers.emplace_back(&referent);  // growing the vector moves the pointers made before
  }
  EXPECT_EQ(referent.WeakCount(), 100);
  // The 50 pointers behind the gap are move-assigned to the front and the 50 emptied places at the
  // end are destroyed. The count falls to 50 only if a target gives up its old registration when
  // it is overwritten.
  pointers.erase(pointers.begin(), pointers.begin() + 50);
  EXPECT_EQ(referent.WeakCount(), 50);
  for (const TWeakPtr<TWatched>& pointer : pointers) {
    ASSERT_EQ(pointer.Get(), &referent);
  }
  pointers.clear();
  EXPECT_EQ(referent.WeakCount(), 0);
}

// Uses TEST and not the fixture, whose SetUp would create the registry.
TEST(WeakReferenceRegistryTest, PointersMadeWithoutTheRegistryAreNotRecorded) {
  ASSERT_FALSE(WeakReferenceRegistryExists());
  auto* referent = new TWatchedSecond();
  TWeakPtr<TWatchedSecond> pointer(referent);
  EXPECT_EQ(referent->WeakCount(), 0);
  // A pointer made before the registry existed and released after it was created.
  CreateWeakReferenceRegistry();
  // This pointer was never recorded, so letting go must not touch an entry or push a count below
  // zero.
  pointer = nullptr;
  EXPECT_EQ(WeakReferenceRegistrySize(), 0);
  DeleteWeakReferenceRegistry();
  // The pointer was set to null above, so nothing watches the referent when it dies without a
  // registry.
  delete referent;
}

}  // namespace

namespace {

TEST_F(ReferenceCountingTest, CountedObjectsComeFromTheReserveWhenTheHeapIsExhausted) {
  // Declared outside the block, so the object is released after the failing heap is gone and only
  // its creation is put under pressure.
  TPtr<TCounted> object;
  {
    TestEnvironment::TScopedFailingHeap failing;
    object = new TCounted();
  }
  EXPECT_EQ(gCountedAlive, 1);
  object = nullptr;
}

}  // namespace
