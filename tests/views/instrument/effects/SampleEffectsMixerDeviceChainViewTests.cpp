// A sample effects mixer row driven as the window drives it: drops of new and existing devices
// and of preset files at the halves of its slots, the insertion marker, the "None" row, the
// strip's scrolling, and a golden picture of a chain row. Every drop is checked in the chain
// and in its one undo step.

#include "views/instrument/effects/SampleEffectsMixerDeviceChainView.h"

#include "app/graphics/surface/Surface.h"
#include "document/DocumentRoot.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/instrument/Sample.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/RecordingChainFileHandlerTestSupport.h"
#include "tests/views/instrument/effects/SampleEffectsMixerRowTestSupport.h"
#include "views/common/MixerMeters.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainHeaderView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Adds a scratch folder for preset files to the mixer row fixture. Tests show a row for a chain,
// drop drag content on it, and compare the names in the chain before, after and once undone.
// Device 0 of a chain is its mixer, which has no slot, so slot i shows device i + 1; most index
// arithmetic below rests on that. SampleChain() starts as Mixer, A, B, C, D.
class SampleEffectsMixerDeviceChainViewTest : public SampleEffectsMixerRowTest {
protected:
  void SetUp() override {
    SampleEffectsMixerRowTest::SetUp();
    // The process id keeps test processes that run at the same time from writing into, or
    // removing, each other's files.
    mFolder = std::filesystem::temp_directory_path() / ("lumbo_fx_row_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override {
    std::filesystem::remove_all(mFolder);
    SampleEffectsMixerRowTest::TearDown();
  }
  TString PathIn(const char* name) const { return TString((mFolder / name).string().c_str()); }
  // at() throws for an index without a slot, so a wrong index ends the test with an error and not
  // with a read past the end.
  static TView& SlotAt(TSampleEffectsMixerDeviceChainView& row, int index) { return *row.Slots().at(size_t(index)); }

  std::filesystem::path mFolder;
};

TEST_F(SampleEffectsMixerDeviceChainViewTest, AnEmptyChainSaysSoAndTakesADroppedKindBehindItsMixer) {
  Generator().InsertDeviceChain(1);
  // Inserting the chain is setup. Clearing the history makes the undo at the end apply to the
  // drop.
  mSong->ClearUndoHistory();
  TSampleEffectsMixerDeviceChainView& empty = ShowRow(&SampleChain(1), 10);
  EXPECT_TRUE(empty.Slots().empty());
  const TRectT<int> strip = empty.Strip()->AbsoluteRect();
  // Draws the whole frame and reads one line of pixels through the vertical middle of the strip.
  // An undrawn strip would have a single colour there, so any pixel that differs from the first
  // shows that something was painted.
  const auto stripPixels = [&] {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    std::vector<TColor> pixels;
    for (int x = strip.mX; x < strip.mX + strip.mWidth; ++x) {
      pixels.push_back(PixelAt(*canvas, x, strip.mY + strip.mHeight / 2));
    }
    return pixels;
  };
  const std::vector<TColor> withText = stripPixels();
  EXPECT_TRUE(std::any_of(withText.begin(), withText.end(), [&](const TColor& c) { return !(c == withText[0]); }))
      << "\"Empty FX chain\" is drawn";

  const TPtr<TDragContent> drag = NewDeviceDrag("N");
  // The strip has no slot to aim at, so any point in it means "append", which places the device
  // directly behind the mixer.
  EXPECT_TRUE(DropOn(empty, *drag, {strip.mX + 10, strip.mY + 5}));
  EXPECT_EQ(Names(SampleChain(1)), (std::vector<std::string>{"Mixer", "N"}));
  ASSERT_EQ(empty.Slots().size(), 1u);
  // A drop also moves the selection: the row's chain and the new device are both selected
  // afterwards.
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 1) << "the dropped device's chain is selected";
  EXPECT_TRUE(SampleChain(1).GetDevice(1)->mIsSelected.Value());
  // -1 stands for no insertion place, the state the row must return to once a drop is done.
  EXPECT_EQ(empty.DropIndex(), -1);
  EXPECT_FALSE(empty.DropMarker()->IsVisible());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Names(SampleChain(1)), (std::vector<std::string>{"Mixer"}));
  // The row has to follow the undo as well; a slot left behind would refer to a device that is no
  // longer in the chain.
  EXPECT_TRUE(empty.Slots().empty());
}

