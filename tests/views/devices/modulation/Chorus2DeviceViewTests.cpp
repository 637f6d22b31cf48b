// The "Chorus 2" and "Flanger 2" views: the filter type chooser ("No Filter" first), the filter
// controls hidden for no filter and rebuilt in order after a type change (on code 3 only),
// every Reset click reaching the audio side, the LFO bar, the places, edits as undo steps,
// registration and the look.

#include "views/devices/modulation/Chorus2DeviceView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Chorus2Device.h"
#include "model/devices/modulation/Flanger2Device.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/modulation/LfoResetTestSupport.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterBankPopUpMenu.h"
#include "views/devices/modulation/LfoResetControls.h"

#include <string>
#include <vector>

namespace {

// Adds a larger frame and helpers that compare the side column's racks by address, since a rebuilt
// rack looks the same as the one it replaces.
class Chorus2DeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    mFrame->SetSize(800, 300);
  }
  // Gives the index of the first entry with this text, or -1 if there is none. The index is also
  // the value that the filter type parameter takes when the entry is chosen.
  int TypeIndexOf(const TFilterBankPopUpMenu& menu, const std::string& name) {
    const std::vector<TString>& texts = menu.ItemTexts();
    for (int i = 0; i < int(texts.size()); ++i) {
      if (Text(texts[size_t(i)]) == name) {
        return i;
      }
    }
    return -1;
  }
  // The side column's last three children.
  static std::vector<TView*> LastThree(TView& column) {
    // The column needs at least three children. With seven of them this takes 4, 5 and 6, in the
    // order in which they stand.
    std::vector<TView*> views;
    for (int i = column.ChildCount() - 3; i < column.ChildCount(); ++i) {
      views.push_back(column.ChildAt(i));
    }
    return views;
  }
  // Turns the rack pointers into view pointers one by one, because vectors of different pointer
  // types cannot be compared directly.
  static std::vector<TView*> AsViews(const std::vector<TColumnRack*>& racks) {
    return std::vector<TView*>(racks.begin(), racks.end());
  }
};

TEST_F(Chorus2DeviceViewTest, TheChooserStartsWithNoFilterAndListsTheBank) {
  TChorus2Device& device = NewEffect<TChorus2Device>();
  TChorus2DeviceView& view = ShowView<TChorus2DeviceView>(device);
  TFilterBankPopUpMenu& menu = *view.FilterTypeMenu();
  const std::vector<TString> bank = TFilterBankPopUpMenu::TypeNames(3);
  // Both sizes are asserted because the loop below indexes the two lists side by side.
  ASSERT_EQ(menu.ItemTexts().size(), 22u);
  ASSERT_EQ(bank.size(), 22u);
  EXPECT_EQ(Text(menu.ItemTexts()[0]), "No Filter");
  // Starts at 1 since entry 0 is the menu's own "No Filter"; from there on the names must match
  // the bank index by index.
  for (size_t i = 1; i < bank.size(); ++i) {
    EXPECT_EQ(Text(menu.ItemTexts()[i]), Text(bank[i]));
  }
  EXPECT_EQ(menu.Size(), TPointT<int>(99, 18));
}

