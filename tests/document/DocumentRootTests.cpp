/*
 * Exercises a document root's undo and redo through real edits and checks the stored steps, their
 * names, the restored data and the status messages. The fixture gives each test a new document,
 * and most edits run inside a maneuver scope, because changes made outside one leave no step.
 * Closing a maneuver turns its records into one step of the undo chain, which Undo and Redo then
 * walk. Results are compared as single values or as the XML of a whole subtree. The last part runs
 * a long random session over the same document and checks which calls are bound to the GUI role.
 */
#include "document/DocumentRoot.h"

#include "base/folders/TemporaryFolders.h"
#include "base/threads/ThreadManager.h"
#include "document/FileBasedChain.h"
#include "document/Maneuver.h"
#include "document/RestorableStateKinds.h"
#include "document/UndoChain.h"
#include "tests/document/UndoTestDocument.h"
#include "tests/document/UndoTestSupport.h"
#include "tests/support/RoleAssertionChecks.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Fixture shared by all tests here. The document is held by a counted pointer, so a test can set
// it to null to see what goes away with the root.
class DocumentRootTest : public UndoTest {
protected:
  // The base fixture comes up first and the test classes are registered before the document
  // exists.
  void SetUp() override {
    UndoTest::SetUp();
    RegisterUndoTestClasses();
    mDocument = new TUndoDocument();
  }
  // Releases the document while the base fixture still stands. The large text flag is static, so
  // it is put back here in case a test ended early with it set; otherwise it would leak into the
  // next test.
  void TearDown() override {
    mDocument = nullptr;
    TLargeTextInt::sLargeText = false;
    UndoTest::TearDown();
  }

