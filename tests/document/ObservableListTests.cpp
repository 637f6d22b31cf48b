/*
 * Fixes what observers of an observable list hear, and in which order, when elements are inserted,
 * changed, swapped and removed, and checks element paths, naming, copying and block storage as
 * well. TListLog attaches to the list's four event sources and turns each event into a line of
 * text, so that a test can compare a whole sequence at once. In these lines code 2 announces a
 * change and code 3 reports it done. Changes made in the GUI role are heard before the call
 * returns; those posted from another role need PumpUntilIdle or a removal to run them.
 */
#include "document/ObservableList.h"

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TIntValue = TObservableBaseType<int>;
using TIntList = TObservableList<TIntValue>;
using TIntListList = TObservableList<TIntList>;

// One line per event heard: "added 2 @1 =15", "removed 3 @0 =10", "swapped 2 0<>2",
// "changed 3 =21", "list 2".
class TListLog : public TObserver {
public:
  // The GUI role is the test thread's own, so events arrive during the change itself and a test
  // can read mLines right after it.
  TListLog() : TObserver(kThreadRoleGui) {}

  void Watch(TObservableListBase& list) {
    list.AddedObservable().AddNotifier(this, &TListLog::OnAdded);
    list.RemovedObservable().AddNotifier(this, &TListLog::OnRemoved);
    list.SwappedObservable().AddNotifier(this, &TListLog::OnSwapped);
    list.ElementChangedObservable().AddNotifier(this, &TListLog::OnChanged);
  }

  void OnAdded(TObservable* sender, int code) { LogElement("added", sender, code); }
  void OnRemoved(TObservable* sender, int code) { LogElement("removed", sender, code); }
  void OnChanged(TObservable* sender, int code) { LogElement("changed", sender, code); }
  // The attach and detach calls return before the cast, so the sender is treated as a swap event
  // only for the codes that report a swap.
  void OnSwapped(TObservable* sender, int code) {
    if (code == TObservable::kNotifierAttached || code == TObservable::kNotifierDetached) {
      return;
    }
    auto* event = static_cast<TObservablesSwappedObservable*>(sender);
    mLines.push_back("swapped " + std::to_string(code) + " " + std::to_string(event->FirstIndex()) + "<>" +
                     std::to_string(event->SecondIndex()));
    mSenders.emplace_back(static_cast<TObservableOneShotBang*>(sender));
  }
  void OnListChanged(TObservable*, int code) {
    // Leaves out the call that comes on attaching, whose code lies below kWillChange.
    if (code >= TObservable::kWillChange) {
      mLines.push_back("list " + std::to_string(code));
    }
  }

  std::vector<std::string> mLines;
  // The events heard, kept alive so that their addresses stay theirs.
  std::vector<TPtr<TObservableOneShotBang>> mSenders;

private:
  // The value comes from the event's copy and not from the element, so one format serves
  // additions, changes and removals alike, whatever has become of the element: removing the 10 at
  // the front still gives "removed 3 @0 =10".
  void LogElement(const char* kind, TObservable* sender, int code) {
    if (code == TObservable::kNotifierAttached || code == TObservable::kNotifierDetached) {
      return;
    }
    auto* event = static_cast<TObservableListElementEvent*>(sender);
    std::string line = std::string(kind) + " " + std::to_string(code);
    // Events for a changed value carry a negative index and get no "@" part, as in "changed 3
    // =21".
    if (event->Index() >= 0) {
      line += " @" + std::to_string(event->Index());
    }
    line += " =" + Utf8(event->ElementCopy()->ToString());
    mLines.push_back(line);
    mSenders.emplace_back(event);
  }
};

using ObservableListTest = ObservationTest;

