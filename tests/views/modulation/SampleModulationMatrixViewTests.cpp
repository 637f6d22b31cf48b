// The modulation matrix as a whole: "Create Modulation" for an instrument without sets, the
// delete and insert buttons, the rows of the selected instrument, the preferred width with
// and without the scroll bar, the set row's menu, and its key-binding table.

#include "views/modulation/SampleModulationMatrixView.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "tests/views/modulation/ModulationPageTestSupport.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/modulation/SampleModulationMatrixEdits.h"
#include "views/modulation/SampleModulationMatrixKeyBindings.h"
#include "views/modulation/SampleModulationMatrixRowViews.h"
#include "views/modulation/SampleModulationView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a complete matrix into the page fixture's frame and records the menus that it asks for
// instead of opening them.
class SampleModulationMatrixViewTest : public ModulationPageViewTest {
protected:
  void SetUp() override {
    ModulationPageViewTest::SetUp();
    Generator().InsertSample(1);
    // Inserting the sample was an edit. Cleared here, so that the tests can count the undo steps
    // of their own action.
    mSong->ClearUndoHistory();
    mMatrix = new TSampleModulationMatrixView(mSong.Get(), mPage.Get());
    // Stands in for the real menu: it notes the row and keeps the entries, so that tests can read
    // their texts and invoke them without any popup.
    mMatrix->mOpenMenu = [this](TView& row, const TContextMenuEntries& entries, const TPointT<int>&) {
      mMenuRows.push_back(&row);
      mMenu = entries;
    };
    Put(mMatrix.Get(), 10, 10);
    // The width is taken once, from the preferred width at this moment. Later changes of the
    // preferred width do not resize the matrix by themselves.
    mMatrix->SetSize(mMatrix->PreferredWidth().Value(), 200);
    Refresh();
  }
  void TearDown() override {
    // The kept entries go first, then the matrix, then the base fixture, whose song and page were
    // handed to the matrix as plain pointers.
    mMenu.clear();
    if (mMatrix->Parent()) {
      mMatrix->Parent()->RemoveChild(mMatrix.Get());
    }
    mMatrix = nullptr;
    ModulationPageViewTest::TearDown();
  }

  void Refresh() { mFrame->RefreshLinkedValues(); }
  // Looked up on every call, as another selected instrument has another scroller. A reference kept
  // from before a switch would still mean the old one.
  TSampleModulationMatrixSetScrollerView& Rows() const { return *mMatrix->ShownScroller(); }
  // Appends to the one set that the page fixture starts with, so AddSets(2) gives three sets. The
  // history is empty afterwards, which the one-step check relies on.
  void AddSets(int count) {
    for (int i = 0; i < count; ++i) {
      Generator().InsertModulationSet(Generator().GetModulationSetCount());
    }
    mSong->ClearUndoHistory();
    Refresh();
  }
  // One user action changed the song; undo takes it back to exactly the state before.
  void ExpectOneUndoStepRestoring(const std::vector<std::string>& namesBefore) {
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(SetNames(), namesBefore);
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }
  std::vector<std::string> SetNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Generator().GetModulationSetCount(); ++i) {
      names.push_back(Text(Generator().ModulationSets().At(i)->mName.Value()));
    }
    return names;
  }
  // Presses in the middle of the view and releases dx pixels to the right, so dx decides whether
  // it counts as a click or as a drag.
  void RightClickAt(const TView& view, int dx) {
    const TPointT<int> at = CentreOf(view);
    LetTimePass();
    BeginGesture();
    RightPress(at.mX, at.mY);
    Release(at.mX + dx, at.mY, kMouseRightUp);
    EndGesture();
  }

  TPtr<TSampleModulationMatrixView> mMatrix;
  // Compared by address, to tell which row asked for the menu.
  std::vector<TView*> mMenuRows;
  TContextMenuEntries mMenu;
};

