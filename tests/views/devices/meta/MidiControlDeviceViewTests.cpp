// The "*Instr. MIDI Control" panel: a new device's rows, the On/Off switches of the fixed
// types, the type chooser and the slider's scale, the typed controller numbers (good, bad and
// out of range), the pages with and without the instrument row, the instrument name, the
// registry, and the golden image of a new device's first page.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "views/devices/meta/InstrumentLinkControls.h"
#include "views/devices/meta/MidiControlDeviceView.h"

#include <string>
#include <vector>

namespace {

// Exercises a panel whose rows change their controls with the controller type, checking the
// device's stored values against the visible widgets after each user action. Pitchbend, pressure
// and program change rows use an On/Off switch, while control change rows use a name field and a
// number box. Both kinds share one stored number, in which -1 means off. Tests write their
// starting state directly, clear the undo history and then act, so the single Undo that follows
// must lead back to that state. Values that depend on the linked instrument, and the switch state,
// are read after RefreshLinkedValues.
class MidiControlDeviceViewTest : public MetaDeviceViewTest {
protected:
  // Eight pages make a rack of (376 + 4) * 8 + 4 = 3044 pixels, so the frame is much wider than
  // one page needs.
  void SetUp() override {
    MetaDeviceViewTest::SetUp();
    // Eight pages side by side.
    mFrame->SetSize(3400, 300);
  }
  void TearDown() override {
    CloseMeta();
    MetaDeviceViewTest::TearDown();
  }
  // The device goes into the track chain, which means that its view has an instrument row. Sample
  // chain cases insert their own device.
  TMidiControlDevice& NewControl(int pages = 1) {
    TMidiControlDevice& device = InsertMeta<TMidiControlDevice>(Chain(), 1);
    device.mVisiblePages.SetValue(pages);
    mSong->ClearUndoHistory();
    return device;
  }
  TMidiControlDeviceView& Show(TMidiControlDevice& device) {
    TMidiControlDeviceView& view = ShowView<TMidiControlDeviceView>(device);
    view.RefreshLinkedValues();
    return view;
  }
  // Returns the whole list and not just the last index, so a gap or a missing first row shows up
  // when it is compared with an IndexRange, whose end is included.
  static std::vector<int> ShownControllers(const TMidiControlDeviceView& view) {
    std::vector<int> shown;
    for (int i = 0; i < TMidiControlDeviceView::kControllerCount; ++i) {
      if (view.Row(i)->IsVisible()) {
        shown.push_back(i);
      }
    }
    return shown;
  }
  static std::string Label(const TMidiControlDeviceChartView& chart) { return Text(chart.NameLabel()->CurrentText()); }
  // Refreshes first, so the answer reflects the number stored in the device and not an earlier
  // state of the switch.
  static bool SwitchOn(TMidiControlDeviceView& view, int controller) {
    view.RefreshLinkedValues();
    return view.Chart(controller)->EnableSwitch()->IsOn();
  }
  // One undo step takes the number back.
  void ExpectNumberUndoes(TMidiControlDevice& device, int controller, int before) {
    // The history must have been cleared before the action, or the last check finds older steps. A
    // failed ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(device.mControllerNumbers[size_t(controller)].Value(), before);
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }
};

TEST_F(MidiControlDeviceViewTest, ANewDeviceShowsTheFixedTypesOffAndUntitledControllerRows) {
  // Eight pages bring the rows of all 35 controllers into view.
  TMidiControlDevice& device = NewControl(8);
  TMidiControlDeviceView& view = Show(device);
  for (int controller : {0, 1}) {
    SCOPED_TRACE(controller);
    TMidiControlDeviceChartView& chart = *view.Chart(controller);
    // The parentheses mark a fixed type that is switched off. Once it is on, the label reads
    // without them.
    EXPECT_EQ(Label(chart), controller == 0 ? "(Pitchbend)" : "(Pressure)");
    EXPECT_TRUE(chart.EnableSwitch()->IsVisible());
    EXPECT_FALSE(SwitchOn(view, controller));
    EXPECT_FALSE(chart.NameField()->IsVisible());
    EXPECT_FALSE(chart.NumberBox()->IsVisible());
  }
  // From index 2 on the rows start as control change, so the label is empty and the number box
  // takes the place of the switch.
  for (int controller = 2; controller < TMidiControlDeviceView::kControllerCount; ++controller) {
    SCOPED_TRACE(controller);
    TMidiControlDeviceChartView& chart = *view.Chart(controller);
    EXPECT_EQ(Label(chart), "");
    EXPECT_TRUE(chart.NameField()->IsVisible());
    EXPECT_EQ(Text(chart.NameField()->Text()), "Untitled");
    EXPECT_TRUE(chart.NumberBox()->IsVisible());
    EXPECT_EQ(BoxText(*chart.NumberBox()), "Off");
    EXPECT_FALSE(chart.EnableSwitch()->IsVisible());
  }
  // The row: name and number areas (134), the chooser at x 134 (50), then the slider (192).
  TMidiControlDeviceChartView& chart = *view.Chart(2);
  EXPECT_EQ(chart.Width(), 184);
  EXPECT_EQ(chart.TypeChooser()->Position().mX, 134);
  EXPECT_EQ(view.Row(2)->Width(), 376);
  // Equal to the width of a one-page rack: 376 + 4 + 4 = 384.
  EXPECT_EQ(view.InstrumentRow()->Width(), 384);
  EXPECT_EQ(Text(chart.TypeChooser()->Entries()[3]), "Prg");
  EXPECT_FALSE(mSong->CanUndo()) << "showing writes nothing";
}

TEST_F(MidiControlDeviceViewTest, TheSwitchOfAFixedTypeWritesZeroOrMinusOneAsOneUndoStep) {
  TMidiControlDevice& device = NewControl();
  TMidiControlDeviceView& view = Show(device);
  TMidiControlDeviceChartView& pressure = *view.Chart(1);
  // A fixed type needs no controller number, so the stored number serves as its on/off flag: 0 for
  // on, -1 for off.
  UserClick(*pressure.EnableSwitch()->OnButton());
  EXPECT_EQ(device.mControllerNumbers[1].Value(), 0);
  EXPECT_EQ(Label(pressure), "Pressure");
  EXPECT_TRUE(SwitchOn(view, 1));
  EXPECT_EQ(Text(device.ControllerValue(1).DisplayName().Value()), "Cha. Pressure");
  ExpectNumberUndoes(device, 1, -1);
  // The label is read without a refresh here, so it has to follow the undo by itself.
  EXPECT_EQ(Label(pressure), "(Pressure)");

  // The second half starts from the "on" state. Clearing the history leaves the click on Off as
  // the one step that ExpectNumberUndoes may find.
  device.mControllerNumbers[1].SetValue(0);
  mSong->ClearUndoHistory();
  UserClick(*pressure.EnableSwitch()->OffButton());
  EXPECT_EQ(device.mControllerNumbers[1].Value(), -1);
  EXPECT_EQ(Label(pressure), "(Pressure)");
  EXPECT_FALSE(SwitchOn(view, 1));
  EXPECT_EQ(Text(device.ControllerValue(1).DisplayName().Value()), "Disabled");
  ExpectNumberUndoes(device, 1, 0);
}

TEST_F(MidiControlDeviceViewTest, TheTypeChooserSwapsTheRowsControlsAndThePitchbendScale) {
  TMidiControlDevice& device = NewControl();
  TMidiControlDeviceView& view = Show(device);
  TMidiControlDeviceChartView& bend = *view.Chart(0);
  TFilterDeviceSlider& slider = *view.Slider(0);
  EXPECT_NE(Text(slider.ValueText()).find('%'), std::string::npos) << Text(slider.ValueText());

  // Entry 2 of the chooser is the control change type and entry 3 is "Prg".
  ChooseIn(*bend.TypeChooser(), 2);
  EXPECT_EQ(device.mControllerTypes[0].EnumValue(), TMidiControlDevice::TControllerType::kControlChange);
  EXPECT_TRUE(bend.NameField()->IsVisible());
  EXPECT_TRUE(bend.NumberBox()->IsVisible());
  EXPECT_FALSE(bend.EnableSwitch()->IsVisible());
  EXPECT_EQ(BoxText(*bend.NumberBox()), "Off");
  EXPECT_EQ(Label(bend), "");
  // Nothing moves the slider in this test, yet its text goes from a percentage to 64, so the scale
  // comes from the controller type.
  EXPECT_EQ(Text(slider.ValueText()), "64") << "0 .. 127 now";

  ASSERT_TRUE(mSong->CanUndo());
  // Taking back the type must also bring back the switch, the label and the percentage, since they
  // are derived from it.
  mSong->Undo();
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  EXPECT_EQ(device.mControllerTypes[0].EnumValue(), TMidiControlDevice::TControllerType::kPitchBend);
  EXPECT_EQ(Label(bend), "(Pitchbend)");
  EXPECT_TRUE(bend.EnableSwitch()->IsVisible());
  EXPECT_NE(Text(slider.ValueText()).find('%'), std::string::npos);

  // A "CC" row turned into "Prg" shows the label and the switch.
  ChooseIn(*view.Chart(3)->TypeChooser(), 3);
  // The number of this row is still -1, so the new label appears in its parenthesised "off" form.
  EXPECT_EQ(Label(*view.Chart(3)), "(Prg-Change)");
  EXPECT_TRUE(view.Chart(3)->EnableSwitch()->IsVisible());
  EXPECT_FALSE(view.Chart(3)->NumberBox()->IsVisible());
}

TEST_F(MidiControlDeviceViewTest, TypedNumbersGoThroughTheConverterAndBadTextChangesNothing) {
  TMidiControlDevice& device = NewControl();
  TMidiControlDeviceView& view = Show(device);
  TValueBox<int>& box = *view.Chart(2)->NumberBox();
  TypeInto(box, u"64");
  EXPECT_EQ(device.mControllerNumbers[2].Value(), 64);
  EXPECT_EQ(BoxText(box), "64");
  EXPECT_EQ(Text(device.ControllerValue(2).DisplayName().Value()), "CC 64 (Untitled)");
  ExpectNumberUndoes(device, 2, -1);

  // The start value is 7 and not -1, so that bad text which turned the controller off would be
  // noticed.
  device.mControllerNumbers[2].SetValue(7);
  mSong->ClearUndoHistory();
  // One entry above the range, one just below -1, one that is no number and one that is empty.
  // Each must leave both the number and the history alone.
  for (const char16_t* bad : {u"300", u"-2", u"abc", u""}) {
    SCOPED_TRACE(Text(TString(bad)));
    TypeInto(box, bad);
    EXPECT_EQ(device.mControllerNumbers[2].Value(), 7);
    EXPECT_FALSE(mSong->CanUndo());
  }
  // The box accepts the same word that it shows for -1, so its own text can be typed back in.
  TypeInto(box, u"Off");
  EXPECT_EQ(device.mControllerNumbers[2].Value(), -1);
  EXPECT_EQ(Text(device.ControllerValue(2).DisplayName().Value()), "Disabled");
  ExpectNumberUndoes(device, 2, 7);

  // A stored number outside the range shows clamped.
  device.mControllerNumbers[2].SetValue(500);
  // Typed numbers out of range are refused, but one already stored has to be shown somehow: 500
  // reads as the upper limit 127, and -9 as -1, which is "Off".
  EXPECT_EQ(BoxText(box), "127");
  device.mControllerNumbers[2].SetValue(-9);
  EXPECT_EQ(BoxText(box), "Off");
}

// Keeps the stored page count apart from the shown one, because the view limits what it finds in
// the device.
struct TMidiControlPageCase {
  const char* mName;
  bool mInSampleChain;
  int mStoredPages;
  std::vector<int> mShown;
  int mShownPages;
  bool mLeftArrow;
  bool mRightArrow;
};

TEST_F(MidiControlDeviceViewTest, PagesShowFiveRowsEachAndAbsurdCountsShowClamped) {
  // Five slots a page, with the first one used by the instrument row in a track chain. There 35
  // controllers and that row need 36 slots, hence eight pages, while a sample chain fits its 35
  // rows into exactly seven. Two track pages hold 10 slots less one, so controllers 0 to 8. Stored
  // counts beyond either limit show as the nearest valid one.
  const std::vector<TMidiControlPageCase> cases = {
      {"track chain, one page", false, 1, IndexRange(0, 3), 1, false, true},
      {"track chain, two pages", false, 2, IndexRange(0, 8), 2, true, true},
      {"track chain, eight pages", false, 8, IndexRange(0, 34), 8, true, false},
      {"track chain, stored 1000000", false, 1000000, IndexRange(0, 34), 8, true, false},
      {"track chain, stored -3", false, -3, IndexRange(0, 3), 1, false, true},
      {"sample chain, one page", true, 1, IndexRange(0, 4), 1, false, true},
      {"sample chain, seven pages", true, 7, IndexRange(0, 34), 7, true, false},
      {"sample chain, stored 8", true, 8, IndexRange(0, 34), 7, true, false},
  };
  for (const TMidiControlPageCase& page : cases) {
    SCOPED_TRACE(page.mName);
    TFilterDeviceContainer* chain = page.mInSampleChain ? static_cast<TFilterDeviceContainer*>(&FirstSampleChain()) : &Chain();
    TMidiControlDevice& device = InsertMeta<TMidiControlDevice>(*chain, 0);
    device.mVisiblePages.SetValue(page.mStoredPages);
    mSong->ClearUndoHistory();
    TMidiControlDeviceView& view = Show(device);
    // The instrument row is null in a sample chain, so code that uses it has to check first.
    EXPECT_EQ(view.InstrumentRow() == nullptr, page.mInSampleChain);
    EXPECT_EQ(view.MaximumPages(), page.mInSampleChain ? 7 : 8);
    EXPECT_EQ(ShownControllers(view), page.mShown);
    EXPECT_EQ(view.VisiblePages(), page.mShownPages);
    EXPECT_EQ(view.PageArrows().LeftArrow()->IsVisible(), page.mLeftArrow);
    EXPECT_EQ(view.PageArrows().RightArrow()->IsVisible(), page.mRightArrow);
    const int rack = (view.Row(0)->Width() + 4) * page.mShownPages + 4;
    EXPECT_EQ(view.ColumnRack()->Width(), rack);
    const int arrows = (page.mLeftArrow ? 1 : 0) + (page.mRightArrow ? 1 : 0);
    // One arrow adds 20 pixels and two add 34, so the second costs 14. One track page gives 384 +
    // 20 = 404, two give 764 + 34 = 798.
    EXPECT_EQ(view.ContentWidth(), rack + (arrows == 2 ? 34 : 20));
    // A visible left arrow pushes the right one by the same 14 pixels, from 2 to 16. With two
    // pages it stands at 764 + 16 = 780. The position is checked even where the right arrow is
    // hidden.
    EXPECT_EQ(view.PageArrows().RightArrow()->Position().mX, rack + (page.mLeftArrow ? 16 : 2));
    // The view has to be gone before its device is removed, and clearing the history then keeps
    // the removal out of the next case.
    CloseMeta();
    chain->RemoveDevice(&device, true);
    mSong->ClearUndoHistory();
  }
}

TEST_F(MidiControlDeviceViewTest, TheArrowsStepThePagesAsUndoStepsAndTheNameFollowsTheInstrument) {
  SongInstrument(0).mName = TString(u"Piano");
  // Called for its effect: instrument 1 has to exist, unnamed, for the "Untitled" case at the end.
  SongInstrument(1);
  TMidiControlDevice& device = NewControl();
  device.mLinkedInstrument.SetValue(0);
  mSong->ClearUndoHistory();
  TMidiControlDeviceView& view = Show(device);
  EXPECT_EQ(Text(view.InstrumentNameView()->CurrentText()), "Piano");
  EXPECT_EQ(BoxText(*view.InstrumentBox()), "00");
  EXPECT_EQ(view.InstrumentBox()->Width(), 50);

  UserClick(*view.PageArrows().RightArrow());
  EXPECT_EQ(device.mVisiblePages.Value(), 2);
  EXPECT_EQ(ShownControllers(view), IndexRange(0, 8));
  // The single Undo below leads from 2 straight to 1 and empties the history, which shows that the
  // right click recorded no step either.
  UserClick(*view.PageArrows().LeftArrow(), true);
  EXPECT_EQ(device.mVisiblePages.Value(), 2) << "right clicks do nothing";
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mVisiblePages.Value(), 1);
  EXPECT_EQ(ShownControllers(view), IndexRange(0, 3));
  EXPECT_FALSE(mSong->CanUndo());