TEST_F(ObservableListTest, AnInsertionIsToldTwiceThroughTwoOneShotEventsWithTheIndexAndACopy) {
  TIntList list;
  list.Append(10);
  TPtr<TListLog> log(new TListLog());
  log->Watch(list);
  // The value comes first and the index second: 15 goes to position 1, which is the end of this
  // one-element list.
  TIntValue* inserted = list.Insert(15, 1);
  EXPECT_EQ(log->mLines, (std::vector<std::string>{"added 2 @1 =15", "added 3 @1 =15"}));
  ASSERT_EQ(log->mSenders.size(), 2u);
  // The addresses can be compared only because mSenders holds both events; a freed first event
  // could have left its address to the second.
  EXPECT_NE(log->mSenders[0], log->mSenders[1]) << "a fresh event for each code";
  // What the observer receives as sender is the event made for this insertion, not the lasting
  // observable it attached to.
  EXPECT_NE(log->mSenders[0].Get(), &list.AddedObservable());
  EXPECT_EQ(list.At(1), inserted);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(ObservableListTest, InsertRemoveSwapAndClearSendTwoThenThreeWithTheirIndices) {
  struct TCase {
    const char* mName;
    std::function<void(TIntList&)> mChange;
    std::vector<std::string> mLines;
    std::vector<int> mAfter;
  };
  // An index past the end changes nothing and tells nothing. Clear removes from the back, so the
  // indices run 2, 1, 0. For a changed value, code 2 still carries the old value, 20, and code 3
  // the new one, 21.
  const TCase cases[] = {
      {"insert in the middle",
       [](TIntList& l) { l.Insert(15, 1); },
       {"added 2 @1 =15", "added 3 @1 =15"},
       {10, 15, 20, 30}},
      {"append", [](TIntList& l) { l.Append(40); }, {"added 2 @3 =40", "added 3 @3 =40"}, {10, 20, 30, 40}},
      {"new default element",
       [](TIntList& l) { l.AppendNewElement(); },
       {"added 2 @3 =0", "added 3 @3 =0"},
       {10, 20, 30, 0}},
      {"remove the first",
       [](TIntList& l) { l.RemoveAt(0); },
       {"removed 2 @0 =10", "removed 3 @0 =10"},
       {20, 30}},
      {"remove the last",
       [](TIntList& l) { l.RemoveElementAt(2); },
       {"removed 2 @2 =30", "removed 3 @2 =30"},
       {10, 20}},
      {"remove outside", [](TIntList& l) { l.RemoveElementAt(3); }, {}, {10, 20, 30}},
      {"swap", [](TIntList& l) { l.SwapElements(2, 0); }, {"swapped 2 2<>0", "swapped 3 2<>0"}, {30, 20, 10}},
      {"clear",
       [](TIntList& l) { l.Clear(); },
       {"removed 2 @2 =30", "removed 3 @2 =30", "removed 2 @1 =20", "removed 3 @1 =20", "removed 2 @0 =10",
        "removed 3 @0 =10"},
       {}},
      {"element change",
       [](TIntList& l) { *l.At(1) = 21; },
       {"changed 2 =20", "changed 3 =21"},
       {10, 21, 30}},
  };
  // Each case gets a fresh list of 10, 20, 30 and a fresh log, so no case depends on the one
  // before it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TIntList list;
    for (int value : {10, 20, 30}) {
      list.Append(value);
    }
    // Attached only after the list is filled, or the three appends would stand in the log ahead of
    // the expected lines.
    TPtr<TListLog> log(new TListLog());
    log->Watch(list);
    c.mChange(list);
    EXPECT_EQ(log->mLines, c.mLines);
    std::vector<int> after;
    for (int i = 0; i < list.Count(); ++i) {
      after.push_back(list.At(i)->Value());
    }
    EXPECT_EQ(after, c.mAfter);
  }
}

TEST_F(ObservableListTest, EventsCarryTheListTheElementAndACopyThatOutlivesIt) {
  TIntList list;
  TPtr<TListLog> log(new TListLog());
  log->Watch(list);
  // Keep the removed events alive beyond the removal.
  std::vector<TPtr<TObservableListElementEvent>> kept;
  struct TKeeper : TObserver {
    std::vector<TPtr<TObservableListElementEvent>>* mKept;
    explicit TKeeper(std::vector<TPtr<TObservableListElementEvent>>* kept)
        : TObserver(kThreadRoleGui), mKept(kept) {}
    void OnNotify(TObservable* sender, int code) {
      // A removal sends a separate event for each code; taking only the second leaves exactly one
      // event in the vector.
      if (code == TObservable::kDidChange) {
        mKept->emplace_back(static_cast<TObservableListElementEvent*>(sender));
      }
    }
  };
  TPtr<TKeeper> keeper(new TKeeper(&kept));
  list.RemovedObservable().AddNotifier(keeper.Get(), &TKeeper::OnNotify);
  TIntValue* element = list.Append(7);
  list.RemoveAt(0);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->List(), &list);
  // Only the address is compared here, since the element died with the removal. Its value has to
  // be read from the copy.
  EXPECT_EQ(kept[0]->Element(), element);
  EXPECT_EQ(kept[0]->Index(), 0);
  EXPECT_EQ(static_cast<const TIntValue*>(kept[0]->ElementCopy())->Value(), 7)
      << "the element itself is gone";
  list.RemovedObservable().RemoveNotifier(keeper.Get(), &TKeeper::OnNotify);
}