  TUndoDocument& Document() { return *mDocument; }
  // One maneuver around the edit, opened and closed by a scope as editors do.
  void Edit(const std::function<void()>& edit) {
    const TManeuverScope maneuver(mDocument.Get());
    edit();
  }
  // Turns a subtree into text so that two states of it can be compared byte for byte, including
  // children and their order.
  static std::string Xml(TDocumentNode& node) {
    std::vector<uint8_t> bytes;
    node.SaveToXmlMemory(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
  }
  int StoredSteps() const { return mDocument->UndoChain().Count(); }
  std::string UndoName() const { return Utf8(mDocument->UndoChain().UndoName()); }
  // Called outside Edit this records nothing, which is how tests build their starting tree. Called
  // inside Edit it counts as an insertion like any other.
  TUndoItem* AppendItem(const char* label, int value) {
    auto* item = new TUndoItem(label, value);
    Document().mpItems->AppendNode(item);
    return item;
  }

  TPtr<TUndoDocument> mDocument;
};

// Both changes hit the same value, so they share one record: its undo state is taken before the
// first change (1) and its redo state holds the last value (3). The 2 in between is never
// restored.
TEST_F(DocumentRootTest, TwoChangesOfOneValueInOneManeuverUndoToTheFirstOldValueAndRedoToTheLastNew) {
  Document().mGain.SetValueSilently(1);
  Edit([&] {
    Document().mGain = 2;
    Document().mGain = 3;
  });
  ASSERT_EQ(StoredSteps(), 1);
  EXPECT_EQ(Document().LastManeuver()->Count(), 1);
  EXPECT_TRUE(Document().IsModified());
  // Drains the messages so far, so the comparison after the undo sees only what the undo reported.
  TakeStatusMessages();

  Document().Undo();
  EXPECT_EQ(Document().mGain.Value(), 1);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Undoing 'Change Gain'...", 0}, {"'Change Gain' was undone.", 0}}));
  EXPECT_FALSE(Document().CanUndo());
  ASSERT_TRUE(Document().CanRedo());

  Document().Redo();
  EXPECT_EQ(Document().mGain.Value(), 3);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Redoing 'Change Gain'...", 0}, {"'Change Gain' was redone.", 0}}));
  EXPECT_TRUE(Document().CanUndo());
  EXPECT_FALSE(Document().CanRedo());
}

// The cases build on one another and their order matters. The notes go from 10, 20 to 11, 20, then
// 11, 15, 20, then 11, 20, then 20, 11. The items gain "c" at index 2, lose it again, and swap, so
// the label change lands on "b".
TEST_F(DocumentRootTest, AnUnnamedManeuverIsNamedAfterItsFirstChange) {
  Document().mNotes.Append(10);
  Document().mNotes.Append(20);
  AppendItem("a", 1);
  AppendItem("b", 2);
  const std::vector<uint8_t> bytes{1, 2, 3};
  const struct {
    const char* mName;
    std::function<void()> mEdit;
  } cases[] = {
      {"Change Gain", [&] { Document().mGain = 5; }},
      {"Change Name", [&] { Document().mName = TString(u"Song"); }},
      {"Change Note", [&] { *Document().mNotes.At(0) = 11; }},
      {"Insert Note", [&] { Document().mNotes.Insert(15, 1); }},
      {"Delete Note", [&] { Document().mNotes.RemoveAt(1); }},
      {"Swap Note", [&] { Document().mNotes.SwapElements(0, 1); }},
      {"Insert Item", [&] { AppendItem("c", 3); }},
      {"Delete Item", [&] { Document().mpItems->RemoveAt(2); }},
      {"Swap in Items", [&] { Document().mpItems->SwapElements(0, 1); }},
      {"Change Label", [&] { Document().mpItems->At(0)->mLabel = TString(u"z"); }},
      {"Change Bag", [&] { Document().mpBag->SetData(bytes.data(), bytes.size()); }},
  };
  // Each case gets a maneuver of its own, so the name read afterwards belongs to that case and the
  // final count equals the number of cases.
  for (const auto& example : cases) {
    Edit(example.mEdit);
    EXPECT_EQ(UndoName(), example.mName);
  }
  EXPECT_EQ(StoredSteps(), static_cast<int>(std::size(cases)));
}

// The name is set before the change, so neither the default "Change Name" nor the second call
// replaces it.
TEST_F(DocumentRootTest, TheFirstNameGivenToAManeuverStays) {
  Edit([&] {
    Document().SetManeuverName(TString(u"Rename Song"), 2000.0f);
    Document().mName = TString(u"Song");
    Document().SetManeuverName(TString(u"Other"), 2000.0f);
  });
  EXPECT_EQ(UndoName(), "Rename Song");
}

// Covers three ways to stay out of the history: a tracked value changed with no maneuver open, and
// an untracked value and a member of an untracked node changed inside one. The document does not
// count as modified either.
TEST_F(DocumentRootTest, ChangesOutsideAManeuverOrOfMembersWithoutTheUndoFlagAreNotRecorded) {
  Document().mGain = 4;
  Edit([&] {
    Document().mUntracked = 3;
    Document().mpQuiet->mValue = 7;
  });
  EXPECT_EQ(StoredSteps(), 0);
  EXPECT_FALSE(Document().CanUndo());
  EXPECT_FALSE(Document().IsModified());
}

TEST_F(DocumentRootTest, ChangesNotifiedFromAnotherRoleAreNotRecorded) {
  Edit([&] {
    {
      // The change reaches the undo notifier as a notification posted from the Audio role.
      const TScopedThreadRole as(kThreadRoleAudio);
      Document().mGain = 9;
    }
    // The posted notification has to arrive while the maneuver is still open. Otherwise the
    // missing record could be put down to late delivery instead of the role.
    PumpUntilIdle();
    EXPECT_FALSE(Document().HasPendingActions());
  });
  EXPECT_EQ(Document().mGain.Value(), 9);
  EXPECT_EQ(StoredSteps(), 0);
}

TEST_F(DocumentRootTest, ChangesWhileTheRootChangesItsOwnTreeAreNotRecorded) {
  Edit([&] {
    // Declared inside the edit, so it ends before the maneuver closes. The value and list changes
    // still happen; only their recording is suppressed.
    const TInternalChangeScope internal(mDocument.Get());
    EXPECT_TRUE(Document().IsChangingItsOwnTree());
    Document().mGain = 9;
    AppendItem("a", 1);
  });
  EXPECT_FALSE(Document().IsChangingItsOwnTree());
  EXPECT_EQ(StoredSteps(), 0);
}

TEST_F(DocumentRootTest, ARestoredValueNotifiesItsObserversAndIsNotRecordedAgain) {
  Edit([&] { Document().mGain = 2; });
  TRecordingObserver observer(kThreadRoleGui);
  Document().mGain.AddNotifier(&observer, &TRecordingObserver::OnNotify);
  // Clearing after the registration leaves just the codes that the undo causes.
  observer.Clear();
  {
    // A maneuver is open during the undo on purpose: if restoring were recorded like an edit, it
    // would show up as a pending action here.
    const TManeuverScope open(mDocument.Get());
    Document().Undo();
    EXPECT_FALSE(Document().HasPendingActions());
  }
  EXPECT_EQ(observer.Codes(), (std::vector<int>{2, 3}));
  // The scope closed without records, so it added no step and did not drop the redo step that the
  // undo had just made available.
  EXPECT_EQ(StoredSteps(), 1);
  EXPECT_TRUE(Document().CanRedo());
  Document().mGain.RemoveNotifier(&observer, &TRecordingObserver::OnNotify);
}

// The hook runs while the inserted item is being saved into its state, that is, in the middle of a
// capture. Its attempts to end and begin a maneuver have no effect, and its change of the gain
// takes place without a record, so the step holds the insertion alone.
TEST_F(DocumentRootTest, WhileAStateIsCapturedNothingIsRecordedAndManeuversNeitherOpenNorClose) {
  TUndoItem* item = new TUndoItem("a", 1);
  item->mOnSaving = [&] {
    Document().EndManeuver();
    Document().BeginManeuver(nullptr);
    Document().mGain = 5;
  };
  Edit([&] {
    Document().mpItems->AppendNode(item);
    EXPECT_TRUE(Document().IsManeuverOpen());
  });
  // Later saves of the item would run the hook again, this time outside a capture.
  item->mOnSaving = nullptr;
  EXPECT_EQ(StoredSteps(), 1);
  EXPECT_EQ(UndoName(), "Insert Item");
  EXPECT_EQ(Document().LastManeuver()->Count(), 1);
  EXPECT_EQ(Document().mGain.Value(), 5);
}

// The two observables report to different handlers, so the order of the codes shows that the begin
// is announced before the end, even when nothing was changed between them.
TEST_F(DocumentRootTest, AManeuverWithoutChangesLeavesNoStepAndStillTellsItsObservers) {
  TRecordingObserver observer(kThreadRoleGui);
  Document().ManeuverBegunObservable().AddNotifier(&observer, &TRecordingObserver::OnNotify);
  Document().ManeuverEndedObservable().AddNotifier(&observer, &TRecordingObserver::OnOther);
  observer.Clear();
  Edit([] {});
  EXPECT_EQ(observer.Codes(), (std::vector<int>{3, 103}));
  EXPECT_EQ(StoredSteps(), 0);
  EXPECT_FALSE(Document().CanUndo());
  EXPECT_TRUE(Document().UndoChain().FileChain().Folder().IsEmpty());
  Document().ManeuverBegunObservable().RemoveNotifier(&observer, &TRecordingObserver::OnNotify);
  Document().ManeuverEndedObservable().RemoveNotifier(&observer, &TRecordingObserver::OnOther);
}

TEST_F(DocumentRootTest, NothingCanBeUndoneOrRedoneWhileChangesArePending) {
  Edit([&] { Document().mGain = 2; });
  Document().Undo();
  Document().BeginManeuver(nullptr);
  // An open maneuver alone does not block the redo; the first pending change does.
  EXPECT_TRUE(Document().CanRedo());
  Document().mName = TString(u"x");
  EXPECT_TRUE(Document().HasPendingActions());
  EXPECT_FALSE(Document().CanRedo());
  EXPECT_FALSE(Document().CanUndo());
  TakeStatusMessages();
  // Redo with changes pending returns without doing anything, and so without a status message.
  Document().Redo();
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
  Document().EndManeuver();
}

// The removed item has a child and a grandchild, so the undo has to bring back three levels at the
// old index, with the parent link set.
TEST_F(DocumentRootTest, UndoingAListRemovalRecreatesTheRemovedSubtree) {
  AppendItem("first", 1);
  TUndoItem* removed = AppendItem("second", 2);
  removed->mpChildren->AppendNode(new TUndoItem("child", 3));
  removed->mpChildren->At(0)->mpChildren->AppendNode(new TUndoItem("grandchild", 4));
  AppendItem("third", 5);
  const std::string before = Xml(*Document().mpItems);
  // Taken before the removal, because the undo is compared with this text and the old pointer is
  // not used after the item has left the list.
  const std::string subtree = Xml(*removed);

  Edit([&] { Document().mpItems->RemoveAt(1); });
  const std::string after = Xml(*Document().mpItems);
  EXPECT_EQ(UndoName(), "Delete Item");

  Document().Undo();
  EXPECT_EQ(Xml(*Document().mpItems), before);
  EXPECT_EQ(Xml(*Document().mpItems->At(1)), subtree);
  EXPECT_EQ(Document().mpItems->At(1)->Parent(), Document().mpItems.Get());
  Document().Redo();
  EXPECT_EQ(Xml(*Document().mpItems), after);
}

// Traces as 1, 2, then 1, 7, 2 after the insertion, 2, 7, 1 after the swap, 2, 1 after the removal
// and 5, 1 at the end. The indices fit only the list as it was at each change, so the undo must
// run the four records backwards and the redo forwards.
TEST_F(DocumentRootTest, ObservableListInsertionsRemovalsAndSwapsGoBackAndForth) {
  Document().mNotes.Append(1);
  Document().mNotes.Append(2);
  const std::string start = Xml(Document());
  Edit([&] {
    Document().mNotes.Insert(7, 1);
    Document().mNotes.SwapElements(0, 2);
    Document().mNotes.RemoveAt(1);
    *Document().mNotes.At(0) = 5;
  });
  const std::string end = Xml(Document());
  EXPECT_EQ(Document().LastManeuver()->Count(), 4);
  Document().Undo();
  EXPECT_EQ(Xml(Document()), start);
  Document().Redo();
  EXPECT_EQ(Xml(Document()), end);
}

// After two undos only the first of three steps is still applied. The new maneuver replaces the
// other two, which leaves two steps, and undoing both leads back to the initial gain of 0 and the
// empty name.
TEST_F(DocumentRootTest, ANewManeuverAfterAnUndoDropsTheRedoSteps) {
  Edit([&] { Document().mGain = 1; });
  Edit([&] { Document().mGain = 2; });
  Edit([&] { Document().mGain = 3; });
  Document().Undo();
  Document().Undo();
  ASSERT_TRUE(Document().CanRedo());
  Edit([&] { Document().mName = TString(u"new"); });
  EXPECT_FALSE(Document().CanRedo());
  EXPECT_EQ(StoredSteps(), 2);
  EXPECT_EQ(UndoName(), "Change Name");
  Document().Undo();
  Document().Undo();
  EXPECT_EQ(Document().mGain.Value(), 0);
  EXPECT_TRUE(Document().mName.Value().IsEmpty());
}

TEST_F(DocumentRootTest, MergeableManeuversOfOneNameWithinTheIntervalFormOneStep) {
  // The maneuver is ended explicitly inside the scope, so the scope finds nothing of its own left
  // to close.
  const auto record = [&](int gain, const char16_t* name, float interval) {
    const TManeuverScope step(mDocument.Get());
    Document().SetManeuverName(TString(name), true, interval);
    Document().mGain = gain;
    Document().EndManeuver();
  };
  record(1, u"Live Recording", 60000.0f);
  record(2, u"Live Recording", 60000.0f);
  record(3, u"Live Recording", 60000.0f);
  EXPECT_EQ(StoredSteps(), 1);
  EXPECT_EQ(UndoName(), "Live Recording");
  // Merging keeps the records of every maneuver. Unlike repeated changes within one maneuver, the
  // three changes of the gain are not folded into one record.
  EXPECT_EQ(Document().LastManeuver()->Count(), 3);

  // Another name, an elapsed interval and an undo in between each start a step of their own.
  record(4, u"Step Recording", 60000.0f);
  record(5, u"Live Recording", 60000.0f);
  record(6, u"Live Recording", 0.0f);
  // The merged step plus one each for 4, 5 and 6: 4 has another name, 5 differs in name from the
  // step before it, and 6 comes with an interval of zero.
  EXPECT_EQ(StoredSteps(), 4);
  // Takes back 6. The 7 that follows replaces that redo step and does not merge into the step of
  // 5, although name and interval would allow it.
  Document().Undo();
  record(7, u"Live Recording", 60000.0f);
  EXPECT_EQ(StoredSteps(), 4);
  EXPECT_EQ(Document().LastManeuver()->Count(), 1);

  // From 7 these three go to 5, to 4 and to 3. The next undo takes the whole merged step back at
  // once, from 3 to 0.
  Document().Undo();
  Document().Undo();
  Document().Undo();
  EXPECT_EQ(Document().mGain.Value(), 3);
  Document().Undo();
  EXPECT_EQ(Document().mGain.Value(), 0);
  for (int i = 0; i < 4; ++i) {
    Document().Redo();
  }
  EXPECT_EQ(Document().mGain.Value(), 7);
}

TEST_F(DocumentRootTest, AMergedStepIsRewrittenInPlace) {
  const auto record = [&](int gain) {
    Document().BeginManeuver(nullptr);
    Document().SetManeuverName(TString(u"Live Recording"), true, 60000.0f);
    Document().mGain = gain;
    Document().EndManeuver();
  };
  // Puts another step in front, so the merged one is at index 1 and has an entry before it in the
  // file.
  Edit([&] { Document().mName = TString(u"a"); });
  record(1);
  const int64_t offset = Document().UndoChain().FileChain().EntryAt(1).mOffset;
  const int64_t size = Document().UndoChain().FileChain().EntryAt(1).mSize;
  record(2);
  ASSERT_EQ(StoredSteps(), 2);
  // Same offset, larger size: the second recording overwrites the entry with one that holds both
  // records instead of adding another behind it.
  EXPECT_EQ(Document().UndoChain().FileChain().EntryAt(1).mOffset, offset);
  EXPECT_GT(Document().UndoChain().FileChain().EntryAt(1).mSize, size);
  EXPECT_EQ(Document().UndoChain().CurrentIndex(), 1);
}

TEST_F(DocumentRootTest, TheUndoFileLivesInTheInstancesTemporaryFolderAndGoesWithTheRoot) {
  Edit([&] { Document().mGain = 2; });
  // Both paths are copied as strings because the chain that supplies them is gone once the root is
  // released.
  const std::string folder = Utf8(Document().UndoChain().FileChain().Folder().Path());
  const std::string file = Utf8(Document().UndoChain().FileChain().FilePath());
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // folder's path begins with the temporary directory.
  EXPECT_EQ(folder.rfind(Utf8(TemporaryDirectory().Path()), 0), 0u);
  EXPECT_EQ(std::filesystem::path(folder).parent_path().parent_path().string() + "/", TemporaryFolder());
  EXPECT_TRUE(std::filesystem::exists(file));
  mDocument = nullptr;
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::exists(TemporaryFolder()));
}

