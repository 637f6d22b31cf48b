/*
 * Checks a node that stores raw bytes in a single binary binding: how it looks when empty, when it
 * tells its observers, when it allocates, and how an undo root hears of it. A log observer and a
 * journal collect what a step causes, and the tests empty them between steps, so an expectation
 * covers just the calls since the last take. Bytes change either through SetData or by writing the
 * binding's content between two notifications, and both ways must look alike to observers.
 */
#include "document/DocumentByteBag.h"

#include "document/XmlDocument.h"
#include "document/XmlNode.h"
#include "tests/document/DocumentTestNodes.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "2 <bag>" for every change heard, with the bag the event names.
class TBagLog : public TObserver {
public:
  TBagLog() : TObserver(kThreadRoleGui) {}
  void OnChanged(TObservable* sender, int code) {
    // Codes below kWillChange are dropped, which leaves the pair 2 (will change) and 3 (did
    // change).
    if (code >= TObservable::kWillChange) {
      mCalls.push_back({code, static_cast<TDocumentByteBagDataChangedObservable*>(sender)->Bag()});
    }
  }
  struct TCall {
    int mCode;
    TDocumentByteBag* mBag;
    bool operator==(const TCall&) const = default;
  };
  std::vector<TCall> Take() { return std::exchange(mCalls, {}); }

private:
  std::vector<TCall> mCalls;
};

class DocumentByteBagTest : public DocumentFrameworkTest {
protected:
  static std::vector<uint8_t> Bytes(const TDocumentByteBag& bag) {
    // An empty bag returns a null pointer, read here as an empty vector.
    return bag.Data() ? std::vector<uint8_t>(bag.Data(), bag.Data() + bag.Size()) : std::vector<uint8_t>();
  }
};

// Holds a bag as an undoable member.
class TTestImpulse : public TJournalNode {
public:
  explicit TTestImpulse(TJournal* journal)
      : TJournalNode(journal, "impulse"), mpData(new TDocumentByteBag()) {
    AddNodeMember(mpData.Get(), TString(u"Data"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TDocumentByteBag> mpData;
};

}  // namespace

TEST_F(DocumentByteBagTest, ABagKeepsItsBytesInOneBinaryBinding) {
  const TPtr<TDocumentByteBag> bag(new TDocumentByteBag());
  EXPECT_TRUE(bag->IsByteBag());
  EXPECT_EQ(Utf8(bag->DocumentTypeName()), "DocumentByteBag");
  EXPECT_EQ(Utf8(bag->XmlBinding().TypeName()), "DocumentByteBag");
  ASSERT_EQ(bag->XmlBinding().ChildCount(), 1);
  EXPECT_EQ(bag->XmlBinding().ChildAt(0), &bag->DataBinding());
  EXPECT_TRUE(bag->DataBinding().IsCDataNode());
  EXPECT_EQ(bag->DataBinding().Flags(), 2);
  EXPECT_EQ(bag->Data(), nullptr);
  EXPECT_EQ(bag->Size(), 0u);
  // The bag's own observable names no bag; the pointer is found on the sender that reaches an
  // observer.
  EXPECT_EQ(bag->DataChangedObservable().Bag(), nullptr);
}

TEST_F(DocumentByteBagTest, EveryChangeOfTheBytesIsToldWithTheBag) {
  const TPtr<TDocumentByteBag> bag(new TDocumentByteBag());
  const TPtr<TBagLog> log(new TBagLog());
  bag->DataChangedObservable().AddNotifier(log.Get(), &TBagLog::OnChanged);
  const std::vector<TBagLog::TCall> twice{{2, bag.Get()}, {3, bag.Get()}};

  bag->SetData(nullptr, 0);
  EXPECT_TRUE(log->Take().empty()) << "no bytes on an empty bag";

  const uint8_t bytes[] = {1, 2, 3, 0, 255};
  bag->SetData(bytes, sizeof(bytes));
  EXPECT_EQ(log->Take(), twice);
  EXPECT_EQ(Bytes(*bag), std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
  // Five bytes take a capacity of exactly five, so the storage carries no slack.
  EXPECT_EQ(bag->DataBinding().BinaryContent().capacity(), sizeof(bytes));

  // SetData does not compare old and new content: equal bytes still give the full pair.
  bag->SetData(bytes, sizeof(bytes));
  EXPECT_EQ(log->Take(), twice) << "the same bytes again";

  // The size decides, not the pointer: a valid pointer with size 0 empties the bag.
  bag->SetData(bytes, 0);
  EXPECT_EQ(log->Take(), twice) << "no bytes on a filled bag";
  EXPECT_EQ(bag->Size(), 0u);
  EXPECT_EQ(bag->DataBinding().BinaryContent().capacity(), 0u) << "the memory goes";

  // The reader replaces the content and notifies through the binding.
  bag->DataBinding().DataChangedObservable().Notify(TObservable::kWillChange);
  // Assigning the content directly tells nobody; the two events logged below come from the Notify
  // calls on either side.
  bag->DataBinding().BinaryContent() = {7, 8};
  bag->DataBinding().DataChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(log->Take(), twice);
  EXPECT_EQ(Bytes(*bag), (std::vector<uint8_t>{7, 8}));
}

TEST_F(DocumentByteBagTest, WithoutObserversAChangeMakesNoEvent) {
  const TPtr<TDocumentByteBag> bag(new TDocumentByteBag());
  const uint8_t bytes[] = {1, 2, 3, 4};
  // The first call allocates the storage, so it has to run before the count is taken.
  bag->SetData(bytes, sizeof(bytes));
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  bag->SetData(bytes, sizeof(bytes));
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before) << "bytes of the same size reuse their memory";

  const TPtr<TBagLog> log(new TBagLog());
  bag->DataChangedObservable().AddNotifier(log.Get(), &TBagLog::OnChanged);
  const int64_t observed = AllocationTrap::ThreadAllocationCount();
  bag->SetData(bytes, sizeof(bytes));
  EXPECT_GT(AllocationTrap::ThreadAllocationCount(), observed) << "with an observer, one event per code";
  EXPECT_EQ(log->Take().size(), 2u);
}

TEST_F(DocumentByteBagTest, AnUndoableBagIsRecorded) {
  TJournal journal;
  const TPtr<TRecordingRoot> root(new TRecordingRoot(&journal));
  const TPtr<TTestImpulse> impulse(new TTestImpulse(&journal));
  root->AddNodeMember(impulse.Get(), TString(u"Impulse"), TDocumentNode::kListElement);
  // Drops what building the tree recorded.
  journal.Take();
  const uint8_t bytes[] = {9};
  impulse->mpData->SetData(bytes, 1);
  // The root's two entries enclose the modified calls, which climb from the impulse to the root.
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"root byte bag will change", "impulse modified",
                                                      "root modified", "root byte bag changed"}));
  // This ends the registration, not the bag: mpData still holds it, so its bytes can change again
  // without the root hearing.
  impulse->RemoveNodeMember(impulse->mpData.Get());
  impulse->mpData->SetData(bytes, 1);
  EXPECT_TRUE(journal.Take().empty());
}