// A dying list stops its own observation of all its elements at once before they die: an
// observer of the elements that outlives the list still hears each one go, is booked off every
// one, and touches none of them when it dies itself.
TEST_F(ObservableListTest, AnObserverOfTheElementsOutlivesTheList) {
  constexpr int kCount = 9;
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  // Once the list is gone these pointers serve only as identities to ask the observer about; they
  // must not be dereferenced.
  std::vector<TObservable*> elements;
  {
    TIntList list;
    TPtr<TListLog> log(new TListLog());
    log->Watch(list);
    for (int i = 0; i < kCount; ++i) {
      elements.push_back(list.Append(i));
      elements.back()->AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
    }
    // Drops the calls that came on attaching, so that the next comparison sees nothing but the two
    // codes of the Bang.
    observer->Clear();
    elements[4]->Bang();
    EXPECT_EQ(observer->Codes(), (std::vector<int>{TObservable::kWillChange, TObservable::kDidChange}));
    observer->Clear();
  }
  PumpUntilIdle();
  // One detach call for each of the nine elements and nothing else: no change code is sent while
  // the list dies.
  EXPECT_EQ(observer->Codes(), std::vector<int>(kCount, TObservable::kNotifierDetached));
  for (TObservable* element : elements) {
    EXPECT_EQ(observer->ObservedCount(element), 0);
  }
  observer.Reset();
}

TEST_F(ObservableListTest, WithoutObserversNoEventIsMade) {
  TIntList list;
  list.Append(1);
  list.SwapElements(0, 0);
  // Attaching later sees only later changes.
  TPtr<TListLog> log(new TListLog());
  log->Watch(list);
  // Neither the earlier append and swap nor the attaching itself leaves a line.
  EXPECT_TRUE(log->mLines.empty());
  EXPECT_TRUE(list.AddedObservable().HasNotifiers());
}

TEST_F(ObservableListTest, TheListChangedObservableHearsStructureChangesButNotValueChanges) {
  TIntList list;
  list.Append(1);
  TPtr<TListLog> log(new TListLog());
  list.GetListChangedObservable().AddNotifier(log.Get(), &TListLog::OnListChanged);
  list.Append(2);
  *list.At(0) = 5;
  list.SwapElements(0, 1);
  list.RemoveAt(1);
  // Three pairs, for the append, the swap and the removal; the assignment of 5 between them adds
  // none.
  EXPECT_EQ(log->mLines,
            (std::vector<std::string>{"list 2", "list 3", "list 2", "list 3", "list 2", "list 3"}));
  // The accessor returns the same object on each call, so a notifier attached through one call can
  // be removed through another.
  EXPECT_EQ(&list.GetListChangedObservable(), &list.GetListChangedObservable());
}

// Notifications about an element that are queued for its Audio observers run before the
// element's removal is completed (code 3) and the element dies.
TEST_F(ObservableListTest, RemovingAnElementRunsTheQueuedNotificationsOfItsObserversFirst) {
  // Both observers write into this one vector, which makes the order between their calls visible.
  std::vector<std::string> order;
  struct TAudioWatcher : TObserver {
    std::vector<std::string>* mOrder;
    explicit TAudioWatcher(std::vector<std::string>* o) : TObserver(kThreadRoleAudio), mOrder(o) {}
    void OnNotify(TObservable* sender, int code) {
      if (code == TObservable::kDidChange) {
        mOrder->push_back("audio sees " + std::to_string(static_cast<TIntValue*>(sender)->Value()) + " in " +
                          ThreadRoleName(CurrentThreadRole()));
      }
    }
  };
  struct TRemovalWatcher : TObserver {
    std::vector<std::string>* mOrder;
    explicit TRemovalWatcher(std::vector<std::string>* o) : TObserver(kThreadRoleGui), mOrder(o) {}
    void OnNotify(TObservable*, int code) {
      if (code >= TObservable::kWillChange) {
        mOrder->push_back("removed " + std::to_string(code));
      }
    }
  };
  TIntList list;
  TIntValue* element = list.Append(1);
  TPtr<TAudioWatcher> audio(new TAudioWatcher(&order));
  TPtr<TRemovalWatcher> removal(new TRemovalWatcher(&order));
  element->AddNotifier(audio.Get(), &TAudioWatcher::OnNotify);
  list.RemovedObservable().AddNotifier(removal.Get(), &TRemovalWatcher::OnNotify);
  *element = 2;  // posted to the Audio role
  // No thread serves the Audio role in this test, so the notification is still in its queue.
  EXPECT_TRUE(order.empty());
  list.RemoveAt(0);
  // The removal itself runs the queued command, between its two codes and on this thread acting in
  // the Audio role. The element is therefore still alive when the watcher reads its value, 2.
  EXPECT_EQ(order, (std::vector<std::string>{"removed 2", "audio sees 2 in Audio", "removed 3"}));
  EXPECT_FALSE(AnyCommandPending());
}

