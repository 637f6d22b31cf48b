/*
 * Checks how a device chain orders its notices, numbers devices that share a name, moves and
 * selects them, and records changes for undo. Tests act on a chain of labelled spy devices under
 * mRoot, then look at the chain's state or at one shared journal that the chain, the devices and
 * the list write to. The order of lines in that journal is itself under test, so Fill empties it
 * last and leaves just the lines of the action that follows. Undo tests wrap the action in a
 * TManeuverScope and look at the history after the scope has closed.
 */
#include "base/threads/ThreadCommunicator.h"
#include "document/UndoChain.h"
#include "model/devices/FilterDeviceContainer.h"
#include "tests/model/DeviceChainTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

class FilterDeviceContainerTest : public DeviceChainTest {
protected:
  // The base fixture is set up before the root is built and, in TearDown, taken down after the
  // root is released, so the chain lives entirely inside the base's lifetime.
  void SetUp() override {
    DeviceChainTest::SetUp();
    mRoot = new TChainTestRoot();
  }
  void TearDown() override {
    mRoot = nullptr;
    DeviceChainTest::TearDown();
  }
  // Goes through mRoot at each call, so once a test puts in a new root the same expression reaches
  // the new chain. A reference or device pointer kept from before that belongs to the old one.
  TSpyChain& Chain() { return *mRoot->mpChain; }

  // A chain of the labelled devices; the first gets a compare preset A when asked.
  void Fill(const std::vector<const char*>& labels, bool firstHasComparePreset = false) {
    for (const char* label : labels) {
      const TPtr<TSpyDevice> device = Spy(label);
      // DeviceCount() is read anew for each label, so every device goes to the end and the labels
      // keep their order: {"A", "B"} gives A at 0 and B at 1.
      Chain().InsertDevice(device.Get(), Chain().DeviceCount(), false);
    }
    // Needs at least one label, since the preset goes to the device at index 0. Its journal lines
    // carry the device's label and its own, as in "A.A".
    if (firstHasComparePreset) {
      GiveComparePresetA(*Device(0));
    }
    // Throws away the lines written while filling, so expected journals need not list them.
    TakeDeviceSpyJournal();
  }
  // The cast holds because these tests put nothing but TSpyDevice objects into the chain.
  TSpyDevice* Device(int index) { return static_cast<TSpyDevice*>(Chain().GetDevice(index)); }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (int i = 0; i < Chain().DeviceCount(); ++i) {
      labels.push_back(Device(i)->mLabel);
    }
    return labels;
  }

  TPtr<TChainTestRoot> mRoot;
};

