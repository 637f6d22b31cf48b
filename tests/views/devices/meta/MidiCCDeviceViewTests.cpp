// The "*Instr. MIDI-CC" panel: a new device's rows, the typed controller numbers and the
// "Disabled" name, the pages with and without the instrument row, the name field's renaming,
// and the registry.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/meta/MidiCCDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "views/devices/meta/InstrumentLinkControls.h"
#include "views/devices/meta/MidiCCDeviceView.h"

#include <string>
#include <vector>

namespace {

// Drives the controller panel through its widgets and compares the device's stored numbers, names
// and page count with what the rows then show. A controller number of -1 stands for a disabled
// controller, and it decides both the box text and the display name. Devices are prepared by
// direct writes followed by clearing the undo history, so that CanUndo afterwards speaks for the
// user action under test. The view is closed before its device is removed or the fixture is torn
// down.
class MidiCCDeviceViewTest : public MetaDeviceViewTest {
protected:
  // Three pages are the widest case: (376 + 4) * 3 + 4 = 1144 pixels of rack, which the frame has
  // to hold beside the arrows.
  void SetUp() override {
    MetaDeviceViewTest::SetUp();
    mFrame->SetSize(1400, 300);
  }
  // The view goes first, while the song and the frame from the base fixture still exist.
  void TearDown() override {
    CloseMeta();
    MetaDeviceViewTest::TearDown();
  }
  // The page count is stored as given, so a test can pass 0 or 99 and see how the view limits it.
  TMidiCCDevice& NewCC(TFilterDeviceContainer& chain, int pages) {
    TMidiCCDevice& device = InsertMeta<TMidiCCDevice>(chain, 0);
    device.mVisiblePages.SetValue(pages);
    mSong->ClearUndoHistory();
    return device;
  }
  // The refresh is called by hand so that the values taken from the linked instrument, such as its
  // name, are current before a test reads them.
  TMidiCCDeviceView& Show(TMidiCCDevice& device) {
    TMidiCCDeviceView& view = ShowView<TMidiCCDeviceView>(device);
    view.RefreshLinkedValues();
    return view;
  }
  // Returns -1 when no row is shown. A gap fails inside the loop: with rows 0, 1 and 3 shown, row
  // 3 meets a last of 1 and the check expects 2.
  static int LastShown(const TMidiCCDeviceView& view) {
    int last = -1;
    for (int i = 0; i < TMidiCCDeviceView::kControllerCount; ++i) {
      if (view.Row(i)->IsVisible()) {
        EXPECT_EQ(i, last + 1) << "shown rows are the first ones";
        last = i;
      }
    }
    return last;
  }
};

TEST_F(MidiCCDeviceViewTest, ANewDeviceShowsFourteenUntitledRowsThatReadOff) {
  TMidiCCDevice& device = NewCC(Chain(), 3);
  TMidiCCDeviceView& view = Show(device);
  for (int i = 0; i < TMidiCCDeviceView::kControllerCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Text(view.Chart(i)->NameField()->Text()), "Untitled");
    EXPECT_EQ(BoxText(*view.Chart(i)->NumberBox()), "Off");
    EXPECT_EQ(Text(view.Slider(i)->ValueText()), "0");
  }
  EXPECT_EQ(view.Chart(0)->Width(), 184);
  // The chart takes 184 of the 376 pixels, which leaves 192 for the slider.
  EXPECT_EQ(view.Row(0)->Width(), 376);
  EXPECT_EQ(view.InstrumentRow()->Width(), 380);
  EXPECT_EQ(Text(view.InstrumentNameView()->CurrentText()), "None") << "the song has no instrument 0";
  std::vector<TViewPair*> pairs = ViewsOf<TViewPair>(*view.Chart(0));
  // The size is asserted because the second pair is indexed right after.
  ASSERT_EQ(pairs.size(), 2u);
  ASSERT_NE(pairs[1]->Label(), nullptr);
  EXPECT_EQ(Text(pairs[1]->Label()->CurrentText()), "CC No.");
  // Building the view and reading its widgets must not leave an undo step behind.
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(MidiCCDeviceViewTest, TypedNumbersAreOneUndoStepAndMinusOneDisablesTheController) {
  TMidiCCDevice& device = NewCC(Chain(), 1);
  TMidiCCDeviceView& view = Show(device);
  TValueBox<int>& box = *view.Chart(1)->NumberBox();
  TypeInto(box, u"74");
  EXPECT_EQ(device.mControllerNumbers[1].Value(), 74);
  EXPECT_EQ(Text(device.ControllerValue(1).DisplayName().Value()), "CC 74 (Untitled)");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mControllerNumbers[1].Value(), -1);
  EXPECT_FALSE(mSong->CanUndo());