// An element changed on another thread is told to the list's own observation through the GUI
// queue; when the element is removed and destroyed before the GUI thread runs it, the queued
// notification must not reach for the dead element.
TEST_F(ObservableListTest, AChangePostedFromAnotherRoleForAnElementRemovedMeanwhileIsDropped) {
  TIntList list;
  TIntValue* element = list.Append(1);
  list.Append(2);
  TPtr<TListLog> log(new TListLog());
  log->Watch(list);
  {
    // In the Audio role the assignments are posted to the GUI queue instead of being heard at
    // once. The scope ends before the removal, which is thus made in the GUI role with both
    // changes still queued.
    const TScopedThreadRole audio(kThreadRoleAudio);
    *element = 5;
    *list.At(1) = 6;
  }
  list.RemoveAt(0);
  // Discards the lines of the removal, so that what remains comes from the queue alone.
  log->mLines.clear();
  PumpUntilIdle();
  EXPECT_EQ(log->mLines, (std::vector<std::string>{"changed 2 =6", "changed 3 =6"}))
      << "the element still in the list is told, the removed one is not";
}

TEST_F(ObservableListTest, NestedListsAreNamedOnInsertionUnlessTheyHaveANameAndFollowTheOwner) {
  // Held for the whole test, because the lists and the probe refer to the node by plain pointer.
  const TPtr<TDocumentNode> ownerNode(new TDocumentNode());
  TDocumentNode* owner = ownerNode.Get();
  TIntListList lists;
  lists.SetName(TString(u"Gains"));
  lists.AttachToDocumentNode(owner);
  TIntList unnamed;
  TIntList named;
  named.SetName(TString(u"Own"));
  // The list stores a copy: the name and owner checked below belong to the returned element, while
  // the local list only supplied its contents.
  TIntList* first = lists.Insert(unnamed, 0);
  TIntList* second = lists.Append(named);
  EXPECT_EQ(first->Name(), TString(u"Gains"));
  EXPECT_EQ(second->Name(), TString(u"Own"));
  EXPECT_EQ(first->Owner(), owner);
  EXPECT_TRUE(lists.ElementsAreLists());
  EXPECT_FALSE(first->ElementsAreLists());

  struct TOwnerProbe : TObserver {
    TIntList* mList;
    std::vector<TDocumentNode*> mOwners;
    explicit TOwnerProbe(TIntList* list) : TObserver(kThreadRoleGui), mList(list) {}
    void OnNotify(TObservable*, int code) {
      if (code == TObservable::kDidChange) {
        // Reads the owner while code 3 is being delivered, so the removed list must still exist
        // and still be attached at that point.
        mOwners.push_back(mList->Owner());
      }
    }
  };
  TPtr<TOwnerProbe> probe(new TOwnerProbe(first));
  lists.RemovedObservable().AddNotifier(probe.Get(), &TOwnerProbe::OnNotify);
  lists.RemoveAt(0);
  EXPECT_EQ(probe->mOwners, std::vector<TDocumentNode*>{owner}) << "detached only after code 3";
}

TEST_F(ObservableListTest, ElementPathsNameEveryListOnTheWay) {
  TIntListList outer;
  outer.SetName(TString(u"Rows"));
  outer.AppendNewElement();
  TIntList* row = outer.At(0);
  // AppendNewElement returns a more general type, so the cast is needed to reach the list's own
  // methods.
  TIntList* second = static_cast<TIntList*>(outer.AppendNewElement());
  second->SetName(TString(u"Cells"));
  second->Append(5);
  TIntValue* target = second->Append(6);

  TString path(u"/Song");
  EXPECT_TRUE(outer.FindElementPath(path, target));
  // The steps are appended to the text already in the path, each as the list's name and the index
  // within it: "/Song", then "/Rows[1]", then "/Cells[1]".
  EXPECT_EQ(Utf8(path), "/Song/Rows[1]/Cells[1]");
  TString direct;
  EXPECT_TRUE(outer.FindElementPath(direct, row));
  EXPECT_EQ(Utf8(direct), "/Rows[0]");
  TIntValue stranger(1);
  TString unchanged(u"/x");
  EXPECT_FALSE(outer.FindElementPath(unchanged, &stranger));
  // A search that finds nothing leaves the caller's path as it was.
  EXPECT_EQ(Utf8(unchanged), "/x");

  struct TCase {
    const char16_t* mPath;
    const TSerializable* mExpected;
  };
  // The lookup goes by the indices and ignores the names, so "/Anything[1]/Else[0]" finds the
  // first cell of the second row. An index that is not a number counts as 0. An index out of
  // range, a step below a plain value and an empty path all give null.
  const TCase cases[] = {
      {u"/Rows[1]/Cells[1]", target},
      {u"/Anything[1]/Else[0]", second->At(0)},
      {u"/Rows[0]", row},
      {u"/Rows[x]", row},
      {u"/Rows[1]/Cells[y]", second->At(0)},
      {u"/Rows[7]", nullptr},
      {u"/Rows[1]/Cells[1]/Deeper[0]", nullptr},
      {u"", nullptr},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TObservableListBase::FindElementByPath(&outer, TString(c.mPath)), c.mExpected)
        << Utf8(TString(c.mPath));
  }
}

