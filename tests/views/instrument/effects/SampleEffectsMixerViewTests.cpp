// The sample effects mixer as a whole: the chain list of the selected instrument with its
// chain drags and its scrolling, the "Create FX Chain" state, the mixer's operations on the
// selected chain and device, the row menu with its favourites, and the "Sample FX Mixer" key
// bindings pressed on the focused mixer. Every change is checked in the instrument and in its
// one undo step.

#include "views/instrument/effects/SampleEffectsMixerView.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Window.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/PresetLibraries.h"
#include "model/instrument/Sample.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/instrument/effects/SampleEffectsMixerRowTestSupport.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainHeaderView.h"
#include "views/instrument/effects/SampleEffectsMixerKeyBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

namespace {

// Modifier masks and key codes for Key(), which wraps them in a TKeyboardKey. The masks can be
// joined with |, as in Control + Shift + T.
constexpr int kMixerKeyShift = TKeyboardKey::kShiftModifier;
constexpr int kMixerKeyControl = TKeyboardKey::kControlModifier;
constexpr int kMixerKeyUp = 93;
constexpr int kMixerKeyDown = 94;
constexpr int kMixerKeyLeft = 95;
constexpr int kMixerKeyRight = 96;
constexpr int kMixerKeyEnd = 100;
constexpr int kMixerKeyDelete = 102;
constexpr int kMixerKeyReturn = 104;
constexpr int kMixerKeyTab = 92;
// The letter codes used in these tests follow the alphabet: D is 14, R fourteen letters later is
// 28, and T is 30. V and X, defined in the test that needs them, continue with 32 and 34.
constexpr int kMixerKeyD = 14;
constexpr int kMixerKeyR = 28;
constexpr int kMixerKeyT = 30;

// The inherited fixture builds the mixer but leaves it outside the frame. This one puts it into
// the frame, gives the instrument two samples, and catches the row menu instead of opening it.
class SampleEffectsMixerViewTest : public SampleEffectsMixerRowTest {
protected:
  void SetUp() override {
    SampleEffectsMixerRowTest::SetUp();
    Generator().InsertSample(0);
    Generator().InsertSample(1);
    // The inherited SetUp has already cleared the history once, but the two samples inserted since
    // would otherwise count as undoable steps in the tests.
    mSong->ClearUndoHistory();
    // Stands in for opening the menu: the row and a copy of the entry list are kept, so a test can
    // read the entries and later invoke one through Choose().
    mMixer->mOpenMenu = [this](TView& row, const TContextMenuEntries& entries, const TPointT<int>&) {
      mMenuRow = &row;
      mMenu = entries;
    };
    mMixer->SetPosition(0, 0);
    mMixer->SetSize(900, 300);
    mFrame->InsertChild(mMixer.Get(), mFrame->ChildCount());
    Refresh();
  }
  void TearDown() override {
    // The kept entries are let go first, while the views and the song they were built for still
    // exist.
    mMenu.clear();
    // An ASSERT that fails between a press and its release ends the test in the middle of a drag,
    // so a drag still running is stopped here.
    CancelDragAndDrop();
    // The inherited TearDown takes only the rows placed by ShowRow() out of the frame. The mixer
    // was inserted here, so it has to be removed here, before its pointer is released.
    mFrame->RemoveChild(mMixer.Get());
    SampleEffectsMixerRowTest::TearDown();
  }

  // Brings values linked to the model up to date. Tests call it between a change of the model and
  // a check of what is visible, such as the create button after the last chain is deleted; the
  // list's row count is also checked without it.
  void Refresh() { mFrame->RefreshLinkedValues(); }
  // The list of the selected instrument. The result is dereferenced unchecked, so a test that
  // removes all instruments must not call it.
  TSampleEffectsMixerDeviceChainScrollerView& Rows() const { return *mMixer->ShownList(); }
  // Names come in chain order and without the "None" row, so the name at index 2 belongs to row 3
  // of the list.
  std::vector<std::string> ChainNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Generator().GetDeviceChainCount(); ++i) {
      names.push_back(Text(SampleChain(i).mName.Value()));
    }
    return names;
  }
  // Chains "X", "Y", "Z" at 1 … 3 behind chain 0 ("W"), with no history.
  void AddChains() {
    SampleChain(0).mName = TString(u"W");
    for (const char16_t* name : {u"X", u"Y", u"Z"}) {
      // The count is read anew for each name, so every chain is appended behind the one before it.
      Generator().InsertDeviceChain(Generator().GetDeviceChainCount())->mName = TString(name);
    }
    mSong->ClearUndoHistory();
    Refresh();
  }
  void ExpectOneUndoStepRestoresChains(const std::vector<std::string>& before) {
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(ChainNames(), before);
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }
  // The window's routing of a chain drag onto the list at the row's height, then the drop.
  void DropChain(int chain, int onRow, int operation) {
    const TPtr<TDragContent> drag(new TSampleFilterDeviceChainDragContent(&Rows(), &SampleChain(chain)));
    const TRectT<int> row = Rows().Row(onRow)->AbsoluteRect();
    const int y = row.mY + 5;
    Rows().OnDragMove(row.mX + 10, y, drag.Get());
    // ASSERT returns from this helper only. The test goes on after a refused drop, but the drop
    // itself is skipped.
    ASSERT_TRUE(Rows().AcceptsDrop(row.mX + 10, y, drag.Get(), operation));
    // The gesture joins all changes of the drop, so that the callers can expect to take them back
    // with one Undo.
    BeginGesture();
    Rows().OnDrop(row.mX + 10, y, drag.Get(), operation);
    EndGesture();
    Rows().OnDragCompleted(drag.Get(), operation);
  }
  void Select(int chain, int device) {
    Generator().SelectDeviceChain(chain);
    if (device >= 0) {
      SampleChain(chain).SelectDevice(SampleChain(chain).GetDevice(device));
    } else {
      // Selecting a chain leaves the device selected inside it as it was, so "no device" has to be
      // set explicitly to get rid of a selection from an earlier step.
      SampleChain(chain).SelectDevice(nullptr);
    }
  }
  int SelectedDevice() const {
    const TSampleFilterDeviceChain* chain = Generator().GetSelectedDeviceChain();
    // -2 means that no chain is selected, which keeps it apart from the -1 of a selected chain
    // without a selected device.
    return chain ? chain->SelectedDeviceIndex() : -2;
  }
  std::vector<std::string> MenuTexts(const TContextMenuEntries& entries) const {
    std::vector<std::string> texts;
    for (const TPtr<TMenuEntry>& entry : entries) {
      // One string holds the name and both states, in a fixed order: "Delete (off) |" is a
      // disabled entry that begins a new group. The expected lists must use the same order.
      texts.push_back(Text(entry->mName) + (entry->IsEnabled() ? "" : " (off)") + (entry->mBeginsGroup ? " |" : ""));
    }
    return texts;
  }
  // Finds the first entry with exactly this name, or null. It does not search submenus; for those
  // the caller passes mSubEntries. The pointer is only good while the entry list still holds the
  // entry, and mMenu is replaced when the next menu is requested.
  static TMenuEntry* Named(const TContextMenuEntries& entries, const char* name) {
    for (const TPtr<TMenuEntry>& entry : entries) {
      if (Text(entry->mName) == name) {
        return entry.Get();
      }
    }
    return nullptr;
  }
  // The menu's choice: one forced maneuver, as the menu window runs it.
  void Choose(TMenuEntry& entry) {
    // The scope ends on return, after the entry has run, so the caller finds the finished step in
    // the undo history.
    const TManeuverScope choice(mSong.Get(), true);
    entry.Invoke();
  }

  TView* mMenuRow = nullptr;
  TContextMenuEntries mMenu;
};