TEST_F(SampleEffectsMixerDeviceChainViewTest, DropsLandBeforeTheSlotWhoseLeftHalfIsHitAndAppendBeyondTheLast) {
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  struct TCase {
    const char* name;
    int slot;
    bool rightHalf;
    std::vector<std::string> after;
  };
  const TCase cases[] = {
      {"left of A", 0, false, {"Mixer", "N", "A", "B", "C", "D"}},
      {"right of A", 0, true, {"Mixer", "A", "N", "B", "C", "D"}},
      {"left of D", 3, false, {"Mixer", "A", "B", "C", "N", "D"}},
      {"right of D", 3, true, {"Mixer", "A", "B", "C", "D", "N"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = Names(SampleChain());
    // The point is taken anew for each case, because the drop and the undo of the case before have
    // changed the row.
    const TPointT<int> at = c.rightHalf ? RightHalfOf(SlotAt(row, c.slot)) : LeftHalfOf(SlotAt(row, c.slot));
    const TPtr<TDragContent> drag = NewDeviceDrag("N");
    // While the drag hovers, the marker stands in the strip where the device would land.
    row.OnDragMove(at.mX, at.mY, drag.Get());
    // The left half of a slot means the place before it and the right half the place behind it.
    // Right of D gives 3 + 1 = 4, the end of the four slots.
    const int expected = c.slot + (c.rightHalf ? 1 : 0);
    EXPECT_EQ(row.DropIndex(), std::min(expected, 4));
    EXPECT_TRUE(row.DropMarker()->IsVisible());
    // The marker is a child of the rack itself and stands at the insertion index among the slots.
    EXPECT_EQ(row.StripRack()->ChildAt(std::min(expected, 4)), row.DropMarker());
    // The drag leaves before the drop, so the marker is hidden and the point taken above still
    // meets the slot it was taken from.
    row.OnDragLeave(at.mX, at.mY, drag.Get());
    EXPECT_FALSE(row.DropMarker()->IsVisible());

    ASSERT_TRUE(DropOn(row, *drag, at));
    EXPECT_EQ(Names(SampleChain()), c.after);
    // Also puts the chain back to Mixer, A, B, C, D, which the next case starts from.
    ExpectOneUndoStepRestores(before);
  }
  // Beyond every slot: appended.
  const TRectT<int> strip = row.Strip()->AbsoluteRect();
  const TPtr<TDragContent> drag = NewDeviceDrag("N");
  // Three pixels from the strip's right edge, past the fourth slot, so no half of a slot is hit.
  ASSERT_TRUE(DropOn(row, *drag, {strip.mX + strip.mWidth - 3, strip.mY + 5}));
  EXPECT_EQ(Names(SampleChain()).back(), "N");
}

TEST_F(SampleEffectsMixerDeviceChainViewTest, ExistingDevicesMoveWithinTheChainAndCopyWithControlAndFromOtherChains) {
  Generator().InsertDeviceChain(1);
  // A second chain with one device, shown in a row of its own, so that the source of a move
  // between chains can be observed too.
  AppendPanel(SampleChain(1), "X");
  mSong->ClearUndoHistory();
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain(), 10);
  TSampleEffectsMixerDeviceChainView& other = ShowRow(&SampleChain(1), 40);
  const std::vector<std::string> start = Names(SampleChain());

  // A's slot dragged by the mouse onto the left half of D.
  const TPointT<int> from = CentreOf(SlotAt(row, 0));
  LetTimePass();
  Press(from.mX, from.mY);
  Drag(from.mX + 30, from.mY + 2);
  // Held here because the content is dropped and then the window's drag is cancelled, while this
  // variable goes on to be reused for drags built by hand.
  TPtr<TDragContent> drag(CurrentDragContent());
  ASSERT_NE(drag, nullptr);
  // Aims before D. Once A is taken out, D moves from index 4 to 3, so the insertion index has to
  // be corrected: without that, A would end up behind D.
  ASSERT_TRUE(DropOn(row, *drag, LeftHalfOf(SlotAt(row, 3))));
  // Ends the mouse gesture completely, so the drags below do not meet one that is still running.
  CancelDragAndDrop();
  Release(from.mX + 30, from.mY + 2);
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "B", "C", "A", "D"}));
  ExpectOneUndoStepRestores(start);

  drag = new TExistingFilterDeviceDragContent(nullptr, SampleChain().GetDevice(1), {});
  // The last argument is the modifier state for Control, which turns the move into a copy. Right
  // of the last slot means that the copy is appended as device 5.
  ASSERT_TRUE(DropOn(row, *drag, RightHalfOf(SlotAt(row, 3)), 1));
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "A", "B", "C", "D", "A"}));
  // Names alone could not tell a copy from the same device listed twice, so the objects are
  // compared.
  EXPECT_NE(SampleChain().GetDevice(5), SampleChain().GetDevice(1)) << "a copy";
  ExpectOneUndoStepRestores(start);

  // From another chain: it leaves there, both in one step.
  drag = new TExistingFilterDeviceDragContent(nullptr, SampleChain(1).GetDevice(1), {});
  ASSERT_TRUE(DropOn(row, *drag, LeftHalfOf(SlotAt(row, 0))));
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "X", "A", "B", "C", "D"}));
  EXPECT_TRUE(other.Slots().empty());
  // One undo must restore both chains: the first is checked here, and the next line expects X back
  // in the other.
  ExpectOneUndoStepRestores(start);
  EXPECT_EQ(Names(SampleChain(1)), (std::vector<std::string>{"Mixer", "X"}));

  // A device that left every document is ignored.
  const TPtr<TFilterDevice> gone(SampleChain().GetDevice(2));
  SampleChain().RemoveDevice(gone.Get(), true);
  // Forgets the removal itself, so that CanUndo() can show whether the ignored drop recorded
  // anything.
  mSong->ClearUndoHistory();
  drag = new TExistingFilterDeviceDragContent(nullptr, gone.Get(), {});
  const std::vector<std::string> without = Names(SampleChain());
  // The result of the drop is left open. What counts is that neither the chain nor the history
  // changes.
  DropOn(row, *drag, LeftHalfOf(SlotAt(row, 0)));
  EXPECT_EQ(Names(SampleChain()), without);
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(SampleEffectsMixerDeviceChainViewTest, DroppedPresetFilesInsertInReverseOrderAndAChainPresetWinsAlone) {
  // Stands in for the loading of chain presets and records the requests. Whole.xkvt can therefore
  // hold a single letter, as its content is not needed.
  TRecordingChainFileHandler handler;
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  // Device 1 is A and device 2 is B. Saving them gives two valid files whose names later tell the
  // inserted devices apart.
  ASSERT_TRUE(SampleChain().GetDevice(1)->SavePresetFile(PathIn("First.xkdp")));
  ASSERT_TRUE(SampleChain().GetDevice(2)->SavePresetFile(PathIn("Second.xkdp")));
  std::ofstream(mFolder / "Broken.xkdp") << "not a preset";
  std::ofstream(mFolder / "Whole.xkvt") << "x";
  mSong->ClearUndoHistory();
  const std::vector<std::string> start = Names(SampleChain());

  // A file with a foreign extension is refused while it hovers, before any drop.
  EXPECT_FALSE(row.AcceptsDrop(0, 0, FileDrag({PathIn("Notes.txt")}).Get(), 0));
  // Chain presets alone land nowhere in particular: no marker.
  const TPointT<int> at = LeftHalfOf(SlotAt(row, 1));
  const TPtr<TDragContent> chainOnly = FileDrag({PathIn("Whole.xkvt")});
  row.OnDragMove(at.mX, at.mY, chainOnly.Get());
  EXPECT_EQ(row.DropIndex(), -1);
  // Without a marker the drop is still accepted: a chain preset concerns the chain as a whole and
  // needs no insertion place.
  EXPECT_TRUE(row.AcceptsDrop(at.mX, at.mY, chainOnly.Get(), 0));

  const TPtr<TDragContent> mixed = FileDrag({PathIn("First.xkdp"), PathIn("Whole.xkvt"), PathIn("Second.xkdp")});
  ASSERT_TRUE(DropOn(row, *mixed, at));
  // Exactly one request, for the chain preset, although it lies between two device presets in the
  // list.
  EXPECT_EQ(handler.mLoaded, (std::vector<std::string>{"Whole.xkvt#" + std::to_string(TFileHandlerHook::kFileKindEffectChain)}));
  EXPECT_EQ(Names(SampleChain()), start) << "the device presets are not inserted";

  mSong->ClearUndoHistory();
  const TPtr<TDragContent> presets = FileDrag({PathIn("First.xkdp"), PathIn("Broken.xkdp"), PathIn("Second.xkdp")});
  // The drop aims at the left half of slot 1, which is device index 2. First goes in there, and
  // Second then takes the same index and pushes First to 3. The five devices become seven because
  // the broken file adds none.
  ASSERT_TRUE(DropOn(row, *presets, at));
  ASSERT_EQ(SampleChain().DeviceCount(), 7) << "the broken file is skipped, the rest go in";
  EXPECT_EQ(Text(SampleChain().GetDevice(2)->GetSelectedPresetName()), "Second") << "the later file in front";
  EXPECT_EQ(Text(SampleChain().GetDevice(3)->GetSelectedPresetName()), "First");
  EXPECT_FALSE(mStatus.empty()) << "the broken file is reported";
  // Both inserted presets belong to one step, whatever the number of files.
  ExpectOneUndoStepRestores(start);
}

