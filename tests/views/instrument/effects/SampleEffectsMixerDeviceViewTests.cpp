// The device slots of a sample effects mixer row: their names, colours and strike-through,
// selecting, bypassing by Alt+click, and dragging a device out of the strip.

#include "views/instrument/effects/SampleEffectsMixerDeviceView.h"

#include "app/graphics/surface/Surface.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "tests/views/instrument/effects/SampleEffectsMixerRowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A device with its own editor window, as a hosted plug-in has.
class TEditorPanelTestDevice : public TPanelTestDevice {
public:
  bool HasExternalEditor() const override { return true; }
  bool IsExternalEditorOpen() const override { return mOpen; }
  // Each request is counted even when it leaves mOpen unchanged, so the double-click test can tell
  // one open and one close (two requests) from a request that was sent twice.
  void SetExternalEditorOpen(bool open) override {
    mOpen = open;
    ++mRequests;
  }
  bool mOpen = false;
  int mRequests = 0;
};

class SampleEffectsMixerDeviceViewTest : public SampleEffectsMixerRowTest {
protected:
  // Slots are numbered one below their devices: the mixer at chain position 0 has no slot, so slot
  // 0 shows device 1 and slot 2 shows device 3. at() throws on a missing slot, which fails the
  // test instead of reading past the list.
  TSampleEffectsMixerDeviceView& Slot(TSampleEffectsMixerDeviceChainView& row, int index) const {
    return *row.Slots().at(size_t(index));
  }
  // Takes the colour as a pointer to a skin member, so the expected value is read from the skin at
  // the moment of the check and no colour is written into the tests.
  static TColor Colour(TObservableBaseType<TColor> TSkinColors::*member) {
    return (TSkinColors::Instance()->*member).Value();
  }
  // The strike-through runs through the slot's middle, off the centred name.
  TColor StrikePixel(const TSampleEffectsMixerDeviceView& slot) {
    // Every call draws the whole frame onto a new canvas, so the pixel shows the slot's present
    // state and nothing left from an earlier drawing.
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    const TRectT<int> at = slot.AbsoluteRect();
    return PixelAt(*canvas, at.mX + 6, at.mY + at.mHeight / 2);
  }
};

TEST_F(SampleEffectsMixerDeviceViewTest, SlotsFollowTheChainAndAClickSelectsTheDeviceAndItsChain) {
  Generator().InsertDeviceChain(1);
  // Chain 1 is selected first so that the click on a slot of chain 0 has to change the chain as
  // well as the device.
  Generator().SelectDeviceChain(1);
  mSong->ClearUndoHistory();
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  ASSERT_EQ(row.Slots().size(), 4u) << "no slot for the mixer";
  EXPECT_EQ(Text(Slot(row, 2).ShownName()), "C");
  EXPECT_FALSE(Slot(row, 2).IsChainSelected());

  UserClick(Slot(row, 2));
  EXPECT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  EXPECT_EQ(SampleChain().GetSelectedDevice(), SampleChain().GetDevice(3));
  EXPECT_TRUE(Slot(row, 2).IsHighlighted());
  EXPECT_FALSE(Slot(row, 1).IsHighlighted());
  EXPECT_FALSE(mSong->CanUndo()) << "selection is no edit";

  // Another chain selected: the names dim, the device stays selected in its chain.
  Generator().SelectDeviceChain(1);
  // The highlight needs both conditions, a selected device and a selected chain. Here device 3 is
  // still selected in chain 0, but chain 1 is the current one.
  EXPECT_FALSE(Slot(row, 2).IsHighlighted());
  EXPECT_TRUE(SampleChain().GetDevice(3)->mIsSelected.Value());
  TColor dim = Colour(&TSkinColors::mButton_Back);
  dim.Blend(Colour(&TSkinColors::mButton_Font), 0.25f);
  EXPECT_EQ(Slot(row, 2).TextColor(), dim);
  Generator().SelectDeviceChain(0);
  EXPECT_EQ(Slot(row, 2).TextColor(), Colour(&TSkinColors::mButton_Font));
  EXPECT_TRUE(Slot(row, 2).IsHighlighted());

  // The list follows removals and swaps.
  SampleChain().SwapDevices(SampleChain().GetDevice(1), SampleChain().GetDevice(2));
  EXPECT_EQ(Text(Slot(row, 0).ShownName()), "B");
  SampleChain().RemoveDevice(SampleChain().GetDevice(4), true);
  ASSERT_EQ(row.Slots().size(), 3u);
  EXPECT_EQ(Text(Slot(row, 2).ShownName()), "C");
}