TEST_F(FilterDeviceContainerTest, ChangesTellTheChainTheDevicesAndTheListInOneOrder) {
  struct TOrderCase {
    // Names the case in a failure trace and also picks the operation in the loop below. A text
    // that matches no branch there runs RemoveAllDevices.
    const char* mWhat;
    std::vector<const char*> mDevices;
    bool mMixer;
    TLines mExpected;
  };
  // Indices in the lines are those before the change. Inserting C at 0 moves A and B, so they hear
  // "0..1 +1", both ends included, before the list changes. Removing B at 1 first tells all three
  // devices, B too, then the list, and then "2..2 -1" goes to A and C but no longer to B. At the
  // end of the chain nothing moves, so no Shifted line appears. Swaps tell the devices after the
  // list, in their new order. Removing all goes from the back and ends without DevicesChanged.
  const std::vector<TOrderCase> cases{
      {"insert at 0", {"A", "B"}, false,
       {"chain WillInsert C@0", "A Shifted 0..1 +1", "A.A Shifted 0..1 +1", "B Shifted 0..1 +1",
        "chain IndicesShifted 0..1 +1", "list added 2 @0", "list added 3 @0", "chain Inserted C@0",
        "chain DevicesChanged"}},
      {"insert at the end", {"A", "B"}, false,
       {"chain WillInsert C@2", "list added 2 @2", "list added 3 @2", "chain Inserted C@2", "chain DevicesChanged"}},
      {"remove the last", {"A", "B", "C"}, false,
       {"chain WillRemove C@2", "A Removed 2", "A.A Removed 2", "B Removed 2", "C Removed 2", "chain IndexRemoved 2",
        "list removed 2 @2", "list removed 3 @2", "chain Removed C@2", "chain DevicesChanged"}},
      {"remove 1 of 3", {"A", "B", "C"}, false,
       {"chain WillRemove B@1", "A Removed 1", "A.A Removed 1", "B Removed 1", "C Removed 1", "chain IndexRemoved 1",
        "list removed 2 @1", "list removed 3 @1", "A Shifted 2..2 -1", "A.A Shifted 2..2 -1", "C Shifted 2..2 -1",
        "chain IndicesShifted 2..2 -1", "chain Removed B@1", "chain DevicesChanged"}},
      {"swap", {"A", "B", "C"}, false,
       {"chain WillSwap A,C", "list swapped 2 0,2", "list swapped 3 0,2", "chain Swapped A,C", "C Swapped 0,2",
        "B Swapped 0,2", "A Swapped 0,2", "A.A Swapped 0,2", "chain IndicesSwapped 0,2", "chain DevicesChanged"}},
      {"move up", {"A", "B"}, false,
       {"chain WillSwap B,A", "list swapped 2 1,0", "list swapped 3 1,0", "chain Swapped B,A", "B Swapped 1,0",
        "A Swapped 1,0", "A.A Swapped 1,0", "chain IndicesSwapped 1,0", "chain DevicesChanged"}},
      {"move down", {"A", "B"}, false,
       {"chain WillSwap A,B", "list swapped 2 0,1", "list swapped 3 0,1", "chain Swapped A,B", "B Swapped 0,1",
        "A Swapped 0,1", "A.A Swapped 0,1", "chain IndicesSwapped 0,1", "chain DevicesChanged"}},
      {"remove all", {"A", "B"}, false,
       {"chain WillRemove B@1", "A Removed 1", "A.A Removed 1", "B Removed 1", "chain IndexRemoved 1",
        "list removed 2 @1", "list removed 3 @1", "chain Removed B@1", "chain WillRemove A@0", "A Removed 0",
        "A.A Removed 0", "chain IndexRemoved 0", "list removed 2 @0", "list removed 3 @0", "chain Removed A@0"}},
      {"remove all with a mixer", {"M", "B"}, true,
       {"chain WillRemove B@1", "M Removed 1", "M.A Removed 1", "B Removed 1", "chain IndexRemoved 1",
        "list removed 2 @1", "list removed 3 @1", "chain Removed B@1"}},
  };
  for (const TOrderCase& testCase : cases) {
    SCOPED_TRACE(testCase.mWhat);
    // A fresh root per case keeps devices and selection of one case out of the next.
    mRoot = new TChainTestRoot();
    // Set before filling, so the first device already goes into a chain that has the mixer flag.
    Chain().mHasMixer = testCase.mMixer;
    Fill(testCase.mDevices, true);
    const std::string what = testCase.mWhat;
    if (what == "insert at 0") {
      // The temporary pointer from Spy lives until the end of this statement, so the device exists
      // for the whole call.
      Chain().InsertDevice(Spy("C").Get(), 0, true);
    } else if (what == "insert at the end") {
      Chain().InsertDevice(Spy("C").Get(), 2, true);
    } else if (what == "remove the last") {
      Chain().RemoveDevice(Device(2), true);
    } else if (what == "remove 1 of 3") {
      Chain().RemoveDevice(Device(1), true);
    } else if (what == "swap") {
      Chain().SwapDevices(Device(0), Device(2));
    } else if (what == "move up") {
      Chain().MoveDeviceUp(Device(1));
    } else if (what == "move down") {
      Chain().MoveDeviceDown(Device(0));
    } else {
      // Serves both "remove all" cases. With the mixer flag the device at index 0 stays, so the
      // journal stops after B at 1.
      Chain().RemoveAllDevices();
    }
    EXPECT_EQ(TakeDeviceSpyJournal(), testCase.mExpected);
  }
}

TEST_F(FilterDeviceContainerTest, SiblingChainBroadcastsReachEveryDeviceAndItsComparePresets) {
  // A gets a compare preset and B has none, so each broadcast to the chain must give three lines:
  // A, A.A, B.
  Fill({"A", "B"}, true);
  Chain().BroadcastChainDevicesShifted(3, TRange<int>(1, 4), -1);
  Chain().BroadcastChainDeviceRemoved(3, 2);
  Chain().BroadcastChainDevicesSwapped(3, 0, 1);
  // Called on one device instead of the chain, so it reaches A and its compare preset but not B.
  // The last argument, 5, is passed on to OnTrackRemoved.
  Device(0)->BroadcastToRunTimePresets(&TFilterDevice::OnTrackRemoved, 5);
  EXPECT_EQ(TakeDeviceSpyJournal(),
            (TLines{"A ChainShifted 3 1..4 -1", "A.A ChainShifted 3 1..4 -1", "B ChainShifted 3 1..4 -1",
                    "A ChainRemoved 3 2", "A.A ChainRemoved 3 2", "B ChainRemoved 3 2", "A ChainSwapped 3 0,1",
                    "A.A ChainSwapped 3 0,1", "B ChainSwapped 3 0,1", "A TrackRemoved 5", "A.A TrackRemoved 5"}));
}

