// The set rows' own parts: the target cells (dots for active and inactive devices, the line
// across filter targets of a set without filter, the frame on the current target, a click
// that makes its target current) and the set header, which drags its set once the pointer
// moved past the gesture threshold.

#include "views/modulation/SampleModulationMatrixRowViews.h"

#include "app/graphics/surface/Surface.h"
#include "document/ObservableValue.h"
#include "gui/core/GuiInputState.h"
#include "model/InstrumentTypes.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "tests/views/modulation/ModulationPageTestSupport.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/modulation/SampleModulationMatrixEdits.h"
#include "views/modulation/SampleModulationView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Adds single row parts to the page fixture's frame and keeps them in one list, so that the
// tear-down can take them out again whichever test placed them.
class SampleModulationMatrixRowViewsTest : public ModulationPageViewTest {
protected:
  // The parts were given plain pointers to the page, the generator and the set. They leave the
  // frame and are released before the base class takes its own objects down.
  void TearDown() override {
    for (const TPtr<TView>& view : mRowParts) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mRowParts.clear();
    ModulationPageViewTest::TearDown();
  }

  // Puts a cell for one target of the fixture's set into the frame, behind the other children. The
  // returned reference stays valid until the tear-down, as mRowParts holds the cell.
  TSampleModulationTargetOverviewView& PlaceCell(int target, int x = 200) {
    const TPtr<TSampleModulationTargetOverviewView> cell(
        new TSampleModulationTargetOverviewView(mPage.Get(), &Generator(), mSet.Get(), target));
    cell->SetPosition(x, 100);
    mFrame->InsertChild(cell.Get(), mFrame->ChildCount());
    mRowParts.push_back(cell);
    return *cell;
  }
  // Draws the frame's whole tree anew and reads one pixel of the cell, 3 px from its left edge at
  // half height. A call before and one after a change thus compare what is really painted.
  TColor CellMiddle(const TSampleModulationTargetOverviewView& cell) {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    // The canvas has the frame's size, so the cell's absolute position serves directly as the
    // pixel position on it.
    const TRectT<int> at = cell.AbsoluteRect();
    return PixelAt(*canvas, at.mX + 3, at.mY + at.mHeight / 2);
  }

  // Without a value there is no sample list at all, which differs from a list in which nothing is
  // selected.
  std::optional<std::vector<TSample*>> mListSelection;
  std::vector<TPtr<TView>> mRowParts;
};

TEST_F(SampleModulationMatrixRowViewsTest, CellsShowTheDevicesOfTheirTargetAndFilterTargetsWithoutFilter) {
  // Type 0 means that the set has no filter. The cutoff cell is crossed out for that reason alone,
  // while volume is no filter target and stays as it is.
  mSet->mFilterType = 0;
  TSampleModulationTargetOverviewView& volume = PlaceCell(TInstrumentTypes::kModulationTargetVolume, 200);
  TSampleModulationTargetOverviewView& cutoff = PlaceCell(TInstrumentTypes::kModulationTargetCutoff, 240);
  EXPECT_EQ(cutoff.DeviceState(), TSampleModulationTargetOverviewView::kNoDevices);
  EXPECT_TRUE(cutoff.IsCrossedOut());
  EXPECT_FALSE(volume.IsCrossedOut());
  // Neither target has a device yet, so the two cells do not differ by their dots.
  EXPECT_NE(CellMiddle(cutoff), CellMiddle(volume)) << "the line crosses the cell";

  TSampleKeyTrackingModulationDevice& device =
      NewModulation<TSampleKeyTrackingModulationDevice>(TInstrumentTypes::kModulationTargetCutoff);
  EXPECT_EQ(cutoff.DeviceState(), TSampleModulationTargetOverviewView::kActiveDevices);
  EXPECT_TRUE(cutoff.IsCrossedOut()) << "devices or not, a set without filter cannot use them";
  EXPECT_EQ(volume.DeviceState(), TSampleModulationTargetOverviewView::kNoDevices);
  // Switching the device off keeps it in the chain: the cell goes to the inactive state, not back
  // to "no devices".
  device.IsActiveParameter()->mValue.SetValue(0.0f);
  EXPECT_EQ(cutoff.DeviceState(), TSampleModulationTargetOverviewView::kInactiveDevices);

  // The cross depends on the set's filter type and not on the devices, so it goes as soon as a
  // type is set.
  mSet->mFilterType = 1;
  EXPECT_FALSE(cutoff.IsCrossedOut());
}

TEST_F(SampleModulationMatrixRowViewsTest, AClickMakesTheCellsTargetCurrentAndFramesIt) {
  TSampleModulationTargetOverviewView& pitch = PlaceCell(TInstrumentTypes::kModulationTargetPitch);
  // Starts on another target, so that the click has something to change and the pixel taken below
  // shows the cell without its frame.
  mPage->CurrentTarget().SetEnumValue(TInstrumentTypes::kModulationTargetVolume);
  EXPECT_FALSE(pitch.IsFramed());
  const TColor before = CellMiddle(pitch);

  UserClick(pitch);
  EXPECT_EQ(mPage->CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPitch);
  EXPECT_TRUE(pitch.IsFramed());
  EXPECT_NE(CellMiddle(pitch), before) << "the selection frame";
  EXPECT_FALSE(mSong->CanUndo()) << "the page's target is no edit";

  // The page's target is still pitch at this point. The frame needs both: the cell's target is
  // current and the cell's set is selected.
  Generator().SelectModulationSet(-1);
  EXPECT_FALSE(pitch.IsFramed()) << "only in the selected set's row";
}