// ---- the list

TEST_F(SampleEffectsMixerViewTest, TheListFollowsTheChainsAndAnInstrumentWithoutChainsHasOnlyTheNoneRow) {
  EXPECT_EQ(mMixer->ListCount(), int(mSong->Instruments().Count()));
  // One row more than there are chains: "None" is row 0, and chain n is at row n + 1.
  ASSERT_EQ(Rows().RowCount(), 2);
  EXPECT_EQ(Rows().Row(0)->Chain(), nullptr);
  EXPECT_EQ(Rows().Row(1)->Chain(), &SampleChain(0));
  AddChains();
  ASSERT_EQ(Rows().RowCount(), 5);
  Generator().SwapDeviceChains(1, 3);
  // SampleChain(1) is read after the swap, so this asks for the chain that was at 3 before. A list
  // that kept its old order would fail here.
  EXPECT_EQ(Rows().Row(2)->Chain(), &SampleChain(1));
  EXPECT_EQ(Rows().Row(4)->Chain(), &SampleChain(3));
  // Holding the deleted chain keeps its memory in use, so the comparison of chain pointers below
  // cannot succeed through a reused address.
  const TPtr<TSampleFilterDeviceChain> gone(&SampleChain(2));
  Generator().DeleteDeviceChain(2);
  ASSERT_EQ(Rows().RowCount(), 4);
  // Row 3 belonged to the deleted chain. The chain behind it has moved up from index 3 to 2, and
  // its row from 4 to 3.
  EXPECT_EQ(Rows().Row(3)->Chain(), &SampleChain(2));

  // Another instrument: its own list, without chains.
  const TPtr<TKorvaneInstrument> other(new TKorvaneInstrument());
  // Empties the new instrument whatever chains it may start with, so the row count of 1 below does
  // not depend on that.
  while (other->SampleGenerator().GetDeviceChainCount() > 0) {
    other->SampleGenerator().DeleteDeviceChain(0);
  }
  // Inserting in front moves the selected instrument to a higher index. The lists have to keep the
  // order of the instruments, which the swap and the removal below check as well.
  mSong->Instruments().InsertNode(other.Get(), 0);
  ASSERT_EQ(mMixer->ListCount(), int(mSong->Instruments().Count()));
  EXPECT_EQ(mMixer->ListAt(0)->Generator(), &other->SampleGenerator());
  EXPECT_EQ(mMixer->ListAt(0)->RowCount(), 1) << "only \"None\"";
  mSong->Instruments().SwapElements(0, 1);
  EXPECT_EQ(mMixer->ListAt(1)->Generator(), &other->SampleGenerator());
  mSong->Instruments().RemoveAt(1);
  EXPECT_EQ(mMixer->ListCount(), int(mSong->Instruments().Count()));
  // Whatever was inserted, swapped or removed, the shown list is the one at the selected
  // instrument's index.
  EXPECT_EQ(&Rows(), mMixer->ListAt(mSong->Instruments().IndexOf(mSong->SelectedInstrument())));
}