  // Starting from 74 shows that a refused entry keeps the old number instead of falling back to
  // -1. Clearing the history keeps this setup write out of the undo checks.
  device.mControllerNumbers[1].SetValue(74);
  mSong->ClearUndoHistory();
  // 127 is the highest MIDI controller number, so 128 is the first one too high. It is refused,
  // not clamped.
  TypeInto(box, u"128");
  EXPECT_EQ(device.mControllerNumbers[1].Value(), 74) << "out of range changes nothing";
  EXPECT_FALSE(mSong->CanUndo());
  TypeInto(box, u"-1");
  EXPECT_EQ(device.mControllerNumbers[1].Value(), -1);
  EXPECT_EQ(BoxText(box), "Off");
  EXPECT_EQ(Text(device.ControllerValue(1).DisplayName().Value()), "Disabled");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mControllerNumbers[1].Value(), 74);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(MidiCCDeviceViewTest, PagesShowUpToControllerThreeEightAndThirteen) {
  struct TCase {
    bool mSample;
    int mPages;
    int mLast;
    int mShownPages;
  };
  // A page has five slots, and in a track chain the instrument row uses the first one. One page
  // therefore ends at controller 3, two at 8 and three at 13. In a sample chain that row is
  // absent, so the pages end at 4 and 9, and the third stops at 13 because there are 14
  // controllers. Stored counts of 99 and 0 show as 3 and 1.
  for (const TCase& page : std::vector<TCase>{{false, 1, 3, 1},
                                               {false, 2, 8, 2},
                                               {false, 3, 13, 3},
                                               {false, 99, 13, 3},
                                               {false, 0, 3, 1},
                                               {true, 1, 4, 1},
                                               {true, 2, 9, 2},
                                               {true, 3, 13, 3}}) {
    SCOPED_TRACE(std::to_string(page.mPages) + (page.mSample ? " in a sample chain" : ""));
    TFilterDeviceContainer& chain = page.mSample ? static_cast<TFilterDeviceContainer&>(FirstSampleChain()) : Chain();
    TMidiCCDevice& device = NewCC(chain, page.mPages);
    TMidiCCDeviceView& view = Show(device);
    EXPECT_EQ(view.InstrumentRow() == nullptr, page.mSample);
    EXPECT_EQ(LastShown(view), page.mLast);
    EXPECT_EQ(view.VisiblePages(), page.mShownPages);
    EXPECT_EQ(view.PageArrows().LeftArrow()->IsVisible(), page.mShownPages > 1);
    EXPECT_EQ(view.PageArrows().RightArrow()->IsVisible(), page.mShownPages < 3);
    // Each page is a column of 376 + 4 pixels, with 4 more at the end: two pages give 764.
    EXPECT_EQ(view.ColumnRack()->Width(), (view.Row(0)->Width() + 4) * page.mShownPages + 4);
    // The view refers to the device, so it has to be closed before the device leaves the chain.
    // The history is cleared last, so the next case starts without the removal in it.
    CloseMeta();
    chain.RemoveDevice(&device, true);
    mSong->ClearUndoHistory();
  }
}

TEST_F(MidiCCDeviceViewTest, TheArrowsAndTheNameFieldAreUndoSteps) {
  TMidiCCDevice& device = NewCC(Chain(), 2);
  TMidiCCDeviceView& view = Show(device);
  UserClick(*view.PageArrows().RightArrow());
  EXPECT_EQ(device.mVisiblePages.Value(), 3);
  EXPECT_FALSE(view.PageArrows().RightArrow()->IsVisible());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mVisiblePages.Value(), 2);
  EXPECT_EQ(LastShown(view), 8);

  // With the number still at -1 the display name would read "Disabled" and the new name could not
  // be seen in it.
  device.mControllerNumbers[0].SetValue(1);
  mSong->ClearUndoHistory();
  TTextField& name = *view.Chart(0)->NameField();
  // The edit runs from begin to end inside one user event, and a single Undo then brings the old
  // name back.
  AsUserEvent([&] {
    name.BeginEditing();
    name.SetText(TString(u"Mod"));
    name.EndEditing();
    return true;
  });
  EXPECT_EQ(Text(device.mControllerNames[0].Value()), "Mod");
  EXPECT_EQ(Text(device.ControllerValue(0).DisplayName().Value()), "CC 1 (Mod)");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Text(device.mControllerNames[0].Value()), "Untitled");
}

TEST_F(MidiCCDeviceViewTest, TheRegistryBuildsThePanel) {
  // Ties the kind's text to both the view and the device type.
  ExpectKindMakesView<TMidiCCDeviceView, TMidiCCDevice>(u"TMidiCCDevice");
}

}  // namespace