TEST_F(SampleModulationMatrixRowViewsTest, TheSetHeaderDragsItsSetPastTheGestureThreshold) {
  TObservableBaseType<int> index{0};
  TObservableBaseType<bool> selected{true};
  const TPtr<TSampleModulationMatrixSetHeaderView> header(
      new TSampleModulationMatrixSetHeaderView(mFrame.Get(), &Generator(), &index, &mSet->mName, &selected));
  header->SetPosition(20, 100);
  header->SetSize(96, 20);
  mFrame->InsertChild(header.Get(), mFrame->ChildCount());
  mRowParts.push_back(header);
  // The header counts from one with two digits, so index 0 reads "01".
  EXPECT_EQ(header->HeaderText().ToStdString(TString::kEncodingUtf8).substr(0, 4), "01: ");

  Press(30, 110);
  // The header has to hold the mouse capture from the press on, as the drags that follow are meant
  // for it.
  ASSERT_EQ(MouseCaptureView(), header.Get());
  Drag(33, 110);
  EXPECT_EQ(CurrentDragContent(), nullptr) << "3 px is no drag yet";
  // Distances count from the press at x 30: 33 is 3 px away and starts nothing, 36 is 6 px away
  // and starts the drag.
  Drag(36, 110);
  auto* content = dynamic_cast<TSampleModulationSetDragContent*>(CurrentDragContent());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->Set(), mSet.Get());
  // The source is the view handed to the header as its first argument, not the header itself.
  EXPECT_EQ(content->Source(), mFrame.Get());
  // Ends the drag here, so that the null check on the last line speaks about the "None" header and
  // not about this drag.
  CancelDragAndDrop();

  // Null for index and name makes the header of the "None" row. Its drag handler is called
  // directly, far past the threshold, and still has to refuse.
  const TPtr<TSampleModulationMatrixSetHeaderView> none(
      new TSampleModulationMatrixSetHeaderView(mFrame.Get(), &Generator(), nullptr, nullptr, &selected));
  EXPECT_FALSE(none->OnMouseDrag(100, 100, kMouseLeftHeld)) << "the \"None\" row drags nothing";
  EXPECT_EQ(CurrentDragContent(), nullptr);
}

TEST_F(SampleModulationMatrixRowViewsTest, ARowSelectsItsSetAndItsLampAssignsTheSelectedSamples) {
  TInstrumentSampleGenerator& generator = Generator();
  generator.InsertSample(1);
  generator.SelectSample(0);
  generator.GetSample(0)->mModulationSetIndex = 0;
  generator.GetSample(1)->mModulationSetIndex = 0;
  mSong->ClearUndoHistory();
  // The fixture's, so that it outlives the rows until the tear-down removes them.
  std::optional<std::vector<TSample*>>& listSelection = mListSelection;
  // Builds a row, places it and registers it for the tear-down. The row gets a function instead of
  // a list, so a list selection set later in the test reaches rows that already exist.
  const auto rowFor = [&](TSampleModulationSet* set, int y) {
    const TPtr<TSampleModulationMatrixSetView> row(new TSampleModulationMatrixSetView(
        mFrame.Get(), &generator, set, mPage.Get(), [this] { return mListSelection; }));
    row->SetPosition(10, y);
    mFrame->InsertChild(row.Get(), mFrame->ChildCount());
    mRowParts.push_back(row);
    return row;
  };
  const TPtr<TSampleModulationMatrixSetView> none = rowFor(nullptr, 100);
  // 23 px below the first row, which is exactly one row height.
  const TPtr<TSampleModulationMatrixSetView> first = rowFor(mSet.Get(), 123);
  EXPECT_EQ(none->Cell(0), nullptr);
  ASSERT_NE(first->Cell(5), nullptr);
  // The row starts at x 10, then come 18 and 96 px before the first cell, and the cells are 28 px
  // wide: 10 + 18 + 96 + 5 * 28 = 264.
  EXPECT_EQ(first->Cell(5)->AbsoluteRect().mX, 10 + 18 + 96 + 5 * 28);
  EXPECT_EQ(first->Size(), TPointT<int>(18 + 96 + 6 * 28, 23));
  EXPECT_EQ(none->Header()->HeaderText().ToStdString(TString::kEncodingUtf8), "None");
  EXPECT_TRUE(first->Chooser()->IsLit());
  EXPECT_FALSE(none->Chooser()->IsLit());

  UserClick(*none->Header());
  EXPECT_EQ(generator.GetSelectedModulationSetIndex(), -1) << "the \"None\" row selects no set";
  EXPECT_TRUE(none->Header()->IsSelected());
  UserClick(*first->Header());
  EXPECT_EQ(generator.GetSelectedModulationSetIndex(), 0);
  EXPECT_FALSE(mSong->CanUndo()) << "selecting is no edit";

  // Both samples are in the list while the generator has just sample 0 selected, so the click
  // below shows that the list decides.
  listSelection = std::vector<TSample*>{generator.GetSample(1), generator.GetSample(0)};
  UserClick(*none->Chooser());
  EXPECT_EQ(generator.GetSample(0)->mModulationSetIndex.Value(), -1);
  EXPECT_EQ(generator.GetSample(1)->mModulationSetIndex.Value(), -1) << "the whole list selection";
  // Both rows are refreshed before their lamps are read: one has to light up and the other one has
  // to go out.
  none->RefreshLinkedValues();
  first->RefreshLinkedValues();
  EXPECT_TRUE(none->Chooser()->IsLit());
  EXPECT_FALSE(first->Chooser()->IsLit());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(generator.GetSample(0)->mModulationSetIndex.Value(), 0);
  EXPECT_EQ(generator.GetSample(1)->mModulationSetIndex.Value(), 0);
  // Two samples were changed by one click, and one undo must have taken both back.
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  listSelection.reset();
  // With neither a list nor a selected sample there is no sample whose set could be shown, so the
  // lamp is disabled rather than just unlit.
  generator.SelectSample(-1);
  first->RefreshLinkedValues();
  EXPECT_FALSE(first->Chooser()->IsEnabled()) << "no sample to show";
}