  // Instrument 5 does not exist in the song and -1 links to none, and both read "None". The -1
  // case must stay last, because the check after the loop reads the box in that state.
  for (const auto& [linked, name] : std::vector<std::pair<int, const char*>>{{1, "Untitled"}, {5, "None"}, {-1, "None"}}) {
    device.mLinkedInstrument.SetValue(linked);
    view.RefreshLinkedValues();
    EXPECT_EQ(Text(view.InstrumentNameView()->CurrentText()), name) << linked;
  }
  EXPECT_EQ(BoxText(*view.InstrumentBox()), "NA");
}

TEST_F(MidiControlDeviceViewTest, TheRegistryBuildsThePanel) {
  ExpectKindMakesView<TMidiControlDeviceView, TMidiControlDevice>(u"TMidiControlDevice");
}

TEST_F(MidiControlDeviceViewTest, TheFirstPageOfANewDeviceMatchesItsGoldenImage) {
  // The name is drawn in the panel and so is part of the image. Changing it, the link or the page
  // count changes the picture that is compared.
  SongInstrument(0).mName = TString(u"Strings");
  TMidiControlDevice& device = NewControl();
  device.mLinkedInstrument.SetValue(0);
  mSong->ClearUndoHistory();
  TMidiControlDeviceView& view = Show(device);
  ExpectMetaViewMatchesGoldenImage(view, "MidiControlView");
}

}  // namespace