TEST_F(SampleEffectsMixerDeviceChainViewTest, TheNoneRowTakesNoDropHasNoMenuAndAClickClearsTheChainSelection) {
  TMenuCountingMixerRow& none = ShowRow(nullptr, 10);
  // A real chain row beside the "None" row, so each can be seen to lose the selection when the
  // other is clicked.
  TMenuCountingMixerRow& chain = ShowRow(&SampleChain(), 40);
  EXPECT_EQ(none.Strip(), nullptr);
  EXPECT_EQ(Text(none.Header()->HeaderText()), "None");
  const TPointT<int> at = CentreOf(*none.Header());
  const TPtr<TDragContent> drag = NewDeviceDrag("N");
  EXPECT_FALSE(DropOn(none, *drag, at));
  EXPECT_FALSE(none.AcceptsDrop(at.mX, at.mY, FileDrag({PathIn("Whole.xkvt")}).Get(), 0));

  // The second argument asks for a right click. It selects like a left click, but on this row it
  // must not open a menu.
  ClickCentreOf(*none.Header(), true);
  EXPECT_EQ(none.mMenus, 0);
  // -1 means that no chain is selected.
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), -1);
  chain.RefreshLinkedValues();
  EXPECT_TRUE(none.Header()->IsSelected());
  EXPECT_FALSE(chain.Header()->IsSelected());

  ClickCentreOf(*chain.Header(), true);
  EXPECT_EQ(chain.mMenus, 1) << "a chain row's right click opens its menu";
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  // Selecting a chain is no edit of the song, so the clicks above leave no undo step.
  EXPECT_FALSE(mSong->CanUndo());

  // The lamps assign the selected sample: to the chain, then to none, each one step.
  EXPECT_FALSE(chain.Chooser()->IsEnabled()) << "no sample selected";
  Generator().InsertSample(0);
  Generator().SelectSample(0);
  TSample& sample = *Generator().GetSample(0);
  // Assigned to no chain, which is the state in which the lamp of the "None" row is lit.
  sample.mDeviceChainIndex = -1;
  mSong->ClearUndoHistory();
  chain.RefreshLinkedValues();
  none.RefreshLinkedValues();
  EXPECT_TRUE(none.Chooser()->IsLit());
  UserClick(*chain.Chooser());
  EXPECT_EQ(sample.mDeviceChainIndex.Value(), 0);
  UserClick(*none.Chooser());
  EXPECT_EQ(sample.mDeviceChainIndex.Value(), -1);
  ASSERT_TRUE(mSong->CanUndo());
  // Returns to 0 and not to the -1 before both clicks, which shows that each lamp click is a step
  // of its own.
  mSong->Undo();
  EXPECT_EQ(sample.mDeviceChainIndex.Value(), 0);
}