TEST_F(SampleModulationMatrixRowViewsTest, DraggingASetHeaderOntoAnotherRowMovesTheSetInOneStep) {
  TInstrumentSampleGenerator& generator = Generator();
  mSet->mName = TString(u"A");
  generator.InsertModulationSet(1)->mName = TString(u"B");
  generator.InsertModulationSet(2)->mName = TString(u"C");
  mSong->ClearUndoHistory();
  const TPtr<TSampleModulationMatrixSetScrollerView> scroller(
      new TSampleModulationMatrixSetScrollerView(&generator, mPage.Get(), nullptr));
  scroller->SetPosition(10, 20);
  scroller->SetSize(320, 200);
  mFrame->InsertChild(scroller.Get(), mFrame->ChildCount());
  mRowParts.push_back(scroller);
  // The "None" row comes first, so row n shows set n - 1 and three sets make four rows.
  ASSERT_EQ(scroller->RowCount(), 4);
  EXPECT_EQ(scroller->Row(0)->Set(), nullptr);
  // Joins the one-letter names in list order, so that a single string shows the whole order.
  const auto names = [&generator] {
    std::string text;
    for (int i = 0; i < generator.GetModulationSetCount(); ++i) {
      text += generator.ModulationSets().At(i)->mName.Value().ToStdString(TString::kEncodingUtf8);
    }
    return text;
  };

  const TRectT<int> from = scroller->Row(1)->Header()->AbsoluteRect();
  const TRectT<int> onto = scroller->Row(3)->AbsoluteRect();
  // Pressed inside the header of set 0 and moved down 10 px, past the drag threshold.
  Press(from.mX + 10, from.mY + 10);
  Drag(from.mX + 10, from.mY + 20);
  // Held by a counted pointer, so the content lasts through the drop and the cancel below.
  const TPtr<TDragContent> content(CurrentDragContent());
  ASSERT_NE(dynamic_cast<TSampleModulationSetDragContent*>(content.Get()), nullptr);
  EXPECT_TRUE(scroller->AcceptsDrop(onto.mX + 10, onto.mY + 6, content.Get(), kDragMove));
  // The window's drag loop, as it hands the moves and the drop to the target under the pointer.
  scroller->OnDragMove(onto.mX + 10, onto.mY + 6, content.Get());
  EXPECT_EQ(scroller->DropInsertionIndex(), 2) << "onto the row of set 2";
  // OnDrop is called directly here, so the test opens and closes the gesture around it itself.
  BeginGesture();
  scroller->OnDrop(onto.mX + 10, onto.mY + 6, content.Get(), kDragMove);
  EndGesture();
  CancelDragAndDrop();
  // The drop index counts the list before the move. Taking A out of place 0 shifts the rest, so
  // index 2 becomes place 1 and "ABC" turns into "BAC".
  EXPECT_EQ(names(), "BAC") << "set 0 dropped onto row 2 stands at 1";
  EXPECT_EQ(generator.GetSelectedModulationSetIndex(), 1);
  // The drop clears the insertion mark; -1 means that none is shown.
  EXPECT_EQ(scroller->DropInsertionIndex(), -1);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(names(), "ABC");
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  EXPECT_EQ(scroller->Row(1)->Set(), generator.ModulationSets().At(0)) << "the rows follow the list";

  // The scroller adds its row on the model's change alone, without a refresh: four sets and "None"
  // make five rows.
  generator.InsertModulationSet(3);
  EXPECT_EQ(scroller->RowCount(), 5);
}

}  // namespace
