// The "Chorus", "Flanger" and "Phaser" views: the slider columns and the panels, the filter type
// menu without "None", the two filter columns replaced after a type change (and only then),
// the headers, the whole-stage steps of "Stages", edits as undo steps, registration and looks.

#include "views/devices/modulation/ModulationDeviceViews.h"

#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/modulation/ChorusDevice.h"
#include "model/devices/modulation/FlangerDevice.h"
#include "model/devices/modulation/PhaserDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceParameterControls.h"

#include <cmath>

namespace {

using ModulationDeviceViewsTest = EffectDeviceViewTest;

// The auto label of a parameter column.
TFilterDeviceSliderAutoLabel* AutoLabelOf(TView& column) {
  // Gives null for an empty column as well as for one whose first child is something else. Callers
  // assert that it is not null before they read the label.
  return column.ChildCount() > 0 ? dynamic_cast<TFilterDeviceSliderAutoLabel*>(column.ChildAt(0)) : nullptr;
}

// Holds the checks that the chorus and flanger views share as templates over the view and device
// class, so both are held to the same rules. The phaser's tests use the fixture without these
// templates.
class FilteredModulationTest : public ModulationDeviceViewsTest {
protected:
  // The view class must offer a filter type menu, a panel, and separate phase, frequency and
  // resonance columns. The device must tell of a type change through its own observable.
  template <class TViewClass, class TDevice>
  void ExpectTheMenuHasTwentyTypesAndAChangeReplacesTheFilterColumns() {
    TDevice& device = NewEffect<TDevice>();
    TViewClass& view = ShowView<TViewClass>(device);
    TFilterDevicePopUpMenu& menu = *view.FilterTypeMenu();
    ASSERT_EQ(menu.Entries().size(), 20u);
    EXPECT_EQ(Text(menu.Entries().front()), "LP 2x2 Pole");
    EXPECT_EQ(Text(menu.Entries().back()), "RingMod");
    for (const TString& entry : menu.Entries()) {
      EXPECT_NE(Text(entry), "None");
    }

    TColumnRack& panel = *view.Panel();
    TView* phase = view.PhaseColumn();
    TColumnRack* oldFreq = view.FilterFreqColumn();
    const int children = panel.ChildCount();
    // Of the five children, 0 is the phase column, 3 the frequency and 4 the resonance. New
    // columns have to go back to places 3 and 4, so the places are fixed here first.
    ASSERT_EQ(children, 5);
    EXPECT_EQ(panel.ChildAt(3), oldFreq);
    // Holding the old column keeps its address from being used again, so a different pointer below
    // really means a new column. It also allows its parent to be read after it was removed.
    const TPtr<TView> keptOldFreq(oldFreq);

    // Entry 16 is "Dist. Mid": the distortion laws rename the filter's parameters.
    const float before = device.FilterType().mValue.Value();
    EXPECT_EQ(menu.CurrentValue(), int(before));
    mSong->ClearUndoHistory();
    UserChoose(menu, 16);
    EXPECT_EQ(device.FilterType().mValue.Value(), 16.0f);
    // The same count shows that the old columns were taken out and not just joined by new ones.
    EXPECT_EQ(panel.ChildCount(), children);
    EXPECT_EQ(panel.ChildAt(0), phase) << "Phase stays";
    EXPECT_EQ(view.PhaseColumn(), phase);
    EXPECT_EQ(view.FilterTypeMenu(), &menu) << "the menu stays";
    EXPECT_NE(view.FilterFreqColumn(), oldFreq);
    EXPECT_EQ(keptOldFreq->Parent(), nullptr);
    EXPECT_EQ(panel.ChildAt(3), view.FilterFreqColumn());
    EXPECT_EQ(panel.ChildAt(4), view.FilterResonanceColumn());
    ASSERT_NE(AutoLabelOf(*view.FilterFreqColumn()), nullptr);
    ASSERT_NE(AutoLabelOf(*view.FilterResonanceColumn()), nullptr);
    // Compared with the parameter's current display name and not with a fixed text, so the label
    // has to follow the renaming that comes with the new type.
    EXPECT_EQ(Text(AutoLabelOf(*view.FilterFreqColumn())->ShownText()),
              Text(device.FilterFreq().DisplayName().Value()));
    EXPECT_EQ(Text(AutoLabelOf(*view.FilterResonanceColumn())->ShownText()),
              Text(device.FilterResonance().DisplayName().Value()));
    EXPECT_EQ(AutoLabelOf(*view.FilterFreqColumn())->Parameter(), &device.FilterFreq());

    // A bang without a change of code 3 (the attachment) rebuilds nothing.
    TColumnRack* newFreq = view.FilterFreqColumn();
    device.FilterTypeChangedObservable().Notify(TObservable::kNotifierAttached);
    EXPECT_EQ(view.FilterFreqColumn(), newFreq);

    ASSERT_TRUE(mSong->CanUndo());
    // The undo changes the type back through the parameter and not through the menu, so the menu
    // and the columns have to follow the model.
    mSong->Undo();
    EXPECT_EQ(device.FilterType().mValue.Value(), before);
    EXPECT_EQ(menu.CurrentValue(), int(before));
    EXPECT_NE(view.FilterFreqColumn(), newFreq) << "the undone change rebuilds as well";

    // Entry and value are the same number, without an offset: 16 was stored as 16 and 0 is stored
    // as 0, although the list has no "None" in front.
    UserChoose(menu, 0);
    EXPECT_EQ(device.FilterType().mValue.Value(), 0.0f) << "entry 0 stands for the value 0";
  }