TEST_F(SampleModulationMatrixViewTest, WithoutSetsOnlyCreateModulationShowsAndItCreatesTheFirstSetForEverySample) {
  Generator().ModulationSets().Clear();
  // Without sets no sample may point at one, so sample 1 starts from -1.
  Generator().GetSample(1)->mModulationSetIndex = -1;
  mSong->ClearUndoHistory();
  // Remembered per sample, because the undo helper compares names alone while the click also
  // changes the samples.
  std::vector<int> indicesBefore;
  for (int i = 0; i < Generator().GetSampleCount(); ++i) {
    indicesBefore.push_back(Generator().GetSample(i)->mModulationSetIndex.Value());
  }
  Refresh();
  EXPECT_TRUE(mMatrix->CreateButton().IsVisible());
  EXPECT_FALSE(mMatrix->HeaderRow().IsVisible());
  EXPECT_FALSE(Rows().IsVisibleInTree());
  const TRectT<int> button = mMatrix->CreateButton().AbsoluteRect();
  const TRectT<int> matrix = mMatrix->AbsoluteRect();
  // The centre is computed from a button of 120 by 22 px, with integer division in both
  // directions.
  EXPECT_EQ(button.mX - matrix.mX, (matrix.mWidth - 120) / 2) << "centred";
  EXPECT_EQ(button.mY - matrix.mY, (matrix.mHeight - 22) / 2);
  EXPECT_EQ(Text(mMatrix->CreateButton().Text()), "Create Modulation");

  UserClick(mMatrix->CreateButton());
  ASSERT_EQ(SetNames(), (std::vector<std::string>{"Set 01"}));
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 0);
  for (int i = 0; i < Generator().GetSampleCount(); ++i) {
    EXPECT_EQ(Generator().GetSample(i)->mModulationSetIndex.Value(), 0) << "sample " << i;
  }
  // Which parts are visible is settled in the update pass, so the switch from the button to the
  // rows is checked after a refresh.
  Refresh();
  EXPECT_FALSE(mMatrix->CreateButton().IsVisible());
  EXPECT_TRUE(mMatrix->HeaderRow().IsVisible());
  EXPECT_EQ(Rows().RowCount(), 2) << "the \"None\" row and the new set";

  // The empty list stands for no sets at all: undo has to remove the new set again.
  ExpectOneUndoStepRestoring({});
  for (int i = 0; i < Generator().GetSampleCount(); ++i) {
    EXPECT_EQ(Generator().GetSample(i)->mModulationSetIndex.Value(), indicesBefore[size_t(i)]);
  }
}

TEST_F(SampleModulationMatrixViewTest, TheButtonsInsertAfterTheSelectionAndDeleteOnlyASelectedSet) {
  AddSets(2);
  const std::vector<std::string> before = SetNames();
  Generator().SelectModulationSet(-1);
  Refresh();
  EXPECT_FALSE(mMatrix->DeleteButton().IsEnabled()) << "the \"None\" row is no set";
  // A click on the disabled button must leave the sets as they are.
  UserClick(mMatrix->DeleteButton());
  EXPECT_EQ(SetNames(), before);

  UserClick(mMatrix->InsertButton());
  // One set from the fixture, two added and one inserted make four.
  EXPECT_EQ(Generator().GetModulationSetCount(), 4);
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 0) << "with \"None\" selected at index 0";
  ExpectOneUndoStepRestoring(before);

  Generator().SelectModulationSet(2);
  UserClick(mMatrix->InsertButton());
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 3);
  // The new set went behind the selected one, so place 2 still holds the set that was there
  // before.
  EXPECT_EQ(Generator().ModulationSets().At(2)->mName.Value(), TString(before[2].c_str()));
  ExpectOneUndoStepRestoring(before);

  Generator().SelectModulationSet(1);
  Refresh();
  EXPECT_TRUE(mMatrix->DeleteButton().IsEnabled());
  // Held by a counted pointer and compared by identity: after set 1 is deleted, the very same
  // object must have moved from 2 to 1.
  const TPtr<TSampleModulationSet> last(Generator().ModulationSets().At(2));
  UserClick(mMatrix->DeleteButton());
  ASSERT_EQ(Generator().GetModulationSetCount(), 2);
  EXPECT_EQ(Generator().ModulationSets().At(1), last.Get());
  ExpectOneUndoStepRestoring(before);
}

