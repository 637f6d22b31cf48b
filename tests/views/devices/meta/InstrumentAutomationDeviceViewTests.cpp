// The "*Instr. Automation" panel: the instrument row and the pages (by chain, stored counts,
// the arrows), the fallbacks for links that name nothing, the target switches and learning by
// gesture, the refresh of renamed plug-in parameters, the plug-in's value texts.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/meta/InstrumentAutomationDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "tests/views/plugins/PluginDeviceViewTestSupport.h"
#include "views/devices/meta/InstrumentAutomationDeviceView.h"
#include "views/devices/meta/InstrumentLinkControls.h"

#include <string>
#include <vector>

namespace {

// The grid plug-in opened, so that its editor's gestures count.
class TInstrumentAutomationViewPlugin : public TFakeGridPlugin {
public:
  explicit TInstrumentAutomationViewPlugin(int count) : TFakeGridPlugin(count, true) {
    // Virtual calls made from here reach this class's overrides, because the base constructor has
    // already finished.
    Open(TString(u"grid"), TString(), nullptr, 1, 44100, 256);
    UpdateParameterValues(true, false);
  }
  // Reports success without loading anything, so the test needs no plug-in file.
  bool Instantiate(const TString&, const TString&, int) override { return true; }
};

// Keeps the fake plug-in and its device beside the song, so that a test can change values, names
// and gestures on the plug-in's side and then look at the panel. Most helpers end by clearing the
// undo history, which leaves a test's own edits as the only steps.
class InstrumentAutomationDeviceViewTest : public MetaDeviceViewTest {
protected:
  void SetUp() override {
    MetaDeviceViewTest::SetUp();
    // A cross in a 9 by 9 image: column 4 and row 4 are 255.
    WriteGreyBmp("Skin/Icons/Target.bmp", 9, 9, [](int x, int y) { return x == 4 || y == 4 ? 255 : 0; });
    // Eight pages of slots side by side.
    mFrame->SetSize(3200, 300);
  }
  // The order matters: the view closes first, then this fixture's hold on the plug-in device ends,
  // then the base teardown runs. The plug-in is let go last, so it is still there while the
  // objects that refer to it are taken down.
  void TearDown() override {
    CloseMeta();
    mPluginDevice = nullptr;
    MetaDeviceViewTest::TearDown();
    mPlugin = nullptr;
  }
  // Appends instruments until the index exists. With one instrument in the song, Instrument(3)
  // inserts at 1, 2 and 3; an index that exists already inserts nothing.
  TKorvaneInstrument& Instrument(int index) {
    while (mSong->Instruments().Count() <= index) {
      mSong->InsertInstrument(mSong->Instruments().Count());
    }
    return *mSong->Instruments().At(index);
  }
  // Instrument 0 plays a plug-in with the parameters (or a plug-in device without a loaded
  // plug-in).
  void AssignPlugin(int parameters, bool loaded = true) {
    TKorvaneInstrument& instrument = Instrument(0);
    instrument.mName = TString(u"Synth");
    mPluginDevice = new TAudioPluginDevice();
    // Without a loaded plug-in the device is still assigned to the instrument, but mPlugin is left
    // as it was.
    if (loaded) {
      mPlugin = new TInstrumentAutomationViewPlugin(parameters);
      mPluginDevice->SetPluginInstance(mPlugin.Get());
      // Comes after SetPluginInstance(), since the device's parameters are taken from the plug-in
      // it holds.
      mPluginDevice->SyncParameters();
    }
    instrument.PluginGenerator().AssignPlugin(mPluginDevice.Get());
    mSong->ClearUndoHistory();
  }
  // Stores both numbers as given, so a test can link to -1 or store 50 pages and see what the view
  // makes of them.
  TInstrumentAutomationDevice& LinkedTo(int index, int pages = 1) {
    TInstrumentAutomationDevice& device = InsertMeta<TInstrumentAutomationDevice>(Chain(), 1);
    device.mLinkedInstrument.SetValue(index);
    device.mVisiblePages.SetValue(pages);
    mSong->ClearUndoHistory();
    return device;
  }
  TInstrumentAutomationDeviceView& Show(TInstrumentAutomationDevice& device) {
    TInstrumentAutomationDeviceView& view = ShowView<TInstrumentAutomationDeviceView>(device);
    // Brings the rows up to date at once, without waiting for an update pass or the timer.
    view.RefreshLinkedValues();
    return view;
  }
  // Gives the visible slots in ascending order, hence a result that can be compared directly with
  // Range().
  static std::vector<int> ShownSlots(const TInstrumentAutomationDeviceView& view) {
    std::vector<int> shown;
    for (int slot = 0; slot < TInstrumentAutomationDeviceView::kSlotCount; ++slot) {
      if (view.SlotRow(slot)->IsVisible()) {
        shown.push_back(slot);
      }
    }
    return shown;
  }
  // Both ends are included: Range(0, 4) has five entries.
  static std::vector<int> Range(int first, int last) {
    std::vector<int> range;
    for (int i = first; i <= last; ++i) {
      range.push_back(i);
    }
    return range;
  }
  // Refreshes the slot before reading the switch, because the learning slot is kept by the device
  // and a click on another row changes it without touching this one.
  static bool TargetLit(TInstrumentAutomationSlider& slot) {
    slot.RefreshLinkedValues();
    return slot.TargetSwitch()->IsOn();
  }