TEST_F(SampleEffectsMixerDeviceChainViewTest, SelectingAScrolledOutSlotScrollsJustFarEnoughAndArrowsStepBy80) {
  // Brings the chain to seven slots, enough to overflow the strip. The assertion below confirms
  // this for the actual viewport.
  for (const char* label : {"E", "F", "G"}) {
    AppendPanel(SampleChain(), label);
  }
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  TRackContentView& rack = *row.StripRack();
  const int viewport = rack.GetViewportRect().mWidth;
  ASSERT_LT(viewport, 7 * TSampleEffectsMixerDeviceView::kWidth);
  EXPECT_EQ(rack.GetScrollPosition().mX, 0);
  EXPECT_FALSE(row.LeftArrow()->IsEnabled());
  EXPECT_TRUE(row.RightArrow()->IsEnabled());

  SampleChain().SelectDevice(SampleChain().GetDevice(7));
  // Device 7 sits in the seventh slot, whose right edge lies at seven slot widths. With slots of
  // 100 and a viewport of 500, the strip would scroll to 700 - 500 = 200 and no further.
  EXPECT_EQ(rack.GetScrollPosition().mX, 7 * TSampleEffectsMixerDeviceView::kWidth - viewport)
      << "the slot's right edge meets the viewport's";
  const int scrolled = rack.GetScrollPosition().mX;
  SampleChain().SelectDevice(SampleChain().GetDevice(6));
  EXPECT_EQ(rack.GetScrollPosition().mX, scrolled) << "a slot partly visible stays";
  SampleChain().SelectDevice(SampleChain().GetDevice(1));
  EXPECT_EQ(rack.GetScrollPosition().mX, 0) << "to the slot's left edge";

  ClickCentreOf(*row.RightArrow());
  EXPECT_EQ(rack.GetScrollPosition().mX, 80);
  const TPointT<int> over = CentreOf(row);
  Wheel(over.mX, over.mY, kMouseWheelUp);
  EXPECT_EQ(rack.GetScrollPosition().mX, 0);
}