TEST_F(SampleModulationMatrixViewTest, RowsFollowTheSelectedInstrument) {
  const TPtr<TKorvaneInstrument> second(new TKorvaneInstrument());
  mSong->Instruments().AppendNode(second.Get());
  // There is one scroller per instrument, added as soon as the instrument joins the song and
  // without a refresh.
  ASSERT_EQ(mMatrix->ScrollerCount(), 2);
  TSampleModulationMatrixSetScrollerView* first = mMatrix->ScrollerAt(0);
  EXPECT_EQ(first->Generator(), &Generator());
  mSong->SetSelectedInstrumentIndex(1);
  Refresh();
  EXPECT_EQ(&Rows(), mMatrix->ScrollerAt(1));
  EXPECT_EQ(Rows().Generator(), &second->SampleGenerator());
  EXPECT_TRUE(Rows().IsVisible());

  // The scrollers are reordered along with the instruments rather than assigned to them anew, so
  // the first scroller is now found at 1.
  mSong->Instruments().SwapElements(0, 1);
  EXPECT_EQ(mMatrix->ScrollerAt(1), first) << "the rows keep their instrument";
  // The swap has moved the second instrument to place 0, so its index is looked up instead of
  // assumed.
  mSong->Instruments().RemoveAt(mSong->Instruments().IndexOf(second.Get()));
  Refresh();
  EXPECT_EQ(mMatrix->ScrollerCount(), 1);
  EXPECT_EQ(&Rows(), first);
}

TEST_F(SampleModulationMatrixViewTest, TheScrollBarWidensThePreferredWidthAndNavigationKeepsTheRowVisible) {
  EXPECT_EQ(mMatrix->PreferredWidth().Value(), 4 + 4 + 286);
  // Twelve sets and the "None" row make 13 rows. At 23 px each they need 299 px, far more than the
  // height of 140 set next.
  AddSets(11);
  mMatrix->SetSize(mMatrix->Width(), 140);
  Refresh();
  ASSERT_GT(Rows().ContentHeight(), Rows().VisibleHeight());
  // The scroll bar adds 16 px, from 294 to 310.
  EXPECT_EQ(mMatrix->PreferredWidth().Value(), 4 + 4 + 286 + 16) << "the bar is shown";

  mMatrix->Navigate(sample_modulation_matrix::kLastSet);
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 11);
  // The bottom edge of the selected row must not lie below the visible part, and the position has
  // to be above 0, which proves that the matrix really scrolled.
  const TSampleModulationMatrixSetView* row = mMatrix->SelectedSetRow();
  ASSERT_NE(row, nullptr);
  const int bottom = row->Position().mY + row->Height();
  EXPECT_LE(bottom, Rows().VerticalPosition() + Rows().VisibleHeight()) << "the last row is shown";
  EXPECT_GT(Rows().VerticalPosition(), 0);
  mMatrix->Navigate(sample_modulation_matrix::kNoneRow);
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), -1);
  EXPECT_EQ(Rows().VerticalPosition(), 0);

  // Removed from the end down to two sets. Three rows fit into the height again, so the 16 px of
  // the bar have to go.
  while (Generator().GetModulationSetCount() > 2) {
    Generator().ModulationSets().RemoveAt(Generator().GetModulationSetCount() - 1);
  }
  Refresh();
  EXPECT_EQ(mMatrix->PreferredWidth().Value(), 4 + 4 + 286) << "the bar went with the rows";
  AddSets(10);
  // Asserted, so that the last check starts from a shown bar and cannot pass simply because there
  // was none.
  ASSERT_EQ(mMatrix->PreferredWidth().Value(), 4 + 4 + 286 + 16);
  Generator().ModulationSets().Clear();
  Refresh();
  EXPECT_EQ(mMatrix->PreferredWidth().Value(), 4 + 4 + 286) << "no rows shown, no bar";
}