// The capture before the change fails and the one after it succeeds, so the step has a void undo
// state and a working redo state. The change itself goes through, and the user is told that undo
// will not work for it.
TEST_F(DocumentRootTest, RunningOutOfMemoryDuringACaptureStoresTheVoidStateAndTellsTheUser) {
  Document().mGain.SetValueSilently(1);
  // Before the change the text cannot be built; after it, it can.
  struct TFlip : TObserver {
    TFlip() : TObserver(kThreadRoleGui) {}
    void OnGain(TObservable*, int code) {
      if (code == TObservable::kWillChange) {
        TLargeTextInt::sLargeText = false;
      }
    }
  };
  const TPtr<TFlip> flipper(new TFlip());
  // The order of notification matters: the undo capture for the coming change has to run while the
  // large text is still on, and only then may this observer switch it off.
  Document().mGain.AddNotifier(flipper.Get(), &TFlip::OnGain);
  {
    // Makes allocations fail from 1 << 20, or 1048576, bytes on, so that only the large text runs
    // out of memory and everything else goes on working.
    const TestEnvironment::TScopedFailingHeap largeBlocksFail(1 << 20);
    TLargeTextInt::sLargeText = true;
    Edit([&] { Document().mGain = 2; });
  }
  Document().mGain.RemoveNotifier(flipper.Get(), &TFlip::OnGain);
  EXPECT_EQ(Document().mGain.Value(), 2);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Out of memory!\nUndo will not work for the last performed action.", 2}}));
  ASSERT_EQ(StoredSteps(), 1);
  const TActionRecord& record = *Document().LastManeuver()->Records()[0];
  EXPECT_NE(dynamic_cast<TVoidRestorableState*>(record.UndoState()), nullptr);
  EXPECT_NE(dynamic_cast<TObservableState*>(record.RedoState()), nullptr);

  Document().Undo();
  EXPECT_EQ(Document().mGain.Value(), 2);
  // The void undo left the gain at 2, so without another value in between, a redo that did nothing
  // would pass as well.
  Document().mGain.SetValueSilently(8);
  Document().Redo();
  EXPECT_EQ(Document().mGain.Value(), 2);
}