TEST_F(ObservableListTest, ACopiedListHasCopiedElementsAndNoObserversAndDestructionIsSilent) {
  TPtr<TListLog> log(new TListLog());
  {
    TIntList list;
    list.SetName(TString(u"Notes"));
    list.Append(60);
    list.Append(64);
    log->Watch(list);
    TIntList copy(list);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Name(), TString(u"Notes"));
    EXPECT_NE(copy.At(0), list.At(0));
    EXPECT_EQ(copy.At(1)->Value(), 64);
    // The log was attached to the original before the copy was made, so this shows that notifiers
    // are not copied along.
    EXPECT_FALSE(copy.AddedObservable().HasNotifiers());
    *list.At(0) = 61;
    EXPECT_EQ(copy.At(0)->Value(), 60);
    // Removes the lines of the change to 61; anything logged after this can come only from the
    // list's destruction.
    log->mLines.clear();
  }
  EXPECT_TRUE(log->mLines.empty()) << "destroying a list tells no removals";
}

TEST_F(ObservableListTest, ElementsComeFromTheListsBlockAllocator) {
  TIntList list;
  for (int i = 0; i < 16; ++i) {
    list.Append(i);
  }
  // Sixteen elements fill one block exactly, and the seventeenth opens a second.
  EXPECT_EQ(list.Allocator().BlockCount(), 1);
  list.Append(16);
  EXPECT_EQ(list.Allocator().BlockCount(), 2);
  EXPECT_EQ(list.Allocator().TypeName(), TString(u"TObservableBaseType<int>"));
  for (int i = 0; i < 16; ++i) {
    // The remaining elements move up after each removal, so index 0 takes the sixteen oldest in
    // turn and empties the first block. The element with value 16 stays behind in the second.
    list.RemoveAt(0);
  }
  EXPECT_EQ(list.Allocator().BlockCount(), 1) << "the emptied first block is freed";
  EXPECT_EQ(list.At(0)->Value(), 16);
}

TEST_F(ObservableListTest, ListsOfStringsAndPathsHoldFreeTexts) {
  EXPECT_FALSE(TObservableList<TObservableBaseType<TString>>().IsPlainText());
  EXPECT_FALSE(TObservableList<TObservableBaseType<TDirectory>>().IsPlainText());
  EXPECT_TRUE(TIntList().IsPlainText());
  EXPECT_TRUE(TObservableList<TObservableBaseType<float>>().IsPlainText());
  // The answer depends on the element type: lists of strings or directories are not plain text,
  // while lists of numbers, and lists of such lists, are.
  EXPECT_TRUE(TIntListList().IsPlainText());
  TIntList list;
  EXPECT_TRUE(list.IsObservableList());
  EXPECT_EQ(list.ToString(), TString());
  // A list has no text form of its own: it reads as an empty string, and setting it from text adds
  // no element.
  list.FromString(TString(u"1"));
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ObservableListTest, StringListsInsertCopiesOfTheirValues) {
  TObservableList<TObservableBaseType<TString>> names;
  const TString kick(u"Kick");
  names.Insert(kick, 0);
  names.Insert(TString(u"Snare"), 0);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.At(0)->Value(), TString(u"Snare"));
  EXPECT_EQ(names.At(1)->Value(), kick);
  // Equal buffer addresses show that the stored string shares the characters of the original
  // instead of duplicating them.
  EXPECT_EQ(names.At(1)->Value().Buffer(), kick.Buffer());
}

}  // namespace
