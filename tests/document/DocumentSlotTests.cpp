/*
 * Drives a typed document slot through its untyped base and checks the held node, its parent and
 * the change codes after each step. Two journal nodes without a journal serve as contents, so
 * their hooks write nothing. A recording observer is cleared before each SetNode call, so every
 * expected code list belongs to that one call.
 */
#include "document/DocumentSlot.h"

#include "document/XmlDocument.h"
#include "tests/document/DocumentTestNodes.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TTestDelay : public TJournalNode {
public:
  // The base constructor has called InitTypeName already, but at that moment the object was still
  // a TJournalNode. This second call runs with the derived type in place, which the type value
  // "TestDelay" below depends on.
  TTestDelay() : TJournalNode(nullptr, "delay") { InitTypeName(); }
};

class TTestDevice : public TJournalNode {
public:
  TTestDevice() : TJournalNode(nullptr, "device") { InitTypeName(); }
};

namespace {

class DocumentSlotTest : public DocumentFrameworkTest {};

}  // namespace

TEST_F(DocumentSlotTest, ASlotHoldsAtMostOneNodeInItsInternalList) {
  TDocumentSlot<TTestDevice> typed;
  TDocumentSlotBase& slot = typed;
  EXPECT_EQ(typed.Node(), nullptr);
  EXPECT_EQ(slot.XmlBinding().Slot(), &slot);
  ASSERT_EQ(slot.NodeMembers().size(), 1u);
  EXPECT_EQ(Utf8(slot.NodeMembers()[0].mElementName), "OptionalNodes");
  EXPECT_EQ(slot.NodeMembers()[0].mFlags, TDocumentNode::kListElement);
  EXPECT_EQ(Utf8(slot.OptionalNodes().ItemName()), "OptionalNode");

  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  slot.ChangedObservable().AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  // Drops whatever adding the notifier may have recorded, so that counting starts at the first
  // SetNode.
  observer->Clear();

  const TPtr<TTestDelay> delay(new TTestDelay());
  // The base class takes a TTestDelay although the slot is typed for TTestDevice; the untyped
  // setter does not check the type.
  slot.SetNode(delay.Get());
  EXPECT_EQ(observer->Codes(), (std::vector<int>{2, 3})) << "set into an empty slot";
  EXPECT_EQ(slot.Node(), delay.Get());
  EXPECT_EQ(slot.OptionalNodes().IndexOf(delay.Get()), 0);
  EXPECT_TRUE(delay->XmlBinding().HasAttribute(TString(u"type"))) << "the held node carries its type";
  EXPECT_EQ(Utf8(delay->TypeValue().Value()), "TestDelay");
  EXPECT_EQ(Utf8(TDocumentNode::PathOfNode(&slot, delay.Get())), "/OptionalNodes/OptionalNode[0]");

  observer->Clear();
  const TPtr<TTestDevice> device(new TTestDevice());
  slot.SetNode(device.Get());
  EXPECT_EQ(observer->Codes(), (std::vector<int>{2, 3, 2, 3})) << "the old node goes, the new one comes";
  EXPECT_EQ(typed.Node(), device.Get());
  EXPECT_EQ(delay->Parent(), nullptr);
  EXPECT_EQ(slot.OptionalNodes().Count(), 1);

  observer->Clear();
  slot.SetNode(device.Get());
  EXPECT_EQ(slot.Node(), device.Get()) << "setting the held node again keeps it";
  // There is no shortcut for the same node: it is removed and inserted again, hence two pairs of
  // codes as for a real exchange.
  EXPECT_EQ(observer->Codes(), (std::vector<int>{2, 3, 2, 3}));

  observer->Clear();
  slot.SetNode(nullptr);
  EXPECT_EQ(observer->Codes(), (std::vector<int>{2, 3})) << "set to none";
  EXPECT_EQ(slot.Node(), nullptr);
  EXPECT_EQ(device->Parent(), nullptr);

  observer->Clear();
  slot.SetNode(nullptr);
  EXPECT_TRUE(observer->Codes().empty()) << "an empty slot set to none";
}