  // Null until AssignPlugin() is called with a plug-in to load.
  TPtr<TFakeGridPlugin> mPlugin;
  TPtr<TAudioPluginDevice> mPluginDevice;
};

// One row of the page table. The stored count is what the device holds and the shown count is what
// the view makes of it; they differ for 50, shown as 8, and for 0, shown as 1.
struct TInstrumentAutomationPageCase {
  const char* mName;
  bool mInSampleChain;
  int mStoredPages;
  std::vector<int> mShownSlots;
  int mMaximum;
  int mShownPages;
  bool mLeftArrow;
  bool mRightArrow;
};

TEST_F(InstrumentAutomationDeviceViewTest, PagesShowFiveRowsEachWithOrWithoutTheInstrumentRow) {
  // A page has five rows. In a sample chain all are slots, so seven pages hold slots 0 to 34. In a
  // track chain the instrument row takes one place on the first page: three pages give 4 + 5 + 5 =
  // 14 slots, 0 to 13, and seven give 34, which leaves slot 34 alone on an eighth page.
  const std::vector<TInstrumentAutomationPageCase> cases = {
      {"sample chain, one page", true, 1, Range(0, 4), 7, 1, false, true},
      {"sample chain, seven pages", true, 7, Range(0, 34), 7, 7, true, false},
      {"track chain, one page", false, 1, Range(0, 3), 8, 1, false, true},
      {"track chain, three pages", false, 3, Range(0, 13), 8, 3, true, true},
      {"track chain, eight pages", false, 8, Range(0, 34), 8, 8, true, false},
      {"track chain, stored 50", false, 50, Range(0, 34), 8, 8, true, false},
      {"track chain, stored 0", false, 0, Range(0, 3), 8, 1, false, true},
  };
  for (const TInstrumentAutomationPageCase& page : cases) {
    SCOPED_TRACE(page.mName);
    TFilterDeviceContainer* chain = &Chain();
    if (page.mInSampleChain) {
      TInstrumentSampleGenerator& generator = Instrument(0).SampleGenerator();
      // The chain made for the first sample chain case is still there for the second.
      if (generator.DeviceChains().Count() == 0) {
        generator.InsertDeviceChain(0);
      }
      chain = generator.DeviceChains().At(0);
    }
    TInstrumentAutomationDevice& device = InsertMeta<TInstrumentAutomationDevice>(*chain, 0);
    device.mVisiblePages.SetValue(page.mStoredPages);
    mSong->ClearUndoHistory();
    TInstrumentAutomationDeviceView& view = Show(device);
    // The row is missing exactly in a sample chain, where the instrument is the chain's owner and
    // there is nothing to choose.
    EXPECT_EQ(view.InstrumentRow() == nullptr, page.mInSampleChain);
    EXPECT_EQ(ShownSlots(view), page.mShownSlots);
    EXPECT_EQ(view.MaximumPages(), page.mMaximum);
    EXPECT_EQ(view.VisiblePages(), page.mShownPages);
    EXPECT_EQ(view.PageArrows().LeftArrow()->IsVisible(), page.mLeftArrow);
    EXPECT_EQ(view.PageArrows().RightArrow()->IsVisible(), page.mRightArrow);
    const int slotWidth = view.SlotRow(0)->Width();
    // Each page adds a slot's width and a gap of 4, with one more gap of 4 at the end.
    EXPECT_EQ(view.ColumnRack()->Width(), (slotWidth + 4) * page.mShownPages + 4);
    const int arrows = (page.mLeftArrow ? 1 : 0) + (page.mRightArrow ? 1 : 0);
    // One arrow takes 20 pixels beside the columns and two take 34. Of the cases above, only the
    // three page one shows both.
    EXPECT_EQ(view.ContentWidth(), view.ColumnRack()->Width() + (arrows == 2 ? 34 : 20));
    EXPECT_EQ(device.mVisiblePages.Value(), page.mStoredPages) << "showing stores nothing";
    // The view closes before its device leaves the chain. After the removal the device reference
    // must not be used again.
    CloseMeta();
    chain->RemoveDevice(&device, true);
    mSong->ClearUndoHistory();
  }
}

TEST_F(InstrumentAutomationDeviceViewTest, TheArrowsStepThePagesAsUndoStepsAndStopAtTheEnds) {
  TInstrumentAutomationDevice& device = LinkedTo(-1, 50);
  TInstrumentAutomationDeviceView& view = Show(device);
  UserClick(*view.PageArrows().LeftArrow());
  // The step counts from the eight pages shown, not from the stored 50, so the result is 7 and not
  // 49.
  EXPECT_EQ(device.mVisiblePages.Value(), 7) << "down from the shown maximum";
  EXPECT_EQ(ShownSlots(view), Range(0, 33));
  EXPECT_TRUE(view.PageArrows().RightArrow()->IsVisible());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // Undo brings back the stored 50, not the 8 that were shown, and the click left no second step.
  EXPECT_EQ(device.mVisiblePages.Value(), 50);
  EXPECT_FALSE(mSong->CanUndo());

  device.mVisiblePages.SetValue(1);
  mSong->ClearUndoHistory();
  UserClick(*view.PageArrows().RightArrow());
  EXPECT_EQ(device.mVisiblePages.Value(), 2);
  // Two pages: four slots beside the instrument row, then five more.
  EXPECT_EQ(ShownSlots(view), Range(0, 8));
  UserClick(*view.PageArrows().RightArrow(), true);
  EXPECT_EQ(device.mVisiblePages.Value(), 2) << "right clicks do nothing";
  UserClick(*view.PageArrows().LeftArrow());
  EXPECT_EQ(device.mVisiblePages.Value(), 1);
  EXPECT_FALSE(view.PageArrows().LeftArrow()->IsVisible());
  // Alone, the right arrow takes the left one's place.
  EXPECT_EQ(view.PageArrows().RightArrow()->Position().mX, view.ColumnRack()->Width() + 2);
}

TEST_F(InstrumentAutomationDeviceViewTest, LinksThatNameNothingFallBackAndDisableTheTargets) {
  // One link and what the panel makes of it. The last row differs from the others: its instrument
  // is found and named, yet there is no plug-in to list parameters from.
  struct TLinkCase {
    const char* mName;
    int mLinked;
    bool mPlugin;
    bool mLoaded;
    const char* mInstrumentName;
  };
  const std::vector<TLinkCase> cases = {
      {"none", -1, true, true, "No plugin instrument selected"},
      {"beyond the instruments", 9, true, true, "No plugin instrument selected"},
      {"an instrument without plug-in", 1, true, true, "No plugin instrument selected"},
      {"a plug-in device without plug-in", 0, true, false, "Synth"},
  };
  for (const TLinkCase& link : cases) {
    SCOPED_TRACE(link.mName);
    AssignPlugin(6, link.mLoaded);
    // Makes sure that instrument 1 exists and has no plug-in, for the third case; index 9 stays
    // beyond the end.
    Instrument(1);
    TInstrumentAutomationDevice& device = LinkedTo(link.mLinked);
    TInstrumentAutomationDeviceView& view = Show(device);
    if (link.mLinked == -1) {
      EXPECT_EQ(Text(view.InstrumentBox()->ValueConverter()->ValueToString(-1, view.InstrumentBox()->Range())), "NA");
    }
    EXPECT_EQ(Text(view.InstrumentNameView()->CurrentText()), link.mInstrumentName);
    // With one page only slots 0 to 3 are visible, so 4 and 34 check that hidden rows fall back as
    // well.
    for (int slot : {0, 4, 34}) {
      TInstrumentAutomationSlider& row = *view.SlotRow(slot);
      EXPECT_TRUE(!row.Chooser()->HasEntries());
      EXPECT_EQ(Text(row.Chooser()->PlaceholderText()), "No Parameter");
      EXPECT_EQ(Text(row.ValueText()), "No value");
      row.RefreshLinkedValues();
      EXPECT_FALSE(row.TargetSwitch()->IsEnabled());
    }
    CloseMeta();
    Chain().RemoveDevice(&device, true);
    // Frees instrument 0 for the next round, which assigns a new plug-in device to it.
    Instrument(0).PluginGenerator().ReleasePlugin();
    mSong->ClearUndoHistory();
  }
}

TEST_F(InstrumentAutomationDeviceViewTest, ChoosersListTheParametersAndAnOutOfRangeNumberShowsNoValue) {
  AssignPlugin(6);
  // Set before the view exists, so the first text shown is already "25 %".
  mPlugin->mValues[2] = 0.25f;
  TInstrumentAutomationDevice& device = LinkedTo(0);
  // One number past the six parameters and one below zero; both must end in the same "No value".
  device.mParameterNumbers[1].SetValue(99);
  device.mParameterNumbers[3].SetValue(-4);
  mSong->ClearUndoHistory();
  TInstrumentAutomationDeviceView& view = Show(device);
  TInstrumentAutomationSlider& two = *view.SlotRow(2);
  ASSERT_EQ(two.Chooser()->Entries().size(), 6u);
  EXPECT_EQ(Text(two.Chooser()->Entries()[2]), "P2");
  EXPECT_EQ(Text(two.ValueText()), "25 %");
  EXPECT_EQ(Text(view.SlotRow(1)->ValueText()), "No value");
  EXPECT_EQ(Text(view.SlotRow(3)->ValueText()), "No value");
  EXPECT_EQ(Text(device.ParameterValue(1).DisplayName().Value()), "No Parameter");
  TInstrumentAutomationSlider& slotOne = *view.SlotRow(1);
  slotOne.RefreshLinkedValues();
  // The target stays available for a number out of range, unlike for a link without a plug-in: the
  // instrument has parameters to touch, so learning can still give the slot a valid one.
  EXPECT_TRUE(slotOne.TargetSwitch()->IsEnabled());

  // A choice is the slot's parameter, as one undo step.
  ChooseIn(*two.Chooser(), 4);
  EXPECT_EQ(device.mParameterNumbers[2].Value(), 4);
  ASSERT_TRUE(mSong->CanUndo());
  // Slot 2 drives parameter 2 again after this, which the report further down depends on.
  mSong->Undo();
  EXPECT_EQ(device.mParameterNumbers[2].Value(), 2);

  // The plug-in reports a change from its own thread: the slot that drives it writes the new
  // text once the GUI thread runs what was posted to it, not on the reporting thread.
  mPlugin->mValues[2] = 0.5f;
  // Changed but not reported, so slot 4 must keep its old text. This shows that a report refreshes
  // the slots on its own parameter and not the whole panel.
  mPlugin->mValues[4] = 0.5f;
  const std::string four = Text(view.SlotRow(4)->ValueView()->Text());
  {
    // The audio role lasts only for this block. It ends before the GUI queue is run, so the
    // unchanged text in between proves that the report only posted its work.
    const TScopedThreadRole audio(kThreadRoleAudio);
    mPlugin->NotifyAutomated(2, 0.5f);
  }
  EXPECT_EQ(Text(two.ValueView()->Text()), "25 %");
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(Text(two.ValueView()->Text()), "50 %");
  EXPECT_EQ(Text(view.SlotRow(4)->ValueView()->Text()), four) << "only the slots on that parameter";
}

TEST_F(InstrumentAutomationDeviceViewTest, OneTargetAtATimeAndTheLastTouchedParameterWins) {
  AssignPlugin(12);
  // Two pages are needed for slot 5 to be visible and clickable; one page ends at slot 3.
  TInstrumentAutomationDevice& device = LinkedTo(0, 2);
  TInstrumentAutomationDeviceView& view = Show(device);
  TInstrumentAutomationSlider& two = *view.SlotRow(2);
  TInstrumentAutomationSlider& five = *view.SlotRow(5);
  two.RefreshLinkedValues();
  ASSERT_TRUE(two.TargetSwitch()->IsEnabled());
  UserClick(*two.TargetSwitch());
  EXPECT_EQ(device.LearningSlot(), 2);
  EXPECT_TRUE(TargetLit(two));
  EXPECT_TRUE(mPlugin->mEditor.IsOpen()) << "the plug-in's editor opens to be touched";

  UserClick(*five.TargetSwitch());
  EXPECT_EQ(device.LearningSlot(), 5);
  EXPECT_TRUE(TargetLit(five));
  EXPECT_FALSE(TargetLit(two));
  // Counts through all slots, hidden ones included, so a switch left lit on another page would be
  // found.
  int lit = 0;
  for (int slot = 0; slot < TInstrumentAutomationDeviceView::kSlotCount; ++slot) {
    lit += TargetLit(*view.SlotRow(slot)) ? 1 : 0;
  }
  EXPECT_EQ(lit, 1);

  mSong->ClearUndoHistory();
  // Each gesture is delivered before the next begins, so the slot takes 3, then 7, then 11. With
  // twelve parameters 11 is the highest valid number.
  for (int parameter : {3, 7, 11}) {
    mPlugin->BeginParameterGesture(parameter);
    mPlugin->EndParameterGesture(parameter);
    PumpRole(kThreadRoleGui);
  }
  EXPECT_EQ(device.mParameterNumbers[5].Value(), 11);
  view.RefreshLinkedValues();
  EXPECT_EQ(five.Chooser()->CurrentValue(), 11);
  EXPECT_TRUE(TargetLit(five)) << "target mode stays on";
  EXPECT_EQ(device.mParameterNumbers[2].Value(), 2);

  // A click on the lit switch ends learning instead of starting it again: no slot learns, and the
  // gesture on parameter 1 below leaves the 11 in place.
  UserClick(*five.TargetSwitch());
  EXPECT_EQ(device.LearningSlot(), -1);
  mPlugin->BeginParameterGesture(1);
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(device.mParameterNumbers[5].Value(), 11);
}

TEST_F(InstrumentAutomationDeviceViewTest, ARenamedParameterOfEqualLengthShowsAfterTheNextTick) {
  AssignPlugin(6);
  TInstrumentAutomationDevice& device = LinkedTo(0);
  TInstrumentAutomationDeviceView& view = Show(device);
  // Lets earlier intervals run out, so the 999 + 1 ms below measure one whole interval.
  Tick(5000);
  ASSERT_EQ(Text(view.SlotRow(0)->Chooser()->Entries()[4]), "P4");
  // "Q4" is as long as "P4", and the number of parameters is the same, so only a comparison of the
  // names themselves can notice the change.
  mPlugin->mNames[4] = TString(u"Q4");
  mPluginDevice->RefreshParameterNames();
  // Runs whatever the rename posted to the GUI thread; the chooser still has to show the old name
  // until the interval is over.
  PumpRole(kThreadRoleGui);
  Tick(999);
  EXPECT_EQ(Text(view.SlotRow(0)->Chooser()->Entries()[4]), "P4");
  Tick(1);
  EXPECT_EQ(Text(view.SlotRow(0)->Chooser()->Entries()[4]), "Q4");
  EXPECT_EQ(Text(view.SlotRow(34)->Chooser()->Entries()[4]), "Q4");
  EXPECT_EQ(Text(device.ParameterValue(4).DisplayName().Value()), "Q4");

  // Hidden, the panel does not poll.
  mPlugin->mNames[4] = TString(u"R4");
  mPluginDevice->RefreshParameterNames();
  view.SetVisible(false);
  Tick(1000);
  EXPECT_EQ(Text(view.SlotRow(0)->Chooser()->Entries()[4]), "Q4");
  view.SetVisible(true);
  EXPECT_EQ(Text(view.SlotRow(0)->Chooser()->Entries()[4]), "R4") << "shown again, it refreshes";
}

TEST_F(InstrumentAutomationDeviceViewTest, TheRegistryBuildsThePanelAndTheTimerGoesWithIt) {
  ExpectKindMakesView<TInstrumentAutomationDeviceView, TInstrumentAutomationDevice>(u"TInstrumentAutomationDevice");
  TInstrumentAutomationDevice& device = LinkedTo(-1);
  // Held by a pointer of the test's own and never put into the frame, so positions are read
  // relative to the parent.
  const TPtr<TInstrumentAutomationDeviceView> view(new TInstrumentAutomationDeviceView(&device));
  EXPECT_EQ(view->PageArrows().LeftArrow()->Parent(), view->ContentView());
  // A slot row: the chooser and the target switch where the hidden name label was, then the
  // bar and the value text.
  TInstrumentAutomationSlider& row = *view->SlotRow(0);
  EXPECT_FALSE(row.Label()->IsVisible());
  EXPECT_EQ(row.Chooser()->Position().mX, 0);
  EXPECT_EQ(row.Chooser()->Width(), 102);
  // The parts of a row follow each other without gaps: 102 + 18 = 120 for the bar, 120 + 152 = 272
  // for the value text, 272 + 80 = 352 for the whole row.
  EXPECT_EQ(row.TargetSwitch()->Position().mX, 102);
  EXPECT_EQ(row.TargetSwitch()->Width(), 18);
  // The bar shares its 152 pixels with the automation indicator.
  EXPECT_EQ(row.Slider()->Position().mX, 120);
  EXPECT_EQ(row.ValueView()->Position().mX, 272);
  EXPECT_EQ(row.ValueView()->Width(), 80);
  EXPECT_EQ(row.Width(), 352);
  EXPECT_EQ(view->InstrumentRow()->Width(), 332);
  // Calls the arrow's action directly, because a view outside the frame gets no mouse clicks. The
  // stored count goes from 1 to 2.
  view->PageArrows().RightArrow()->mLeftClickAction();
  EXPECT_EQ(device.mVisiblePages.Value(), 2);
}

}  // namespace