// The flag is on during the whole insertion, yet only the redo is lost: undoing an insertion does
// not need the text of the new element. The undo removes the second note, and the void redo state
// does not bring it back.
TEST_F(DocumentRootTest, RunningOutOfMemoryAfterAChangeStoresTheVoidRedoState) {
  Document().mLargeNotes.Append(1);
  {
    const TestEnvironment::TScopedFailingHeap largeBlocksFail(1 << 20);
    Edit([&] {
      TLargeTextInt::sLargeText = true;
      Document().mLargeNotes.Append(2);
      TLargeTextInt::sLargeText = false;
    });
  }
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Out of memory!\nRedo will not work for the last performed action.", 2}}));
  Document().Undo();
  EXPECT_EQ(Document().mLargeNotes.Count(), 1);
  Document().Redo();
  EXPECT_EQ(Document().mLargeNotes.Count(), 1);
}

// Here the exception reaches the caller and the element stays in the list. This differs from a
// changed value, where the edit goes ahead with a void state.
TEST_F(DocumentRootTest, RunningOutOfMemoryBeforeARemovalReachesWhoeverRemoves) {
  Document().mLargeNotes.Append(1);
  {
    const TestEnvironment::TScopedFailingHeap largeBlocksFail(1 << 20);
    TLargeTextInt::sLargeText = true;
    Document().BeginManeuver(nullptr);
    EXPECT_THROW(Document().mLargeNotes.RemoveAt(0), TOutOfMemoryException);
    TLargeTextInt::sLargeText = false;
  }
  // The capture depth went down again: closing works.
  Document().EndManeuver();
  EXPECT_FALSE(Document().IsManeuverOpen());
  EXPECT_EQ(Document().mLargeNotes.Count(), 1);
}