TEST_F(SampleEffectsMixerViewTest, AHeaderDragMovesOrCopiesItsChainWithinTheListInOneUndoStep) {
  AddChains();
  // The header starts the drag past the gesture threshold.
  const TRectT<int> header = Rows().Row(2)->Header()->AbsoluteRect();
  Press(header.mX + 10, header.mY + 10);
  Drag(header.mX + 10, header.mY + 20);
  auto* started = dynamic_cast<TSampleFilterDeviceChainDragContent*>(CurrentDragContent());
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->Chain(), &SampleChain(1));
  EXPECT_EQ(started->Source(), &Rows());
  // Only the content of the drag is checked here. Cancelling before the release keeps it from
  // dropping, and DropChain() tests the drops separately.
  CancelDragAndDrop();
  Release(header.mX + 10, header.mY + 20, kMouseLeftUp);
  EXPECT_FALSE(Rows().Row(0)->Header()->OnMouseDrag(100, 100, kMouseLeftHeld)) << "\"None\" drags nothing";

  const std::vector<std::string> before = ChainNames();
  // Chain 3 is selected, which is neither the dragged chain nor its target, so a change of
  // selection caused by the drop would show.
  Select(3, -1);
  DropChain(1, 2, kDragMove);
  EXPECT_EQ(ChainNames(), before) << "on its own row";
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 3) << "no selection change";
  EXPECT_FALSE(mSong->CanUndo());

  // Row 3 is chain 2, and the place before chain 2 is where chain 1 already stands. The order
  // stays, but unlike the drop on its own row this one selects the chain. It must leave no undo
  // step either, or the single-step check after the next drop would fail.
  DropChain(1, 3, kDragMove);
  EXPECT_EQ(ChainNames(), before) << "on the row below: the same place";
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 1);

  // Row 4 is chain 3, "Z". Taking "W" out of index 0 moves the others down by one, so the place
  // before "Z" is index 2 in the end, not 3.
  DropChain(0, 4, kDragMove);
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"X", "Y", "W", "Z"})) << "before chain 3";
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 2);
  ExpectOneUndoStepRestoresChains(before);

  DropChain(3, 1, kDragMove);
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"Z", "W", "X", "Y"}));
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  ExpectOneUndoStepRestoresChains(before);

  // Control at the end, below the last row: a copy behind the last chain, selected.
  const TPtr<TDragContent> copy(new TSampleFilterDeviceChainDragContent(&Rows(), &SampleChain(0)));
  const TRectT<int> last = Rows().Row(4)->AbsoluteRect();
  // Five pixels below the last row there is no row to insert before. The drop index is then the
  // number of chains, 4, which is the place behind the last one.
  Rows().OnDragMove(last.mX + 10, last.mY + last.mHeight + 5, copy.Get());
  EXPECT_EQ(Rows().DropIndex(), 4);
  BeginGesture();
  Rows().OnDrop(last.mX + 10, last.mY + last.mHeight + 5, copy.Get(), kDragCopy);
  EndGesture();
  ASSERT_EQ(Generator().GetDeviceChainCount(), 5);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 4);
  // The copied chain must bring its devices along; an empty chain at the right place would satisfy
  // the checks above.
  EXPECT_EQ(Names(SampleChain(4)), Names(SampleChain(0))) << "the copy holds the devices";
  ExpectOneUndoStepRestoresChains(before);

  // A chain of another instrument is not taken.
  const TPtr<TKorvaneInstrument> other(new TKorvaneInstrument());
  mSong->Instruments().AppendNode(other.Get());
  other->SampleGenerator().InsertDeviceChain(0);
  mSong->ClearUndoHistory();
  const TPtr<TDragContent> foreign(
      new TSampleFilterDeviceChainDragContent(mMixer->ListAt(mSong->Instruments().IndexOf(other.Get())),
                                              other->SampleGenerator().DeviceChains().At(0)));
  const TRectT<int> row = Rows().Row(1)->AbsoluteRect();
  Rows().OnDragMove(row.mX + 10, row.mY + 5, foreign.Get());
  // OnDrop is called without asking AcceptsDrop first, so this checks that the drop itself leaves
  // a foreign chain alone.
  Rows().OnDrop(row.mX + 10, row.mY + 5, foreign.Get(), kDragMove);
  EXPECT_EQ(ChainNames(), before);
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(SampleEffectsMixerViewTest, TheMarkerStaysWhenThePointerLeavesAndGoesWhenTheDragEnds) {
  AddChains();
  const TPtr<TDragContent> drag(new TSampleFilterDeviceChainDragContent(&Rows(), &SampleChain(0)));
  const TRectT<int> row = Rows().Row(2)->AbsoluteRect();
  Rows().OnDragMove(row.mX + 10, row.mY + 5, drag.Get());
  // The drop index counts chains: over row 2 it is 1, the place before chain 1. Five pixels below
  // that row's lower edge the pointer is over row 3, and the index becomes 2.
  EXPECT_EQ(Rows().DropIndex(), 1);
  Rows().OnDragMove(row.mX + 10, row.mY + row.mHeight + 5, drag.Get());
  EXPECT_EQ(Rows().DropIndex(), 2) << "follows the pointer";
  Rows().OnDragLeave(0, 0, drag.Get());
  EXPECT_EQ(Rows().DropIndex(), 2) << "still shown";
  Rows().OnDragEnded(drag.Get());
  EXPECT_EQ(Rows().DropIndex(), -1);
}

TEST_F(SampleEffectsMixerViewTest, RevealingScrollsTheSelectedRowIntoViewAndTheNoneRowWithoutAChain) {
  // Fifteen more chains make sixteen, with indices 0 to 15. With the "None" row in front, chain 15
  // is at row 16.
  for (int i = 0; i < 15; ++i) {
    Generator().InsertDeviceChain(Generator().GetDeviceChainCount());
  }
  mMixer->SetSize(900, 160);
  Refresh();
  // If all rows fitted into the lowered mixer, nothing would have to scroll and the checks below
  // would say nothing about revealing.
  ASSERT_GT(Rows().ContentHeight(), Rows().VisibleHeight());
  Generator().SelectDeviceChain(15);
  mMixer->RevealSelectedChain();
  const TView& row = *Rows().Row(16);
  // The row's lower edge must not lie below the visible part, which ends at the scroll position
  // plus the visible height.
  EXPECT_LE(row.Position().mY + row.Height(), Rows().VerticalPosition() + Rows().VisibleHeight());
  EXPECT_GT(Rows().VerticalPosition(), 0);
  // With -1 no chain is selected, so the row to reveal is "None" at the top, and the list has to
  // scroll all the way back.
  Generator().SelectDeviceChain(-1);
  mMixer->RevealSelectedChain();
  EXPECT_EQ(Rows().VerticalPosition(), 0) << "the \"None\" row";
}

// ---- the mixer