// Posts a command to the audio side from inside a change and asks for it to run at once.
class TPostingListObserver : public TObserver {
public:
  TPostingListObserver() : TObserver(kThreadRoleGui) {}
  void OnAdded(TObservable*, int code) {
    // An insertion sends two notices, seen as "list added 2" and "list added 3" in the journal.
    // Reacting to one of them posts the command once.
    if (code != TObservable::kDidChange) {
      return;
    }
    TThreadCommunicator::Instance()->PostFunction(kThreadRoleAudio,
                                                  [] { DeviceSpyJournal().push_back("posted command ran"); });
    // The flush is asked for while InsertDevice is still at work. The expected journal shows that
    // the command waits all the same and runs after "chain DevicesChanged".
    TThreadCommunicator::Instance()->FlushCommands(kThreadRoleAudio);
  }
};

TEST_F(FilterDeviceContainerTest, ACommandPostedDuringAChangeRunsOnlyAfterIt) {
  TPostingListObserver observer;
  Chain().Devices().AddedObservable().AddNotifier(&observer, &TPostingListObserver::OnAdded);
  Chain().InsertDevice(Spy("A").Get(), 0, true);
  // Gives the held back command its chance to run. The journal is read after this, or the last
  // expected line could still be absent.
  PumpUntilIdle();
  EXPECT_EQ(TakeDeviceSpyJournal(), (TLines{"chain WillInsert A@0", "list added 2 @0", "list added 3 @0",
                                            "chain Inserted A@0", "chain DevicesChanged", "posted command ran"}));
  // The observer is a local and the chain lives on until TearDown, so the notifier is taken off
  // while both still exist.
  Chain().Devices().AddedObservable().RemoveNotifier(&observer, &TPostingListObserver::OnAdded);
}

TEST_F(FilterDeviceContainerTest, DevicesSharingANameAreNumberedInListOrder) {
  Fill({"A", "B", "C"});
  // Reads both numbered names in list order as "display/short". It looks at the chain when called,
  // so the same lambda serves before and after each change.
  auto names = [&] {
    std::vector<std::string> numbered;
    for (int i = 0; i < Chain().DeviceCount(); ++i) {
      numbered.push_back(PresetUtf8(Device(i)->NumberedDisplayName().Value()) + "/" +
                         PresetUtf8(Device(i)->NumberedShortName().Value()));
    }
    return numbered;
  };
  EXPECT_EQ(names(), (TLines{"Delay/Dly", "Delay (2)/Dly (2)", "Delay (3)/Dly (3)"}));
  // The search goes by the numbered name, so "Delay (3)" finds the third device although its own
  // name is plain "Delay".
  EXPECT_EQ(Chain().FindDeviceByDisplayName(TString(u"Delay (3)")), Device(2));
  // Kept to show that the number belongs to the place and not to the device: after the swap this
  // device is first and loses its "(3)". It then sits at index 0, which the next removal takes
  // out, so the pointer is not used after that.
  TSpyDevice* third = Device(2);
  Chain().SwapDevices(Device(0), Device(2));
  EXPECT_EQ(PresetUtf8(third->NumberedDisplayName().Value()), "Delay");
  Chain().RemoveDevice(Device(0), true);
  EXPECT_EQ(names(), (TLines{"Delay/Dly", "Delay (2)/Dly (2)"}));
  // A renamed device leaves the numbering of the others.
  Device(0)->SetDisplayName(TString(u"Echo"));
  // The short name still reads "Dly" for both, yet neither gets a number. Short names are numbered
  // along with equal display names, not by comparing short names.
  EXPECT_EQ(names(), (TLines{"Echo/Dly", "Delay/Dly"}));
  // A custom name takes the place of the display name in the title as well.
  Device(1)->mCustomDeviceName = TString(u"Verb");
  EXPECT_EQ(PresetUtf8(Device(1)->GetDisplayName()), "Verb");
  EXPECT_EQ(PresetUtf8(Device(1)->GetViewTitle()), "Verb");
}