TEST_F(DocumentRootTest, AValueRecordOfANodeThatLeftTheTreeIsDroppedAtClosing) {
  // The counted pointer keeps the node alive after it has left the tree, so the record's target
  // still exists when the maneuver closes.
  TPtr<TUndoItem> loose(new TUndoItem("loose", 1));
  Document().AddNodeMember(loose.Get(), TString(u"Loose"), TDocumentNode::kXmlReadWrite | TDocumentNode::kUndoable);
  Edit([&] {
    loose->mValue = 2;
    // The change was recorded at first; it is the closing that drops it, and a maneuver left with
    // no records makes no step.
    EXPECT_TRUE(Document().HasPendingActions());
    Document().RemoveNodeMember(loose.Get());
  });
  EXPECT_EQ(StoredSteps(), 0);
}

TEST_F(DocumentRootTest, ScopesEndOnlyTheirOwnManeuverUnlessForced) {
  {
    const TManeuverScope outer(mDocument.Get());
    {
      // A maneuver is already open, so this scope owns none and its end leaves the outer one
      // running. Both changes of the gain then fall into one record of one step.
      const TManeuverScope inner(mDocument.Get());
      Document().mGain = 1;
    }
    EXPECT_TRUE(Document().IsManeuverOpen());
    Document().mGain = 2;
  }
  EXPECT_EQ(StoredSteps(), 1);
  EXPECT_EQ(Document().LastManeuver()->Count(), 1);
  {
    const TManeuverScope outer(mDocument.Get());
    Document().mGain = 3;
    {
      // Forcing closes the open maneuver with the 3 in it and starts another for the 4, which
      // makes three steps in all. The outer scope finds its maneuver already closed and does
      // nothing more.
      const TManeuverScope forced(mDocument.Get(), true);
      Document().mGain = 4;
    }
    EXPECT_FALSE(Document().IsManeuverOpen());
  }
  EXPECT_EQ(StoredSteps(), 3);
  {
    // A scope that outlives its root does nothing at its end.
    const TManeuverScope orphan(mDocument.Get());
    mDocument = nullptr;
  }
}