TEST_F(SampleEffectsMixerViewTest, WithoutChainsOnlyCreateFxChainShowsAndItMakesChainZeroForEverySample) {
  Generator().DeleteDeviceChain(0);
  // This sample is sent to no chain on purpose. Creating the chain must set it to 0 with the
  // others, and the undo must bring back exactly this -1.
  Generator().GetSample(1)->mDeviceChainIndex = -1;
  mSong->ClearUndoHistory();
  Refresh();
  EXPECT_TRUE(mMixer->CreateButton().IsVisible());
  EXPECT_FALSE(mMixer->HeaderRow().IsVisible());
  EXPECT_FALSE(mMixer->ButtonRow().IsVisible());
  EXPECT_FALSE(Rows().IsVisibleInTree());
  const TRectT<int> button = mMixer->CreateButton().AbsoluteRect();
  // The button is 120 by 22 pixels, centred in the 900 by 300 mixer and then moved down by 21: x
  // is 390 and y is 139 + 21 = 160.
  EXPECT_EQ(button.mX, (900 - 120) / 2);
  EXPECT_EQ(button.mY, (300 - 22) / 2 + 21);
  EXPECT_EQ(Text(mMixer->CreateButton().Text()), "Create FX Chain");
  // Every action without a chain does nothing.
  mMixer->Navigate(TSampleEffectsMixerView::kNextDevice);
  mMixer->DeleteSelectedChain();
  mMixer->PasteDevice();
  EXPECT_FALSE(mSong->CanUndo());

  UserClick(mMixer->CreateButton());
  ASSERT_EQ(Generator().GetDeviceChainCount(), 1);
  for (int i = 0; i < Generator().GetSampleCount(); ++i) {
    EXPECT_EQ(Generator().GetSample(i)->mDeviceChainIndex.Value(), 0) << "sample " << i;
  }
  // The click changed the model; the visibility of the button and the header row is only checked
  // after the linked values have been refreshed.
  Refresh();
  EXPECT_FALSE(mMixer->CreateButton().IsVisible());
  EXPECT_TRUE(mMixer->HeaderRow().IsVisible());
  EXPECT_EQ(Rows().RowCount(), 2);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Generator().GetDeviceChainCount(), 0);
  // The chain and the samples' assignments belong to the same step, so one Undo has to restore
  // both.
  EXPECT_EQ(Generator().GetSample(1)->mDeviceChainIndex.Value(), -1);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(SampleEffectsMixerViewTest, NavigationKeepsTheColumnAndStopsAtTheEnds) {
  AddChains();
  // Chain 1 now holds the mixer and one device. Moving down from device 4 of chain 0 therefore has
  // to fall back to device 1, the last one there.
  AppendPanel(SampleChain(1), "E");
  mSong->ClearUndoHistory();
  // A device of -1 stands for none selected, both before and after the move.
  struct TCase {
    const char* name;
    int chain;
    int device;
    int direction;
    int chainAfter;
    int deviceAfter;
  };
  using M = TSampleEffectsMixerView;
  // Device 0, the fixed mixer, is never a result: moving left stops at 1, and so does "first".
  // Moving up or down stops at the first and last chain and does not wrap around.
  const TCase cases[] = {
      {"left at device 1 stays", 0, 1, M::kPreviousDevice, 0, 1},
      {"left without a device: the last", 0, -1, M::kPreviousDevice, 0, 4},
      {"right without a device: device 1", 0, -1, M::kNextDevice, 0, 1},
      {"right at the last stays", 0, 4, M::kNextDevice, 0, 4},
      {"first", 0, 3, M::kFirstDevice, 0, 1},
      {"last", 0, 2, M::kLastDevice, 0, 4},
      {"up from chain 1: chain 0, same device", 1, 1, M::kPreviousChain, 0, 1},
      {"up from chain 0 stays at 0", 0, 3, M::kPreviousChain, 0, 3},
      {"down into a shorter chain: its last", 0, 4, M::kNextChain, 1, 1},
      {"down from the last stays", 3, -1, M::kNextChain, 3, -1},
  };
  for (const TCase& c : cases) {
    // The loop shares its EXPECT lines among all cases, so the trace adds the case's name to a
    // failure.
    SCOPED_TRACE(c.name);
    Select(c.chain, c.device);
    mMixer->Navigate(c.direction);
    EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), c.chainAfter);
    EXPECT_EQ(SelectedDevice(), c.deviceAfter);
  }
  // Without a selected chain the direction picks the end to start from: up gives the last chain,
  // 3, and down gives chain 0.
  Generator().SelectDeviceChain(-1);
  mMixer->Navigate(M::kPreviousChain);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 3) << "from none: the last chain";
  Generator().SelectDeviceChain(-1);
  mMixer->Navigate(M::kNextChain);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  EXPECT_FALSE(mSong->CanUndo()) << "selecting is no edit";
}

TEST_F(SampleEffectsMixerViewTest, DeviceOperationsAreOneStepEachAndLeaveTheFixedMixerDeviceAlone) {
  TTestDeviceClipboard clipboard;
  const std::vector<std::string> before = Names(SampleChain());
  Select(0, 4);
  mMixer->DeleteSelectedDevice();
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "A", "B", "C"}));
  EXPECT_EQ(SelectedDevice(), 3) << "the new last";
  ExpectOneUndoStepRestores(before);

  Select(0, 2);
  mMixer->CutSelectedDevice();
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "A", "C", "D"}));
  // The undo puts B back into the chain but leaves the clipboard as it is. The paste below relies
  // on that.
  ExpectOneUndoStepRestores(before);
  Select(0, 3);
  // Messages of earlier steps are dropped, so the loop below reports just those that this paste
  // caused.
  mStatus.clear();
  mMixer->PasteDevice();
  for (const auto& status : mStatus) {
    ADD_FAILURE() << status.first;
  }
  // B comes from the clipboard and lands behind the selected device 3, so it is device 4 and D
  // moves on to 5.
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "A", "B", "C", "B", "D"}));
  EXPECT_EQ(SelectedDevice(), 4) << "the pasted device";
  ExpectOneUndoStepRestores(before);

  Select(0, 1);
  mMixer->MoveSelectedDeviceRight();
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "B", "A", "C", "D"}));
  ExpectOneUndoStepRestores(before);

  Select(0, 3);
  mMixer->ToggleSelectedDeviceBypass();
  // The active state is a float parameter, and a value of at most 0.5 counts as bypassed here.
  EXPECT_LE(SampleChain().GetDevice(3)->IsActiveParameter()->mValue.Value(), 0.5f);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_GT(SampleChain().GetDevice(3)->IsActiveParameter()->mValue.Value(), 0.5f);
  EXPECT_FALSE(mSong->CanUndo());

  // On the fixed mixer device none of them acts.
  Select(0, 0);
  // Runs all six operations through member pointers with device 0 selected. The names and the
  // history are checked once after the loop, so a change by any one of them would show.
  for (void (TSampleEffectsMixerView::*operation)() :
       {&TSampleEffectsMixerView::DeleteSelectedDevice, &TSampleEffectsMixerView::CutSelectedDevice,
        &TSampleEffectsMixerView::MoveSelectedDeviceLeft, &TSampleEffectsMixerView::MoveSelectedDeviceRight,
        &TSampleEffectsMixerView::ToggleSelectedDeviceBypass, &TSampleEffectsMixerView::RenameSelectedDevice}) {
    (mMixer.Get()->*operation)();
  }
  EXPECT_EQ(Names(SampleChain()), before);
  EXPECT_FALSE(mSong->CanUndo());
}