TEST_F(FilterDeviceContainerTest, MovingSelectingAndEmptinessFollowTheMixerRule) {
  struct TChainRuleCase {
    bool mMixer;
    int mSelected;
    const char* mOperation;
    int mSelectedAfter;
  };
  // An index of -1 stands for no selection. Next and previous stop at the ends, and from no
  // selection they go to the first (0) or the last (2). Moving takes the selection along, so 1
  // moved up ends at 0. With a mixer at index 0, a device at 1 can't move up and stays selected at
  // 1.
  const std::vector<TChainRuleCase> selection{
      {false, 2, "next", 2}, {false, 0, "previous", 0}, {false, 1, "next", 2}, {false, -1, "next", 0},
      {false, -1, "previous", 2}, {false, 1, "move up", 0}, {true, 1, "move up", 1}, {true, 1, "move down", 2},
  };
  for (const TChainRuleCase& testCase : selection) {
    mRoot = new TChainTestRoot();
    Chain().mHasMixer = testCase.mMixer;
    Fill({testCase.mMixer ? "M" : "A", "B", "C"});
    Chain().SelectDevice(testCase.mSelected < 0 ? nullptr : Device(testCase.mSelected));
    const std::string operation = testCase.mOperation;
    if (operation == "next") {
      Chain().SelectNextDevice();
    } else if (operation == "previous") {
      Chain().SelectPreviousDevice();
    } else if (operation == "move up") {
      Chain().MoveSelectedDeviceUp();
    } else {
      Chain().MoveSelectedDeviceDown();
    }
    EXPECT_EQ(Chain().SelectedDeviceIndex(), testCase.mSelectedAfter)
        << testCase.mMixer << " " << testCase.mSelected << " " << operation;
  }

  mRoot = new TChainTestRoot();
  Chain().mHasMixer = true;
  // With the mixer flag set, a chain without devices and a chain with just the mixer both count as
  // empty, though the second has a DeviceCount of 1.
  EXPECT_TRUE(Chain().IsEmpty());
  Fill({"M", "B"});
  EXPECT_TRUE(Chain().IsMixerDevice(Device(0)));
  EXPECT_FALSE(Chain().IsEmpty());
  // B is directly behind the mixer and is also last, so it can move neither way. The mixer can't
  // move down, as that would put B in front of it.
  EXPECT_FALSE(Chain().CanMoveDeviceUp(Device(1)));
  EXPECT_FALSE(Chain().CanMoveDeviceDown(Device(0)));
  EXPECT_FALSE(Chain().CanMoveDeviceDown(Device(1)));
  Chain().RemoveAllDevices();
  EXPECT_EQ(Labels(), (TLines{"M"}));
  EXPECT_TRUE(Chain().IsEmpty());

  mRoot = new TChainTestRoot();
  Fill({"A", "B"});
  EXPECT_TRUE(Chain().CanMoveDeviceUp(Device(1)));
  EXPECT_FALSE(Chain().CanMoveDeviceUp(Device(0)));
  EXPECT_TRUE(Chain().CanMoveDeviceDown(Device(0)));
  Chain().SelectDevice(Device(0));
  const TPtr<TSpyDevice> selected = Spy("S");
  // The device comes in already selected while A holds the selection. Insertion has to take it
  // from A, so that one device stays selected.
  selected->mIsSelected = true;
  Chain().InsertDevice(selected.Get(), 2, false);
  EXPECT_FALSE(Device(0)->mIsSelected.Value());
  EXPECT_EQ(Chain().GetSelectedDevice(), selected.Get());
  Chain().RemoveAllDevices();
  EXPECT_TRUE(Chain().IsEmpty());
  EXPECT_EQ(Chain().DeviceCount(), 0);
}