// The pending change of the gain is turned into a record before the editor's own one is added.
// That keeps the records in the order of the edits, which the undo relies on when it runs them
// backwards.
TEST_F(DocumentRootTest, AnEditorsOwnRecordJoinsTheOpenManeuverAfterThePendingOnes) {
  Edit([&] {
    Document().mGain = 1;
    const TPtr<TActionRecord> record(new TActionRecord(TPtr<TRestorableState>(new TTextState(nullptr, "undo"))));
    record->SetRedoState(TPtr<TRestorableState>(new TTextState(nullptr, "redo")));
    Document().AddActionRecord(record);
  });
  // No maneuver is open here, so the record is ignored and the last step still has two.
  Document().AddActionRecord(TPtr<TActionRecord>(new TActionRecord()));
  ASSERT_EQ(Document().LastManeuver()->Count(), 2);
  EXPECT_NE(dynamic_cast<TObservableState*>(Document().LastManeuver()->Records()[0]->UndoState()), nullptr);
  Document().Undo();
  EXPECT_EQ(TTextState::TakeRestored(), (std::vector<std::string>{"undo internal"}));
  EXPECT_EQ(Document().mGain.Value(), 0);
}

TEST_F(DocumentRootTest, AFailingRestoreAbortsTheUndoAndPassesOn) {
  Edit([&] {
    const TPtr<TActionRecord> record(new TActionRecord(TPtr<TRestorableState>(new TTextState(nullptr, "undo"))));
    record->SetRedoState(TPtr<TRestorableState>(new TTextState(nullptr, "redo")));
    Document().AddActionRecord(record);
  });
  // A static switch, so it has to be turned off again right after the throw, or restores in later
  // tests would fail too.
  TTextState::sFailRestoring = true;
  EXPECT_THROW(Document().Undo(), TReadableException);
  TTextState::sFailRestoring = false;
  // The exception passes through Undo, yet both states it had set are taken back, so the document
  // accepts edits again. The step that failed is no longer offered as the last maneuver.
  EXPECT_FALSE(Document().IsInUndoRedo());
  EXPECT_FALSE(Document().IsChangingItsOwnTree());
  EXPECT_EQ(Document().LastManeuver(), nullptr);
}

// A node read from XML inside a maneuver is an edit like any other: the elements the read
// appends to its lists are recorded and go again with the undo.
TEST_F(DocumentRootTest, ElementsThatAReadInsideAManeuverAppendsAreUndoneWithIt) {
  TUndoItem* item = AppendItem("a", 1);
  const TPtr<TUndoItem> source(new TUndoItem("b", 2));
  source->mpChildren->AppendNode(new TUndoItem("c", 3));
  source->mpChildren->AppendNode(new TUndoItem("d", 4));
  const std::string xml = Xml(*source);
  // Reads into a node below the root. The label, the value and both appended children are
  // recorded, whereas loading the root itself clears the history.
  Edit([&] { item->LoadFromXmlMemory(xml.data(), xml.size()); });
  ASSERT_EQ(item->mpChildren->Count(), 2);
  EXPECT_EQ(Utf8(item->mpChildren->At(1)->mLabel.Value()), "d");
  ASSERT_TRUE(Document().CanUndo());

  Document().Undo();
  EXPECT_EQ(item->mpChildren->Count(), 0);
  EXPECT_EQ(Utf8(item->mLabel.Value()), "a");
  EXPECT_EQ(item->mValue.Value(), 1);

  Document().Redo();
  ASSERT_EQ(item->mpChildren->Count(), 2);
  EXPECT_EQ(Utf8(item->mpChildren->At(0)->mLabel.Value()), "c");
  EXPECT_EQ(item->mpChildren->At(1)->mValue.Value(), 4);
}

TEST_F(DocumentRootTest, LoadingClearsUndoAndRedoAndSavingDoesNot) {
  Edit([&] { Document().mGain = 1; });
  Edit([&] { Document().mGain = 2; });
  // One undo out of two steps leaves one step on either side, so that the effect of saving and
  // loading shows on both undo and redo.
  Document().Undo();
  const std::string saved = Xml(Document());
  EXPECT_TRUE(Document().CanUndo());
  EXPECT_TRUE(Document().CanRedo());
  EXPECT_FALSE(Document().IsModified());

  Document().LoadFromXmlMemory(saved.data(), saved.size());
  EXPECT_FALSE(Document().CanUndo());
  EXPECT_FALSE(Document().CanRedo());
  EXPECT_EQ(StoredSteps(), 0);
}

// States read back from the undo file are created by their kind's name, so the name must lead to
// exactly that class. The lookup respects case, an unknown name gives null, and a state made this
// way belongs to no chain yet.
TEST_F(DocumentRootTest, TheFrameworksKindsAreRegisteredAndTheVoidStateIsNot) {
  for (const char16_t* kind : {u"TObservableState", u"TObservableListState", u"TObservableListElementsSwappedState",
                               u"TDocumentListState", u"TDocumentListElementsSwappedState", u"TDocumentByteBagState"}) {
    const TPtr<TRestorableState> state = CreateRestorableStateOfKind(TString(kind));
    ASSERT_TRUE(state) << Utf8(TString(kind));
    EXPECT_EQ(DynamicTypeNameOf(state.Get()), TString(kind));
    EXPECT_EQ(state->Chain(), nullptr);
  }
  EXPECT_FALSE(CreateRestorableStateOfKind(TString(u"TVoidRestorableState")));
  EXPECT_FALSE(CreateRestorableStateOfKind(TString(u"tobservablestate")));
}