// The rename dialog's stand-in: it records the question and answers as set.
struct TMixerRenameAnswer {
  static inline bool sAccept = true;
  static inline std::string sTitle;
  static inline std::string sShown;
  static inline TString sAnswer;
  static bool Answer(const TString& title, const TString& text, TString& answer) {
    sTitle = DeviceViewUtf8(title);
    sShown = DeviceViewUtf8(text);
    // On a refusal the caller's answer stays untouched, as a cancelled dialog leaves it.
    if (sAccept) {
      answer = sAnswer;
    }
    return sAccept;
  }
};

TEST_F(SampleEffectsMixerViewTest, RenamingADeviceStoresTheAcceptedNameAndACancelKeepsIt) {
  SetTextQuestionAnswerer(&TMixerRenameAnswer::Answer);
  Select(0, 2);
  TMixerRenameAnswer::sAccept = true;
  TMixerRenameAnswer::sAnswer = TString(u"Echo");
  mMixer->RenameSelectedDevice();
  EXPECT_EQ(TMixerRenameAnswer::sTitle, "Rename Device");
  EXPECT_EQ(TMixerRenameAnswer::sShown, "B");
  EXPECT_EQ(Text(SampleChain().GetDevice(2)->mCustomDeviceName.Value()), "Echo");
  // Besides checking the undo, this restores "B", which the cancelled rename below has to keep.
  mSong->Undo();
  EXPECT_EQ(Text(SampleChain().GetDevice(2)->mCustomDeviceName.Value()), "B");
  TMixerRenameAnswer::sAccept = false;
  mMixer->RenameSelectedDevice();
  EXPECT_EQ(Text(SampleChain().GetDevice(2)->mCustomDeviceName.Value()), "B") << "cancelled";
  TMixerRenameAnswer::sAccept = true;
  // An accepted empty answer is not the same as a cancel: it clears the custom name.
  TMixerRenameAnswer::sAnswer = TString();
  mMixer->RenameSelectedDevice();
  EXPECT_TRUE(SampleChain().GetDevice(2)->mCustomDeviceName.Value().IsEmpty()) << "its own name again";
  // The answerer is global and has to be taken out again for the other tests. The test uses only
  // EXPECT, so a failed check cannot return before this line.
  SetTextQuestionAnswerer(nullptr);
}

TEST_F(SampleEffectsMixerViewTest, ChainOperationsInsertBehindTheSelectionAndTheNewestMixerIsTheCurrentOne) {
  AddChains();
  const std::vector<std::string> before = ChainNames();
  // With no chain selected there is nothing to insert behind, so the new chain goes to index 0 and
  // "W" moves to 1.
  Generator().SelectDeviceChain(-1);
  mMixer->InsertNewChain();
  ASSERT_EQ(Generator().GetDeviceChainCount(), 5);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0) << "none selected: at 0";
  EXPECT_EQ(ChainNames()[1], "W");
  ExpectOneUndoStepRestoresChains(before);
  // Chain 1 is selected again before each operation, so the result does not depend on where the
  // previous operation and its undo left the selection.
  Generator().SelectDeviceChain(1);
  mMixer->DuplicateSelectedChain();
  // The copy goes right behind its original and has the original's name with "#" in front.
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"W", "X", "#X", "Y", "Z"}));
  ExpectOneUndoStepRestoresChains(before);
  Generator().SelectDeviceChain(1);
  mMixer->DeleteSelectedChain();
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"W", "Y", "Z"}));
  ExpectOneUndoStepRestoresChains(before);

  ASSERT_EQ(TSampleEffectsMixerView::Instance(), mMixer.Get());
  {
    const TPtr<TSampleEffectsMixerView> newer(new TSampleEffectsMixerView(mPage.Get(), mSong.Get()));
    EXPECT_EQ(TSampleEffectsMixerView::Instance(), newer.Get());
  }
  EXPECT_EQ(TSampleEffectsMixerView::Instance(), mMixer.Get()) << "the older one is back";
}

TEST_F(SampleEffectsMixerViewTest, GoldenMixerWithThreeChainsAndADropMarker) {
  AddChains();
  // Removes "Z" so that three chains remain: "W", "X" and "Y".
  Generator().DeleteDeviceChain(3);
  Select(1, -1);
  // Frame and mixer get the same size because the canvas is as large as the frame, and the golden
  // image has to match that size.
  mFrame->SetSize(700, 150);
  mMixer->SetSize(700, 150);
  Refresh();
  const TPtr<TDragContent> drag(new TSampleFilterDeviceChainDragContent(&Rows(), &SampleChain(0)));
  const TRectT<int> row = Rows().Row(3)->AbsoluteRect();
  // The move alone is enough to show the marker. Row 3 is chain 2, so the marker stands before
  // "Y", and the drag is only ended after the drawing.
  Rows().OnDragMove(row.mX + 10, row.mY + 5, drag.Get());
  const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/instrument/effects/mixer_three_chains_marker");
  Rows().OnDragEnded(drag.Get());
}