TEST_F(SampleModulationMatrixViewTest, ARightClickOnASetRowOpensTheSetMenuButARightDragDoesNot) {
  AddSets(1);
  // Row 0 is "None", so row 2 shows set 1, the one just added.
  TSampleModulationMatrixSetView& row = *Rows().Row(2);
  RightClickAt(row, 4);
  EXPECT_TRUE(mMenuRows.empty()) << "4 px apart is a drag";
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 1) << "the press selected the row's set";
  RightClickAt(*Rows().Row(0), 0);
  EXPECT_TRUE(mMenuRows.empty()) << "the \"None\" row has no menu";

  // 3 px is the largest distance that still counts as a click, one less than the drag above.
  RightClickAt(row, 3);
  ASSERT_EQ(mMenuRows, (std::vector<TView*>{&row}));
  std::vector<std::string> texts;
  std::vector<bool> groups;
  // The group flags mark the entries that start a new block: "Insert New Set" and "Load...". The
  // positions in this list are the indices used to invoke entries below.
  for (const TPtr<TMenuEntry>& entry : mMenu) {
    texts.push_back(Text(entry->mName));
    groups.push_back(entry->mBeginsGroup);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Cut All Devices", "Copy All Devices", "Paste All Devices",
                                             "Delete All Devices", "Insert New Set", "Delete Set", "Duplicate Set",
                                             "Load...", "Save As..."}));
  EXPECT_EQ(groups, (std::vector<bool>{false, false, false, false, true, false, false, true, false}));

  // On the selected set: a device added at a target goes with "Delete All Devices", the mixer stays.
  TSampleModulationSet& set = *Generator().ModulationSets().At(1);
  set.InsertDeviceAtTarget(new TSampleKeyTrackingModulationDevice(), TInstrumentTypes::kModulationTargetPitch);
  // Counts the mixer and the new device. "Delete All Devices" has to go down to 1, and undo has to
  // return to this number.
  const int devices = set.DeviceCount();
  mSong->ClearUndoHistory();
  {
    // Everything the entry changes belongs to this one scope. The braces close it before the
    // history is asked, so the undo below takes back the whole choice.
    const TManeuverScope choice(mSong.Get());
    mMenu[3]->Invoke();
  }
  EXPECT_EQ(set.DeviceCount(), 1);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(set.DeviceCount(), devices);

  const std::vector<std::string> before = SetNames();
  {
    const TManeuverScope choice(mSong.Get());
    // Entry 6 is "Duplicate Set". The copy goes right behind set 1, to place 2, and brings its
    // devices along.
    mMenu[6]->Invoke();
  }
  EXPECT_EQ(Generator().GetModulationSetCount(), 3) << "duplicated";
  EXPECT_EQ(Generator().ModulationSets().At(2)->DeviceCount(), devices);
  mSong->ClearUndoHistory();
  // The copy is removed by hand here, and the remaining names show that the duplicate left the
  // other sets in place.
  Generator().ModulationSets().RemoveAt(2);
  EXPECT_EQ(SetNames(), before);
}

// ---- the key bindings

class SampleModulationMatrixKeyBindingsTest : public SampleModulationMatrixViewTest {
protected:
  void SetUp() override {
    SampleModulationMatrixViewTest::SetUp();
    RegisterSampleModulationMatrixKeyBindings(mBindings);
  }
  // Runs the binding's action as a press (0) or a release (1).
  void Run(const char16_t* name, uint32_t kind = 0) {
    const TKeyboardCategory* category = mBindings.FindCategory(TString(u"Sample Modulation Matrix"));
    ASSERT_NE(category, nullptr);
    for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
      const TKeyBinding* binding = category->mpKeyBindings->At(i);
      if (binding->mBinding.Value() == TString(name)) {
        // Wraps the action as one user step. An action that changes nothing must leave the history
        // empty even so.
        const TManeuverScope step(mSong.Get());
        binding->mAction(kind, false);
        return;
      }
    }
    FAIL() << "no binding " << Text(TString(name));
  }

  TKeyboardBindings mBindings;
};

TEST_F(SampleModulationMatrixKeyBindingsTest, TheTableHoldsItsRowsInOrder) {
  const TKeyboardCategory* category = mBindings.FindCategory(TString(u"Sample Modulation Matrix"));
  ASSERT_NE(category, nullptr);
  std::vector<std::string> rows;
  // Writes each binding as one line: topic, name, key or "none", and "repeat" where a held key may
  // fire again.
  for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
    const TKeyBinding* binding = category->mpKeyBindings->At(i);
    rows.push_back(Text(binding->mTopic.Value()) + " | " + Text(binding->mBinding.Value()) + " | " +
                   (binding->HasKey() ? Text(binding->mKey.ToString()) : std::string("none")) +
                   (binding->mAllowsRepeat ? " | repeat" : ""));
  }
  // The whole list is compared at once, so an added, missing or reordered binding fails just as a
  // changed key does.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Navigation | Move Left | Left | repeat",
                      "Navigation | Move Right | Right | repeat",
                      "Navigation | Move Up | Up | repeat",
                      "Navigation | Move Down | Down | repeat",
                      "Navigation | Select First Set | Home",
                      "Navigation | Select Last Set | End",
                      "Navigation | Select Next Set | Tab | repeat",
                      "Navigation | Select Previous Set | Shift + Tab | repeat",
                      "Sets | Insert New Set | Control + T",
                      "Device Chain | Delete Set | Shift + Control + T",
                      "Device Chain | Duplicate Chain | Control + D",
                      "Device Chain | Rename Set | Control + R",
                      "Device Chain | Cut All Devices | Control + X",
                      "Device Chain | Copy All Devices | Control + C",
                      "Device Chain | Paste All Devices | Control + V",
                      "Device Chain | Delete All Devices | none",
                      "Device Chain | Load Set... | none",
                      "Device Chain | Save Set As... | none",
                  }));
}