TEST_F(SampleEffectsMixerDeviceChainViewTest, ADragHeldOverAnArrowScrollsTheStripEveryTickAndRefusedKindsStayOut) {
  for (const char* label : {"E", "F", "G"}) {
    AppendPanel(SampleChain(), label);
  }
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  TRackContentView& rack = *row.StripRack();
  const TPtr<TDragContent> drag = NewDeviceDrag("N");
  // A timer tick receives no arguments, so the running drag and the pointer position have to be
  // set where the row can look them up.
  SetCurrentDragContent(drag.Get());
  const TPointT<int> overRight = CentreOf(*row.RightArrow());
  PlacePointer(overRight.mX, overRight.mY);
  row.OnDragMove(overRight.mX, overRight.mY, drag.Get());
  EXPECT_TRUE(row.HasTimer());
  // The tick is called by hand, so the test does not depend on the clock. The first one must
  // scroll by the same 80 pixels as a click on the arrow.
  row.OnTimerTick();
  EXPECT_EQ(rack.GetScrollPosition().mX, 80);
  row.RefreshLinkedValues();
  // More ticks than the strip needs. The surplus ones show that scrolling stops at the content
  // width minus the viewport.
  for (int tick = 0; tick < 20; ++tick) {
    row.OnTimerTick();
    row.RefreshLinkedValues();
  }
  EXPECT_EQ(rack.GetScrollPosition().mX, rack.Width() - rack.GetViewportRect().mWidth) << "until its end";
  const TPointT<int> overLeft = CentreOf(*row.LeftArrow());
  // Moves the pointer without a further OnDragMove(), so the tick itself has to notice that the
  // other arrow is now below it.
  PlacePointer(overLeft.mX, overLeft.mY);
  row.OnTimerTick();
  EXPECT_EQ(rack.GetScrollPosition().mX, rack.Width() - rack.GetViewportRect().mWidth - 80);
  // The end of the drag has to stop the timer, or the strip would go on scrolling with nothing
  // held over it.
  row.OnDragEnded(drag.Get());
  EXPECT_FALSE(row.HasTimer());
  EXPECT_EQ(row.DropIndex(), -1);
  // Clears the registered drag, so the refused drop below does not meet it as still running.
  SetCurrentDragContent(nullptr);

  // A kind the chain does not take is refused, and nothing changes.
  const TPtr<TWidgetTestDevice> stranger(new TWidgetTestDevice());
  const TPtr<TDragContent> refused(new TNewFilterDeviceDragContent(nullptr, stranger.Get(), TDevicePresetRef(), {}));
  const std::vector<std::string> before = Names(SampleChain());
  EXPECT_FALSE(DropOn(row, *refused, LeftHalfOf(SlotAt(row, 0))));
  EXPECT_EQ(Names(SampleChain()), before);
}