TEST_F(SampleEffectsMixerViewTest, GoldenMixerWithoutChains) {
  Generator().DeleteDeviceChain(0);
  mFrame->SetSize(500, 150);
  mMixer->SetSize(500, 150);
  // Without this the picture could still show the header row and the list in place of the create
  // button.
  Refresh();
  const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/instrument/effects/mixer_without_chains");
}

// ---- the row menu

TEST_F(SampleEffectsMixerViewTest, TheRowMenuOffersWhatTheSelectionAndTheClipboardsAllow) {
  TTestDeviceClipboard clipboard;
  Select(0, -1);
  TSampleEffectsMixerDeviceChainView& row = *Rows().Row(1);
  const TRectT<int> header = row.Header()->AbsoluteRect();
  // The point lies in the header, over no slot, so the request must not select a device.
  row.ShowContextMenu({header.mX + 5, header.mY + 5});
  ASSERT_EQ(mMenuRow, &row);
  EXPECT_EQ(SelectedDevice(), -1) << "left of the slots the selection stays";
  ASSERT_NE(SampleChain().DeviceClipboard(), nullptr);
  // The expected "Paste (off)" entries depend on an empty clipboard, so the test stops here if
  // something is already on it.
  ASSERT_FALSE(SampleChain().DeviceClipboard()->HasContent());
  EXPECT_EQ(MenuTexts(mMenu), (std::vector<std::string>{"Cut (off)", "Copy (off)", "Paste (off)", "Delete (off) |",
                                                         "Rename (off)", "Bypass/Activate (off) |", "Insert FX Chain |",
                                                         "Delete FX Chain", "Duplicate FX Chain", "Device |",
                                                         "Device Chain"}))
      << "no favourites, no external editor";
  EXPECT_EQ(MenuTexts(Named(mMenu, "Device")->mSubEntries),
            (std::vector<std::string>{"Copy Settings (off)", "Paste Settings (off)", "Init Settings (off)"}));
  EXPECT_EQ(MenuTexts(Named(mMenu, "Device Chain")->mSubEntries),
            (std::vector<std::string>{"Cut", "Copy", "Paste (off)", "Delete", "Load... |", "Save As..."}));

  // A device on the clipboard: "Paste" comes on, without a selected device too.
  SampleChain().CopyDeviceToClipboard(SampleChain().GetDevice(1));
  Select(0, -1);
  // The menu is asked for again because the entries in mMenu were built before the copy and still
  // show "Paste" as off.
  row.ShowContextMenu({header.mX + 5, header.mY + 5});
  EXPECT_EQ(MenuTexts(mMenu), (std::vector<std::string>{"Cut (off)", "Copy (off)", "Paste", "Delete (off) |",
                                                         "Rename (off)", "Bypass/Activate (off) |", "Insert FX Chain |",
                                                         "Delete FX Chain", "Duplicate FX Chain", "Device |",
                                                         "Device Chain"}));

  // Over the third slot, with an editor: the device's entries.
  static_cast<TPanelTestDevice*>(SampleChain().GetDevice(3))->mHasExternalEditor = true;
  // Slot 2 shows device 3, the one that has just been given an editor. The request over the slot
  // selects that device first, and this is why the device entries are now on and "Open External
  // Editor" appears.
  const TRectT<int> slot = row.Slots()[2]->AbsoluteRect();
  row.ShowContextMenu({slot.mX + 3, slot.mY + 5});
  EXPECT_EQ(SelectedDevice(), 3);
  EXPECT_EQ(MenuTexts(mMenu), (std::vector<std::string>{"Cut", "Copy", "Paste", "Delete |", "Rename",
                                                         "Bypass/Activate |", "Open External Editor",
                                                         "Insert FX Chain |", "Delete FX Chain", "Duplicate FX Chain",
                                                         "Device |", "Device Chain"}));
  // "Paste" inserts the clipboard's device behind the selected one, as one step.
  const std::vector<std::string> before = Names(SampleChain());
  Choose(*Named(mMenu, "Paste"));
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "A", "B", "C", "A", "D"}));
  ExpectOneUndoStepRestores(before);
}

TEST_F(SampleEffectsMixerViewTest, FavouritesInsertBehindTheSelectedDeviceWithTheirPreset) {
  TDeviceDescription kind;
  kind.mDevicePath = TString(u"Audio/Effects/Native");
  kind.mDeviceName = TString(u"PanelTestDevice");
  kind.mTypeName = TString(u"TPanelTestDevice");
  kind.mDisplayName = TString(u"Best: Panel Test");
  // The two names go to different entries: the plain favourite shows the display name, and the
  // entries with a preset begin with the short one, as in "Panel > Gone".
  kind.mShortDisplayName = TString(u"Panel");
  kind.mIsFavorite = true;
  // The first preset can be applied, the second does not exist. Both are offered in the menu, and
  // the missing one is only noticed when it is chosen.
  kind.mFavoritePresets = {{GetInitPresetName(), GetFactoryContentLibraryName()}, {TString(u"Gone"), TString()}};
  kind.mCreator = [] { return TPtr<TFilterDevice>(new TPanelTestDevice()); };
  // A copy of the first kind, still marked as favourite, that differs in its two names. The device
  // name with the leading asterisk must keep it out of the favourites.
  TDeviceDescription control = kind;
  control.mDeviceName = TString(u"*Instr. Macros");
  control.mDisplayName = TString(u"Macros");
  TFilterDeviceFactory::Instance()->RegisterDevices({kind, control}, kind.mDevicePath);

  Select(0, 2);
  TSampleEffectsMixerDeviceChainView& row = *Rows().Row(1);
  row.ShowContextMenu({row.Header()->AbsoluteRect().mX + 5, row.Header()->AbsoluteRect().mY + 5});
  std::vector<std::string> favorites;
  for (const TFavoriteDeviceEntry& entry : row.FavoriteEntries()) {
    favorites.push_back(Text(entry.mMenuText));
  }
  const std::string init = Text(GetInitPresetName());
  EXPECT_EQ(favorites, (std::vector<std::string>{"Best: Panel Test", "Panel > " + init, "Panel > Gone"}))
      << "no instrument control kinds";
  TMenuEntry* add = Named(mMenu, "Add Favorites");
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->mBeginsGroup);
  // "Best: Panel Test" is split at the colon, so the entry sits in a submenu "Best", while the two
  // preset entries stay directly under "Add Favorites".
  TMenuEntry* best = Named(add->mSubEntries, "Best");
  ASSERT_NE(best, nullptr) << "the text before the colon names a submenu";
  ASSERT_EQ(best->mSubEntries.size(), 1u);

  const std::vector<std::string> before = Names(SampleChain());
  Choose(*Named(add->mSubEntries, ("Panel > " + init).c_str()));
  ASSERT_EQ(SampleChain().DeviceCount(), 6);
  // Device 2 was selected when the menu was chosen from, so the new device is at 3.
  TFilterDevice& added = *SampleChain().GetDevice(3);
  EXPECT_EQ(Text(added.SelectedPresetNameMember().Value()), init) << "the preset was applied";
  EXPECT_EQ(SelectedDevice(), 3) << "right behind the selected device, and selected";
  ExpectOneUndoStepRestores(before);

  mStatus.clear();
  // With no device selected there is no place to insert behind. The chain has five devices, 0 to
  // 4, so the new one is appended as device 5.
  Select(0, -1);
  Choose(*Named(add->mSubEntries, "Panel > Gone"));
  ASSERT_EQ(SampleChain().DeviceCount(), 6) << "inserted all the same, at the end";
  EXPECT_EQ(SelectedDevice(), 5);
  ASSERT_FALSE(mStatus.empty());
  // A missing preset does not undo the insertion; it is only reported. RecordStatus stores the
  // text together with its severity, and both have to match.
  EXPECT_EQ(mStatus.back(),
            (std::pair<std::string, int>{"Preset 'Gone' does not or no longer exist and thus can not be applied.", 2}));
}