TEST_F(SampleModulationMatrixKeyBindingsTest, NavigationStepsSetsAndTargets) {
  // Three sets, 0 to 2, which the wrapping steps below depend on.
  AddSets(2);
  Generator().SelectModulationSet(0);
  mPage->CurrentTarget().SetEnumValue(TInstrumentTypes::kModulationTargetVolume);
  Run(u"Move Left");
  EXPECT_EQ(mPage->CurrentTarget().Value(), TInstrumentTypes::kModulationTargetVolume) << "not below 0";
  Run(u"Move Right");
  EXPECT_EQ(mPage->CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPanning);
  Run(u"Move Up");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), -1) << "from set 0 the \"None\" row";
  Run(u"Move Up");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), -1);
  Run(u"Move Right");
  EXPECT_EQ(mPage->CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPanning) << "needs a set";
  // The Tab bindings go round among the sets and skip "None": from -1 back to 2, from 2 on to 0,
  // from 0 back to 2. Move Up and Move Down stop at the ends instead, and Move Up does reach
  // "None".
  Run(u"Select Previous Set");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 2) << "none selected: the last";
  Run(u"Select Next Set");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 0) << "wraps";
  Run(u"Select Previous Set");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 2) << "from set 0 of 3";
  // Goes by the first row and not by the first set: the selection becomes -1, the "None" row.
  Run(u"Select First Set");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), -1);
  Run(u"Select Last Set");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 2);
  Run(u"Move Down");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 2) << "not beyond the last";
  EXPECT_FALSE(mSong->CanUndo()) << "selection is no edit";
}

TEST_F(SampleModulationMatrixKeyBindingsTest, SetEditsAreOneStepEachAndRenameWaitsForTheRelease) {
  AddSets(1);
  const std::vector<std::string> before = SetNames();
  // Set 0 of two is selected, so the new set goes to 1, between them.
  Generator().SelectModulationSet(0);
  Run(u"Insert New Set");
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 1);
  ExpectOneUndoStepRestoring(before);
  // Undo does not restore the selection, so this and the delete below act on whichever set is
  // selected by then. The checks look at the count and at the restored names.
  Run(u"Duplicate Chain");
  EXPECT_EQ(Generator().GetModulationSetCount(), 3);
  ExpectOneUndoStepRestoring(before);
  Run(u"Delete Set");
  EXPECT_EQ(Generator().GetModulationSetCount(), 1);
  ExpectOneUndoStepRestoring(before);
  Generator().SelectModulationSet(-1);
  // With "None" selected both actions do nothing, and the scope that Run opens around them must
  // not leave an undo step.
  Run(u"Delete Set");
  Run(u"Duplicate Chain");
  EXPECT_EQ(SetNames(), before) << "no set selected";
  EXPECT_FALSE(mSong->CanUndo());

  Generator().SelectModulationSet(1);
  // The row is fetched after a refresh, when the matrix has taken up the new selection.
  Refresh();
  TSampleModulationMatrixSetView* row = mMatrix->SelectedSetRow();
  ASSERT_NE(row, nullptr);
  Run(u"Rename Set", 0);
  EXPECT_EQ(row->Header()->RenameField(), nullptr) << "not on the press";
  // Kind 1 is the key's release, and that is when the header gets its text field. The press just
  // before must have left it without one.
  Run(u"Rename Set", 1);
  EXPECT_NE(row->Header()->RenameField(), nullptr);
}

}  // namespace