TEST_F(SampleEffectsMixerDeviceChainViewTest, TheRoutingChooserWritesTheChainsOutputAsOneStep) {
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  TPopUpMenu& chooser = *row.RoutingChooser();
  EXPECT_EQ(chooser.Width(), TSampleEffectsMixerDeviceChainView::kRoutingWidth);
  EXPECT_NE(row.Meter(), nullptr);
  // Compares addresses: the meter has to read the block of this very chain.
  EXPECT_EQ(row.Meter()->Block(), &SampleChain().MeterBlock());
  // The stored value stays negative while the chooser shows the first output. Showing it must not
  // write 0 back, which the undo to -1 at the end relies on.
  SampleChain().mRoutingIndex = -1;
  row.RefreshLinkedValues();
  EXPECT_EQ(chooser.CurrentValue(), 0) << "a negative routing shows the first output";
  mSong->ClearUndoHistory();
  {
    // Groups what is written until the closing brace into one undo step, as a choice by the user
    // would. The undo is therefore tested after the block, once the step is complete.
    const TManeuverScope choice(mSong.Get());
    chooser.Value()->SetValue(1);
  }
  EXPECT_EQ(SampleChain().mRoutingIndex.Value(), 1);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(SampleChain().mRoutingIndex.Value(), -1);
}

TEST_F(SampleEffectsMixerDeviceChainViewTest, GoldenRowOfFourDevicesOneBypassed) {
  // Device 3 is C, drawn as bypassed, and device 2 is B, drawn as selected, so the picture covers
  // both states next to plain slots.
  SampleChain().GetDevice(3)->SetActiveAudioValue(false);
  SampleChain().SelectDevice(SampleChain().GetDevice(2));
  // Shrinks the frame to little more than the row, so the picture holds the row and hardly
  // anything else.
  mFrame->SetSize(660, 40);
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain(), 8, 640);
  row.RefreshLinkedValues();
  const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/instrument/effects/mixer_row_four_devices");
}

}  // namespace