// ---- the key bindings

class SampleEffectsMixerKeyBindingsTest : public SampleEffectsMixerViewTest {
protected:
  // The bindings are registered with the window, and the mixer takes the focus because their
  // category is scoped to the mixer's type. The keys go to the frame, so the tests cover the way
  // from the frame to the focused view.
  void SetUp() override {
    SampleEffectsMixerViewTest::SetUp();
    RegisterSampleFxMixerKeyBindings(*mWindow->KeyBindings());
    mMixer->TakeFocus();
  }
  // Sends one key event and returns what the frame's OnKeyDown returns. With released at 1 the
  // event stands for letting the key go, which the chain renaming waits for.
  bool Key(int code, int modifiers = 0, int released = 0) {
    return mFrame->OnKeyDown(TKeyboardKey(code, modifiers), released, 0);
  }
};

TEST_F(SampleEffectsMixerKeyBindingsTest, TheTableHoldsItsRowsInOrder) {
  const TKeyboardCategory* category = mWindow->KeyBindings()->FindCategory(TString(u"Sample FX Mixer"));
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->Scope(), std::type_index(typeid(TSampleEffectsMixerView)));
  std::vector<std::string> rows;
  for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
    const TKeyBinding& binding = *category->mpKeyBindings->At(i);
    // One line for each binding: topic, name, key or "none", and "repeat" when holding the key may
    // run it again.
    rows.push_back(Text(binding.mTopic.Value()) + " | " + Text(binding.mBinding.Value()) + " | " +
                   (binding.HasKey() ? Text(binding.mKey.ToString()) : std::string("none")) +
                   (binding.mAllowsRepeat ? " | repeat" : ""));
  }
  // The whole table is compared, including its order, so a binding that is added, moved or given
  // another key has to be changed here too.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Navigation | Move Left | Left | repeat",
                      "Navigation | Move Right | Right | repeat",
                      "Navigation | Move Up | Up | repeat",
                      "Navigation | Move Down | Down | repeat",
                      "Navigation | Select First Device | Home",
                      "Navigation | Select Last Device | End",
                      "Navigation | Select Next Chain | Tab | repeat",
                      "Navigation | Select Previous Chain | Shift + Tab | repeat",
                      "Device | Delete Device | Delete",
                      "Device | Delete Device (2nd) | Back",
                      "Device | Cut Device | Control + X",
                      "Device | Copy Device | Control + C",
                      "Device | Insert Device | Control + V",
                      "Device | Rename Device | Control + R",
                      "Device | Move Device Left | Alt + Control + Left | repeat",
                      "Device | Move Device Right | Alt + Control + Right | repeat",
                      "Device | Copy Device Settings | Shift + Control + C",
                      "Device | Paste Device Settings | Shift + Control + V",
                      "Device | Init Device Settings | Shift + Control + Delete",
                      "Device | Init Device Settings (2nd) | none",
                      "Device | Bypass/Activate Device | Return",
                      "Device | Open Editor | Control + Return",
                      "Device Chain | Insert New Chain | Control + T",
                      "Device Chain | Delete Chain | Shift + Control + T",
                      "Device Chain | Duplicate Chain | Control + D",
                      "Device Chain | Rename Chain | Shift + Control + R",
                      "Device Chain | Cut All Devices | Shift + Alt + X",
                      "Device Chain | Copy All Devices | Shift + Alt + C",
                      "Device Chain | Paste All Devices | Shift + Alt + V",
                      "Device Chain | Delete All Devices | none",
                      "Device Chain | Load DSP Chain... | none",
                      "Device Chain | Save DSP Chain As... | none",
                  }));
}