TEST_F(Chorus2DeviceViewTest, NoFilterHidesTheFilterControlsAndATypeChangeRebuildsThemInOrder) {
  TChorus2Device& device = NewEffect<TChorus2Device>();
  TChorus2DeviceView& view = ShowView<TChorus2DeviceView>(device);
  TFilterBankPopUpMenu& menu = *view.FilterTypeMenu();
  const int lpClean = TypeIndexOf(menu, "LP Clean");
  // Rules out two cases at once: -1 for a missing name, and 0, which would be "No Filter" and
  // change nothing.
  ASSERT_GT(lpClean, 0);
  ASSERT_EQ(device.FilterType().mValue.Value(), 0.0f);
  for (TColumnRack* rack : view.FilterControls()) {
    EXPECT_FALSE(rack->IsVisible());
  }
  // Measured while the racks are hidden. The column must grow once they show and come back to
  // exactly this height after the undo.
  const int hiddenHeight = view.SideColumn()->Height();

  // Held so that freed racks cannot come back at the same addresses.
  std::vector<TPtr<TColumnRack>> before;
  for (TColumnRack* rack : view.FilterControls()) {
    before.emplace_back(rack);
  }
  mSong->ClearUndoHistory();
  // Goes through the menu as a user would, so the parameter change, the undo step and the rebuild
  // of the racks all come from this one choice.
  UserChoose(menu, lpClean);
  EXPECT_EQ(device.FilterType().mValue.Value(), float(lpClean));
  // The list has to be fetched again, as the choice has replaced the racks that the earlier list
  // pointed to.
  const std::vector<TColumnRack*> after = view.FilterControls();
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(after[i], before[i].Get()) << "rebuilt";
    // The pointers held in the list above keep the old racks alive, so their parent can still be
    // asked for.
    EXPECT_EQ(before[i]->Parent(), nullptr) << "the old rack left the column";
    EXPECT_TRUE(after[i]->IsVisible());
  }
  EXPECT_EQ(LastThree(*view.SideColumn()), AsViews(after)) << "at the end, in order";
  EXPECT_GT(view.SideColumn()->Height(), hiddenHeight);
  const std::vector<TFilterDeviceMiniSlider*> minis = ViewsOf<TFilterDeviceMiniSlider>(*view.SideColumn());
  // The first of the four is not a filter control but the dephase slider, so the filter's sliders
  // start at index 1.
  ASSERT_EQ(minis.size(), 4u);
  EXPECT_EQ(minis[1]->Parameter(), &device.FilterFreq());
  EXPECT_EQ(minis[2]->Parameter(), &device.FilterResonance());
  EXPECT_EQ(minis[3]->Parameter(), &device.FilterDrive());
  EXPECT_EQ(minis[3]->Size().mX, 102);

  // Only the change code rebuilds.
  const std::vector<TPtr<TColumnRack>> kept(after.begin(), after.end());
  // The handler is called directly, so the parameter itself does not move. Codes 0 and 2 must
  // leave the very same racks in place.
  view.OnFilterParametersChanged(&device.FilterTypeChangedObservable(), 0);
  view.OnFilterParametersChanged(&device.FilterTypeChangedObservable(), 2);
  EXPECT_EQ(view.FilterControls(), after);
  // Code 3 rebuilds the racks even though the type is still the same: the handler goes by the code
  // and does not compare the type.
  view.OnFilterParametersChanged(&device.FilterTypeChangedObservable(), 3);
  EXPECT_NE(view.FilterControls()[0], kept[0].Get());
  EXPECT_EQ(LastThree(*view.SideColumn()), AsViews(view.FilterControls()));

  // Undo goes back to no filter and hides them again.
  ASSERT_TRUE(mSong->CanUndo());
  // The direct calls above changed no parameter, so the step taken back here is the choice of the
  // filter type.
  mSong->Undo();
  EXPECT_EQ(device.FilterType().mValue.Value(), 0.0f);
  for (TColumnRack* rack : view.FilterControls()) {
    EXPECT_FALSE(rack->IsVisible());
  }
  EXPECT_EQ(view.SideColumn()->Height(), hiddenHeight);
  EXPECT_EQ(LastThree(*view.SideColumn()), AsViews(view.FilterControls()));
}

TEST_F(Chorus2DeviceViewTest, EveryResetClickReachesTheAudioSide) {
  TChorus2Device& device = NewEffect<TChorus2Device>();
  TChorus2DeviceView& view = ShowView<TChorus2DeviceView>(device);
  EXPECT_EQ(Text(view.ResetButton()->Text()), "Reset");
  EXPECT_EQ(Text(view.ResetButton()->Tooltip()), "Reset LFO phase.");
  EXPECT_EQ(view.ResetButton()->Size(), TPointT<int>(38, 18));
  {
    SCOPED_TRACE("the audio side stopped");
    // The helper listens to the parameter's audio value and counts notifications with code 3.
    // Passing false means it never clears the trigger. It is held inside the braces so that it is
    // gone before the running one takes its place.
    const TPtr<TLfoResetAudioSide> stopped(new TLfoResetAudioSide(device.Reset(), false));
    UserClick(*view.ResetButton());
    // The second click is the one that matters: nothing has put the trigger back to rest since the
    // first, yet the request must still arrive.
    UserClick(*view.ResetButton());
    EXPECT_EQ(stopped->mRequests, 2);
  }
  // The stopped side has left the trigger set, so it is cleared by hand to let the running part
  // start from rest.
  device.Reset().ClearValue();
  {
    SCOPED_TRACE("the audio side running");
    const TPtr<TLfoResetAudioSide> running(new TLfoResetAudioSide(device.Reset(), true));
    mEdits.clear();
    UserClick(*view.ResetButton());
    // The second argument makes this a right click, which reaches the recorded edit as its flag.
    UserClick(*view.ResetButton(), true);
    EXPECT_EQ(running->mRestarts, 2);
    ASSERT_EQ(mEdits.size(), 2u);
    EXPECT_FALSE(mEdits[0].mFlag);
    EXPECT_TRUE(mEdits[1].mFlag);
  }
}