TEST_F(SampleEffectsMixerDeviceViewTest, AltClickBypassesAndActivatesInOneStepEachAndBypassedNamesAreStruck) {
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  TSampleEffectsMixerDeviceView& slot = Slot(row, 1);
  TFilterDevice& device = *SampleChain().GetDevice(2);
  // Taken while the device is still active, as the reference for the last check that activating
  // removes the strike-through again.
  const TColor activePixel = StrikePixel(slot);

  const TPointT<int> at = CentreOf(slot);
  // Press and release are enclosed in one gesture, and the checks below expect a single Undo to
  // take back all that one such click did.
  const auto altClick = [&] {
    LetTimePass();
    BeginGesture();
    Press(at.mX, at.mY, kMouseAlt);
    Release(at.mX, at.mY);
    EndGesture();
  };
  altClick();
  EXPECT_TRUE(slot.IsBypassed());
  EXPECT_FALSE(device.mIsSelected.Value()) << "Alt+click only bypasses";
  TColor bypassed = Colour(&TSkinColors::mButton_Back);
  bypassed.Blend(Colour(&TSkinColors::mButton_Font), 0.6f);
  EXPECT_EQ(slot.TextColor(), bypassed);
  // The strike-through has the colour of the name, so the pixel can be compared with the computed
  // text colour.
  EXPECT_EQ(StrikePixel(slot), bypassed) << "struck through";
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_FALSE(slot.IsBypassed());
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  altClick();
  // The undo above left the device active, so the click before this line bypasses it again.
  // Clearing the history here leaves the following activation as the only step that can be undone.
  mSong->ClearUndoHistory();
  altClick();
  EXPECT_FALSE(slot.IsBypassed());
  EXPECT_EQ(slot.TextColor(), Colour(&TSkinColors::mButton_Font));
  EXPECT_EQ(StrikePixel(slot), activePixel);
  mSong->Undo();
  EXPECT_TRUE(slot.IsBypassed());
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(SampleEffectsMixerDeviceViewTest, NamesShowArrowheadsForMetaNamesAndNarrowSlotsDrawNone) {
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  TFilterDevice& device = *SampleChain().GetDevice(1);
  device.mCustomDeviceName = TString(u"*Key>Track>x");
  EXPECT_EQ(Slot(row, 0).ShownName(), TString(u"*Key\u27A4Track\u27A4x"));
  device.mCustomDeviceName = TString(u"Key>x");
  EXPECT_EQ(Slot(row, 0).ShownName(), TString(u"Key>x")) << "only meta and routing names";
  // The tooltip carries the full name only when the slot is too narrow for it. The short name "A"
  // fits, so its tooltip is empty.
  device.mCustomDeviceName = TString(u"A very long name for a slot");
  EXPECT_EQ(Slot(row, 0).TooltipText(), TString(u"A very long name for a slot"));
  device.mCustomDeviceName = TString(u"A");
  EXPECT_TRUE(Slot(row, 0).TooltipText().IsEmpty());

  // A bypassed slot of 20 pixels has neither a name nor a strike-through.
  device.SetActiveAudioValue(false);
  TSampleEffectsMixerDeviceView& slot = Slot(row, 0);
  // The full-width drawing is the counter-check. Without it the test of the narrow slot would also
  // pass if the strike-through were never drawn at all.
  const TPtr<TSurface> wide = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*wide);
  slot.SetSize(20, TSampleEffectsMixerDeviceView::kHeight);
  const TPtr<TSurface> narrow = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*narrow);
  const TRectT<int> at = slot.AbsoluteRect();
  // Both pixels lie in the same column, one at the slot's middle height and one 4 pixels below its
  // top. Equal colours mean that nothing crosses the middle; in the wide slot they must differ.
  EXPECT_EQ(PixelAt(*narrow, at.mX + 6, at.mY + at.mHeight / 2), PixelAt(*narrow, at.mX + 6, at.mY + 4));
  EXPECT_NE(PixelAt(*wide, at.mX + 6, at.mY + at.mHeight / 2), PixelAt(*wide, at.mX + 6, at.mY + 4));
}

TEST_F(SampleEffectsMixerDeviceViewTest, ADoubleClickOnANativeDeviceDoesNothingAndADragCarriesTheDevice) {
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain());
  TSampleEffectsMixerDeviceView& slot = Slot(row, 0);
  const TPointT<int> at = CentreOf(slot);
  LetTimePass();
  DoubleClick(at.mX, at.mY);
  Release(at.mX, at.mY);
  EXPECT_FALSE(mSong->CanUndo());
  EXPECT_EQ(Names(SampleChain()), (std::vector<std::string>{"Mixer", "A", "B", "C", "D"}));

  LetTimePass();
  Press(at.mX, at.mY);
  Drag(at.mX + 30, at.mY + 2);
  auto* content = dynamic_cast<TExistingFilterDeviceDragContent*>(CurrentDragContent());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->Device(), SampleChain().GetDevice(1));
  // The drag is cancelled before the button goes up, so the release cannot drop the device
  // anywhere and change the chain for the steps below.
  CancelDragAndDrop();
  Release(at.mX + 30, at.mY + 2);

  // A device with its own editor opens and closes it.
  const TPtr<TEditorPanelTestDevice> hosted(new TEditorPanelTestDevice());
  // Position 1 is right behind the mixer, so the hosted device takes slot 0 and A moves to slot 1.
  // The slot is therefore looked up anew instead of using the earlier reference.
  SampleChain().InsertDevice(hosted.Get(), 1, true);
  const TPointT<int> on = CentreOf(Slot(row, 0));
  ASSERT_EQ(Slot(row, 0).Device(), hosted.Get());
  LetTimePass();
  DoubleClick(on.mX, on.mY);
  Release(on.mX, on.mY);
  EXPECT_TRUE(hosted->mOpen);
  LetTimePass();
  DoubleClick(on.mX, on.mY);
  Release(on.mX, on.mY);
  EXPECT_FALSE(hosted->mOpen);
  EXPECT_EQ(hosted->mRequests, 2);

  // A right press never starts a drag.
  RightPress(at.mX, at.mY);
  // This is the same distance that started a drag with the left button above, so the button alone
  // makes the difference.
  Drag(at.mX + 30, at.mY + 2, kMouseRightHeld);
  EXPECT_EQ(CurrentDragContent(), nullptr);
  Release(at.mX + 30, at.mY + 2, kMouseRightUp);
}

}  // namespace