TEST_F(DocumentRootTest, AValueStateIsWrittenAsItsMembersAndReadBackByPath) {
  AppendItem("a", 1);
  TUndoItem* item = AppendItem("b", 2);
  // Captures the value through its node. The second item has the path "/Items/Item[1]", so indices
  // in paths count from zero.
  const TObservableState state(&Document().UndoChain(), item, &item->mValue);
  EXPECT_EQ(Utf8(state.mParentNodePath.Value()), "/Items/Item[1]");
  EXPECT_EQ(Utf8(state.mObservablePath.Value()), "/Value");
  EXPECT_EQ(Utf8(state.mObservableValue.Value()), "2");
  EXPECT_EQ(state.ChangedNode(), item);

  std::vector<uint8_t> data;
  const_cast<TObservableState&>(state).WriteData(data);
  const std::string text(data.begin(), data.end());
  EXPECT_NE(text.find("<ObservableState"), std::string::npos) << text;
  // The order is checked too: the path of the node comes before the path of the value within it.
  EXPECT_LT(text.find("<ParentNodePath>/Items/Item[1]</ParentNodePath>"), text.find("<ObservablePath>/Value</ObservablePath>"))
      << text;

  const TPtr<TRestorableState> read = CreateRestorableStateOfKind(TString(u"TObservableState"));
  read->ReadData(data.data(), data.size());
  // Moves the value away from the stored 2 without a notification, so that only the restore can
  // bring it back. The state that was read has no pointers to the item and finds it by its paths
  // from the given root.
  item->mValue.SetValueSilently(9);
  read->Restore(mDocument.Get());
  EXPECT_EQ(item->mValue.Value(), 2);
}

// --- a long random session -----------------------------------------------------------------

class TRandomEditor {
public:
  TRandomEditor(TUndoDocument& document, uint32_t seed) : mDocument(document), mRandom(seed) {}

  // One call makes at most one kind of edit and may make none, for example when it draws a removal
  // from an empty list. Callers cannot expect a record from each call.
  void EditOnce() {
    switch (Below(12)) {
      case 0: mDocument.mGain = Below(100); break;
      case 1: mDocument.mName = Text(); break;
      // The range is one larger than the count, so the note can also go behind the last one.
      case 2: mDocument.mNotes.Insert(Below(50), Below(mDocument.mNotes.Count() + 1)); break;
      case 3:
        if (mDocument.mNotes.Count() > 0) {
          mDocument.mNotes.RemoveAt(Below(mDocument.mNotes.Count()));
        }
        break;
      case 4:
        if (mDocument.mNotes.Count() > 1) {
          mDocument.mNotes.SwapElements(Below(mDocument.mNotes.Count()), Below(mDocument.mNotes.Count()));
        }
        break;
      case 5:
        if (mDocument.mNotes.Count() > 0) {
          *mDocument.mNotes.At(Below(mDocument.mNotes.Count())) = Below(50);
        }
        break;
      case 6: {
        TDocumentList<TUndoItem>& list = SomeList();
        list.InsertNode(NewItem(), Below(list.Count() + 1));
        break;
      }
      case 7: {
        TDocumentList<TUndoItem>& list = SomeList();
        if (list.Count() > 0) {
          list.RemoveAt(Below(list.Count()));
        }
        break;
      }
      case 8: {
        TDocumentList<TUndoItem>& list = SomeList();
        if (list.Count() > 1) {
          list.SwapElements(Below(list.Count()), Below(list.Count()));
        }
        break;
      }
      case 9:
        if (TUndoItem* item = SomeItem()) {
          if (Below(2) == 0) {
            item->mLabel = Text();
          } else {
            item->mValue = Below(1000);
          }
        }
        break;
      case 10: mDocument.mpSlot->SetNode(Below(3) == 0 ? nullptr : NewItem()); break;
      // One time in three the slot is emptied, otherwise its node is replaced by a new one.
      default: {
        // Between zero and five bytes, so empty data is covered as well.
        std::vector<uint8_t> bytes(Below(6));
        for (uint8_t& byte : bytes) {
          byte = static_cast<uint8_t>(Below(256));
        }
        mDocument.mpBag->SetData(bytes.data(), bytes.size());
        break;
      }
    }
  }