TEST_F(FilterDeviceContainerTest, EachChangeIsOneNamedUndoStepAndSelectingIsNone) {
  Fill({"A", "B"});
  // Drops what filling may have recorded, so the names read below belong to the steps of this
  // test.
  mRoot->ClearUndoHistory();
  struct TStepCase {
    const char* mOperation;
    const char* mStepName;
  };
  // The steps share one chain and build on each other: C,A,B after the insertion, A,C,B after the
  // swap, C,B after the removal, then empty, then P. Swapping needs two devices, so the order of
  // this table matters.
  const std::vector<TStepCase> steps{{"insert", "Insert Device"}, {"swap", "Swap Devices"},
                                     {"remove", "Remove Device"}, {"remove all", "Remove All Devices"},
                                     {"outer", "Paste New Device"}};
  for (const TStepCase& testCase : steps) {
    {
      // The step ends when this scope object is destroyed at the closing brace, which is why the
      // undo name is read outside the block.
      const TManeuverScope step(mRoot.Get());
      const std::string operation = testCase.mOperation;
      if (operation == "insert") {
        Chain().InsertDevice(Spy("C").Get(), 0, true);
      } else if (operation == "swap") {
        Chain().SwapDevices(Device(0), Device(1));
      } else if (operation == "remove") {
        Chain().RemoveDevice(Device(0), true);
      } else if (operation == "remove all") {
        Chain().RemoveAllDevices();
      } else {
        // The name is given before InsertDevice runs, and the step must keep it in place of the
        // "Insert Device" that an insertion gets by itself.
        mRoot->SetManeuverName(TString(u"Paste New Device"), 2000.0f);
        Chain().InsertDevice(Spy("P").Get(), 0, true);
      }
    }
    EXPECT_EQ(PresetUtf8(mRoot->UndoChain().UndoName()), testCase.mStepName);
  }

  const int stored = mRoot->UndoChain().Count();
  TPresetBangCounter selection;
  Chain().SelectionObservable().AddNotifier(&selection, &TPresetBangCounter::OnBang);
  {
    const TManeuverScope step(mRoot.Get());
    // The second call selects what is already selected. Observers still hear both, while the undo
    // count stays where it was.
    Chain().SelectDevice(Device(0));
    Chain().SelectDevice(Device(0));
  }
  EXPECT_EQ(selection.mCount, 2);
  EXPECT_EQ(mRoot->UndoChain().Count(), stored);
  // The counter is a local, so it is taken off before it goes out of scope.
  Chain().SelectionObservable().RemoveNotifier(&selection, &TPresetBangCounter::OnBang);
}

TEST_F(FilterDeviceContainerTest, UndoingAnInsertionKeepsSelectionAndNumberingWithoutChainHooks) {
  Fill({"A", "B"});
  Chain().SelectDevice(Device(0));
  // Leaves the insertion below as the one step that Undo can take back.
  mRoot->ClearUndoHistory();
  {
    const TManeuverScope step(mRoot.Get());
    const TPtr<TSpyDevice> inserted = Spy("C");
    inserted->mIsSelected = true;
    // The chain becomes A, C, B with C selected, so B moves to index 2 and is numbered 3.
    Chain().InsertDevice(inserted.Get(), 1, true);
  }
  EXPECT_EQ(PresetUtf8(Device(2)->NumberedDisplayName().Value()), "Delay (3)");
  TakeDeviceSpyJournal();
  // Removes C again, which puts B back at index 1 with "Delay (2)". Numbering must follow although
  // the chain hooks stay silent.
  mRoot->Undo();
  EXPECT_EQ(Chain().DeviceCount(), 2);
  EXPECT_EQ(PresetUtf8(Device(1)->NumberedDisplayName().Value()), "Delay (2)");
  const TLines afterUndo = TakeDeviceSpyJournal();
  for (const std::string& line : afterUndo) {
    // Searching backwards from position 0 can match just at the start of the line, so this means
    // "does not begin with chain". Device and list lines are allowed.
    EXPECT_EQ(line.rfind("chain ", 0), std::string::npos) << line;
  }
  mRoot->Redo();
  EXPECT_EQ(Chain().DeviceCount(), 3);
  EXPECT_EQ(PresetUtf8(Device(2)->NumberedDisplayName().Value()), "Delay (3)");
  // C is back at index 1 and selected, as it was when the step ended.
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 1);

  // A loaded chain numbers its devices and keeps one selected, again without chain hooks.
  const std::string path = SandboxPath("Chain.xml");
  // Marks B as selected behind the chain's back, so C at 1 and B at 2 are both selected when the
  // chain is saved. Loading has to settle on one, and the checks below show that the later one, 2,
  // stays.
  Device(2)->mIsSelected.SetValueSilently(true);
  mRoot->SaveToXmlFile(PresetText(path), 0);
  TakeDeviceSpyJournal();
  const TPtr<TChainTestRoot> loaded(new TChainTestRoot());
  loaded->LoadFromXmlFile(PresetText(path));
  // An assertion that stops the test, because the next lines reach for the device at index 2.
  ASSERT_EQ(loaded->mpChain->DeviceCount(), 3);
  EXPECT_EQ(PresetUtf8(loaded->mpChain->GetDevice(2)->NumberedDisplayName().Value()), "Delay (3)");
  EXPECT_EQ(loaded->mpChain->SelectedDeviceIndex(), 2);
  EXPECT_FALSE(loaded->mpChain->GetDevice(1)->mIsSelected.Value());
  for (const std::string& line : TakeDeviceSpyJournal()) {
    EXPECT_EQ(line.rfind("chain ", 0), std::string::npos) << line;
  }
}

}  // namespace