TEST_F(SampleEffectsMixerKeyBindingsTest, KeysOnTheFocusedMixerSelectAndEditInOneUndoStepEach) {
  AddChains();
  Select(0, -1);
  EXPECT_TRUE(Key(kMixerKeyLeft));
  EXPECT_EQ(SelectedDevice(), 4) << "Move Left without a device: the last";
  // Up at chain 0 stays there, while Shift + Tab below wraps from chain 0 to chain 3. These are
  // the two different ways of changing the chain.
  Key(kMixerKeyUp);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  Key(kMixerKeyDown);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 1);
  Key(kMixerKeyTab, kMixerKeyShift);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  Key(kMixerKeyTab, kMixerKeyShift);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 3) << "cyclic";
  Key(kMixerKeyTab);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  Key(kMixerKeyEnd);
  // End has selected device 4, the last one, so Right has nowhere to go and the selection stays.
  Key(kMixerKeyRight);
  EXPECT_EQ(SelectedDevice(), 4);
  EXPECT_FALSE(mSong->CanUndo()) << "selecting is no edit";

  const std::vector<std::string> before = Names(SampleChain());
  Key(kMixerKeyDelete);
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "A", "B", "C"}));
  ExpectOneUndoStepRestores(before);
  Select(0, 2);
  Key(kMixerKeyReturn);
  EXPECT_LE(SampleChain().GetDevice(2)->IsActiveParameter()->mValue.Value(), 0.5f);
  // Takes the bypass back; the history must then be empty, which shows that Return made one step.
  mSong->Undo();
  EXPECT_FALSE(mSong->CanUndo());

  const std::vector<std::string> chains = ChainNames();
  Key(kMixerKeyT, kMixerKeyControl);
  EXPECT_EQ(Generator().GetDeviceChainCount(), 5);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 1) << "behind the selected chain";
  ExpectOneUndoStepRestoresChains(chains);
  // The chain is selected anew before each key, because the preceding undo is only checked for the
  // names and not for the selection.
  Generator().SelectDeviceChain(2);
  Key(kMixerKeyD, kMixerKeyControl);
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"W", "X", "Y", "#Y", "Z"}));
  ExpectOneUndoStepRestoresChains(chains);
  Generator().SelectDeviceChain(2);
  Key(kMixerKeyT, kMixerKeyControl | kMixerKeyShift);
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"W", "X", "Z"}));
  ExpectOneUndoStepRestoresChains(chains);

  // Renaming the chain waits for the release.
  Generator().SelectDeviceChain(1);
  // The selected row is looked up through the mixer, so the linked values are refreshed after the
  // new selection.
  Refresh();
  TSampleEffectsMixerDeviceChainView* row = mMixer->SelectedChainRow();
  ASSERT_NE(row, nullptr);
  // The press and the release send the same key and modifiers and differ only in the last
  // argument. Opening the name field on the press as well would fail the first check.
  Key(kMixerKeyR, kMixerKeyControl | kMixerKeyShift);
  EXPECT_EQ(row->Header()->RenameField(), nullptr) << "not on the press";
  Key(kMixerKeyR, kMixerKeyControl | kMixerKeyShift, 1);
  EXPECT_NE(row->Header()->RenameField(), nullptr);
}

TEST_F(SampleEffectsMixerKeyBindingsTest, TheChainContentKeysCutAndPasteAllDevicesInOneStepEach) {
  TTestDeviceClipboard clipboard;
  const std::vector<std::string> before = Names(SampleChain());
  Select(0, 2);
  constexpr int kMixerKeyX = 34;
  constexpr int kMixerKeyV = 32;
  Key(kMixerKeyX, kMixerKeyShift | TKeyboardKey::kAltModifier);
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer"})) << "the mixer stays";
  // The undo brings the devices back into chain 0, but the clipboard keeps the cut ones for the
  // paste into chain 1.
  ExpectOneUndoStepRestores(before);
  // The new chain holds nothing but its own mixer. Pasting has to give it A to D without adding a
  // second mixer, so its names equal those of chain 0.
  Generator().InsertDeviceChain(1);
  mSong->ClearUndoHistory();
  Generator().SelectDeviceChain(1);
  Key(kMixerKeyV, kMixerKeyShift | TKeyboardKey::kAltModifier);
  EXPECT_EQ(Names(SampleChain(1)), before) << "the cut devices";
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Names(SampleChain(1)), (std::vector<std::string>{"Mixer"}));
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(SampleEffectsMixerKeyBindingsTest, WithoutInstrumentsTheMixerShowsNothingAndNoActionActs) {
  // Always removes the first instrument until none is left, so the mixer has neither a selected
  // instrument nor a list to show.
  while (mSong->Instruments().Count() > 0) {
    mSong->Instruments().RemoveAt(0);
  }
  mSong->ClearUndoHistory();
  Refresh();
  EXPECT_EQ(mMixer->ListCount(), 0);
  EXPECT_FALSE(mMixer->CreateButton().IsVisible());
  EXPECT_FALSE(mMixer->HeaderRow().IsVisible());
  const TKeyboardCategory* category = mWindow->KeyBindings()->FindCategory(TString(u"Sample FX Mixer"));
  ASSERT_NE(category, nullptr);
  for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
    const TKeyBinding& binding = *category->mpKeyBindings->At(i);
    // The actions are called directly and not through Key(), because several bindings have no key.
    // Each runs with 0 and with 1, so an action that reacts to only one of the two values is
    // covered too.
    binding.mAction(0, false);
    binding.mAction(1, false);
  }
  // Called separately because it belongs to the create button, which is hidden in this state. It
  // too must do nothing without an instrument.
  mMixer->CreateFirstChain();
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(SampleEffectsMixerKeyBindingsTest, InsertNewChainOnAnInstrumentWithoutChainsSendsEverySampleToIt) {
  Generator().DeleteDeviceChain(0);
  mSong->ClearUndoHistory();
  // With no chain left, the key has the same effect as the create button: one chain at index 0,
  // selected, with every sample assigned to it.
  Key(kMixerKeyT, kMixerKeyControl);
  ASSERT_EQ(Generator().GetDeviceChainCount(), 1);
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  for (int i = 0; i < Generator().GetSampleCount(); ++i) {
    EXPECT_EQ(Generator().GetSample(i)->mDeviceChainIndex.Value(), 0);
  }
  // One Undo must take back the chain and the assignments together; a second step left in the
  // history would fail the last check.
  mSong->Undo();
  EXPECT_EQ(Generator().GetDeviceChainCount(), 0);
  EXPECT_FALSE(mSong->CanUndo());
}

}  // namespace