TEST_F(Chorus2DeviceViewTest, TheLfoBarAndThePlaces) {
  TChorus2Device& device = NewEffect<TChorus2Device>();
  TChorus2DeviceView& view = ShowView<TChorus2DeviceView>(device);
  EXPECT_EQ(view.LfoBar()->Size(), TPointT<int>(34, 5));
  device.SetLfoDisplayValue(0.0f);
  // The bar reads the display value in OnUpdate(), so it is called by hand after the value was
  // set. An LFO output of 0 lies halfway up the scale: 32767 / 2 = 16383.5.
  view.LfoBar()->OnUpdate();
  EXPECT_EQ(view.LfoBar()->Levels().mValues[TAudioMeterLevels::kLevel][0], 16383.5f);
  EXPECT_EQ(view.LfoLevel(), 16383.5f);

  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Rate", "Depth", "Feedback", "Delay", "Dry/Wet"}));
  const int width = view.SliderColumn()->Width();
  EXPECT_EQ(view.SliderColumn()->Position(), TPointT<int>(0, 26));
  // The side column begins where the sliders end, but at y 4 instead of 26, so it stands beside
  // the header row. The content is 4 pixels wider than the two columns together.
  EXPECT_EQ(view.SideColumn()->Position(), TPointT<int>(width, 4));
  EXPECT_EQ(view.SideColumn()->BackgroundStyle(), 11);
  EXPECT_EQ(view.ContentWidth(), width + 4 + view.SideColumn()->Width());
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 5);
  const std::vector<TFilterDeviceMiniSlider*> minis = ViewsOf<TFilterDeviceMiniSlider>(*view.SideColumn());
  ASSERT_FALSE(minis.empty());
  EXPECT_EQ(minis[0]->Parameter(), &device.Dephase());
  ExpectMiniSliderEditsOneUndoStep(*minis[0]);
}

TEST_F(Chorus2DeviceViewTest, TheFlangerIndicatorSitsTwoPixelsLower) {
  TChorus2Device& chorus = NewEffect<TChorus2Device>();
  TChorus2DeviceView& chorusView = ShowView<TChorus2DeviceView>(chorus);
  ASSERT_EQ(chorusView.FilterTypeIndicatorRack()->ChildCount(), 1);
  // Kept as a number before the flanger view is shown, so the comparison below needs nothing more
  // from the chorus view: 2 for the chorus gives 4 for the flanger.
  const int chorusY = chorusView.FilterTypeIndicatorRack()->ChildAt(0)->Position().mY;
  EXPECT_EQ(chorusY, 2);

  TFlanger2Device& flanger = NewEffect<TFlanger2Device>();
  TFlanger2DeviceView& flangerView = ShowView<TFlanger2DeviceView>(flanger);
  EXPECT_EQ(flangerView.FilterTypeIndicatorRack()->ChildAt(0)->Position().mY, chorusY + 2);
  EXPECT_EQ(SliderNames(flangerView), (std::vector<std::string>{"Amount", "Rate", "Amplitude", "Feedback", "Delay"}));
  const TPtr<TLfoResetAudioSide> stopped(new TLfoResetAudioSide(flanger.Reset(), false));
  // The flanger has the same reset trigger, so two clicks in a row must also count as two requests
  // here.
  UserClick(*flangerView.ResetButton());
  UserClick(*flangerView.ResetButton());
  EXPECT_EQ(stopped->mRequests, 2);
}

TEST_F(Chorus2DeviceViewTest, TheKindsMakeTheirViews) {
  ExpectKindMakesView<TChorus2DeviceView, TChorus2Device>(u"TChorus2Device");
  ExpectKindMakesView<TFlanger2DeviceView, TFlanger2Device>(u"TFlanger2Device");
}

TEST_F(Chorus2DeviceViewTest, ThePanelWithAFilterLooksAsBefore) {
  TChorus2Device& device = NewEffect<TChorus2Device>();
  // Set before the view is built, so the filter controls are there from the start and get into the
  // picture.
  device.FilterType().mValue = 2.0f;
  device.SetLfoDisplayValue(0.5f);
  TChorus2DeviceView& view = ShowView<TChorus2DeviceView>(device);
  // Brings the bar and the linked values up to date by hand, so that the picture shows the values
  // set above.
  view.LfoBar()->OnUpdate();
  view.RefreshLinkedValues();
  ExpectViewMatchesGoldenImage(view, "Chorus2View");
}

}  // namespace