  // Gives 0 to count - 1. A count of zero or less gives 0 without drawing, so a caller that uses
  // the result as an index must make sure the list is not empty.
  int Below(int count) { return count <= 0 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(mRandom); }

private:
  TString Text() { return TString(("t" + std::to_string(Below(1000))).c_str()); }
  // Adds up to two children before the item is inserted, so a whole subtree goes in with one edit.
  // The caller has to put the item into the tree.
  TUndoItem* NewItem() {
    auto* item = new TUndoItem(("i" + std::to_string(Below(1000))).c_str(), Below(100));
    for (int i = Below(3); i > 0; --i) {
      item->mpChildren->AppendNode(new TUndoItem("c", Below(10)));
    }
    return item;
  }
  // Every item of the tree, the slot's included.
  void CollectItems(TDocumentList<TUndoItem>& list, std::vector<TUndoItem*>& items) {
    for (int i = 0; i < list.Count(); ++i) {
      items.push_back(list.At(i));
      CollectItems(*list.At(i)->mpChildren, items);
    }
  }
  // Collected anew on each call, because any edit may delete items and leave older pointers
  // dangling.
  std::vector<TUndoItem*> Items() {
    std::vector<TUndoItem*> items;
    CollectItems(*mDocument.mpItems, items);
    if (TUndoItem* held = mDocument.mpSlot->Node()) {
      items.push_back(held);
      CollectItems(*held->mpChildren, items);
    }
    return items;
  }
  TUndoItem* SomeItem() {
    const std::vector<TUndoItem*> items = Items();
    return items.empty() ? nullptr : items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }
  // Takes the top list one time in three and when the tree has no items, otherwise the children of
  // a random item. Insertions therefore make the tree deeper as the session goes on.
  TDocumentList<TUndoItem>& SomeList() {
    TUndoItem* item = Below(3) == 0 ? nullptr : SomeItem();
    return item ? *item->mpChildren : *mDocument.mpItems;
  }

  TUndoDocument& mDocument;
  std::mt19937 mRandom;
};

TEST_F(DocumentRootTest, AThousandRandomEditsUndoToTheStartAndRedoToTheEndByteForByte) {
  AppendItem("a", 1)->mpChildren->AppendNode(new TUndoItem("a1", 2));
  AppendItem("b", 3);
  Document().mNotes.Append(4);
  const std::string start = Xml(Document());

  // A fixed seed, so that a failure can be repeated.
  TRandomEditor editor(Document(), 20240611u);
  int steps = 0;
  for (int edits = 0; edits < 1000;) {
    const TManeuverScope maneuver(mDocument.Get());
    // One to five edits per maneuver. The second condition ends the last maneuver early when the
    // thousand is reached.
    for (int count = 1 + editor.Below(5); count > 0 && edits < 1000; --count, ++edits) {
      editor.EditOnce();
    }
    ++steps;
  }
  const std::string end = Xml(Document());
  // If both texts were equal, the round trip below would prove nothing.
  ASSERT_NE(start, end);
  // Some maneuvers draw only edits that change nothing and leave no step, so only a lower bound
  // can be checked.
  EXPECT_GT(StoredSteps(), steps / 2);
  // Any message here would mean that a capture had failed and a void state was stored, and then
  // the comparison below could not hold.
  EXPECT_EQ(TakeStatusMessages().size(), 0u);

  while (Document().CanUndo()) {
    Document().Undo();
  }
  EXPECT_EQ(Xml(Document()), start);
  while (Document().CanRedo()) {
    Document().Redo();
  }
  EXPECT_EQ(Xml(Document()), end);
}

// What only the GUI thread may do with a document's undo, done on a FILE thread.
TEST_F(DocumentRootTest, TheGuiOnlyFunctionsOfUndoStopOnAnotherRolesThread) {
  TUndoDocument* root = mDocument.Get();
  // Held by a counted pointer that the lambdas copy, so it lives as long as any of the calls may
  // need it.
  const TPtr<TManeuver> maneuver = TextManeuver("Step", {{"before", "after"}});
  ExpectEachStopsOutsideItsRole(
      {
          {"TDocumentRoot::BeginManeuver", [root] { root->BeginManeuver(nullptr); }},
          {"TDocumentRoot::EndManeuver", [root] { root->EndManeuver(); }},
          {"TDocumentRoot::SetManeuverName", [root] { root->SetManeuverName(TString(u"Step"), false, 0.0f); }},
          {"TDocumentRoot::Undo", [root] { root->Undo(); }},
          {"TDocumentRoot::Redo", [root] { root->Redo(); }},
          {"TDocumentRoot::ClearUndoHistory", [root] { root->ClearUndoHistory(); }},
          {"TDocumentRoot::AddActionRecord", [root] { root->AddActionRecord(TPtr<TActionRecord>()); }},
          {"TUndoChain::Undo", [root] { root->UndoChain().Undo(); }},
          {"TUndoChain::Clear", [root] { root->UndoChain().Clear(); }},
          {"TManeuver::RestoreUndoStates", [root, maneuver] { maneuver->RestoreUndoStates(root); }},
          {"TManeuver::RestoreRedoStates", [root, maneuver] { maneuver->RestoreRedoStates(root); }},
      },
      kThreadRoleGui, kThreadRoleFile);
  // On the GUI thread the same calls are fine.
  root->BeginManeuver(nullptr);
  root->EndManeuver();
  // None of the stopped calls got as far as restoring a state, neither those on the maneuver nor
  // those on the chain.
  EXPECT_TRUE(TTextState::TakeRestored().empty());
}

}  // namespace