  template <class TViewClass, class TDevice>
  void ExpectTheHeaderIsNarrowedByThePanel() {
    TViewClass& view = ShowView<TViewClass>(NewEffect<TDevice>());
    const int columnWidth = view.SliderColumn()->Width();
    const int panelWidth = view.Panel()->Width();
    // With a column of 200 and a panel of 60, the content is 264 wide and the header 200 - 60 + 4
    // = 144. The panel starts at y 4, next to the header, which is why the header gives up room.
    EXPECT_EQ(view.ContentWidth(), columnWidth + panelWidth + 4);
    EXPECT_EQ(view.Header()->Width(), columnWidth - panelWidth + 4);
    EXPECT_EQ(view.SliderColumn()->Position(), TPointT<int>(0, 26));
    EXPECT_EQ(view.Panel()->Position(), TPointT<int>(columnWidth, 4));
    EXPECT_EQ(view.Panel()->BackgroundStyle(), 11);
  }
};

// A failed ASSERT inside the helper leaves just that helper, so the flanger is still checked after
// a failure in the chorus; the trace tells which of the two it was.
TEST_F(FilteredModulationTest, ChorusAndFlangerMenusHaveTwentyTypesAndATypeChangeReplacesTheFilterColumns) {
  {
    SCOPED_TRACE("Chorus");
    ExpectTheMenuHasTwentyTypesAndAChangeReplacesTheFilterColumns<TChorusDeviceView, TChorusDevice>();
  }
  {
    SCOPED_TRACE("Flanger");
    ExpectTheMenuHasTwentyTypesAndAChangeReplacesTheFilterColumns<TFlangerDeviceView, TFlangerDevice>();
  }
}

TEST_F(FilteredModulationTest, ChorusAndFlangerHeadersAreNarrowedByThePanel) {
  ExpectTheHeaderIsNarrowedByThePanel<TChorusDeviceView, TChorusDevice>();
  ExpectTheHeaderIsNarrowedByThePanel<TFlangerDeviceView, TFlangerDevice>();
}

TEST_F(FilteredModulationTest, EveryChorusAndFlangerControlEditsOneUndoStep) {
  TChorusDevice& chorus = NewEffect<TChorusDevice>();
  TChorusDeviceView& chorusView = ShowView<TChorusDeviceView>(chorus);
  ExpectEverySliderEditsOneUndoStep(*chorusView.SliderColumn(), 5);
  ExpectEveryMiniSliderEditsOneUndoStep(*chorusView.Panel(), 3);
  // The slider checks before this made edits of their own; they are cleared so that the undo meets
  // the type choice alone.
  mSong->ClearUndoHistory();
  // The starting type is read from the device, so the check does not depend on what the default
  // is.
  const float type = chorus.FilterType().mValue.Value();
  UserChoose(*chorusView.FilterTypeMenu(), 5);
  EXPECT_EQ(chorus.FilterType().mValue.Value(), 5.0f);
  ExpectUndoRestores(chorus.FilterType(), type);

  TFlangerDevice& flanger = NewEffect<TFlangerDevice>();
  TFlangerDeviceView& flangerView = ShowView<TFlangerDeviceView>(flanger);
  ExpectEverySliderEditsOneUndoStep(*flangerView.SliderColumn(), 5);
  ExpectEveryMiniSliderEditsOneUndoStep(*flangerView.Panel(), 3);
}

TEST_F(FilteredModulationTest, ThePhaserStepsStagesByOneEverywhereAndKeepsTheDefaultHeader) {
  TPhaserDevice& device = NewEffect<TPhaserDevice>();
  TPhaserDeviceView& view = ShowView<TPhaserDeviceView>(device);
  const TRange<float> range = device.Stages().ValueRange();
  TValueConverter<float>& converter = *device.Stages().ValueConverter();
  // These calls give the size of the step and not the new value: 1, where the value after the step
  // would be 7. The large step is no larger, so no way of stepping can skip a stage.
  EXPECT_EQ(converter.StepUp(6.0f, range), 1.0f);
  EXPECT_EQ(converter.LargeStepUp(6.0f, range), 1.0f);
  // Comparing addresses ties the box to the converter just checked, so its drag uses those same
  // steps.
  EXPECT_EQ(view.StagesBox()->Dragger()->ValueConverter(), &converter) << "the parameter's own converter";
  EXPECT_EQ(view.Header()->Width(), view.ContentWidth() - 90);
  // The panel starts at y 22, below the top of the view, unlike the chorus and flanger panels at y
  // 4. The header's width is therefore taken from the content alone, less 90.
  EXPECT_EQ(view.Panel()->Position(), TPointT<int>(view.SliderColumn()->Width(), 22));

  const float after = ExpectValueBoxDragEditsOneUndoStep(*view.StagesBox(), device.Stages());
  // The helper returns the value after the drag; a value equal to its own rounding has no
  // fraction.
  EXPECT_EQ(after, std::round(after)) << "whole stages";

  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 5);
  ExpectEveryMiniSliderEditsOneUndoStep(*view.Panel(), 1);
}

TEST_F(FilteredModulationTest, TheKindsMakeTheViews) {
  ExpectKindMakesView<TChorusDeviceView, TChorusDevice>(u"TChorusDevice");
  ExpectKindMakesView<TFlangerDeviceView, TFlangerDevice>(u"TFlangerDevice");
  ExpectKindMakesView<TPhaserDeviceView, TPhaserDevice>(u"TPhaserDevice");
}

TEST_F(FilteredModulationTest, Looks) {
  // A new device is made for each picture, so the views are drawn with default values.
  ExpectViewMatchesGoldenImage(ShowView<TChorusDeviceView>(NewEffect<TChorusDevice>()), "ChorusView");
  ExpectViewMatchesGoldenImage(ShowView<TFlangerDeviceView>(NewEffect<TFlangerDevice>()), "FlangerView");
  ExpectViewMatchesGoldenImage(ShowView<TPhaserDeviceView>(NewEffect<TPhaserDevice>()), "PhaserView");
}

}  // namespace
